/*
 * snapshot.cpp - a widget's whole content saved to an in-memory stream
 * before its records are reshaped and written back after: every occurrence
 * with its attribute override and per-occurrence bits, or the text of a
 * word-wrapped array.
 *
 * Stream (written once, read once):
 *   word-wrapped:  u32 0, then the text
 *   occurrences:   u32 1, u32 count, then per occurrence from 1
 *                  [0..3] attribute override  [4] per-occurrence bits
 *                  [5] text length  [6..7] 0, then the text without
 *                  trailing blanks (0 for the null text, one blank for a
 *                  text that trims to nothing)
 * It grows in chunks sized from the capacity still expected.
 */
#include <cstring>
#include <new>
#include <string>

#include "attrs.h"
#include "fsetint.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "refinternal.h"

namespace {
// The first u32 of the stream. widget_snapshot_take writes it according to wrapped_with_engine,
// and widget_snapshot_restore reads it first to learn which of the two layouts follows.
enum { SNAP_WRAPPED = 0, SNAP_OCCURRENCES = 1 };
// Size of the fixed head before each occurrence's text: 4 attribute bytes, 1 byte of bits, 1
// length byte and 2 zero bytes.
constexpr int RECORD_SIZE = 8;
// Sizes of the data part of a chunk. Up to 5087 expected bytes go into one chunk; above that they
// are cut into pieces of 4070, and no chunk is smaller than 248.
constexpr size_t CHUNK_SMALL = 248, CHUNK_LARGE = 4070, CHUNK_WHOLE_MAX = 5087;
/* Pieces in which a wrapped text goes back. */
constexpr int WRAP_PIECE = 256;
/* Per-occurrence bits kept: flag byte and mask. */
constexpr uint8_t OCC_BITS_0 = 0x60, OCC_BITS_2 = 0x90, OCC_BITS_3 = 0x0F;

// Header of one allocation; the data follows it in the same block, so a single sm_ffree releases
// both. Bytes from used up to size are not yet written and must not be read.
struct CHUNK {
    CHUNK *next;
    size_t size;
    size_t used;
    /* bytes follow */
};
// c + 1 is the address just past the header, where the size data bytes begin.
unsigned char *chunk_bytes(CHUNK *c) { return reinterpret_cast<unsigned char *>(c + 1); }

/* Twins of local data blocks are left out while the snapshot runs. */
struct TwinsOff {
    // A counter rather than a flag, so nested scopes add up, and the destructor takes the count
    // back on every return path of take and restore.
    TwinsOff() { ++data_state().shadow_suspend; }
    ~TwinsOff() { --data_state().shadow_suspend; }
};

// Packs bits of three flag bytes into one. The masks 0x60, 0x90 and 0x0F do not overlap, so
// nothing collides: flags 0x61, 0x90 and 0x13 at [0], [2] and [3] give 0x60 | 0x90 | 0x03 = 0xF3.
// flags[1] takes no part.
uint8_t occ_bits(const uint8_t *flags)
{
    return static_cast<uint8_t>((flags[0] & OCC_BITS_0) | (flags[2] & OCC_BITS_2) | (flags[3] & OCC_BITS_3));
}

// Inverse of occ_bits: each flag byte receives just the bits under its own mask, and its other
// bits stay as they were.
void occ_bits_put(uint8_t *flags, uint8_t bits)
{
    flags[0] = static_cast<uint8_t>((flags[0] & ~OCC_BITS_0) | (bits & OCC_BITS_0));
    flags[2] = static_cast<uint8_t>((flags[2] & ~OCC_BITS_2) | (bits & OCC_BITS_2));
    flags[3] = static_cast<uint8_t>((flags[3] & ~OCC_BITS_3) | (bits & OCC_BITS_3));
}

// Lowest byte first whatever the host's byte order, so 258 is stored as 2, 1, 0, 0. get32 must
// keep the same order.
void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char *p)
{
    // Each byte is widened to uint32_t before the shift; as a plain int, a high top byte shifted
    // by 24 would run into the sign bit.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
} // namespace

