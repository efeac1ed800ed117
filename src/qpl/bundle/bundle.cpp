/*
 * bundle.cpp - the bundle list: creation, lookup, trimming to the maximum
 * count, items and their occurrence buffers, and the exported functions
 * that build and read bundles item by item.
 */
#include <cstddef>
#include <cstring>
#include <new>

#include "bundleint.h"
#include "korv/bundle.h"
#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"

namespace {
// Keeps named bundles in one process-wide singly linked list, newest first, each owning a chain of
// items whose occurrence texts lie back to back in a growing buffer. The exported functions look a
// bundle up by name for each call, then count, read or extend its items, which are numbered from
// 1. Inserting goes through the trimming step, so a new bundle can push out the oldest ones. The
// functions that free a record do not touch the list, so a listed bundle has to be unlinked before
// it is freed.
const char *name_of(const char *name) { return name ? name : ""; }

// Zero stands for "not set" and reads as 10, so callers see a positive or a negative maximum but
// not 0.
int limit() { return bundle_state().max_count ? bundle_state().max_count : int{BUNDLE_MAX_DEFAULT}; }

/* Keeps the newest bundles up to the maximum; a negative maximum keeps all. */
void trim()
{
    int max = limit();
    if (max < 0)
        return;
    DATA_BUNDLE **link = &bundle_state().list;
    // Stops at the link that follows the last bundle to keep. With a maximum of 3 and five
    // bundles, link ends as the next field of the third, and the loop below cuts off and frees the
    // other two.
    for (int kept = 0; *link && kept < max; ++kept)
        link = &(*link)->next;
    while (DATA_BUNDLE *b = *link) {
        *link = b->next;
        bundle_free(b);
    }
}

BUNDLE_ITEM *item_of(const char *name, int number)
{
    DATA_BUNDLE *b = bundle_find(name);
    return b ? bundle_item(b, number) : nullptr;
}
} // namespace

BundleState &bundle_state()
{
    static BundleState s;
    return s;
}

void bundle_reset()
{
    BundleState &s = bundle_state();
    while (DATA_BUNDLE *b = s.list) {
        s.list = b->next;
        bundle_free(b);
    }
    // Clears the recorded error as well as the list and the maximum.
    s = BundleState{};
}

// A null name finds the same bundle as an empty one. On a match, before receives the preceding
// bundle, or null for the head; without a match it is left unwritten.
DATA_BUNDLE *bundle_find(const char *name, DATA_BUNDLE **before)
{
    DATA_BUNDLE *previous = nullptr;
    for (DATA_BUNDLE *b = bundle_state().list; b; previous = b, b = b->next) {
        if (std::strcmp(b->name, name_of(name)) == 0) {
            if (before)
                *before = previous;
            return b;
        }
    }
    return nullptr;
}

DATA_BUNDLE *bundle_new(const char *name)
{
    size_t length = std::strlen(name_of(name));
    auto *b = static_cast<DATA_BUNDLE *>(sm_fmalloc(offsetof(DATA_BUNDLE, name) + length + 1));
    if (!b)
        return nullptr;
    // Zeroing the extra byte too is what terminates the name, since the copy below leaves the
    // terminator out.
    std::memset(b, 0, offsetof(DATA_BUNDLE, name) + length + 1);
    std::memcpy(b->name, name_of(name), length);
    b->batch = -1;
    return b;
}

void bundle_item_free(BUNDLE_ITEM *item)
{
    if (!item)
        return;
    sm_ffree(item->data);
    // Bound targets are heap records made by receive_targets and are released with 1; the local
    // references in bundlestmt.cpp are released with 0.
    if (item->target)
        dataref_release(item->target, 1);
    sm_ffree(item);
}

void bundle_free(DATA_BUNDLE *b)
{
    if (!b)
        return;
    while (BUNDLE_ITEM *item = b->first) {
        b->first = item->next;
        bundle_item_free(item);
    }
    sm_ffree(b);
}

void bundle_insert(DATA_BUNDLE *b)
{
    b->next = bundle_state().list;
    bundle_state().list = b;
    // The new bundle is at the head and the maximum is not 0, so trimming cannot free the bundle
    // just inserted.
    trim();
}

// Takes the bundle out without freeing it, leaving it to the caller. A bundle that is not in the
// list is left unchanged.
void bundle_unlink(DATA_BUNDLE *b)
{
    for (DATA_BUNDLE **link = &bundle_state().list; *link; link = &(*link)->next) {
        if (*link == b) {
            *link = b->next;
            b->next = nullptr;
            return;
        }
    }
}

BUNDLE_ITEM *bundle_item_append(DATA_BUNDLE *b)
{
    auto *item = static_cast<BUNDLE_ITEM *>(sm_fmalloc(sizeof(BUNDLE_ITEM)));
    if (!item)
        return nullptr;
    std::memset(item, 0, sizeof *item);
    // Zero would be taken as a real upper bound by the receive code, so "no limit" has to be set
    // after the clearing.
    item->last_occ = -1;
    if (b->last)
        b->last->next = item;
    else
        b->first = item;
    b->last = item;
    ++b->item_count;
    return item;
}

