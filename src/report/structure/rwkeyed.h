/*
 * rwkeyed.h - keyed report records on objects other than screens.
 */
#ifndef KORV_REPORT_RWKEYED_H
#define KORV_REPORT_RWKEYED_H

#include <cstdint>

/* The head of every keyed record; what follows belongs to its key. */
struct RW_KEYED {
    uint16_t key;
    uint16_t size; /* of the whole record */
    RW_KEYED *next;
    void *object; /* the object it hangs on */
    void (*release)(RW_KEYED *record); /* called before the record is freed; may be null */
};

/* A zeroed record of at least the head's size, put first on the object's
 * list; null for a screen or when memory runs out. */
RW_KEYED *sm_rw_keyed_attach(void *object, int key, int size, void (*release)(RW_KEYED *));
RW_KEYED *sm_rw_keyed_find(void *object, int key);
/* The next record of the same key after this one. */
RW_KEYED *sm_rw_keyed_next(RW_KEYED *record);
/* Releases every record of the key; the extension goes with the last. */
void sm_rw_keyed_remove(void *object, int key);
void sm_rw_keyed_release_all(void *object);

#endif
