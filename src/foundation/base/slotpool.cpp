/*
 * slotpool.cpp - slot pools. Items never move, so a slot number stays a valid
 * handle for as long as its item is in use.
 */
#include "slotpool.h"

#include <cstring>

#include "korv/foundation/smmem.h"

namespace {
// Hands out fixed-size items from blocks of per_block records, with the unused records of all
// blocks joined in one doubly linked free list. pool_alloc takes the head of that list and calls
// make_block when it is empty; pool_free puts a record back and may release one empty block. A
// slot number gives the block by division and the position by remainder, so lookups need no
// search. The capacity, in_use and use_counts fields must change together with the lists, since
// the shrinking decision rests on them.
bool make_block(SLOT_POOL *pool)
{
    // A released block leaves an empty entry in the table. It is filled first, so its slot numbers
    // come back into use before the table grows.
    int index = 0;
    while (index < pool->block_count && pool->blocks[index].items)
        ++index;
    if (index == pool->block_count) {
        size_t old_n = static_cast<size_t>(pool->block_count);
        auto *blocks = static_cast<POOL_BLOCK *>(
            mem_resize(pool->blocks, sizeof(POOL_BLOCK) * old_n, sizeof(POOL_BLOCK) * (old_n + 1)));
        if (!blocks)
            return false;
        pool->blocks = blocks;
        // block_count rises only after both tables have grown. If the second resize fails, the
        // next call starts again from the same count and overwrites this entry.
        pool->blocks[old_n] = POOL_BLOCK{nullptr, nullptr};
        auto *counts = static_cast<int *>(mem_resize(pool->use_counts, sizeof(int) * old_n, sizeof(int) * (old_n + 1)));
        if (!counts)
            return false;
        pool->use_counts = counts;
        pool->use_counts[old_n] = 0;
        pool->block_count += 1;
    }
    size_t n = static_cast<size_t>(pool->per_block);
    auto *items = static_cast<POOL_ITEM *>(sm_fmalloc(sizeof(POOL_ITEM) * n));
    auto *data = static_cast<char *>(sm_fmalloc(pool->item_size * n));
    // With an item_size of 0 a null data block is expected, not a failure. After a real failure a
    // newly added table entry stays with null items, and the next call finds and fills it.
    if (!items || (!data && pool->item_size != 0)) {
        sm_ffree(items);
        sm_ffree(data);
        return false;
    }
    if (data)
        std::memset(data, 0, pool->item_size * n);
    for (size_t k = 0; k < n; ++k) {
        POOL_ITEM &it = items[k];
        it.prev = k ? &items[k - 1] : nullptr;
        // The last record links to the old free list, so the new block goes in front of it. With
        // per_block 8, position 3 of block 2 gets slot 2 * 8 + 3 = 19.
        it.next = k + 1 < n ? &items[k + 1] : pool->free_list;
        it.slot = index * pool->per_block + static_cast<int>(k);
        it.in_use = 0;
        it.data = data ? data + k * pool->item_size : nullptr;
    }
    if (pool->free_list)
        pool->free_list->prev = &items[n - 1];
    pool->free_list = &items[0];
    pool->blocks[index] = POOL_BLOCK{items, data};
    pool->use_counts[index] = 0;
    pool->capacity += pool->per_block;
    return true;
}

void unlink(POOL_ITEM *item)
{
    if (item->prev)
        item->prev->next = item->next;
    if (item->next)
        item->next->prev = item->prev;
    item->next = item->prev = nullptr;
}

// Meant for a block with no item in use: its records are then on the free list and must leave it
// before their memory goes. The table entry stays, so the slot numbers of later blocks don't
// shift.
void release_block(SLOT_POOL *pool, int index)
{
    POOL_BLOCK &block = pool->blocks[index];
    for (int k = 0; k < pool->per_block; ++k) {
        POOL_ITEM *item = &block.items[k];
        if (pool->free_list == item)
            pool->free_list = item->next;
        unlink(item);
    }
    sm_ffree(block.items);
    sm_ffree(block.data);
    block = POOL_BLOCK{nullptr, nullptr};
    pool->capacity -= pool->per_block;
}

bool slot_valid(const SLOT_POOL *pool, int slot)
{
    return slot >= 0 && slot < pool->per_block * pool->block_count;
}
} // namespace

SLOT_POOL *pool_create(int per_block, size_t item_size, double shrink_ratio)
{
    if (per_block <= 0)
        return nullptr;
    auto *pool = static_cast<SLOT_POOL *>(sm_fmalloc(sizeof(SLOT_POOL)));
    if (!pool)
        return nullptr;
    std::memset(pool, 0, sizeof(SLOT_POOL));
    pool->per_block = per_block;
    pool->item_size = item_size;
    /* The negated test also sends a NaN to "never". */
    pool->shrink_ratio = !(shrink_ratio >= 0.0 && shrink_ratio <= 1.0) ? -1.0 : shrink_ratio;
    // The zeroed struct has null tables and a zero block count, so pool_destroy can also undo a
    // half-built pool.
    if (!make_block(pool)) {
        pool_destroy(pool);
        return nullptr;
    }
    return pool;
}

