/*
 * Checks the growing containers: vectors of elements and of pointers, a buffer split into
 * segments, and a pool of numbered slots. The tests look at sizes and capacities in the structures
 * as well as at results, so a change of a growth or shrink rule shows up here. Buffer contents are
 * written and checked through smbuffer_locate, which hands out one contiguous piece at a time.
 * Resizing may return another pointer, so the caller carries on with the result, except after a
 * failure, when the old buffer still counts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "slotpool.h"
#include "smbuffer.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/smvector.h"

namespace {
// Frees the vector when the test ends, also when a failed ASSERT returns early.
struct VecDeleter {
    void operator()(SMVECTOR *v) const { smvector_free(v); }
};
using VecPtr = std::unique_ptr<SMVECTOR, VecDeleter>;

// The pointer functions need elements of exactly pointer size.
VecPtr ptr_vector() { return VecPtr(smvector_new(sizeof(void *))); }

TEST(SmVector, ResizeGrowthSizes)
{
    struct {
        size_t n, capacity;
    } cases[] = {{1, 24}, {20, 30}, {16, 24}, {24, 36}, {100, 150}};
    for (auto c : cases) {
        VecPtr v(smvector_new(4));
        ASSERT_EQ(smvector_resize(v.get(), c.n), 0);
        EXPECT_EQ(v->size, c.n);
        EXPECT_EQ(v->capacity, c.capacity) << "n=" << c.n;
    }
    /* Growing from an existing capacity starts from 3/2 of it. */
    VecPtr v(smvector_new(4));
    smvector_resize(v.get(), 1); /* capacity 24 */
    // 25 no longer fits in 24. Growth starts from 24 * 3/2 = 36, and 36 * 3/2 gives 54; from the
    // requested 25 alone it would be less.
    smvector_resize(v.get(), 25);
    EXPECT_EQ(v->capacity, 54u);
}

TEST(SmVector, ResizeKeepsOldValuesOnRegrow)
{
    VecPtr v(smvector_new(sizeof(int)));
    smvector_resize(v.get(), 3);
    static_cast<int *>(v->data)[2] = 77;
    // Shrinking only lowers the size. The 77 stays in memory and is visible again after the
    // regrow, so a caller cannot count on cleared elements there; slot 1, never written, is still
    // 0.
    smvector_resize(v.get(), 1);
    smvector_resize(v.get(), 3);
    EXPECT_EQ(static_cast<int *>(v->data)[2], 77);
    EXPECT_EQ(static_cast<int *>(v->data)[1], 0);
}

TEST(SmVector, InsertRemoveOrder)
{
    VecPtr v = ptr_vector();
    int a, b, c;
    EXPECT_EQ(smvector_insert_ptr(v.get(), &a, 0), 0);
    EXPECT_EQ(smvector_insert_ptr(v.get(), &c, 1), 0); /* at size: appends */
    // The size is 2 here, so index 2 would append and 3 would leave a gap.
    EXPECT_EQ(smvector_insert_ptr(v.get(), &b, 3), -1); /* size + 1 */
    EXPECT_EQ(smvector_insert_ptr(v.get(), &b, 1), 0);
    ASSERT_EQ(v->size, 3u);
    EXPECT_EQ(smvector_ptr_at(v.get(), 0), &a);
    EXPECT_EQ(smvector_ptr_at(v.get(), 1), &b);
    EXPECT_EQ(smvector_ptr_at(v.get(), 2), &c);
    EXPECT_EQ(smvector_find_ptr(v.get(), &c), 2);
    EXPECT_EQ(smvector_remove_ptr(v.get(), &b), &b);
    EXPECT_EQ(smvector_remove_ptr(v.get(), &b), nullptr);
    EXPECT_EQ(smvector_ptr_at(v.get(), 1), &c);
    /* The vacated slot is cleared. */
    EXPECT_EQ(static_cast<void **>(v->data)[2], nullptr);
    // Two elements are left, so index 2 is the cleared slot and no longer counts as an element.
    EXPECT_EQ(smvector_remove_at(v.get(), 2), -1);
}

