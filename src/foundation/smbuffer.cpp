/*
 * smbuffer.cpp - segmented byte buffers.
 */
#include "smbuffer.h"

#include <cstring>

#include "smmem.h"

namespace {
// Holds a long run of bytes as a table of pieces, each SMBUF_SEGMENT long except the last.
// smbuffer_wrap lays such a table over the caller's memory, while smbuffer_new starts an empty
// buffer that smbuffer_resize fills with pieces of its own. smbuffer_locate turns a position into
// a pointer and the number of bytes usable there. The header and its table are one allocation,
// sized here. The flags decide what smbuffer_free releases and whether resizing is allowed.
size_t header_size(long table_capacity)
{
    return offsetof(SMBUFFER, segment) + sizeof(SMBUF_SEGMENT_REF) * static_cast<size_t>(table_capacity);
}

SMBUFFER *header_new(long table_capacity)
{
    auto *b = static_cast<SMBUFFER *>(sm_fmalloc(header_size(table_capacity)));
    if (b)
        std::memset(b, 0, header_size(table_capacity));
    if (b)
        b->table_capacity = table_capacity;
    return b;
}
} // namespace

SMBUFFER *smbuffer_wrap(void *memory, long n)
{
    if (!memory || n <= 0)
        return nullptr;
    // One more than the number of full segments: when n is twice SMBUF_SEGMENT there are three
    // entries, the last of length 0.
    long segments = n / SMBUF_SEGMENT + 1;
    SMBUFFER *b = header_new(segments);
    if (!b)
        return nullptr;
    // The segments are not marked as owned, so the caller keeps the memory, which must outlive the
    // buffer, and smbuffer_resize refuses it.
    b->flags = SMBUF_OWNS_HEADER;
    b->in_use = static_cast<uint16_t>(segments);
    b->total_len = n;
    b->capacity = n;
    char *p = static_cast<char *>(memory);
    for (long s = 0; s < segments; ++s) {
        long len = s < segments - 1 ? SMBUF_SEGMENT : n % SMBUF_SEGMENT;
        b->segment[s] = SMBUF_SEGMENT_REF{p + s * SMBUF_SEGMENT, len};
    }
    return b;
}

SMBUFFER *smbuffer_new()
{
    SMBUFFER *b = header_new(4);
    if (b)
        b->flags = SMBUF_OWNS_SEGMENTS | SMBUF_OWNS_HEADER;
    return b;
}

// length goes in as the bytes wanted and comes back cut to what lies in one segment, so a longer
// read must loop. The position total_len itself is accepted and gives length 0.
char *smbuffer_locate(SMBUFFER *b, long position, long *length)
{
    if (position < 0 || position > b->total_len)
        return nullptr;
    long s = position / SMBUF_SEGMENT, o = position % SMBUF_SEGMENT;
    if (s > b->in_use)
        return nullptr;
    if (s == b->in_use) {
        if (o > 0 || s == 0 || b->segment[s - 1].length < SMBUF_SEGMENT)
            return nullptr;
        *length = 0;
        /* Just past the last full segment: non-null, never dereferenced. */
        return b->segment[s - 1].data + SMBUF_SEGMENT;
    }
    long avail = b->segment[s].length - o;
    if (s == b->in_use - 1) {
        // Room allocated past total_len is not data: with a single 500-byte segment and total_len
        // 100, position 40 has 60 bytes.
        long rest = b->total_len - static_cast<long>(SMBUF_SEGMENT) * s - o;
        if (rest < avail)
            avail = rest;
    }
    if (*length > avail)
        *length = avail;
    return b->segment[s].data + o;
}

// A size within the capacity changes only total_len. Growth may move the header and free the old
// one, so the caller must go on with the returned pointer.
SMBUFFER *smbuffer_resize(SMBUFFER *b, long n)
{
    if (n < 0 || b->flags != (SMBUF_OWNS_SEGMENTS | SMBUF_OWNS_HEADER))
        return nullptr;
    if (n > b->capacity) {
        // Grows by a quarter, by at least 16380 bytes, and to no less than n: capacity 0 with n
        // 100 gives 16380, capacity 100000 with n 100001 gives 125000.
        long cap = b->capacity + b->capacity / 4;
        if (cap < b->capacity + 16380)
            cap = b->capacity + 16380;
        if (cap < n)
            cap = n;
        long need = cap / SMBUF_SEGMENT + 1;
        if (need >= b->table_capacity) {
            long tc = b->table_capacity;
            // Doubles at least once: with a table of 4, a need of 4 gives 8 and a need of 9 gives
            // 16.
            do
                tc *= 2;
            while (tc < need);
            SMBUFFER *nb = header_new(tc);
            if (!nb)
                return nullptr;
            std::memcpy(nb, b, header_size(b->table_capacity));
            // The copy brought the old capacity along, so it is set again.
            nb->table_capacity = tc;
            sm_ffree(b);
            b = nb;
        }
        /* Grow the last segment in use (or make a first), then add full ones. */
        long covered = 0;
        for (long s = 0; s + 1 < b->in_use; ++s)
            covered += b->segment[s].length;
        long last = b->in_use ? b->in_use - 1 : 0;
        long want = cap - covered;
        if (want > SMBUF_SEGMENT)
            want = SMBUF_SEGMENT;
        SMBUF_SEGMENT_REF &seg = b->segment[last];
        // Segments before the last must be full, or the division in smbuffer_locate would pick the
        // wrong one. A short last segment is therefore replaced by a longer copy before others are
        // added.
        if (b->in_use == 0 || seg.length < want) {
            char *grown = static_cast<char *>(sm_fmalloc(static_cast<size_t>(want)));
            if (!grown)
                return nullptr;
            if (b->in_use)
                std::memcpy(grown, seg.data, static_cast<size_t>(seg.length));
            sm_ffree(seg.data);
            seg = SMBUF_SEGMENT_REF{grown, want};
            b->in_use = static_cast<uint16_t>(last + 1);
        }
        covered += seg.length;
        while (covered < cap) {
            long len = cap - covered;
            if (len > SMBUF_SEGMENT)
                len = SMBUF_SEGMENT;
            char *data = static_cast<char *>(sm_fmalloc(static_cast<size_t>(len)));
            if (!data)
                return nullptr;
            b->segment[b->in_use] = SMBUF_SEGMENT_REF{data, len};
            b->in_use += 1;
            covered += len;
        }
        b->capacity = cap;
    }
    b->total_len = n;
    return b;
}

void smbuffer_free(SMBUFFER *b)
{
    if (!b)
        return;
    if (b->flags & SMBUF_OWNS_SEGMENTS)
        for (long s = 0; s < b->in_use; ++s)
            sm_ffree(b->segment[s].data);
    // Read before the clearing wipes the flags. A header that is not owned is left zeroed.
    bool owns_header = b->flags & SMBUF_OWNS_HEADER;
    std::memset(b, 0, header_size(b->table_capacity));
    if (owns_header)
        sm_ffree(b);
}
