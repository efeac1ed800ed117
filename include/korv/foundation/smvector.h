/*
 * smvector.h - growable vectors: SMVECTOR of fixed-size elements (most hold
 * pointers) and the simpler PTRVEC of pointers that grows in steps of five.
 */
#ifndef KORV_SMVECTOR_H
#define KORV_SMVECTOR_H

#include <cstddef>

struct SMVECTOR {
    void *data;      /* element array, null while capacity is 0 */
    size_t size;     /* elements in use */
    size_t esize;    /* bytes per element */
    size_t capacity; /* elements allocated */
};

SMVECTOR *smvector_new(size_t esize);
void smvector_free(SMVECTOR *v);
int smvector_set_capacity(SMVECTOR *v, size_t c);
int smvector_resize(SMVECTOR *v, size_t n);
int smvector_insert(SMVECTOR *v, const void *element, size_t index);
int smvector_remove_at(SMVECTOR *v, size_t index);
void *smvector_at(SMVECTOR *v, size_t index);
void smvector_each_element(SMVECTOR *v, void (*fn)(void *element, void *user), void *user);

/* Pointer vectors (esize == sizeof(void *)). */
int smvector_insert_ptr(SMVECTOR *v, void *ptr, size_t index);
void *smvector_ptr_at(const SMVECTOR *v, size_t index);
long smvector_find_ptr(const SMVECTOR *v, const void *ptr);
void *smvector_remove_ptr(SMVECTOR *v, const void *ptr);
int smvector_compact(SMVECTOR *v);
void smvector_sort(SMVECTOR *v, int (*cmp)(const void *a, const void *b));
void *smvector_search(SMVECTOR *v, int (*cmp)(const void *key, const void *element), const void *key);
void smvector_each(SMVECTOR *v, void (*fn)(void *ptr, void *user), void *user);

struct PTRVEC {
    int count;
    int capacity;
    void **items;
};

int ptrvec_insert(PTRVEC *v, void *ptr, int position);
int ptrvec_append(PTRVEC *v, void *ptr);
int ptrvec_remove_at(PTRVEC *v, int position);
int ptrvec_remove(PTRVEC *v, const void *ptr);
void *ptrvec_get(const PTRVEC *v, int index);
int ptrvec_find(const PTRVEC *v, const void *ptr);
int ptrvec_count(const PTRVEC *v);
void ptrvec_clear(PTRVEC *v);
void ptrvec_free(PTRVEC *v);

#endif
