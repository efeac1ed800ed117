/*
 * mbscroll.cpp - the memory-based scroll method: occurrences packed in
 * chained blocks of about 1 KB, with a cursor on the block of the last
 * access so that neighbouring accesses cost no search.
 */
#include <cstdio>
#include <cstring>

#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/scroll.h"
#include "scrollops.h"

namespace {
/* Bytes of records per block; a record is attribute (2), flags (1), text. */
constexpr int BLOCK_RECORDS_BYTES = 1008;
constexpr int RECORD_HEAD = 3;

// One allocation holds the header and its records. The chain covers occurrences from 1 upward
// without gaps, each block starting one past the end of the block before it.
struct MbBlock {
    MbBlock *next;
    MbBlock *prev;
    int32_t first; /* first occurrence the block covers */
    int32_t last;  /* last occurrence the block covers */
    /* records follow */
};

struct MbHandle {
    MbBlock *first;  /* first block of the chain */
    MbBlock *cursor; /* block of the last access */
    int per_block;   /* occurrences per block */
    int length;      /* text length of one occurrence */
};

// n must lie in the block's range, as nothing is checked here. With length 7 a record takes 10
// bytes, so occurrence 5 in a block starting at 3 lies 20 bytes past the header.
unsigned char *record_of(MbHandle *h, MbBlock *b, int n)
{
    return reinterpret_cast<unsigned char *>(b + 1) + static_cast<size_t>(n - b->first) * (h->length + RECORD_HEAD);
}

/* Block covering n, moving the cursor to where the walk stops. */
MbBlock *locate(MbHandle *h, int n)
{
    MbBlock *c = h->cursor;
    if (!c)
        return nullptr;
    // The cursor block is tried first, then the first block; only then is the chain walked.
    // Without a cursor there are no blocks to search.
    if (n <= c->last) {
        if (n >= c->first)
            return c;
        MbBlock *f = h->first;
        if (n <= f->last)
            return n >= f->first ? (h->cursor = f) : nullptr;
        // Starts from the nearer end. With the first block ending at 100 and the cursor block
        // starting at 901, occurrence 600 is reached backwards from the cursor (1200 >= 1001) and
        // 300 forwards from the first block.
        if (2 * static_cast<long>(n) >= static_cast<long>(c->first) + f->last) {
            while (c && c->first > n)
                c = c->prev;
        } else {
            c = f;
            while (c && c->last < n)
                c = c->next;
        }
    } else {
        while (c && c->last < n)
            c = c->next;
    }
    // A walk that ran off the chain leaves the cursor where it was, so a miss does not cost the
    // next access its starting point.
    if (c)
        h->cursor = c;
    return c && n >= c->first && n <= c->last ? c : nullptr;
}

// Copies exactly length bytes and adds no terminator; r->text must have room for them.
void record_get(MbHandle *h, MbBlock *b, SCROLL_REQ *r, int n)
{
    const unsigned char *rec = record_of(h, b, n);
    r->attribute = static_cast<uint32_t>(rec[0] << 8 | rec[1]);
    r->flags = rec[2];
    std::memcpy(r->text, rec + RECORD_HEAD, static_cast<size_t>(h->length));
}

// Only the low 16 bits of the attribute are stored, high byte first. A request without text writes
// blanks.
void record_put(MbHandle *h, MbBlock *b, const SCROLL_REQ *r, int n)
{
    unsigned char *rec = record_of(h, b, n);
    rec[0] = static_cast<unsigned char>(r->attribute >> 8);
    rec[1] = static_cast<unsigned char>(r->attribute);
    rec[2] = r->flags;
    if (r->text)
        std::memcpy(rec + RECORD_HEAD, r->text, static_cast<size_t>(h->length));
    else
        std::memset(rec + RECORD_HEAD, ' ', static_cast<size_t>(h->length));
}

int get(MbHandle *h, SCROLL_REQ *r, int n)
{
    MbBlock *b = locate(h, n);
    if (!b)
        return -1;
    record_get(h, b, r, n);
    return 0;
}

int put(MbHandle *h, const SCROLL_REQ *r, int n)
{
    MbBlock *b = locate(h, n);
    if (!b)
        return -1;
    record_put(h, b, r, n);
    return 0;
}

// Frees b and everything after it. The caller must then clear the link that led to b and move the
// cursor off the freed blocks.
void free_from(MbBlock *b)
{
    while (b) {
        MbBlock *next = b->next;
        sm_ffree(b);
        b = next;
    }
}

// Adds the block that follows last, or the first block when last is null. Returns null when the
// maximum is already covered or memory runs out.
MbBlock *append_block(MbHandle *h, MbBlock *last, uint32_t maximum)
{
    int first = last ? last->last + 1 : 1;
    if (first < 1 || static_cast<uint32_t>(first) > maximum)
        return nullptr;
    size_t size = sizeof(MbBlock) + static_cast<size_t>(h->per_block) * (h->length + RECORD_HEAD);
    auto *b = static_cast<MbBlock *>(sm_fmalloc(size));
    if (!b)
        return nullptr;
    std::memset(b, 0, size);
    b->first = first;
    // The last block is cut at the maximum: with 100 per block and a maximum of 250, the third
    // covers 201 to 250. The sum is made in 64 bits so that it cannot overflow.
    int64_t end = static_cast<int64_t>(first) - 1 + h->per_block;
    b->last = static_cast<int32_t>(end > maximum ? maximum : end);
    b->prev = last;
    if (last)
        last->next = b;
    else
        h->first = b;
    return b;
}

// Grows or cuts the chain to cover r->count and returns the count reached, which is lower than
// asked when no block could be added.
int set_count(MbHandle *h, SCROLL_REQ *r)
{
    int n = r->count;
    int old = static_cast<int>(r->held_count);
    if (n <= 0) {
        free_from(h->first);
        h->first = h->cursor = nullptr;
        return 0;
    }
    // Cutting works by whole blocks: the one covering n stays entire, so records past n remain in
    // it until a later growth overwrites them.
    if (MbBlock *b = locate(h, n)) {
        free_from(b->next);
        b->next = nullptr;
        h->cursor = b;
    } else {
        MbBlock *last = h->first;
        while (last && last->next)
            last = last->next;
        while (!last || last->last < n) {
            MbBlock *b = append_block(h, last, r->maximum);
            if (!b) {
                if (!last || last->last < n) {
                    char text[80];
                    std::snprintf(text, sizeof text, "There is no more memory for new occurrence # %d", n);
                    sm_qui_msg(text);
                }
                n = last ? last->last : 0;
                break;
            }
            last = b;
        }
        h->cursor = last;
    }
    // Fills each new occurrence from the request. This is needed even inside an existing block,
    // which may still hold records from before a cut.
    for (int k = old + 1; k <= n; ++k)
        put(h, r, k);
    return n;
}

/* The blank occurrence of the caller is kept aside while occurrences move. */
struct Mover {
    MbHandle *h;
    SCROLL_REQ *r;
    uint32_t attribute;
    uint8_t flags;
    char *blank;
    char *scratch;
    // scratch may come back null, so insert and remove test it before the first move.
    Mover(MbHandle *handle, SCROLL_REQ *request)
        : h(handle), r(request), attribute(request->attribute), flags(request->flags), blank(request->text),
          scratch(static_cast<char *>(sm_fmalloc(static_cast<size_t>(handle->length) + 1)))
    {
    }
    ~Mover()
    {
        r->text = blank;
        r->attribute = attribute;
        r->flags = flags;
        sm_ffree(scratch);
    }
    int move(int from, int to)
    {
        r->text = scratch;
        if (get(h, r, from) < 0)
            return SCROLL_GET_FAILED;
        return put(h, r, to) < 0 ? SCROLL_PUT_FAILED : 0;
    }
    // Each move leaves the moved occurrence's values in the request, so the blank ones are put
    // back before writing.
    int put_blank(int to)
    {
        r->text = blank;
        r->attribute = attribute;
        r->flags = flags;
        return put(h, r, to) < 0 ? SCROLL_PUT_FAILED : 0;
    }
};

// Opens a gap at a within the storage already held and returns how many occurrences fitted. It
// does not grow the chain; the count must be raised first.
int insert(MbHandle *h, SCROLL_REQ *r)
{
    int a = r->occurrence;
    int64_t room = static_cast<int64_t>(r->held_count) - r->data_bound;
    int c = r->count < room ? r->count : static_cast<int>(room);
    if (c <= 0)
        return 0;
    Mover m(h, r);
    if (!m.scratch)
        return SCROLL_NO_BUFFER;
    int bound = static_cast<int>(r->data_bound);
    // Runs downwards so that no source is overwritten before it is read. With a = 2, bound = 4 and
    // c = 2, the moves are 4 to 6, 3 to 5 and 2 to 4, then 3 and 2 are blanked.
    for (int j = bound + c, i = bound; j >= a; --j, --i) {
        int rc = i >= a ? m.move(i, j) : m.put_blank(j);
        if (rc)
            return rc;
    }
    return c;
}

int remove(MbHandle *h, SCROLL_REQ *r)
{
    int a = r->occurrence;
    int64_t room = static_cast<int64_t>(r->held_count) - a + 1;
    int c = r->count < room ? r->count : static_cast<int>(room);
    if (c <= 0)
        return 0;
    Mover m(h, r);
    if (!m.scratch)
        return SCROLL_NO_BUFFER;
    int bound = static_cast<int>(r->data_bound);
    // Runs upwards for the same reason. With a = 2, bound = 6 and c = 2, the moves are 4 to 2, 5
    // to 3 and 6 to 4, then 5 and 6 are blanked. The held count stays as it was.
    for (int i = a, j = a + c; i <= bound; ++i, ++j) {
        int rc = j <= bound ? m.move(j, i) : m.put_blank(i);
        if (rc)
            return rc;
    }
    return c;
}
} // namespace

