/*
 * slotpool.h - SLOT_POOL: fixed-size items allocated in blocks and addressed
 * by stable slot numbers, with a free list and release of empty blocks.
 */
#ifndef KORV_SLOTPOOL_H
#define KORV_SLOTPOOL_H

#include <cstddef>

struct POOL_ITEM {
    POOL_ITEM *next;
    POOL_ITEM *prev;
    int slot;   /* block index * items per block + position in block */
    int in_use;
    void *data; /* item size bytes of user data */
};

struct POOL_BLOCK {
    POOL_ITEM *items; /* n records; null for a released block */
    char *data;       /* n * item size bytes */
};

struct SLOT_POOL {
    int per_block;
    size_t item_size;
    int block_count;
    POOL_BLOCK *blocks;
    POOL_ITEM *free_list;
    int capacity;
    int in_use;
    int *use_counts;
    double shrink_ratio; /* -1.0: never release */
};

SLOT_POOL *pool_create(int per_block, size_t item_size, double shrink_ratio);
void pool_destroy(SLOT_POOL *pool);
void *pool_alloc(SLOT_POOL *pool, POOL_ITEM *neighbour, int *slot);
void *pool_get(SLOT_POOL *pool, int slot);
POOL_ITEM *pool_item(SLOT_POOL *pool, int slot);
void pool_free(SLOT_POOL *pool, int slot);
void *pool_free_item(SLOT_POOL *pool, POOL_ITEM *item);
void *pool_item_at(SLOT_POOL *pool, POOL_ITEM *item, int *slot);
void *pool_next(SLOT_POOL *pool, int *slot);
POOL_ITEM *pool_record_new();
void pool_record_free(POOL_ITEM *record);

#endif