BUNDLE_ITEM *bundle_item(DATA_BUNDLE *b, int number)
{
    if (number < 1)
        return nullptr;
    BUNDLE_ITEM *item = b->first;
    for (int i = 1; item && i < number; ++i)
        item = item->next;
    return item;
}

int bundle_item_add(BUNDLE_ITEM *item, const char *text)
{
    size_t length = std::strlen(text ? text : "") + 1;
    // The sum is made in 64 bits so that it can be compared with the maximum before it is narrowed
    // to the 32-bit fields.
    int64_t needed = int64_t{item->used} + static_cast<int64_t>(length);
    if (needed > BUNDLE_BYTES_MAX)
        return SM_MALLOC;
    if (item->capacity < needed) {
        // Adds half the old capacity as slack. After "abc" the capacity is 4; adding "de" needs 7
        // and allocates 7 + 2 = 9, so a following "f" fits without a new block.
        int64_t grown = needed + item->capacity / 2;
        if (grown > BUNDLE_BYTES_MAX)
            grown = BUNDLE_BYTES_MAX;
        auto *data = static_cast<char *>(sm_fmalloc(static_cast<size_t>(grown)));
        if (!data)
            return SM_MALLOC;
        if (item->used)
            std::memcpy(data, item->data, static_cast<size_t>(item->used));
        // The old buffer goes only after the new one is filled, so a failed allocation leaves the
        // item as it was.
        sm_ffree(item->data);
        item->data = data;
        item->capacity = static_cast<int32_t>(grown);
    }
    std::memcpy(item->data + item->used, text ? text : "", length);
    item->used = static_cast<int32_t>(needed);
    ++item->count;
    return 0;
}

int bundle_max_count(int count)
{
    int previous = limit();
    // Zero only asks for the current maximum; another value takes effect at once on the bundles
    // already held.
    if (count != 0) {
        bundle_state().max_count = count;
        trim();
    }
    return previous;
}

int bundle_last_error() { return bundle_state().last_error; }

extern "C" {

int sm_create_bundle(const char *name)
{
    DATA_BUNDLE *old = bundle_find(name);
    if (old) {
        // The old bundle goes before the new one is allocated, so after a -2 return no bundle of
        // this name is left.
        bundle_unlink(old);
        bundle_free(old);
    }
    DATA_BUNDLE *b = bundle_new(name);
    if (!b) {
        bundle_state().last_error = SM_MALLOC;
        return -2;
    }
    bundle_insert(b);
    return 0;
}

int sm_free_bundle(const char *name)
{
    DATA_BUNDLE *b = bundle_find(name);
    if (!b)
        return -1;
    bundle_unlink(b);
    bundle_free(b);
    return 0;
}

int sm_is_bundle(const char *name) { return bundle_find(name) ? 1 : 0; }

int sm_append_bundle_item(const char *name)
{
    DATA_BUNDLE *b = bundle_find(name);
    if (!b)
        return -1;
    if (!bundle_item_append(b)) {
        bundle_state().last_error = SM_MALLOC;
        return -2;
    }
    return 0;
}

int sm_append_bundle_data(const char *name, int item, const char *text)
{
    BUNDLE_ITEM *it = item_of(name, item);
    if (!it)
        return -1;
    return bundle_item_add(it, text) ? -1 : 0;
}

int sm_append_bundle_done(const char *name) { return bundle_find(name) ? 0 : -1; }

int sm_get_bundle_item_count(const char *name)
{
    DATA_BUNDLE *b = bundle_find(name);
    return b ? b->item_count : -1;
}

int sm_get_bundle_occur_count(const char *name, int item)
{
    BUNDLE_ITEM *it = item_of(name, item);
    return it ? it->count : -1;
}

char *sm_get_bundle_data(const char *name, int item, int occurrence)
{
    BUNDLE_ITEM *it = item_of(name, item);
    if (!it || occurrence < 1 || occurrence > it->count)
        return nullptr;
    char *p = it->data;
    // Skips one terminator per earlier occurrence. In "ab", "", "cd" the third starts at offset 3
    // + 1 = 4. The result points into the item's own buffer, which a later append may replace.
    for (int i = 1; i < occurrence; ++i)
        p += std::strlen(p) + 1;
    return p;
}

char *sm_get_next_bundle_name(const char *name)
{
    // A null or empty name starts the walk at the newest bundle; the end of the list and an
    // unknown name both give null.
    if (!name || !*name)
        return bundle_state().list ? bundle_state().list->name : nullptr;
    DATA_BUNDLE *b = bundle_find(name);
    return b && b->next ? b->next->name : nullptr;
}

} // extern "C"
