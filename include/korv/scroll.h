/*
 * scroll.h - scrolling storage as an application's own scroll method sees
 * it: the request record, the operation codes and their results, and the
 * built-in memory-based method.
 */
#ifndef KORV_SCROLL_H
#define KORV_SCROLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Request of every scroll-method call; cleared before it is filled. */
typedef struct SCROLL_REQ {
    void *handle;        /* the method's private data, set by SCROLL_INIT */
    uint32_t held_count; /* occurrences the storage holds */
    uint32_t maximum;    /* maximum occurrences of the array */
    uint32_t data_bound; /* last occurrence holding data: end of what insert and delete move */
    int32_t occurrence;  /* occurrence addressed, from 1 */
    uint8_t length;      /* text length of one occurrence */
    uint32_t attribute;  /* display-attribute override (16 bits used) */
    uint8_t flags;       /* per-occurrence bits */
    char *text;          /* exactly length characters, no terminator needed */
    int32_t count;       /* insert/delete: how many; set held count: the new count */
} SCROLL_REQ;

/* Operation codes. */
enum {
    SCROLL_CLOSE_DOWN = -1, /* run-time close-down, request absent */
    SCROLL_INIT = 1,
    SCROLL_GET = 3,
    SCROLL_PUT = 4,
    SCROLL_INSERT = 5,
    SCROLL_DELETE = 6,
    SCROLL_SET_COUNT = 9,
    SCROLL_FREE = 10,
};
/* Answer of a method to an operation it does not handle. */
enum { SCROLL_UNHANDLED = 1 };
/* Failures of insertion and deletion. */
enum { SCROLL_GET_FAILED = -1, SCROLL_PUT_FAILED = -2, SCROLL_NO_BUFFER = -3 };

typedef int (*scroll_method_t)(SCROLL_REQ *request, int operation);

int sm_mbscroll(SCROLL_REQ *request, int operation);

#ifdef __cplusplus
}
#endif

#endif
