/*
 * textstore.cpp - the default text store of word-wrapped arrays: one long
 * text in chained segments of at least 2048 characters, so that an insert
 * into a long text moves at most one segment's tail.
 */
#include <algorithm>
#include <cstring>

#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "scrollops.h"

namespace {
// A floor for ordinary growth: create() and seek() go below it when the store may not hold that
// much, so a store with capacity 240 starts with one segment of 240 characters.
constexpr int64_t SEGMENT_MIN = 2048;

// Header and characters share one allocation. Characters from used up to capacity are kept blank,
// which lets seek() take them into use without clearing them.
struct Segment {
    Segment *next;
    int64_t used;     /* characters in use */
    int64_t capacity; /* characters the segment holds */
    /* characters follow */
};

// total equals the sum of used over the chain, and cursor_start equals that sum over the segments
// before the cursor. The chain keeps at least one segment, so first and cursor are not null after
// create().
struct TextStore {
    Segment *first;       /* first segment */
    Segment *cursor;      /* segment of the last access */
    int64_t cursor_start; /* position of the cursor segment's first character */
    int64_t total;        /* characters in the store */
    int64_t capacity;     /* largest total */
};

char *chars(Segment *s) { return reinterpret_cast<char *>(s + 1); }

Segment *segment_new(int64_t capacity)
{
    auto *s = static_cast<Segment *>(sm_fmalloc(sizeof(Segment) + static_cast<size_t>(capacity)));
    if (!s)
        return nullptr;
    s->next = nullptr;
    s->used = 0;
    s->capacity = capacity;
    std::memset(chars(s), ' ', static_cast<size_t>(capacity));
    return s;
}

void used_set(TextStore *t, Segment *s, int64_t used)
{
    // Works by difference so that total follows any growth or shrinkage of one segment. insert()
    // sets used directly where characters merely move between segments.
    t->total += used - s->used;
    s->used = used;
}

/* Moves the cursor to the segment holding p; false when there is none. */
bool seek(TextStore *t, int64_t p, bool writing)
{
    // The chain is linked forwards only, so a position before the cursor means starting again from
    // the first segment. Sequential access goes on from the cursor without that walk.
    if (p < t->cursor_start) {
        t->cursor = t->first;
        t->cursor_start = 0;
    }
    Segment *c = t->cursor;
    // A position just past a segment's last used character belongs to the next segment, if there
    // is one. Otherwise the cursor rests on the last segment.
    while (p >= t->cursor_start + c->used && c->next) {
        t->cursor_start += c->used;
        c = t->cursor = c->next;
    }
    if (p < t->cursor_start + c->used)
        return true;
    if (!writing || p >= t->capacity)
        return false;
    // The position lies beyond this last segment's allocation, so the segment is filled up with
    // its blanks and another is chained on. With 100 of 2048 used, capacity 10000 and p 3000, used
    // becomes 2048, the new segment starts at 2048 with 2048 characters, and its used is then set
    // to 952.
    if (p >= t->cursor_start + c->capacity) {
        used_set(t, c, c->capacity);
        int64_t start = t->cursor_start + c->used;
        int64_t left = t->capacity - t->total;
        int64_t size = std::min(std::max(SEGMENT_MIN, p - start + 1), left);
        if (size <= 0 || start + size <= p)
            return false;
        Segment *s = segment_new(size);
        if (!s)
            return false;
        c->next = s;
        t->cursor_start = start;
        c = t->cursor = s;
    }
    // The gap between the old end and p becomes blank text: with 100 used and p at 150, the
    // characters 100 to 149 now count as stored.
    used_set(t, c, p - t->cursor_start);
    return true;
}

int64_t read(TextStore *t, int64_t p, char *out, int64_t count)
{
    int64_t done = 0;
    // Seeking again after each piece crosses segment borders. The loop ends early at the end of
    // the text, so the result may be less than count.
    while (done < count && seek(t, p + done, false)) {
        Segment *s = t->cursor;
        int64_t off = p + done - t->cursor_start;
        int64_t n = std::min(count - done, s->used - off);
        std::memcpy(out + done, chars(s) + off, static_cast<size_t>(n));
        done += n;
    }
    return done;
}

int64_t write(TextStore *t, int64_t p, const char *in, int64_t count)
{
    int64_t done = 0;
    while (done < count && seek(t, p + done, true)) {
        Segment *s = t->cursor;
        int64_t off = p + done - t->cursor_start;
        int64_t n = std::min(count - done, s->capacity - off);
        if (n <= 0)
            break;
        std::memcpy(chars(s) + off, in + done, static_cast<size_t>(n));
        if (off + n > s->used)
            used_set(t, s, off + n);
        done += n;
    }
    return done;
}

int64_t remove(TextStore *t, int64_t p, int64_t count)
{
    int64_t done = 0;
    // p stays the same on each pass because the text behind it slides down. Removing 20 at 90 from
    // a first segment with 100 used takes 10, and the next seek finds position 90 at the start of
    // the following segment.
    while (done < count && seek(t, p, false)) {
        Segment *s = t->cursor;
        int64_t off = p - t->cursor_start;
        int64_t n = std::min(count - done, s->used - off);
        std::memmove(chars(s) + off, chars(s) + off + n, static_cast<size_t>(s->used - off - n));
        // Restores the blanks past used; without this, a later gap filled by seek() would show
        // deleted text.
        std::memset(chars(s) + s->used - n, ' ', static_cast<size_t>(n));
        used_set(t, s, s->used - n);
        done += n;
        // An emptied segment is unlinked unless it is the only one, because seek() relies on
        // having a first segment.
        if (s->used == 0 && !(s == t->first && !s->next)) {
            Segment **link = &t->first;
            while (*link != s)
                link = &(*link)->next;
            *link = s->next;
            sm_ffree(s);
            // The cursor pointed at the segment just freed, so it goes back to the start of the
            // chain.
            t->cursor = t->first;
            t->cursor_start = 0;
        }
    }
    return done;
}

int64_t insert(TextStore *t, int64_t p, const char *in, int64_t count)
{
    count = std::min(count, t->capacity - t->total);
    int64_t done = 0;
    while (done < count && seek(t, p + done, true)) {
        Segment *s = t->cursor;
        int64_t off = p + done - t->cursor_start;
        int64_t left = count - done;
        // Too little room here, so the text behind the insert position moves to the front of the
        // next segment. With capacity 2048, 2000 used, offset 1000 and 500 to insert, the spill is
        // 1000 and the shortfall 452; a fresh segment gets 2048 characters, and all 500 then fit
        // here.
        if (s->capacity - s->used < left) {
            int64_t spill = s->used - off;
            int64_t shortfall = left - (s->capacity - s->used);
            Segment *next = s->next;
            if (!next || next->capacity - next->used < spill) {
                // Sized for the spill plus what the present segment lacks, so the rest of a long
                // insert fits in front of the spilled text on the next pass.
                Segment *fresh = segment_new(std::max({SEGMENT_MIN, spill + shortfall}));
                if (!fresh)
                    break;
                fresh->next = s->next;
                s->next = fresh;
                next = fresh;
            }
            std::memmove(chars(next) + spill, chars(next), static_cast<size_t>(next->used));
            std::memcpy(chars(next), chars(s) + off, static_cast<size_t>(spill));
            next->used += spill;
            std::memset(chars(s) + off, ' ', static_cast<size_t>(spill));
            s->used = off;
        } else {
            std::memmove(chars(s) + off + left, chars(s) + off, static_cast<size_t>(s->used - off));
        }
        int64_t n = std::min(left, s->capacity - off);
        std::memcpy(chars(s) + off, in + done, static_cast<size_t>(n));
        s->used += n;
        t->total += n;
        done += n;
    }
    return done;
}

void free_all(TextStore *t)
{
    for (Segment *s = t->first; s;) {
        Segment *next = s->next;
        sm_ffree(s);
        s = next;
    }
    sm_ffree(t);
}

int create(TEXT_STORE_REQ *r)
{
    // The capacity is count times position, multiplied in 64 bits so that two large values do not
    // overflow; a negative factor counts as zero. 100 by 80 gives 8000.
    int64_t capacity = static_cast<int64_t>(r->count > 0 ? r->count : 0) * (r->position > 0 ? r->position : 0);
    auto *t = static_cast<TextStore *>(sm_fmalloc(sizeof(TextStore)));
    Segment *first = t ? segment_new(std::min(SEGMENT_MIN, capacity)) : nullptr;
    if (!first) {
        sm_ffree(t);
        sm_fqui_msg(SM_MALLOC, nullptr);
        return -1;
    }
    *t = TextStore{first, first, 0, 0, capacity};
    r->handle = t;
    return 0;
}

// Positions inside the store are 64 bits wide but the request reports 32, so larger results are
// capped.
int32_t as_count(int64_t n) { return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX)); }
} // namespace