void pool_destroy(SLOT_POOL *pool)
{
    if (!pool)
        return;
    for (int i = 0; i < pool->block_count; ++i) {
        sm_ffree(pool->blocks[i].items);
        sm_ffree(pool->blocks[i].data);
    }
    sm_ffree(pool->blocks);
    sm_ffree(pool->use_counts);
    sm_ffree(pool);
}

// Given a neighbour, the item is linked in right after it, so callers can chain items in use
// through next and prev. Data is zeroed only when its block is made, so a reused slot still holds
// its earlier bytes. With an item_size of 0 the result is null on success too.
void *pool_alloc(SLOT_POOL *pool, POOL_ITEM *neighbour, int *slot)
{
    if (!pool->free_list && !make_block(pool))
        return nullptr;
    POOL_ITEM *item = pool->free_list;
    pool->free_list = item->next;
    if (pool->free_list)
        pool->free_list->prev = nullptr;
    item->next = item->prev = nullptr;
    item->in_use = 1;
    if (neighbour) {
        item->prev = neighbour;
        item->next = neighbour->next;
        if (neighbour->next)
            neighbour->next->prev = item;
        neighbour->next = item;
    }
    pool->in_use += 1;
    pool->use_counts[item->slot / pool->per_block] += 1;
    if (slot)
        *slot = item->slot;
    return item->data;
}

POOL_ITEM *pool_item(SLOT_POOL *pool, int slot)
{
    if (!slot_valid(pool, slot))
        return nullptr;
    // The slots of a released block pass slot_valid but have no records, hence the null test.
    POOL_ITEM *items = pool->blocks[slot / pool->per_block].items;
    return items ? &items[slot % pool->per_block] : nullptr;
}

void *pool_get(SLOT_POOL *pool, int slot)
{
    POOL_ITEM *item = pool_item(pool, slot);
    return item && item->in_use ? item->data : nullptr;
}

void pool_free(SLOT_POOL *pool, int slot)
{
    POOL_ITEM *item = pool_item(pool, slot);
    if (!item || !item->in_use)
        return;
    unlink(item);
    item->next = pool->free_list;
    if (pool->free_list)
        pool->free_list->prev = item;
    pool->free_list = item;
    item->in_use = 0;
    pool->in_use -= 1;
    pool->use_counts[slot / pool->per_block] -= 1;
    if (pool->shrink_ratio < 0 || pool->capacity <= pool->per_block)
        return;
    // Shrinks only if the items in use would fill the remaining blocks to at most shrink_ratio.
    // With per_block 4, capacity 12 and 3 in use, 3 / 8 = 0.375 passes a ratio of 0.5. Even then a
    // block must be wholly empty to go.
    if (static_cast<double>(pool->in_use) / (pool->capacity - pool->per_block) > pool->shrink_ratio)
        return;
    for (int i = pool->block_count - 1; i >= 0; --i)
        if (pool->blocks[i].items && pool->use_counts[i] == 0) {
            release_block(pool, i);
            break;
        }
}

void *pool_free_item(SLOT_POOL *pool, POOL_ITEM *item)
{
    if (!item)
        return nullptr;
    // Read first, because pool_free may release the block that holds this record.
    void *data = item->data;
    pool_free(pool, item->slot);
    return data;
}

void *pool_item_at(SLOT_POOL *pool, POOL_ITEM *item, int *slot)
{
    // A slot other than -1 takes precedence over the item passed in.
    if (*slot != -1)
        item = pool_item(pool, *slot);
    if (!item)
        return nullptr;
    *slot = item->slot;
    return item->data;
}

void *pool_next(SLOT_POOL *pool, int *slot)
{
    // Counts released blocks too, since they keep their slot numbers. Start with *slot at -1 to
    // include slot 0.
    int limit = pool->per_block * pool->block_count;
    for (int s = *slot + 1; s < limit; ++s) {
        POOL_ITEM *item = pool_item(pool, s);
        if (item && item->in_use) {
            *slot = s;
            return item->data;
        }
    }
    *slot = pool->capacity;
    return nullptr;
}

POOL_ITEM *pool_record_new()
{
    auto *record = static_cast<POOL_ITEM *>(sm_fmalloc(sizeof(POOL_ITEM)));
    if (record)
        std::memset(record, 0, sizeof(POOL_ITEM));
    return record;
}

void pool_record_free(POOL_ITEM *record) { sm_ffree(record); }