TEST(SmVector, CompactShrinksCapacity)
{
    VecPtr v = ptr_vector();
    ASSERT_EQ(smvector_set_capacity(v.get(), 96), 0);
    int items[10];
    for (int i = 0; i < 10; ++i) {
        // A null goes in before each item, giving 20 elements of which compacting must drop 10 and
        // keep the rest in order.
        smvector_insert_ptr(v.get(), nullptr, v->size);
        smvector_insert_ptr(v.get(), &items[i], v->size);
    }
    ASSERT_EQ(smvector_compact(v.get()), 0);
    EXPECT_EQ(v->size, 10u);
    // Ten elements fill less than half of 96, so the capacity comes down as well.
    EXPECT_EQ(v->capacity, 64u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(smvector_ptr_at(v.get(), static_cast<size_t>(i)), &items[i]);

    VecPtr empty = ptr_vector();
    smvector_set_capacity(empty.get(), 30);
    smvector_insert_ptr(empty.get(), nullptr, 0);
    smvector_compact(empty.get());
    EXPECT_EQ(empty->capacity, 16u);
    /* At least half full: capacity stays. */
    VecPtr full = ptr_vector();
    smvector_set_capacity(full.get(), 4);
    for (int i = 0; i < 2; ++i)
        smvector_insert_ptr(full.get(), &items[i], full->size);
    smvector_compact(full.get());
    // Two of four is exactly half, which already counts as full enough.
    EXPECT_EQ(full->capacity, 4u);
}

TEST(SmVector, SetCapacityCutsSize)
{
    VecPtr v = ptr_vector();
    int x;
    for (int i = 0; i < 5; ++i)
        smvector_insert_ptr(v.get(), &x, 0);
    ASSERT_EQ(smvector_set_capacity(v.get(), 2), 0);
    EXPECT_EQ(v->size, 2u);
    // Capacity 0 gives the storage back altogether; the vector itself stays valid and is freed by
    // its owner.
    ASSERT_EQ(smvector_set_capacity(v.get(), 0), 0);
    EXPECT_EQ(v->data, nullptr);
    EXPECT_EQ(v->size, 0u);
}

// Receives the stored pointers themselves, not the addresses of their slots as a plain qsort
// comparison would. The subtraction cannot overflow for the small values used here.
int by_int(const void *a, const void *b)
{
    return *static_cast<const int *>(a) - *static_cast<const int *>(b);
}

TEST(SmVector, SortAndSearch)
{
    VecPtr v = ptr_vector();
    int values[] = {5, 1, 4, 2, 3};
    for (int &x : values)
        smvector_insert_ptr(v.get(), &x, v->size);
    smvector_sort(v.get(), by_int);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(*static_cast<int *>(smvector_ptr_at(v.get(), i)), static_cast<int>(i) + 1);
    int key = 4, missing = 9;
    // Sorting moved only the pointers, so the 4 is still in values[2]. The search runs before the
    // null is inserted, while the vector is sorted and each element can be dereferenced.
    EXPECT_EQ(smvector_search(v.get(), by_int, &key), &values[2]);
    EXPECT_EQ(smvector_search(v.get(), by_int, &missing), nullptr);
    int count = 0;
    smvector_insert_ptr(v.get(), nullptr, 0);
    // The vector has six elements now, but the callback is not called for the null, so the count
    // is 5.
    smvector_each(v.get(), [](void *, void *u) { ++*static_cast<int *>(u); }, &count);
    EXPECT_EQ(count, 5);
}

TEST(PtrVec, GrowsByFive)
{
    // All zeros is a valid empty vector; the first append makes the storage.
    PTRVEC v{0, 0, nullptr};
    int x[12];
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ptrvec_append(&v, &x[i]), i);
    EXPECT_EQ(v.capacity, 5);
    EXPECT_EQ(ptrvec_append(&v, &x[5]), 5);
    EXPECT_EQ(v.capacity, 10);
    // Insert returns the index used, and the elements behind it move up by one, so x[0] is now at
    // 1.
    EXPECT_EQ(ptrvec_insert(&v, &x[6], 0), 0);
    EXPECT_EQ(ptrvec_get(&v, 1), &x[0]);
    // Seven elements are present, so the new one lands at 7. smvector_insert_ptr refuses an index
    // past the end instead.
    EXPECT_EQ(ptrvec_insert(&v, &x[7], 99), 7); /* past the end appends */
    EXPECT_EQ(ptrvec_get(&v, 7), &x[7]);
    EXPECT_EQ(ptrvec_get(&v, 8), nullptr);
    EXPECT_EQ(ptrvec_get(&v, -1), nullptr);
    // Remove returns the index where the pointer was, or -1 when it is absent.
    EXPECT_EQ(ptrvec_remove(&v, &x[6]), 0);
    EXPECT_EQ(ptrvec_find(&v, &x[0]), 0);
    EXPECT_EQ(ptrvec_remove(&v, &x[11]), -1);
    EXPECT_EQ(ptrvec_count(&v), 7);
    ptrvec_clear(&v);
    EXPECT_EQ(ptrvec_count(&v), 0);
    ptrvec_free(&v);
    ptrvec_free(nullptr);
}

