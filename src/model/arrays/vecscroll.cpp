/*
 * vecscroll.cpp - the vector scroll method: one block per stored
 * occurrence behind a growable vector of pointers. Blank occurrences are
 * not stored and trailing blanks are trimmed, so sparse short data is cheap.
 */
#include <cstring>

#include "korv/emsg.h"
#include "korv/foundation.h"
#include "scrollops.h"

namespace {
/* Stored occurrence: capacity, attribute (2), flags, then capacity characters. */
constexpr int SLOT_HEAD = 4;

// A null slot within used stands for a blank occurrence. Slots from used up to capacity are kept
// null, since free_all() visits only the used ones.
struct VecHandle {
    unsigned char **begin; /* slot n - 1 belongs to occurrence n */
    int used;              /* used slots */
    int capacity;          /* slots allocated */
};

bool blank_occurrence(const SCROLL_REQ *r)
{
    // An occurrence with blank text but an attribute or flags must still be stored, or those would
    // be lost. Null text counts as blank.
    if (r->attribute || r->flags)
        return false;
    for (int i = 0; r->text && i < r->length; ++i)
        if (r->text[i] != ' ')
            return false;
    return true;
}

/* Makes room for n slots; false when no memory. */
bool reserve(VecHandle *h, int n)
{
    if (n <= h->capacity)
        return true;
    // Doubles from the used count, not from the old capacity: with 5 used and 6 wanted, 10 slots
    // are allocated. Near the integer limit it takes exactly n instead.
    int64_t cap = h->used ? h->used : 1;
    while (cap < n)
        cap *= 2;
    if (cap > INT32_MAX / 2)
        cap = n;
    auto **fresh = static_cast<unsigned char **>(sm_fmalloc(static_cast<size_t>(cap) * sizeof(unsigned char *)));
    // The old vector is still in place here, so a failure leaves the stored occurrences as they
    // were.
    if (!fresh)
        return false;
    for (int64_t i = 0; i < cap; ++i)
        fresh[i] = i < h->used ? h->begin[i] : nullptr;
    sm_ffree(h->begin);
    h->begin = fresh;
    h->capacity = static_cast<int>(cap);
    return true;
}

void slot_clear(VecHandle *h, int index)
{
    sm_ffree(h->begin[index]);
    h->begin[index] = nullptr;
}

int get(VecHandle *h, SCROLL_REQ *r)
{
    int n = r->occurrence;
    const unsigned char *block = n >= 1 && n <= h->used ? h->begin[n - 1] : nullptr;
    // An occurrence without a block is no error: it reads back as blanks with no attribute or
    // flags.
    if (!block) {
        r->flags = 0;
        r->attribute = 0;
        std::memset(r->text, ' ', r->length);
        return 0;
    }
    // The attribute is kept in two bytes, high byte first, so only its low 16 bits survive
    // storage.
    r->attribute = static_cast<uint32_t>(block[1] << 8 | block[2]);
    r->flags = block[3];
    // The block may be shorter or longer than the caller's field. A block of 3 read into a length
    // of 8 gives 3 characters and 5 blanks.
    int take = block[0] < r->length ? block[0] : r->length;
    std::memcpy(r->text, block + SLOT_HEAD, static_cast<size_t>(take));
    std::memset(r->text + take, ' ', static_cast<size_t>(r->length - take));
    return 0;
}

// Takes n apart from r->occurrence so that insert() and set_count() can store one request into a
// run of occurrences.
int put(VecHandle *h, const SCROLL_REQ *r, int n)
{
    if (n < 1 || !reserve(h, n))
        return -1;
    if (n > h->used)
        h->used = n;
    unsigned char *&block = h->begin[n - 1];
    if (blank_occurrence(r)) {
        sm_ffree(block);
        block = nullptr;
        return 0;
    }
    int length = r->text ? r->length : 0;
    while (length > 0 && r->text[length - 1] == ' ')
        --length;
    // A block is reused while its capacity suffices and replaced only when too short. The capacity
    // is one byte, so it can record at most 255.
    if (block && block[0] < length) {
        sm_ffree(block);
        block = nullptr;
    }
    if (!block) {
        block = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(SLOT_HEAD + length)));
        if (!block)
            return -1;
        block[0] = static_cast<unsigned char>(length);
    }
    block[1] = static_cast<unsigned char>(r->attribute >> 8);
    block[2] = static_cast<unsigned char>(r->attribute);
    block[3] = r->flags;
    std::memcpy(block + SLOT_HEAD, r->text, static_cast<size_t>(length));
    // Storing 3 characters in a block of 5 blanks the other 2; otherwise get() would return
    // remains of the longer text, because it reads up to the block's capacity.
    std::memset(block + SLOT_HEAD + length, ' ', static_cast<size_t>(block[0] - length));
    return 0;
}

