/*
 * pool.cpp - record pools of the menu layer. A pool only grows; a record
 * keeps its address and its index until it is released.
 */
#include "pool.h"

#include <cstring>

#include "pistate.h"

namespace {

/* A bigger copy of a table of pointers; null without memory. */
template <class T> T **table_grown(T **old, int count)
{
    // Room for one more entry, the new block's. The old table is left alone, so sm_pi_pool_grow
    // can still give up with the pool unchanged.
    auto **table = static_cast<T **>(pi_alloc(sizeof(T *) * static_cast<size_t>(count + 1)));
    if (table && old)
        std::memcpy(table, old, sizeof(T *) * static_cast<size_t>(count));
    return table;
}

} // namespace

PI_POOL *sm_pi_pool_new(int per_block, size_t record_size)
{
    if (per_block <= 0 || record_size == 0)
        return nullptr;
    auto *pool = static_cast<PI_POOL *>(pi_alloc(sizeof(PI_POOL)));
    if (!pool)
        return nullptr;
    *pool = PI_POOL{per_block, record_size, 0, nullptr, nullptr, nullptr};
    // The first block is made at once, so a pool that is returned has free records.
    if (!sm_pi_pool_grow(pool)) {
        pi_free(pool);
        return nullptr;
    }
    return pool;
}

int sm_pi_pool_grow(PI_POOL *pool)
{
    // Grows only when no record is free: the new nodes replace the free list, and any still on it
    // would be lost.
    if (!pool || pool->free_list)
        return 0;
    size_t n = static_cast<size_t>(pool->per_block);
    PI_POOL_NODE **table = table_grown(pool->table, pool->blocks);
    void **storage = table_grown(pool->storage, pool->blocks);
    auto *nodes = static_cast<PI_POOL_NODE *>(pi_alloc(sizeof(PI_POOL_NODE) * n));
    auto *records = static_cast<unsigned char *>(pi_alloc(pool->record_size * n));
    // The pool is not touched until all four allocations have succeeded.
    if (!table || !storage || !nodes || !records) {
        pi_free(table);
        pi_free(storage);
        pi_free(nodes);
        pi_free(records);
        return 0;
    }
    std::memset(records, 0, pool->record_size * n);
    // Indexes run on from block to block: with 16 records a block and two blocks present, the new
    // ones start at 32.
    int32_t first = pool->blocks * pool->per_block;
    for (size_t i = 0; i < n; ++i)
        nodes[i] = PI_POOL_NODE{i + 1 < n ? &nodes[i + 1] : nullptr, nullptr, first + static_cast<int32_t>(i), 0,
                                records + i * pool->record_size};
    table[pool->blocks] = nodes;
    storage[pool->blocks] = records;
    // Only the tables of pointers are replaced; the blocks themselves stay in place, which keeps
    // the addresses of records valid.
    pi_free(pool->table);
    pi_free(pool->storage);
    pool->table = table;
    pool->storage = storage;
    pool->free_list = nodes;
    ++pool->blocks;
    return 1;
}

PI_POOL_NODE *pi_pool_node(PI_POOL *pool, int index)
{
    if (!pool || index < 0 || index >= pool->blocks * pool->per_block)
        return nullptr;
    // With 16 records a block, index 35 is node 3 of block 2.
    return &pool->table[index / pool->per_block][index % pool->per_block];
}

void *sm_pi_pool_alloc(PI_POOL *pool, PI_POOL_NODE *after, int *index)
{
    if (!pool || (!pool->free_list && !sm_pi_pool_grow(pool)))
        return nullptr;
    PI_POOL_NODE *node = pool->free_list;
    // The same next field links free nodes and the caller's chain, so the free list must move on
    // before it is overwritten below.
    pool->free_list = node->next;
    node->in_use = 1;
    node->previous = after;
    node->next = after ? after->next : nullptr;
    if (after) {
        if (after->next)
            after->next->previous = node;
        after->next = node;
    }
    // A released record keeps its old contents, so it is cleared when handed out again.
    std::memset(node->record, 0, pool->record_size);
    if (index)
        *index = node->index;
    return node->record;
}

void *sm_pi_pool_get(PI_POOL *pool, int index)
{
    PI_POOL_NODE *node = pi_pool_node(pool, index);
    return node && node->in_use ? node->record : nullptr;
}

void *sm_pi_pool_release_node(PI_POOL *pool, PI_POOL_NODE *node)
{
    // A second release is refused; it would put the node on the free list twice.
    if (!pool || !node || !node->in_use)
        return nullptr;
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    node->previous = nullptr;
    // The node goes to the front, so the record released last is the next one given out. Its
    // contents stay readable until then.
    node->next = pool->free_list;
    pool->free_list = node;
    node->in_use = 0;
    return node->record;
}

void sm_pi_pool_release(PI_POOL *pool, int index) { sm_pi_pool_release_node(pool, pi_pool_node(pool, index)); }

void *sm_pi_pool_at(PI_POOL *, PI_POOL_NODE *node, int *index)
{
    if (!node)
        return nullptr;
    if (index)
        *index = node->index;
    return node->record;
}

void *sm_pi_pool_next(PI_POOL *pool, int *index)
{
    if (!pool || !index)
        return nullptr;
    int total = pool->blocks * pool->per_block;
    // An index of -1 starts at record 0, and 4 goes on from 5. The walk follows the indexes, not
    // the chains, and ends with the index at the total, so that another call finds nothing more
    // unless the pool has grown.
    for (int i = *index < 0 ? 0 : *index + 1; i < total; ++i) {
        PI_POOL_NODE *node = pi_pool_node(pool, i);
        if (node->in_use) {
            *index = i;
            return node->record;
        }
    }
    *index = total;
    return nullptr;
}

void sm_pi_pool_free(PI_POOL *pool)
{
    if (!pool)
        return;
    for (int b = 0; b < pool->blocks; ++b) {
        pi_free(pool->table[b]);
        pi_free(pool->storage[b]);
    }
    pi_free(pool->table);
    pi_free(pool->storage);
    pi_free(pool);
}