TEST(SmBuffer, WrapSegments)
{
    std::vector<char> mem(SMBUF_SEGMENT);
    SMBUFFER *b = smbuffer_wrap(mem.data(), SMBUF_SEGMENT);
    ASSERT_NE(b, nullptr);
    // A completely filled segment is followed by an empty one, so a wrapped block of exactly one
    // segment uses two.
    EXPECT_EQ(b->in_use, 2);
    EXPECT_EQ(b->segment[0].length, SMBUF_SEGMENT);
    EXPECT_EQ(b->segment[1].length, 0);
    // Only the header belongs to the buffer: smbuffer_free leaves the memory to the vector that
    // owns it.
    EXPECT_EQ(b->flags, SMBUF_OWNS_HEADER);
    smbuffer_free(b);
    EXPECT_EQ(smbuffer_wrap(nullptr, 5), nullptr);
    EXPECT_EQ(smbuffer_wrap(mem.data(), 0), nullptr);
    /* A wrapped buffer does not grow. */
    SMBUFFER *w = smbuffer_wrap(mem.data(), 10);
    // The refusal returns null but leaves w intact, so it still has to be freed.
    EXPECT_EQ(smbuffer_resize(w, 20), nullptr);
    smbuffer_free(w);
}

/* Writes the pattern i % 251 into [from, to) through locate. */
void write_through(SMBUFFER *b, long from, long to)
{
    // No step in the loop header: len goes in as the bytes still wanted and comes back as those
    // contiguous at p, and p moves on by that much.
    for (long p = from; p < to;) {
        long len = to - p;
        char *at = smbuffer_locate(b, p, &len);
        ASSERT_NE(at, nullptr);
        // A length of 0 would keep p in place and loop for ever. A failed ASSERT leaves only this
        // helper, not the calling test.
        ASSERT_GT(len, 0);
        for (long i = 0; i < len; ++i)
            at[i] = static_cast<char>((p + i) % 251);
        p += len;
    }
}

// Computes the pattern from the absolute position, so any range can be checked, however many calls
// wrote it.
void check_through(SMBUFFER *b, long from, long to)
{
    for (long p = from; p < to;) {
        long len = to - p;
        char *at = smbuffer_locate(b, p, &len);
        ASSERT_NE(at, nullptr);
        ASSERT_GT(len, 0);
        for (long i = 0; i < len; ++i)
            ASSERT_EQ(at[i], static_cast<char>((p + i) % 251)) << "at " << p + i;
        p += len;
    }
}

TEST(SmBuffer, GrowableAtSegmentBoundary)
{
    SMBUFFER *b = smbuffer_new();
    ASSERT_NE(b, nullptr);
    b = smbuffer_resize(b, SMBUF_SEGMENT);
    ASSERT_NE(b, nullptr);
    write_through(b, 0, SMBUF_SEGMENT);
    check_through(b, 0, SMBUF_SEGMENT);
    long len = 100;
    // The position just behind the last byte is valid but has 0 bytes left; one further, or a
    // negative one, gives null.
    EXPECT_NE(smbuffer_locate(b, SMBUF_SEGMENT, &len), nullptr);
    EXPECT_EQ(len, 0);
    len = 100;
    EXPECT_EQ(smbuffer_locate(b, SMBUF_SEGMENT + 1, &len), nullptr);
    EXPECT_EQ(smbuffer_locate(b, -1, &len), nullptr);
    /* Every segment stays within the limit. */
    for (int s = 0; s < b->in_use; ++s)
        EXPECT_LE(b->segment[s].length, SMBUF_SEGMENT);
    smbuffer_free(b);
}