int insert(VecHandle *h, SCROLL_REQ *r)
{
    int a = r->occurrence;
    // Computed in 64 bits. The insert is cut to the held occurrences above data_bound, and with
    // none left it returns 0.
    int64_t room = static_cast<int64_t>(r->held_count) - r->data_bound;
    int c = r->count < room ? r->count : static_cast<int>(room);
    if (c <= 0 || a < 1)
        return 0;
    if (a - 1 > h->used) {
        if (!reserve(h, a - 1))
            return -1;
        h->used = a - 1;
    }
    if (!reserve(h, h->used + c))
        return -1;
    int at = a - 1 < h->used ? a - 1 : h->used;
    // The tail moves up by c, the top c slots are then freed and used returns to its old value.
    // With 10 used, inserting 2 at 3 moves 3 to 8 into 5 to 10 and releases the old 9 and 10.
    std::memmove(h->begin + at + c, h->begin + at, static_cast<size_t>(h->used - at) * sizeof(unsigned char *));
    // The move leaves copies of pointers behind; they are nulled, not freed, because their blocks
    // now belong to the slots further up.
    for (int i = 0; i < c; ++i)
        h->begin[at + i] = nullptr;
    h->used += c;
    for (int i = 0; i < c; ++i)
        slot_clear(h, h->used - 1 - i);
    h->used -= c;
    // For a blank request the null slots already say everything. A failed put gets its own code
    // because the occurrences have been shifted by then.
    if (!blank_occurrence(r))
        for (int k = a; k < a + c; ++k)
            if (put(h, r, k))
                return SCROLL_PUT_FAILED;
    return c;
}

int remove(VecHandle *h, SCROLL_REQ *r)
{
    int a = r->occurrence;
    int64_t room = static_cast<int64_t>(r->held_count) - a + 1;
    int c = r->count < room ? r->count : static_cast<int>(room);
    if (c <= 0 || a < 1)
        return 0;
    int at = a - 1;
    // Only slots in use can be freed, while c counts held occurrences and is what the caller gets
    // back, even if fewer slots were stored.
    int gone = at < h->used ? (c < h->used - at ? c : h->used - at) : 0;
    for (int i = 0; i < gone; ++i)
        slot_clear(h, at + i);
    std::memmove(h->begin + at, h->begin + at + gone,
                 static_cast<size_t>(h->used - at - gone) * sizeof(unsigned char *));
    // These slots still hold pointers that were copied down, so they are nulled to keep each block
    // with one owner.
    for (int i = h->used - gone; i < h->used; ++i)
        h->begin[i] = nullptr;
    /* the slots freed at the top stay empty: they read back as blanks */
    return c;
}

// Returns the count reached, so the caller can compare it with the one asked for. A negative count
// is taken as zero, and occurrences above a smaller count are freed.
int set_count(VecHandle *h, SCROLL_REQ *r)
{
    int n = r->count < 0 ? 0 : r->count;
    int old = h->used;
    if (n < old) {
        for (int i = n; i < old; ++i)
            slot_clear(h, i);
        h->used = n;
    } else if (n > old) {
        if (!reserve(h, n))
            return old;
        h->used = n;
        if (!blank_occurrence(r))
            for (int k = old + 1; k <= n; ++k)
                if (put(h, r, k))
                    return k - 1;
    }
    return n;
}

void free_all(VecHandle *h)
{
    for (int i = 0; i < h->used; ++i)
        sm_ffree(h->begin[i]);
    sm_ffree(h->begin);
    sm_ffree(h);
}
} // namespace

int vector_scroll_method(SCROLL_REQ *r, int operation)
{
    if (operation == SCROLL_INIT) {
        auto *h = static_cast<VecHandle *>(sm_fmalloc(sizeof(VecHandle)));
        if (!h) {
            sm_qui_msg("Vector based scrolling method cannot be initialized");
            return -1;
        }
        *h = VecHandle{nullptr, 0, 0};
        r->handle = h;
        return 0;
    }
    if (!r)
        return operation == SCROLL_CLOSE_DOWN ? 0 : SCROLL_UNHANDLED;
    auto *h = static_cast<VecHandle *>(r->handle);
    // SCROLL_FREE clears the handle, so freeing a second time ends here with 0, whereas other
    // operations without a handle fail.
    if (!h)
        return operation == SCROLL_FREE ? 0 : -1;
    switch (operation) {
    case SCROLL_GET: return r->text ? get(h, r) : -1;
    case SCROLL_PUT: return put(h, r, r->occurrence);
    case SCROLL_INSERT: return insert(h, r);
    case SCROLL_DELETE: return remove(h, r);
    case SCROLL_SET_COUNT: return set_count(h, r);
    case SCROLL_FREE:
        free_all(h);
        r->handle = nullptr;
        return 0;
    default: return SCROLL_UNHANDLED;
    }
}
