/*
 * pool.h - fixed-size record pools: records in blocks of a fixed count,
 * reached by an index that runs over all blocks, with a free list and the
 * caller's own doubly linked list through the nodes in use.
 */
#ifndef KORV_PI_POOL_H
#define KORV_PI_POOL_H

#include <cstddef>
#include <cstdint>

struct PI_POOL_NODE {
    PI_POOL_NODE *next;     /* free list, or the caller's list */
    PI_POOL_NODE *previous; /* the caller's list */
    int32_t index;          /* over all blocks */
    int32_t in_use;
    void *record;           /* the record's storage */
};

struct PI_POOL {
    int32_t per_block;       /* records per block */
    size_t record_size;
    int32_t blocks;          /* block count */
    PI_POOL_NODE **table;    /* node array of each block */
    void **storage;          /* record storage of each block */
    PI_POOL_NODE *free_list;
};

PI_POOL *sm_pi_pool_new(int per_block, size_t record_size);
int sm_pi_pool_grow(PI_POOL *pool);
void *sm_pi_pool_alloc(PI_POOL *pool, PI_POOL_NODE *after, int *index);
void *sm_pi_pool_get(PI_POOL *pool, int index);
void sm_pi_pool_release(PI_POOL *pool, int index);
void *sm_pi_pool_release_node(PI_POOL *pool, PI_POOL_NODE *node);
/* The record of a node, its index through *index. */
void *sm_pi_pool_at(PI_POOL *pool, PI_POOL_NODE *node, int *index);
void *sm_pi_pool_next(PI_POOL *pool, int *index);
void sm_pi_pool_free(PI_POOL *pool);
/* The node of an index, null outside the pool. */
PI_POOL_NODE *pi_pool_node(PI_POOL *pool, int index);

#endif
