/*
 * volib6.cpp - the version-6 library driver. The whole directory is read
 * when the library is opened; afterwards only member data is read. Every
 * offset, count and length is checked against the record that holds it and
 * against the file.
 *
 * Version-6 library files (big-endian), after the file-header record.
 * Pooled layout (version byte 5, and 0x0601):
 *   record     form   meaning
 *   10         short  name pool: names, each ended by a zero byte
 *   11         short  directory, count = members; per member 8 bytes:
 *                     2 name offset in the pool, 4 data offset from the
 *                     data area, 2 size (low half)
 *   20         long   data area: the members' data back to back
 *   30         short  0x0601 only: per member 2 kind (0xFFFF none),
 *                     2 high half of the size
 *   255        short  end record
 * Record-per-member layout (other versions), groups until the end record:
 *   40         short  member head (subtype 1 or 2: deleted): reservation
 *                     user 9, time text 16, modification user 9, time
 *                     text 16, then the name (at most 255 bytes)
 *   41         long   the member's data; subtype = its kind
 *   42         either configuration-management text (1 or 2: deleted)
 * Checks: each record has the form and order shown; name offsets lie in
 * the pool; counts and tables fit the records that hold them; every data
 * offset and size lies inside the file.
 */
#include "volib6.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "korv/foundation/ostime.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"

