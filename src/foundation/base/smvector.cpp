/*
 * smvector.cpp - SMVECTOR: fixed-size elements with explicit capacity.
 */
#include "korv/foundation/smvector.h"

#include <cstdlib>
#include <cstring>

#include "korv/foundation/smmem.h"

namespace {
// Keeps elements of esize bytes side by side in one block, with size in use out of capacity.
// Insertion goes through smvector_resize, which leaves the actual reallocation to
// smvector_set_capacity; any of these may move the block, so element addresses last only until the
// next growth. The functions that read data as an array of void pointers, among them sort, search
// and compact, need a vector whose esize is sizeof(void *).
char *bytes(SMVECTOR *v) { return static_cast<char *>(v->data); }

/* smvector_sort and smvector_search keep the comparator in one slot for the
 * duration of the call. */
int (*sort_cmp)(const void *, const void *) = nullptr;
int (*search_cmp)(const void *, const void *) = nullptr;

int sort_thunk(const void *a, const void *b)
{
    // qsort passes the addresses of two array slots, while the comparator expects the pointers
    // stored in them.
    return sort_cmp(*static_cast<void *const *>(a), *static_cast<void *const *>(b));
}
} // namespace

SMVECTOR *smvector_new(size_t esize)
{
    auto *v = static_cast<SMVECTOR *>(sm_fmalloc(sizeof(SMVECTOR)));
    if (v)
        *v = SMVECTOR{nullptr, 0, esize, 0};
    return v;
}

void smvector_free(SMVECTOR *v)
{
    if (!v)
        return;
    sm_ffree(v->data);
    sm_ffree(v);
}

int smvector_set_capacity(SMVECTOR *v, size_t c)
{
    if (c == v->capacity)
        return 0;
    // Cut before the copy below, which would otherwise run past the smaller block.
    if (v->size > c)
        v->size = c;
    if (c == 0) {
        sm_ffree(v->data);
        v->data = nullptr;
        v->capacity = 0;
        return 0;
    }
    void *fresh = sm_fmalloc(c * v->esize);
    if (!fresh)
        return -1;
    std::memset(fresh, 0, c * v->esize);
    if (v->data)
        std::memcpy(fresh, v->data, v->size * v->esize);
    sm_ffree(v->data);
    v->data = fresh;
    v->capacity = c;
    return 0;
}

int smvector_resize(SMVECTOR *v, size_t n)
{
    if (n > v->capacity) {
        size_t c = v->capacity ? v->capacity * 3 / 2 : 16;
        if (c < n)
            c = n;
        // Runs at least once, so there is room beyond n. An empty vector asked for 1 goes from 16
        // to 24; one of capacity 24 asked for 25 goes from 36 to 54.
        do
            c = c ? c * 3 / 2 : 16;
        while (c <= n);
        if (smvector_set_capacity(v, c) != 0)
            return -1;
    }
    v->size = n;
    return 0;
}

int smvector_insert(SMVECTOR *v, const void *element, size_t index)
{
    if (index > v->size)
        return -1;
    // element must not point into this vector, because growing frees the old block before the
    // element is copied.
    if (smvector_resize(v, v->size + 1) != 0)
        return -1;
    char *at = bytes(v) + index * v->esize;
    // size already counts the new element. Inserting at index 1 into 3 elements moves 4 - 1 - 1 =
    // 2 of them.
    std::memmove(at + v->esize, at, (v->size - 1 - index) * v->esize);
    std::memcpy(at, element, v->esize);
    return 0;
}

int smvector_remove_at(SMVECTOR *v, size_t index)
{
    if (index >= v->size)
        return -1;
    char *at = bytes(v) + index * v->esize;
    std::memmove(at, at + v->esize, (v->size - 1 - index) * v->esize);
    v->size -= 1;
    // Clears the vacated slot, which still held a copy of the last element.
    std::memset(bytes(v) + v->size * v->esize, 0, v->esize);
    return 0;
}

void *smvector_at(SMVECTOR *v, size_t index)
{
    return index < v->size ? bytes(v) + index * v->esize : nullptr;
}

void smvector_each_element(SMVECTOR *v, void (*fn)(void *, void *), void *user)
{
    for (size_t i = 0; i < v->size; ++i)
        fn(bytes(v) + i * v->esize, user);
}

int smvector_insert_ptr(SMVECTOR *v, void *ptr, size_t index) { return smvector_insert(v, &ptr, index); }

void *smvector_ptr_at(const SMVECTOR *v, size_t index)
{
    return index < v->size ? static_cast<void **>(v->data)[index] : nullptr;
}

long smvector_find_ptr(const SMVECTOR *v, const void *ptr)
{
    auto **items = static_cast<void **>(v->data);
    for (size_t i = 0; i < v->size; ++i)
        if (items[i] == ptr)
            return static_cast<long>(i);
    return -1;
}

void *smvector_remove_ptr(SMVECTOR *v, const void *ptr)
{
    long i = smvector_find_ptr(v, ptr);
    if (i < 0)
        return nullptr;
    void *found = static_cast<void **>(v->data)[i];
    smvector_remove_at(v, static_cast<size_t>(i));
    return found;
}

int smvector_compact(SMVECTOR *v)
{
    // kept never runs ahead of i, so entries can be packed in place and keep their order.
    auto **items = static_cast<void **>(v->data);
    size_t kept = 0;
    for (size_t i = 0; i < v->size; ++i)
        if (items[i])
            items[kept++] = items[i];
    for (size_t i = kept; i < v->size; ++i)
        items[i] = nullptr;
    v->size = kept;
    // Shrinks to two thirds when less than half is used, but not below 16. With capacity 54 and 20
    // kept, 40 < 54 gives a new capacity of 36.
    if (kept * 2 < v->capacity) {
        size_t c = v->capacity * 2 / 3;
        if (c < 16 || kept == 0)
            c = 16;
        return smvector_set_capacity(v, c);
    }
    return 0;
}

void smvector_sort(SMVECTOR *v, int (*cmp)(const void *, const void *))
{
    if (v->size < 2)
        return;
    // cmp must not start another sort, which would replace this slot and then clear it.
    sort_cmp = cmp;
    std::qsort(v->data, v->size, sizeof(void *), sort_thunk);
    sort_cmp = nullptr;
}

// The pointers must already be in the order cmp defines, with key as its first argument. Among
// equal elements the result is whichever the halving meets first, not necessarily the first in the
// vector.
void *smvector_search(SMVECTOR *v, int (*cmp)(const void *, const void *), const void *key)
{
    search_cmp = cmp;
    auto **items = static_cast<void **>(v->data);
    size_t lo = 0, hi = v->size;
    void *found = nullptr;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int c = search_cmp(key, items[mid]);
        if (c == 0) {
            found = items[mid];
            break;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    search_cmp = nullptr;
    return found;
}

void smvector_each(SMVECTOR *v, void (*fn)(void *, void *), void *user)
{
    // Read once, so fn must not make the vector grow or shrink its block.
    auto **items = static_cast<void **>(v->data);
    for (size_t i = 0; i < v->size; ++i)
        if (items[i])
            fn(items[i], user);
}