int ww_text_store_method(int operation, TEXT_STORE_REQ *r)
{
    if (operation == TS_CREATE)
        return create(r);
    auto *t = r ? static_cast<TextStore *>(r->handle) : nullptr;
    if (!t)
        return -1;
    // On entry count is the number of characters wanted, and on return the number handled. A short
    // transfer still returns 0, so callers must look at count.
    int64_t count = r->count > 0 ? r->count : 0;
    switch (operation) {
    case TS_FREE:
        free_all(t);
        r->handle = nullptr;
        return 0;
    case TS_READ: r->count = as_count(read(t, r->position, r->buffer, count)); return 0;
    case TS_WRITE: r->count = as_count(write(t, r->position, r->buffer, count)); return 0;
    case TS_DELETE: r->count = as_count(remove(t, r->position, count)); return 0;
    case TS_INSERT: r->count = as_count(insert(t, r->position, r->buffer, count)); return 0;
    case TS_LENGTH: r->count = as_count(t->total); return 0;
    default: return 0;
    }
}

int text_store_segments(const TEXT_STORE_REQ *r)
{
    const auto *t = static_cast<const TextStore *>(r->handle);
    int n = 0;
    for (const Segment *s = t ? t->first : nullptr; s; s = s->next)
        ++n;
    return n;
}