// Owns its chain of chunks until widget_snapshot_free. Writing appends at last, and reading moves
// a separate cursor forward from first, with no way to rewind.
struct WIDGET_SNAPSHOT {
    CHUNK *first = nullptr;   /* chunks in write order */
    CHUNK *last = nullptr;    /* chunk being written */
    size_t expected = 0;      /* capacity still expected, which sizes the next chunk */
    CHUNK *reading = nullptr; /* chunk being read */
    size_t read_at = 0;       /* offset in it */
    bool read_started = false; /* reading has begun (reading null after it: the end) */

    // Appends n bytes, splitting them over chunks where needed, so a record or text may straddle a
    // boundary. When memory runs out it returns false with the earlier bytes still in the chain;
    // the caller then frees the whole snapshot.
    bool write(const void *data, size_t n)
    {
        const auto *p = static_cast<const unsigned char *>(data);
        while (n) {
            if (!last || last->used == last->size) {
                // With 6000 bytes expected the first chunk takes 4070 and leaves 1930, which
                // becomes the second chunk. Once expected is 0, each further chunk has 248 bytes.
                size_t size = expected > CHUNK_WHOLE_MAX ? CHUNK_LARGE : expected < CHUNK_SMALL ? CHUNK_SMALL : expected;
                auto *c = static_cast<CHUNK *>(sm_fmalloc(sizeof(CHUNK) + size));
                if (!c)
                    return false;
                *c = CHUNK{nullptr, size, 0};
                (last ? last->next : first) = c;
                last = c;
                // Stops at 0, because the minimum chunk can be larger than what was expected and
                // an unsigned subtraction would wrap to a huge size.
                expected = expected > size ? expected - size : 0;
            }
            size_t k = last->size - last->used < n ? last->size - last->used : n;
            std::memcpy(chunk_bytes(last) + last->used, p, k);
            last->used += k;
            p += k;
            n -= k;
        }
        return true;
    }
    // Copies exactly n bytes and returns true, or returns false at the end of the stream. In that
    // case the bytes before the end have already been copied and consumed, and the caller is not
    // told how many. A request for 0 bytes succeeds even at the end.
    bool read(void *data, size_t n)
    {
        auto *p = static_cast<unsigned char *>(data);
        if (!read_started) {
            reading = first;
            read_started = true;
        }
        while (n) {
            if (!reading)
                return false;
            // Compared with used, not size, since the last chunk is usually part full. Looping
            // again also covers a chunk that has no successor.
            if (read_at == reading->used) {
                reading = reading->next;
                read_at = 0;
                continue;
            }
            size_t k = reading->used - read_at < n ? reading->used - read_at : n;
            std::memcpy(p, chunk_bytes(reading) + read_at, k);
            read_at += k;
            p += k;
            n -= k;
        }
        return true;
    }
};

void widget_snapshot_free(WIDGET_SNAPSHOT *snap)
{
    if (!snap)
        return;
    for (CHUNK *c = snap->first; c;) {
        // The link is fetched before the chunk that holds it is released.
        CHUNK *next = c->next;
        sm_ffree(c);
        c = next;
    }
    // The object was built by placement new in sm_fmalloc memory, so it is destroyed by hand and
    // returned with sm_ffree, not with delete.
    snap->~WIDGET_SNAPSHOT();
    sm_ffree(snap);
}