extern "C" int sm_mbscroll(SCROLL_REQ *r, int operation)
{
    if (operation == SCROLL_INIT) {
        MbHandle *h = r->length ? static_cast<MbHandle *>(sm_fmalloc(sizeof(MbHandle))) : nullptr;
        if (!h) {
            sm_qui_msg("Memory based scrolling method cannot be initialized");
            return -1;
        }
        // No blocks exist until SCROLL_SET_COUNT, so get and put fail until then. Length 7 gives
        // 1008 / 10 = 100 occurrences per block.
        h->first = h->cursor = nullptr;
        h->length = r->length;
        h->per_block = BLOCK_RECORDS_BYTES / (r->length + RECORD_HEAD);
        r->handle = h;
        return 0;
    }
    if (!r)
        return operation == SCROLL_CLOSE_DOWN ? 0 : SCROLL_UNHANDLED;
    auto *h = static_cast<MbHandle *>(r->handle);
    switch (operation) {
    case SCROLL_GET: return h ? get(h, r, r->occurrence) : -1;
    case SCROLL_PUT: return h ? put(h, r, r->occurrence) : -1;
    case SCROLL_INSERT: return h ? insert(h, r) : -1;
    case SCROLL_DELETE: return h ? remove(h, r) : -1;
    case SCROLL_SET_COUNT: return h ? set_count(h, r) : -1;
    case SCROLL_FREE:
        if (h) {
            free_from(h->first);
            sm_ffree(h);
            // Clearing the handle makes a repeated SCROLL_FREE do nothing.
            r->handle = nullptr;
        }
        return 0;
    default: return SCROLL_UNHANDLED;
    }
}

int mbscroll_per_block(const SCROLL_REQ *r)
{
    const auto *h = static_cast<const MbHandle *>(r->handle);
    return h ? h->per_block : 0;
}

// Writes first and last of up to max_pairs blocks, so ranges needs room for twice that many ints.
// Returns the number of pairs written.
int mbscroll_block_ranges(const SCROLL_REQ *r, int *ranges, int max_pairs)
{
    const auto *h = static_cast<const MbHandle *>(r->handle);
    int n = 0;
    for (const MbBlock *b = h ? h->first : nullptr; b && n < max_pairs; b = b->next, ++n) {
        ranges[2 * n] = b->first;
        ranges[2 * n + 1] = b->last;
    }
    return n;
}