TEST(SmBuffer, GrowsInStepsAndKeepsContents)
{
    SMBUFFER *b = smbuffer_new();
    long total = 0;
    // The totals are 10, 16010, 86010, 286010 and 286015. Only the new part is written each time,
    // while the check starts at 0 and so proves that growth kept the older bytes.
    for (long step : {10L, 16000L, 70000L, 200000L, 5L}) {
        b = smbuffer_resize(b, total + step);
        ASSERT_NE(b, nullptr);
        write_through(b, total, total + step);
        total += step;
        check_through(b, 0, total);
        EXPECT_GE(b->capacity, total);
        // The last segment in use is left out, as it alone may be partly filled.
        for (int s = 0; s + 1 < b->in_use; ++s)
            EXPECT_EQ(b->segment[s].length, SMBUF_SEGMENT);
    }
    /* Shrinking keeps the capacity. */
    long cap = b->capacity;
    b = smbuffer_resize(b, 3);
    EXPECT_EQ(b->total_len, 3);
    EXPECT_EQ(b->capacity, cap);
    // The result is not assigned to b, which would lose the buffer that still has to be freed.
    EXPECT_EQ(smbuffer_resize(b, -1), nullptr);
    smbuffer_free(b);
}

TEST(SlotPool, ReleasesThirdBlockAtRatio)
{
    SLOT_POOL *pool = pool_create(5, sizeof(int), 0.8);
    ASSERT_NE(pool, nullptr);
    // Eleven items need three blocks of five, and the third holds only slot 10. Each new item must
    // be zeroed and get the lowest unused number.
    for (int i = 0; i < 11; ++i) {
        int slot = -1;
        int *data = static_cast<int *>(pool_alloc(pool, nullptr, &slot));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(slot, i);
        EXPECT_EQ(*data, 0);
        *data = i * 10;
    }
    EXPECT_EQ(pool->block_count, 3);
    EXPECT_EQ(pool->capacity, 15);
    // This empties the third block, but it stays: the ratio is held against the capacity that
    // would remain. With 10 and then 9 in use of 10 it is above 0.8, and 8 of 10 reaches it.
    pool_free(pool, 10);
    EXPECT_NE(pool->blocks[2].items, nullptr);
    pool_free(pool, 9);
    EXPECT_NE(pool->blocks[2].items, nullptr);
    pool_free(pool, 8);
    EXPECT_EQ(pool->blocks[2].items, nullptr);
    EXPECT_EQ(pool->capacity, 10);
    EXPECT_EQ(pool->in_use, 8);
    EXPECT_EQ(pool_get(pool, 12), nullptr);
    EXPECT_EQ(*static_cast<int *>(pool_get(pool, 7)), 70);
    /* A released block is made again on demand. */
    for (int i = 0; i < 3; ++i)
        pool_alloc(pool, nullptr, nullptr);
    // The three allocations above took the two free slots, 8 and 9, and one in a new third block,
    // so this one must be 10 or higher.
    int slot = -1;
    pool_alloc(pool, nullptr, &slot);
    EXPECT_EQ(pool->block_count, 3);
    EXPECT_NE(pool->blocks[2].items, nullptr);
    EXPECT_GE(slot, 10);
    pool_destroy(pool);
}

TEST(SlotPool, DoubleFreeAndBadSlotsIgnored)
{
    SLOT_POOL *pool = pool_create(4, 8, -1.0);
    int a = -1, b = -1;
    pool_alloc(pool, nullptr, &a);
    pool_alloc(pool, nullptr, &b);
    pool_free(pool, a);
    EXPECT_EQ(pool->in_use, 1);
    // Freeing a slot twice must not lower in_use again, or the count would no longer match the
    // items still held.
    pool_free(pool, a);
    EXPECT_EQ(pool->in_use, 1);
    pool_free(pool, -3);
    pool_free(pool, 400);
    EXPECT_EQ(pool->in_use, 1);
    EXPECT_EQ(pool_get(pool, a), nullptr);
    EXPECT_NE(pool_get(pool, b), nullptr);
    pool_destroy(pool);
    pool_destroy(nullptr);
}