namespace {
WIDGET_SNAPSHOT *snapshot_new(size_t capacity)
{
    void *p = sm_fmalloc(sizeof(WIDGET_SNAPSHOT));
    if (!p)
        return nullptr;
    // Raw memory needs the constructor to run, as the null pointers and zero offsets come from the
    // member initializers.
    auto *snap = new (p) WIDGET_SNAPSHOT;
    snap->expected = capacity;
    return snap;
}

// Both conditions count: a wrapped field whose widget has no array record is saved occurrence by
// occurrence instead.
bool wrapped_with_engine(FIELD_REC *first)
{
    return element_wrap(first) && first->widget->array_info;
}

// Saves the text as one run, read through a reference to occurrence 1, not as separate lines.
bool take_wrapped(WIDGET_SNAPSHOT *snap, FIELD_REC *first)
{
    WIDGET_REC *w = first->widget;
    DATA_REF ref{};
    if (!dataref_of_element(&ref, first, 1, DR_READ))
        return false;
    // Room for the smaller of the possible and the held occurrences, plus one byte: width 40 with
    // 3 held gives 121. The product is formed in 64 bits so that it can't overflow an int.
    int64_t wanted = int64_t{ref.length} * widget_max_occurrences(w) + 1;
    ARRAY_INFO *info = widget_array(w);
    int64_t held = int64_t{ref.length} * info->held_count + 1;
    if (held < wanted)
        wanted = held;
    std::string text(static_cast<size_t>(wanted), '\0');
    int n = dataref_scroll_read(&ref, text.data(), static_cast<int>(wanted), 0);
    dataref_release(&ref, 0);
    if (n < 0)
        return false;
    // The reported length may exceed the buffer; without this limit the write below would read
    // past the end of text.
    if (n > wanted)
        n = static_cast<int>(wanted);
    unsigned char head[4];
    put32(head, SNAP_WRAPPED);
    // Replaces the estimate made from the widget's size, now that the real length is known; the 4
    // are the tag.
    snap->expected = static_cast<size_t>(n) + 4;
    return snap->write(head, 4) && snap->write(text.data(), static_cast<size_t>(n));
}

// Writes one record and its text. The reference is released on failure as well, and false makes
// widget_snapshot_take drop the whole snapshot.
bool take_occurrence(WIDGET_SNAPSHOT *snap, WIDGET_REC *w, int occurrence)
{
    DATA_REF ref{};
    bool ok = dataref_of_widget(&ref, w, occurrence, DR_READ) != nullptr && ref.text;
    if (ok) {
        int length = ref.length;
        while (length > 0 && ref.text[length - 1] == ' ')
            --length;
        const char *text = ref.text;
        const char *null_text = dataref_null_text(&ref);
        // The null text is compared over the full width, before trimming counts. Length 0 is kept
        // for a null match, so an all-blank text that is not null is saved as one blank. With
        // width 5, "AB" and three blanks is saved with length 2.
        if (null_text && null_text_match(ref.text, null_text, ref.length, ref.field_flags))
            length = 0;
        else if (length == 0)
            text = " ", length = 1;
        unsigned char record[RECORD_SIZE] = {};
        put32(record, ref.attr_override);
        record[4] = occ_bits(ref.field_flags);
        // The length has a single byte, so an occurrence's trimmed text must not exceed 255
        // characters.
        record[5] = static_cast<unsigned char>(length);
        ok = snap->write(record, RECORD_SIZE) && snap->write(text, static_cast<size_t>(length));
    }
    dataref_release(&ref, 0);
    return ok;
}

// Puts back text, attribute and bits in three steps, each with its own reference. The bits come
// last, so they are compared with what the text store has left behind.
void restore_occurrence(WIDGET_REC *w, int occurrence, const unsigned char *record, const char *text)
{
    DATA_REF ref{};
    if (dataref_of_widget(&ref, w, occurrence, DR_WRITE))
        dataref_store(&ref, text);
    dataref_release(&ref, 0);
    // 0 stands for no override, and then nothing is changed.
    uint32_t attribute = get32(record);
    if (attribute) {
        DATA_REF a{};
        dataref_achg(dataref_of_widget(&a, w, occurrence, DR_READ), attribute, 0xFFFFFFFF);
        dataref_release(&a, 0);
    }
    DATA_REF b{};
    // Commits just when the bits differ, which spares a needless write.
    if (dataref_of_widget(&b, w, occurrence, DR_WRITE) && occ_bits(b.field_flags) != record[4]) {
        occ_bits_put(b.field_flags, record[4]);
        dataref_commit(&b, 0);
    }
    dataref_release(&b, 0);
}
} // namespace

