/*
 * smbuffer.cpp - segmented byte buffers.
 */
#include "smbuffer.h"

#include <cstring>

#include "korv/foundation/smmem.h"

namespace {
// Stores a long run of bytes in segments listed in a table at the end of the header. A position is
// found by dividing by SMBUF_SEGMENT, which works only while every segment before the last is
// full, so growing first lengthens the last segment and then adds new ones. The flags say whether
// the segments and the header belong to the buffer. Growth may move the header, so callers must go
// on with the pointer that smbuffer_resize returns.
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
    // For n = 70000 this gives segments of 65520 and 4480 bytes. An exact multiple of the segment
    // size ends in a segment of length 0.
    long segments = n / SMBUF_SEGMENT + 1;
    SMBUFFER *b = header_new(segments);
    if (!b)
        return nullptr;
    // Without SMBUF_OWNS_SEGMENTS the memory stays the caller's: smbuffer_free leaves it alone and
    // smbuffer_resize refuses the buffer.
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
    // The last segment may be allocated longer than the data, so total_len limits it. With 100
    // bytes in a segment of 16380, asking for 200 at position 40 sets *length to 60.
    if (s == b->in_use - 1) {
        long rest = b->total_len - static_cast<long>(SMBUF_SEGMENT) * s - o;
        if (rest < avail)
            avail = rest;
    }
    if (*length > avail)
        *length = avail;
    return b->segment[s].data + o;
}

SMBUFFER *smbuffer_resize(SMBUFFER *b, long n)
{
    if (n < 0 || b->flags != (SMBUF_OWNS_SEGMENTS | SMBUF_OWNS_HEADER))
        return nullptr;
    if (n > b->capacity) {
        // Grows by a quarter, by at least 16380 bytes and at least to n. From a capacity of 16380,
        // a request for 70000 weighs 20475, 32760 and 70000 and takes 70000.
        long cap = b->capacity + b->capacity / 4;
        if (cap < b->capacity + 16380)
            cap = b->capacity + 16380;
        if (cap < n)
            cap = n;
        /* Everything is allocated before anything changes, so a failure
         * leaves the caller's buffer (and its header address) intact. */
        long need = cap / SMBUF_SEGMENT + 1;
        long table_capacity = b->table_capacity;
        if (need >= table_capacity)
            do
                table_capacity *= 2;
            while (table_capacity < need);
        // covered leaves out the last segment, the only one that may be replaced by a longer one.
        long covered = 0;
        for (long s = 0; s + 1 < b->in_use; ++s)
            covered += b->segment[s].length;
        long last = b->in_use ? b->in_use - 1 : 0;
        long want = cap - covered;
        if (want > SMBUF_SEGMENT)
            want = SMBUF_SEGMENT;
        bool regrow = b->in_use == 0 || b->segment[last].length < want;
        long last_len = regrow ? want : b->segment[last].length;
        // Segments needed after the last one, rounded up. Going from one segment of 16380 to a cap
        // of 70000, the last becomes 65520 long and (4480 + 65519) / 65520 gives one more.
        long extra = (cap - covered - last_len + SMBUF_SEGMENT - 1) / SMBUF_SEGMENT;
        if (extra < 0)
            extra = 0;

        SMBUFFER *nb = b;
        if (table_capacity != b->table_capacity && !(nb = header_new(table_capacity)))
            return nullptr;
        size_t made_n = static_cast<size_t>(extra + 1);
        // made[0] replaces the last segment and stays null if that one is long enough; the entries
        // after it are new segments.
        auto *made = static_cast<SMBUF_SEGMENT_REF *>(sm_fmalloc(sizeof(SMBUF_SEGMENT_REF) * made_n));
        bool ok = made != nullptr;
        long placed = covered + last_len;
        for (size_t i = 0; ok && i < made_n; ++i) {
            long len = i == 0 ? (regrow ? want : 0) : cap - placed;
            if (i > 0) {
                if (len > SMBUF_SEGMENT)
                    len = SMBUF_SEGMENT;
                placed += len;
            }
            made[i] = SMBUF_SEGMENT_REF{nullptr, len};
            if (len > 0 && !(made[i].data = static_cast<char *>(sm_fmalloc(static_cast<size_t>(len)))))
                ok = false;
        }
        if (!ok) {
            for (size_t i = 0; made && i < made_n; ++i)
                sm_ffree(made[i].data);
            sm_ffree(made);
            if (nb != b)
                sm_ffree(nb);
            return nullptr;
        }
        if (nb != b) {
            // Copies the flags, lengths and segment pointers, so the segments pass to the new
            // header and only the old header is freed.
            std::memcpy(nb, b, header_size(b->table_capacity));
            nb->table_capacity = table_capacity;
            sm_ffree(b);
            b = nb;
        }
        if (regrow) {
            SMBUF_SEGMENT_REF &seg = b->segment[last];
            if (b->in_use)
                std::memcpy(made[0].data, seg.data, static_cast<size_t>(seg.length));
            sm_ffree(b->in_use ? seg.data : nullptr);
            seg = made[0];
            b->in_use = static_cast<uint16_t>(last + 1);
        }
        for (size_t i = 1; i < made_n; ++i)
            b->segment[b->in_use++] = made[i];
        sm_ffree(made);
        b->capacity = cap;
    }
    // Shrinking changes nothing else: segments and capacity stay for later growth.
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
    // Read before the memset wipes the flags.
    bool owns_header = b->flags & SMBUF_OWNS_HEADER;
    std::memset(b, 0, header_size(b->table_capacity));
    if (owns_header)
        sm_ffree(b);
}