TEST(SlotPool, RatioOutsideRangeNeverReleases)
{
    // NaN fails every ordered comparison, so a check such as ratio < 0 || ratio > 1 would let it
    // through. All three values end up as -1.0, which turns release off.
    for (double ratio : {-0.5, 1.5, std::nan("")}) {
        SLOT_POOL *pool = pool_create(2, 4, ratio);
        EXPECT_EQ(pool->shrink_ratio, -1.0);
        int s[6];
        for (int &slot : s)
            pool_alloc(pool, nullptr, &slot);
        for (int slot : s)
            pool_free(pool, slot);
        // All six slots are free, yet the three blocks of two remain.
        EXPECT_EQ(pool->capacity, 6);
        pool_destroy(pool);
    }
}

TEST(SlotPool, NeighbourListsAndIteration)
{
    SLOT_POOL *pool = pool_create(3, sizeof(int), -1.0);
    int first = -1;
    pool_alloc(pool, nullptr, &first);
    POOL_ITEM *head = pool_item(pool, first);
    int second = -1, third = -1;
    pool_alloc(pool, head, &second);
    // A new item is linked directly behind the one passed in, so the order is head, third, second,
    // unlike the slot numbers.
    pool_alloc(pool, head, &third); /* lands between head and second */
    EXPECT_EQ(head->next, pool_item(pool, third));
    EXPECT_EQ(pool_item(pool, third)->next, pool_item(pool, second));
    pool_free(pool, third);
    // Freeing an item also joins its neighbours in both directions; otherwise the list would lead
    // into a free slot.
    EXPECT_EQ(head->next, pool_item(pool, second));
    EXPECT_EQ(pool_item(pool, second)->prev, head);

    std::vector<int> seen;
    // Iteration starts from -1 and goes by slot number, not along the links. It skips the freed
    // slot and leaves the variable at the capacity when it ends.
    int slot = -1;
    while (pool_next(pool, &slot))
        seen.push_back(slot);
    EXPECT_EQ(seen, (std::vector<int>{first, second}));
    EXPECT_EQ(slot, pool->capacity);

    int at = -1;
    // With an item given, its slot number is written to at; with null, at is read and names the
    // slot instead.
    EXPECT_EQ(pool_item_at(pool, head, &at), head->data);
    EXPECT_EQ(at, first);
    at = second;
    EXPECT_EQ(pool_item_at(pool, nullptr, &at), pool_item(pool, second)->data);
    EXPECT_EQ(pool_free_item(pool, head), pool_item(pool, first)->data);
    EXPECT_EQ(pool->in_use, 1);
    // This record belongs to no pool, so pool_destroy does not reach it and it is freed on its
    // own.
    POOL_ITEM *loose = pool_record_new();
    EXPECT_EQ(loose->in_use, 0);
    pool_record_free(loose);
    pool_destroy(pool);
}
} // namespace

namespace {
TEST(SmBuffer, FailedGrowthLeavesBufferUsable)
{
    SMBUFFER *b = smbuffer_resize(smbuffer_new(), 100);
    ASSERT_NE(b, nullptr);
    write_through(b, 0, 100);
    /* With a 32-bit long (Windows) no size asked for is beyond the memory. */
    if (sizeof(long) < 8) {
        // GTEST_SKIP returns from the test, so the buffer has to be freed first.
        smbuffer_free(b);
        GTEST_SKIP() << "long cannot name a size beyond the memory";
    }
    // The null result is only compared, never stored in b. A failed growth must leave length and
    // contents as they were, and the buffer must still be able to grow afterwards.
    EXPECT_EQ(smbuffer_resize(b, LONG_MAX / 2), nullptr);
    EXPECT_EQ(b->total_len, 100);
    check_through(b, 0, 100);
    b = smbuffer_resize(b, 70000);
    ASSERT_NE(b, nullptr);
    check_through(b, 0, 100);
    smbuffer_free(b);
}
} // namespace