// Returns a complete snapshot or null: a missing field or widget, lack of memory or one unreadable
// occurrence all give null. The caller owns the result and passes it to widget_snapshot_restore or
// widget_snapshot_free.
WIDGET_SNAPSHOT *widget_snapshot_take(FIELD_REC *first)
{
    if (!first || !first->widget)
        return nullptr;
    TwinsOff off;
    WIDGET_REC *w = first->widget;
    ARRAY_INFO *info = widget_array(w);
    // An array may hold more or fewer occurrences than it has elements on the screen, so its held
    // count is used where there is one.
    int count = info ? static_cast<int>(info->held_count) : w->elem_count;
    // An upper estimate that serves just to size chunks: 10 occurrences of width 20 give (20 + 8)
    // * 10 = 280, thus one chunk. A wrong estimate costs extra chunks, not data.
    WIDGET_SNAPSHOT *snap = snapshot_new(static_cast<size_t>(w->elem_length + RECORD_SIZE) * static_cast<size_t>(count));
    if (!snap)
        return nullptr;
    bool ok;
    if (wrapped_with_engine(first)) {
        ok = take_wrapped(snap, first);
    } else {
        unsigned char head[8];
        put32(head, SNAP_OCCURRENCES);
        put32(head + 4, static_cast<uint32_t>(count));
        ok = snap->write(head, sizeof head);
        for (int o = 1; ok && o <= count; ++o)
            ok = take_occurrence(snap, w, o);
    }
    if (!ok) {
        widget_snapshot_free(snap);
        return nullptr;
    }
    return snap;
}

// Consumes the snapshot: every path frees it, so the caller must not use it afterwards. A null
// snapshot returns before the widget is cleared, leaving its content alone.
void widget_snapshot_restore(FIELD_REC *first, int old_data_length, WIDGET_SNAPSHOT *snap)
{
    (void)old_data_length; /* texts are stored trimmed, so the old width is not needed */
    if (!snap)
        return;
    if (!first || !first->widget) {
        widget_snapshot_free(snap);
        return;
    }
    TwinsOff off;
    WIDGET_REC *w = first->widget;
    // Clearing comes before the stream is read, so occurrences that are not in the snapshot do not
    // keep old content.
    widget_clear_array(w, 1);
    unsigned char head[4];
    if (!snap->read(head, 4)) {
        widget_snapshot_free(snap);
        return;
    }
    if (get32(head) == SNAP_WRAPPED) {
        char piece[WRAP_PIECE];
        for (int offset = 0;;) {
            size_t n = 0;
            // Reads byte by byte because a failed longer read doesn't say how much it delivered. A
            // text of 600 goes back as pieces of 256, 256 and 88 at offsets 0, 256 and 512; the
            // next round gets 0 bytes and ends the loop.
            while (n < sizeof piece && snap->read(piece + n, 1))
                ++n;
            if (n == 0 || ww_piece_write(first, offset, piece, static_cast<int>(n)) != 0)
                break;
            offset += static_cast<int>(n);
        }
        widget_snapshot_free(snap);
        return;
    }
    unsigned char count_bytes[4];
    // A stream that ends before the count is treated as having no occurrences.
    int count = snap->read(count_bytes, 4) ? static_cast<int>(get32(count_bytes)) : 0;
    if (count > 0 && widget_array(w)) {
        /* the storage holds them all before any is written */
        DATA_REF last{};
        if (dataref_of_widget(&last, w, count, DR_WRITE))
            dataref_store(&last, " ");
        dataref_release(&last, 0);
    }
    for (int o = 1; o <= count; ++o) {
        unsigned char record[RECORD_SIZE];
        char text[FSET_MAX_LENGTH + 1];
        if (!snap->read(record, RECORD_SIZE) || !snap->read(text, record[5]))
            break;
        // The stream holds no terminator, while dataref_store receives no length, so the text is
        // closed here. For length 0 this yields the empty string that stands for the null text.
        text[record[5]] = 0;
        restore_occurrence(w, o, record, text);
    }
    widget_snapshot_free(snap);
}
