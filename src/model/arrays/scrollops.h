/*
 * scrollops.h - the built-in storage methods besides sm_mbscroll: the
 * vector method of per-occurrence property texts and the segmented text
 * store of word-wrapped arrays; and what tests may see of the block chain.
 */
#ifndef KORV_SCROLLOPS_H
#define KORV_SCROLLOPS_H

#include <cstdint>

#include "korv/scroll.h"

int vector_scroll_method(SCROLL_REQ *request, int operation);

/* Request of the word-wrap text store. */
struct TEXT_STORE_REQ {
    void *handle;     /* the store */
    char *buffer;     /* characters in or out */
    int32_t count;    /* in: characters; out: characters done, or the length */
    int32_t position; /* 0-based offset; for create the maximum occurrences */
};
enum {
    TS_CREATE = 1,
    TS_FREE = 2,
    TS_READ = 3,
    TS_WRITE = 4,
    TS_DELETE = 5,
    TS_INSERT = 6,
    TS_LENGTH = 7,
};
int ww_text_store_method(int operation, TEXT_STORE_REQ *request);

/* Inspection of the memory method's chain: occurrences per block, and the
   {first, last} pairs of its blocks (how many were written). */
int mbscroll_per_block(const SCROLL_REQ *request);
int mbscroll_block_ranges(const SCROLL_REQ *request, int *ranges, int max_pairs);
/* Segments of a text store. */
int text_store_segments(const TEXT_STORE_REQ *request);

#endif
