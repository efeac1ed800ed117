/*
 * ptrvec.cpp - PTRVEC: a vector of pointers growing five at a time.
 */
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/foundation/smvector.h"

// Keeps pointers side by side in one array, with count entries in use out of capacity. Additions
// go through ptrvec_insert, the one place that grows the array, and a removal closes the gap, so
// later indexes drop by one. The objects pointed to are never touched or freed.
int ptrvec_insert(PTRVEC *v, void *ptr, int position)
{
    if (v->count >= v->capacity) {
        int grown = v->capacity + 5;
        auto **fresh = static_cast<void **>(mem_resize(v->items, sizeof(void *) * v->capacity,
                                                        sizeof(void *) * grown));
        if (!fresh)
            return -1;
        v->items = fresh;
        v->capacity = grown;
    }
    // A position outside 0 to count means append, which ptrvec_append uses by passing -1.
    if (position < 0 || position > v->count)
        position = v->count;
    std::memmove(v->items + position + 1, v->items + position,
                 sizeof(void *) * static_cast<size_t>(v->count - position));
    v->items[position] = ptr;
    v->count += 1;
    return position;
}

int ptrvec_append(PTRVEC *v, void *ptr) { return ptrvec_insert(v, ptr, -1); }

int ptrvec_remove_at(PTRVEC *v, int position)
{
    if (position < 0 || position >= v->count)
        return -1;
    std::memmove(v->items + position, v->items + position + 1,
                 sizeof(void *) * static_cast<size_t>(v->count - position - 1));
    v->count -= 1;
    return position;
}

// An absent pointer makes ptrvec_find return -1, which ptrvec_remove_at rejects and passes back.
// Of duplicates only the first goes.
int ptrvec_remove(PTRVEC *v, const void *ptr) { return ptrvec_remove_at(v, ptrvec_find(v, ptr)); }

void *ptrvec_get(const PTRVEC *v, int index)
{
    return index >= 0 && index < v->count ? v->items[index] : nullptr;
}

int ptrvec_find(const PTRVEC *v, const void *ptr)
{
    for (int i = 0; i < v->count; ++i)
        if (v->items[i] == ptr)
            return i;
    return -1;
}

int ptrvec_count(const PTRVEC *v) { return v->count; }

// Keeps the array for reuse; ptrvec_free gives it back.
void ptrvec_clear(PTRVEC *v) { v->count = 0; }

void ptrvec_free(PTRVEC *v)
{
    if (!v)
        return;
    sm_ffree(v->items);
    *v = PTRVEC{0, 0, nullptr};
}