namespace {
// Reads libraries of the older format, strictly for reading. volib6_open makes the stream
// read-only, registers the library, and walks the records once to build a directory of entries
// with absolute data positions, using one of two readers chosen by the version. Each record passes
// through header, which bounds it by the file size, before its contents are used. Afterwards the
// driver operations only seek to member data or the text record, and those that would change the
// library refuse or do nothing. A failure anywhere during the walk releases everything built so
// far.
const char *const K_UNIT = "volib6";

// The LIB_ENTRY must stay the first member, since the directory holds ENTRY6 pointers that the
// common code treats as LIB_ENTRY and op_data_seek casts back.
struct ENTRY6 {
    LIB_ENTRY e;
    // Counted from the data area while read_pooled collects entries, and from the start of the
    // file once it has checked them.
    int32_t data_at;
};

// The QLIB must stay first: lib6 casts between the two, and op_close frees the whole block through
// the base pointer.
struct LIB6 {
    QLIB base;
    int32_t text_at; /* the text record's start; 0 when none */
    // Where the end record starts.
    int32_t trailer;
    // Taken once at opening; header measures every record against it.
    int32_t file_size;
    LIB_STATS stats;
};

enum { LAYOUT_POOLED, LAYOUT_POOLED_KINDS, LAYOUT_RECORDS };

LIB6 *lib6(QLIB *lib) { return reinterpret_cast<LIB6 *>(lib); }

// Records the error on the library and returns -1, which lets callers write a test and its failure
// in one condition, as in h.type != 10 && FAIL(...).
int fail(LIB6 *l, int code, int line, int32_t value = 0)
{
    volib_error_at(&l->base, code, K_UNIT, line, value);
    return -1;
}

// A short read may leave the stream without an error of its own; VOE_IO stands in so that the
// value is not zero.
int stream_fail(LIB6 *l, int line)
{
    int e = vofile_error(l->base.stream);
    return fail(l, LIBE_SYSTEM, line, e ? e : VOE_IO);
}

// Both macros expect a LIB6 pointer named l in scope and record the line where they are used.
#define FAIL(code) fail(l, code, __LINE__)
#define SFAIL() stream_fail(l, __LINE__)

/* Reads a record header at the current position: the record must lie in
 * the file; its header form must be the one asked (1 short, 0 long, -1
 * either). */
int header(LIB6 *l, REC_HEADER *h, int form)
{
    if (record_header_read(l->base.stream, h) != 0) {
        /* Cut short, or a length inside the header: the file is damaged. */
        int e = vofile_error(l->base.stream);
        return e == 0 || e == VOE_IO ? FAIL(LIBE_FORMAT) : SFAIL();
    }
    // The read can succeed and still leave an error on the stream. It is cleared and reported as a
    // format error, so it does not disturb later reads.
    if (vofile_error(l->base.stream)) {
        vofile_clear_error(l->base.stream);
        return FAIL(LIBE_FORMAT);
    }
    int32_t head = h->short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    // The sum is made in 64 bits because start plus an unsigned 32-bit length could overflow. Once
    // this holds, the length fits the file size, so data_length cannot go negative and skip can
    // add in 32 bits.
    if (h->length < static_cast<uint32_t>(head) || int64_t{h->start} + h->length > l->file_size)
        return FAIL(LIBE_FORMAT);
    if (form >= 0 && h->short_form != form)
        return FAIL(LIBE_FORMAT);
    return 0;
}

// Meaningful only for a header that has passed header, which ensures the length covers at least
// the header itself.
int32_t data_length(const REC_HEADER &h) { return static_cast<int32_t>(h.length) - (h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE); }

// Goes to the record's end as computed from its start, so it works whether the data was read in
// full, in part or not at all.
int skip(LIB6 *l, const REC_HEADER &h)
{
    int32_t end = h.start + static_cast<int32_t>(h.length);
    return vofile_seek(l->base.stream, end, 0) == end ? 0 : SFAIL();
}

int read_exact(LIB6 *l, void *buffer, int32_t n)
{
    if (n == 0)
        return 0;
    return vofile_read(l->base.stream, buffer, n) == n ? 0 : SFAIL();
}

// Appends a cleared entry with its own copy of the name. From then on the directory owns it, and
// op_close frees it if a later record turns out bad.
ENTRY6 *entry_new(LIB6 *l, const char *name, size_t length)
{
    auto *x = static_cast<ENTRY6 *>(sm_fmalloc(sizeof(ENTRY6)));
    char *copy = static_cast<char *>(sm_fmalloc(length + 1));
    // The insertion comes last in the condition, so when any part fails the vector does not hold x
    // and both blocks can be freed here; either may be null.
    if (!x || !copy || smvector_insert_ptr(l->base.directory, x, l->base.directory->size) != 0) {
        sm_ffree(x);
        sm_ffree(copy);
        FAIL(LIBE_NOMEM);
        return nullptr;
    }
    std::memset(x, 0, sizeof *x);
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    x->e.name = copy;
    x->e.name_length = static_cast<int>(length);
    // 255 marks a kind not known yet. read_pooled settles it from the kinds table or the data;
    // read_records overwrites it with the record's subtype.
    x->e.kind = 255;
    x->e.flags = LIBE_F_FULL_NAME;
    x->e.pending_slot = LIB_NO_SLOT;
    return x;
}

/* Kind from the file header at a member's data, or plain data. */
int kind_at(LIB6 *l, ENTRY6 *x)
{
    // Data this short cannot hold a file header, so it is plain data without a read.
    if (x->e.size < REC_LONG_SIZE)
        return KIND_FILE_MEMBER;
    if (vofile_seek(l->base.stream, x->data_at, 0) != x->data_at)
        return SFAIL();
    FILE_HEADER fh;
    int r = file_header_read(l->base.stream, &fh);
    // Reading plain data as a header may leave a stream error, which the next header call would
    // take for a damaged file.
    vofile_clear_error(l->base.stream);
    return r == 0 ? int{fh.kind} : int{KIND_FILE_MEMBER};
}

// Reads the records in their fixed order: names, directory, data area, the kinds table if there is
// one, end. Offsets and sizes can be checked only after the area's length is known, so entries are
// first stored raw and put right in the last loop.
int read_pooled(LIB6 *l, bool kinds)
{
    QFILE *s = l->base.stream;
    LIB_STATS &st = l->stats;
    // The stream stands just behind the file header, so the position is that header's size and the
    // first overhead.
    st.overhead = static_cast<uint32_t>(vofile_seek(s, 0, 1));
    REC_HEADER h;
    if (header(l, &h, 1) != 0 || (h.type != 10 && FAIL(LIBE_FORMAT)))
        return -1;
    int32_t pool_len = data_length(h);
    std::vector<char> pool(static_cast<size_t>(pool_len));
    if (read_exact(l, pool.data(), pool_len) != 0 || skip(l, h) != 0)
        return -1;
    if (header(l, &h, 1) != 0 || (h.type != 11 && FAIL(LIBE_FORMAT)))
        return -1;
    int count = h.count;
    int32_t dir_len = data_length(h);
    // The count comes from the record header and must be covered by the data: 24 bytes hold 3
    // members, so a count of 4 needs 32 and is refused.
    if (int64_t{count} * 8 > dir_len)
        return FAIL(LIBE_FORMAT);
    std::vector<unsigned char> dir(static_cast<size_t>(dir_len));
    if (read_exact(l, dir.data(), dir_len) != 0 || skip(l, h) != 0)
        return -1;
    st.overhead += 2 * REC_SHORT_SIZE;
    st.table_used = static_cast<uint32_t>(pool_len + dir_len);
    std::vector<ENTRY6 *> order;
    for (int i = 0; i < count; ++i) {
        const unsigned char *d = dir.data() + i * 8;
        // The mask keeps the offset unsigned, so it can reach 65535 but never be negative.
        int32_t name_at = be_get16(d, 0) & 0xFFFF;
        // The search for the zero byte stops at the pool's end. In the pool AB, zero, CD, zero (6
        // bytes) offset 3 finds the zero at 5, a name of length 2; a name without its zero is
        // refused.
        const void *nul = name_at < pool_len ? std::memchr(pool.data() + name_at, 0, static_cast<size_t>(pool_len - name_at)) : nullptr;
        if (!nul)
            return FAIL(LIBE_FORMAT);
        size_t name_len = static_cast<size_t>(static_cast<const char *>(nul) - (pool.data() + name_at));
        ENTRY6 *x = entry_new(l, pool.data() + name_at, name_len);
        if (!x)
            return -1;
        x->data_at = be_get32(d, 2);
        // For the layout without a kinds table this is the full size; otherwise it is only the low
        // half.
        x->e.size = be_get16(d, 6) & 0xFFFF;
        // Keeps the entries in file order, because the kinds table is matched to them by position.
        order.push_back(x);
    }
    if (header(l, &h, 0) != 0 || (h.type != 20 && FAIL(LIBE_FORMAT)))
        return -1;
    int32_t area = h.start + REC_LONG_SIZE, area_len = data_length(h);
    st.overhead += REC_LONG_SIZE;
    st.payload = static_cast<uint32_t>(area_len);
    if (skip(l, h) != 0)
        return -1;
    if (kinds) {
        if (header(l, &h, 1) != 0 || (h.type != 30 && FAIL(LIBE_FORMAT)))
            return -1;
        int32_t len = data_length(h);
        // Four bytes per member must be present, or the loop below would read past the table.
        if (int64_t{count} * 4 > len)
            return FAIL(LIBE_FORMAT);
        std::vector<unsigned char> table(static_cast<size_t>(len));
        if (read_exact(l, table.data(), len) != 0 || skip(l, h) != 0)
            return -1;
        st.overhead += REC_SHORT_SIZE;
        st.table_used += static_cast<uint32_t>(len);
        for (int i = 0; i < count; ++i) {
            int kind = be_get16(table.data(), i * 4) & 0xFFFF;
            // 0xFFFF leaves the kind at 255, so it is worked out from the data below.
            if (kind != 0xFFFF)
                order[static_cast<size_t>(i)]->e.kind = kind & 0xFF;
            /* The high half may claim more than any area holds. */
            int64_t size = order[static_cast<size_t>(i)]->e.size + int64_t{be_get16(table.data(), i * 4 + 2) & 0xFFFF} * 65536;
            // Low half 4096 with high half 2 gives 4096 + 2 * 65536 = 135168. The check is made on
            // the 64-bit value, before it is narrowed to 32 bits.
            if (size > area_len)
                return FAIL(LIBE_FORMAT);
            order[static_cast<size_t>(i)]->e.size = static_cast<int32_t>(size);
        }
    }
    l->trailer = vofile_seek(s, 0, 1);
    if (header(l, &h, 1) != 0 || (h.type != REC_TYPE_END && FAIL(LIBE_FORMAT)))
        return -1;
    st.overhead += REC_SHORT_SIZE;
    // This waits until the end record has been read, since kind_at moves the stream and would
    // break the walk from record to record.
    for (ENTRY6 *x : order) {
        // In an area of 1000 bytes, offset 900 with size 200 ends at 1100 and is refused. Members
        // may overlap; only the area's bounds are checked.
        if (x->data_at < 0 || int64_t{x->data_at} + x->e.size > area_len)
            return FAIL(LIBE_FORMAT);
        // From here on the offset is absolute, as kind_at and op_data_seek expect.
        x->data_at += area;
        if (x->e.kind == 255) {
            int kind = kind_at(l, x);
            if (kind < 0)
                return -1;
            x->e.kind = kind;
        }
    }
    return 0;
}

/* A user block of a member head: user (9 bytes) and time text (16). */
void user_block(LIB_USER_BLOCK *block, const unsigned char *b)
{
    // The fields fill their width without a closing zero, so each is copied into a buffer one byte
    // longer and ended there.
    char user[LIB_USER_MAX + 1];
    std::memcpy(user, b, LIB_USER_MAX);
    user[LIB_USER_MAX] = '\0';
    char time[17];
    std::memcpy(time, b + 9, 16);
    time[16] = '\0';
    int64_t t = 0;
    // Without a user the time is not parsed and stays 0. With a user and an unreadable time the
    // current time is used.
    if (user[0] && (t = volib6_time_parse(time)) < 0)
        t = os_now_seconds();
    volib_user_block(block, user, static_cast<uint32_t>(t));
}

// Walks groups of head and data records, with text records between them, until the end record, the
// only way to succeed. The running totals go to the statistics as each record is passed.
int read_records(LIB6 *l)
{
    QFILE *s = l->base.stream;
    LIB_STATS &st = l->stats;
    st.overhead = static_cast<uint32_t>(vofile_seek(s, 0, 1));
    std::unordered_set<std::string> names;
    for (;;) {
        REC_HEADER h;
        if (header(l, &h, -1) != 0)
            return -1;
        switch (h.type) {
        case 40: {
            // The fixed part is 9 + 16 + 9 + 16 = 50 bytes; the rest is the name, so 58 bytes of
            // data mean a name of 8.
            if (!h.short_form || data_length(h) < 50)
                return FAIL(LIBE_FORMAT);
            int32_t name_len = data_length(h) - 50;
            // Must come before the read, because head has room for just LIB6_NAME_MAX name bytes.
            if (name_len > LIB6_NAME_MAX)
                return FAIL(LIBE_FORMAT);
            unsigned char head[50 + LIB6_NAME_MAX];
            if (read_exact(l, head, data_length(h)) != 0 || skip(l, h) != 0)
                return -1;
            // The data record is consumed before the deleted mark is looked at, so that a deleted
            // member is stepped over as a whole group.
            REC_HEADER d;
            if (header(l, &d, 0) != 0 || (d.type != 41 && FAIL(LIBE_FORMAT)))
                return -1;
            if (skip(l, d) != 0)
                return -1;
            // A deleted member leaves before its name is noted, so a live member of the same name
            // later in the file is still taken.
            if (h.subtype == 1 || h.subtype == 2) {
                st.free_bytes += h.length + d.length;
                break;
            }
            st.overhead += h.length + REC_LONG_SIZE;
            st.payload += static_cast<uint32_t>(data_length(d));
            std::string name(reinterpret_cast<char *>(head + 50), static_cast<size_t>(name_len));
            // A zero inside the name would make the stored C string shorter than its recorded
            // length.
            if (name.find('\0') != std::string::npos)
                return FAIL(LIBE_FORMAT);
            // A repeated name gets no entry, though its bytes have already been counted in the
            // totals.
            if (!names.insert(name).second)
                break; /* the first of a name wins */
            ENTRY6 *x = entry_new(l, name.data(), name.size());
            if (!x)
                return -1;
            user_block(&x->e.reserved, head);
            // The second block starts after the first, at 9 + 16 = 25.
            user_block(&x->e.modified, head + 25);
            x->e.kind = d.subtype;
            x->e.size = data_length(d);
            x->data_at = d.start + REC_LONG_SIZE;
            if (x->e.reserved.user[0])
                ++l->base.reserved_count;
            break;
        }
        case 42:
            if (h.subtype == 1 || h.subtype == 2) {
                st.free_bytes += h.length;
            } else {
                // If several live text records occur, the last one is kept.
                l->text_at = h.start;
                st.overhead += static_cast<uint32_t>(h.length) - static_cast<uint32_t>(data_length(h));
                st.payload += static_cast<uint32_t>(data_length(h));
            }
            if (skip(l, h) != 0)
                return -1;
            break;
        case REC_TYPE_END:
            l->trailer = h.start;
            st.overhead += REC_SHORT_SIZE;
            return 0;
        default: return FAIL(LIBE_FORMAT);
        }
    }
}

/* ---- driver operations ---- */

int op_caps(QLIB *lib) { return lib6(lib)->text_at ? DRV_CAP_CM_TEXT : 0; }

// Copes with a library whose directory was never set or is already gone.
void free_entries(QLIB *lib)
{
    for (size_t i = 0; lib->directory && i < lib->directory->size; ++i)
        volib_entry_free(static_cast<LIB_ENTRY *>(smvector_ptr_at(lib->directory, i)));
    smvector_free(lib->directory);
    lib->directory = nullptr;
}

// Leaves the stream alone: close_now has closed it by then, and a failed open gives it back to the
// caller. The magic is cleared before the record is freed.
void op_close(QLIB *lib)
{
    volib_unregister(lib);
    free_entries(lib);
    lib->magic = 0;
    sm_ffree(lib);
}

// The directory was read whole at opening and this driver never changes the file, so there is
// nothing to bring up to date.
int op_sync(QLIB *) { return 0; }
LIB_ENTRY *op_entry_new(QLIB *, const char *) { return nullptr; }
int op_entry_delete(QLIB *, LIB_ENTRY *) { return -1; }

int op_data_begin(MEMBER_STREAM *m)
{
    m->size = m->entry->size;
    return 0;
}

int op_data_end(MEMBER_STREAM *) { return 0; }

// Positions the stream inside a member and cuts *length to what is left. With size 100, offset 80
// and length 50 it returns length 20; at or past the end the length becomes 0 and the stream
// stands at the member's end.
int op_data_seek(QLIB *lib, LIB_ENTRY *e, int32_t offset, int32_t *length)
{
    LIB6 *l = lib6(lib);
    if (offset < 0 || *length < 0)
        return fail(l, LIBE_SYSTEM, __LINE__, VOE_INVAL);
    int32_t left = offset < e->size ? e->size - offset : 0;
    if (*length > left)
        *length = left;
    int32_t at = reinterpret_cast<ENTRY6 *>(e)->data_at + (offset < e->size ? offset : e->size);
    return vofile_seek(lib->stream, at, 0) == at ? 0 : SFAIL();
}

// Returns 1 with the text copied, 0 when the library has none, and -1 on failure or when asked to
// set it.
int op_cm_text(QLIB *lib, int set, char *text, int size)
{
    LIB6 *l = lib6(lib);
    if (set)
        return -1;
    if (!l->text_at)
        return 0;
    // Only the record's position was kept at opening, so its header is read and checked again
    // here.
    if (vofile_seek(lib->stream, l->text_at, 0) != l->text_at)
        return SFAIL();
    REC_HEADER h;
    if (header(l, &h, -1) != 0)
        return -1;
    int32_t n = data_length(h);
    std::vector<char> data(static_cast<size_t>(n) + 1);
    if (read_exact(l, data.data(), n) != 0)
        return -1;
    data[static_cast<size_t>(n)] = '\0';
    // The text ends at its first zero byte or at the one added above, whichever comes first.
    size_t len = std::strlen(data.data());
    // The closing zero must fit as well: a size of 80 takes at most 79 characters. Longer text is
    // refused, not cut.
    if (size <= 0 || len >= static_cast<size_t>(size))
        return FAIL(LIBE_FORMAT);
    std::memcpy(text, data.data(), len + 1);
    return 1;
}

int op_entry_reserve(QLIB *, LIB_ENTRY *, const char *, uint32_t) { return -1; }
int op_entry_name(QLIB *, LIB_ENTRY *) { return 0; }
// Hands out the totals gathered during opening; the file is not read again.
void op_stats(QLIB *lib, LIB_STATS *out) { *out = lib6(lib)->stats; }
int op_compact(QLIB *, QLIB *) { return -1; }
uint32_t op_serial(QLIB *, LIB_ENTRY *) { return 0; }
int op_entry_update(QLIB *, LIB_ENTRY *) { return 0; }

// The initialisers are matched by position, so their order must follow the members of LIB_DRIVER.
const LIB_DRIVER lib6_driver = {op_caps,        op_close,       op_sync,          op_entry_new,  op_entry_delete,
                                op_data_begin,  op_data_end,    op_data_seek,     op_cm_text,    op_entry_reserve,
                                op_entry_name,  op_stats,       op_compact,       op_serial,     op_entry_update};

bool two_digits(const char *p, int *out)
{
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9')
        return false;
    *out = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

} // namespace

// Accepts two layouts, and text after them is ignored. For 19970315 142530 the century 19 and year
// 97 give 1997. In the slashed form a year below 70 belongs to 2000, so 05 is 2005 and 97 is 1997,
// and the seconds are 0.
int64_t volib6_time_parse(const char *t)
{
    int c, y, mo, d, h, mi, s;
    size_t n = std::strlen(t);
    /* "YYYYMMDD hhmmss" */
    if (n >= 15 && two_digits(t, &c) && two_digits(t + 2, &y) && two_digits(t + 4, &mo) && two_digits(t + 6, &d) &&
        t[8] == ' ' && two_digits(t + 9, &h) && two_digits(t + 11, &mi) && two_digits(t + 13, &s))
        return os_local_seconds(c * 100 + y, mo, d, h, mi, s);
    /* "YY/MM/DD@ hh:mm" */
    if (n >= 14 && two_digits(t, &y) && t[2] == '/' && two_digits(t + 3, &mo) && t[5] == '/' &&
        two_digits(t + 6, &d) && t[8] == '@' && t[9] == ' ' && two_digits(t + 10, &h) && t[12] == ':' &&
        two_digits(t + 13, &mi))
        return os_local_seconds(y < 70 ? 2000 + y : 1900 + y, mo, d, h, mi, 0);
    // Neither layout matched; user_block answers this with the current time.
    return -1;
}


QLIB *volib6_open(QFILE *stream, LIB_ERROR *error)
{
    *error = LIB_ERROR{};
    int mode = vofile_mode(stream);
    // Remembered before the reopen below takes the write mode away.
    bool warn = mode & VOM_WRITE;
    if ((mode & (VOM_WRITE | VOM_LOCK)) && vofile_reopen(stream, 0) != 0) {
        volib_error_record(error, LIBE_SYSTEM, K_UNIT, __LINE__, vofile_error(stream) ? vofile_error(stream) : VOE_IO);
        return nullptr;
    }
    FILE_HEADER fh;
    int32_t file_size = vofile_size(stream);
    // The header is read again even when the dispatcher has done so, because both readers start
    // from the position just behind it.
    if (file_size < 0 || vofile_seek(stream, 0, 0) != 0 || file_header_read(stream, &fh) != 0) {
        int e = vofile_error(stream);
        volib_error_record(error, e ? LIBE_SYSTEM : LIBE_FORMAT, K_UNIT, __LINE__, e);
        return nullptr;
    }
    if (fh.version == LIB6_REFUSED_VERSION) {
        volib_error_record(error, LIBE_VERSION, K_UNIT, __LINE__, fh.version);
        return nullptr;
    }
    auto *l = static_cast<LIB6 *>(sm_fmalloc(sizeof(LIB6)));
    if (l)
        std::memset(l, 0, sizeof *l);
    SMVECTOR *dir = smvector_new(sizeof(void *));
    // The vector is attached to the library only after registration succeeds, so up to here the
    // two blocks are freed separately.
    if (!l || !dir || volib_register(&l->base, &lib6_driver, VOLIB_DRIVER6, stream) != 0) {
        smvector_free(dir);
        sm_ffree(l);
        volib_error_record(error, LIBE_NOMEM, K_UNIT, __LINE__, 0);
        return nullptr;
    }
    l->base.directory = dir;
    l->file_size = file_size;
    // High byte 5 means pooled without a kinds table, LIB6_KINDS_VERSION pooled with one, and
    // anything else a record per member. That last group includes the version-7 files that
    // volib_open_stream sends here.
    int layout = (fh.version >> 8) == 5 ? LAYOUT_POOLED : fh.version == LIB6_KINDS_VERSION ? LAYOUT_POOLED_KINDS
                                                                                         : LAYOUT_RECORDS;
    int r = layout == LAYOUT_RECORDS ? read_records(l) : read_pooled(l, layout == LAYOUT_POOLED_KINDS);
    // The error is copied out first, since it lives in the record that op_close is about to free.
    if (r != 0) {
        *error = l->base.error;
        /* The stream stays the caller's. */
        l->base.stream = nullptr;
        op_close(&l->base);
        return nullptr;
    }
    // Sorting waits until all entries are in, as they arrive in file order.
    smvector_sort(dir, volib_entry_compare);
    if (l->text_at)
        l->base.flags |= LIBF_CM_ACTIVE;
    // The caller asked for writing but gets a read-only library. The warning is put on the
    // library, not in *error, so the open still succeeds, and volib_blocked reports it until it is
    // cleared.
    if (warn)
        volib_error_at(&l->base, LIBE_ROVERS, K_UNIT, __LINE__, 1);
    return &l->base;
}
