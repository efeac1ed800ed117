/*
 * storefile.cpp - the row store of a cursor.
 *
 * The file holds one record per fetched row, in fetch order; integers in
 * little-endian byte order:
 *
 *   offset   size  meaning
 *   0        4     data length L1 of the first column (0 <= L1)
 *   4        2     its null indicator (signed; negative is null)
 *   6        L1    the column's bytes for this row
 *   ...            the same three fields for every further column
 *   end - 4  4     total length of the record, this field included
 *
 * Invariants checked on reading: every record lies wholly before the end
 * position the writer reached; the lengths of the columns add up to the
 * trailer; a trailer read backwards is at least 4 + 6 per column and no
 * longer than the bytes before it. Anything else is a damaged file
 * (DM_FETCH), never a read past the record.
 *
 * The file is made by this code only: a named file is created and never
 * opened when it exists, so the removal at close removes only what was
 * created here.
 */
#include "storefile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "dmstate.h"
#include "korv/foundation/osfile.h"

namespace {
enum { SM_NOFILE = 32850 };
constexpr long COLUMN_HEAD = 6, TRAILER = 4;
/* No column of a row is longer; a larger length is damage. */
constexpr long COLUMN_DATA_MAX = 1L << 26;

/* A column's own buffers while it points into the record buffer. */
struct Slot {
    short indicator;
    unsigned short row_length;
    void *data;
    short *indicators;
    unsigned short *row_lengths;
    int row_len;
    int length;
};
struct Slots {
    int count;
    bool lent; /* the columns point into the record buffer */
    Slot slot[1];
};

FILE *file_of(DM_CURSOR *c) { return static_cast<FILE *>(c->store_file); }

int column_count(const DM_CURSOR *c)
{
    int n = 0;
    for (const DM_RESULT_COLUMN *col = c->columns; col; col = col->next)
        ++n;
    return n;
}

void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool read_at(FILE *f, long offset, void *buffer, size_t n)
{
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(buffer, 1, n, f) == n;
}

/* The bytes of a row that are kept: a text up to its terminator (which
 * is kept), anything else its whole row. */
long kept_length(const DM_RESULT_COLUMN *c, int row)
{
    if (!c->data || c->row_len <= 0)
        return 0;
    const char *data = static_cast<const char *>(c->data) + static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
    if ((c->bind_flags & DM_COL_TYPE_MASK) == DM_COL_CHAR) {
        size_t n = strnlen(data, static_cast<size_t>(c->row_len));
        return static_cast<long>(n < static_cast<size_t>(c->row_len) ? n + 1 : n);
    }
    return c->row_len;
}

Slots *slots_of(DM_CURSOR *cursor)
{
    int n = column_count(cursor);
    auto *s = static_cast<Slots *>(cursor->row_buf2);
    if (s && s->count == n)
        return s;
    if (s && s->lent)
        return nullptr; /* the columns changed under a lent record */
    sm_ffree(s);
    size_t bytes = sizeof(Slots) + sizeof(Slot) * static_cast<size_t>(n > 0 ? n : 1);
    s = static_cast<Slots *>(sm_fmalloc(bytes));
    if (s) {
        std::memset(s, 0, bytes);
        s->count = n;
    }
    cursor->row_buf2 = s;
    return s;
}

void restore(DM_CURSOR *cursor)
{
    auto *s = static_cast<Slots *>(cursor->row_buf2);
    if (!s || !s->lent)
        return;
    int i = 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c && i < s->count; c = c->next, ++i) {
        Slot &k = s->slot[i];
        c->data = k.data;
        c->indicators = k.indicators;
        c->row_lengths = k.row_lengths;
        c->row_len = k.row_len;
        c->length = k.length;
    }
    s->lent = false;
}

/* One step back over the record before the position. */
bool step_back(DM_CURSOR *cursor, int columns)
{
    unsigned char b[4];
    long pos = cursor->store_pos;
    if (pos < TRAILER || !read_at(file_of(cursor), pos - TRAILER, b, 4))
        return false;
    long total = static_cast<long>(get32(b));
    if (total < TRAILER + COLUMN_HEAD * columns || total > pos)
        return false;
    cursor->store_pos = static_cast<int>(pos - total);
    --cursor->store_aux[0];
    return true;
}
} // namespace

void dm_store_buffers_free(DM_CURSOR *cursor)
{
    restore(cursor);
    cursor->store_pos = cursor->store_count = 0;
    cursor->store_aux[0] = cursor->store_aux[1] = cursor->store_aux[2] = 0;
    cursor->flags &= ~static_cast<unsigned>(DM_CUR_STORE_BITS);
    sm_ffree(cursor->row_buf);
    cursor->row_buf = nullptr;
    cursor->row_buf_size = 0;
    sm_ffree(cursor->row_buf2);
    cursor->row_buf2 = nullptr;
}

int dm_store_open(const char *name, DM_CURSOR *cursor)
{
    std::string path;
    if (name && *name) {
        /* made here, never taken over: an existing file stays as it is */
        int fd = file_create_temp(name);
        if (fd < 0)
            return SM_NOFILE;
        file_close_fd(fd);
        path = name;
    } else {
        const char *temp = sm_tmpnam();
        if (!temp)
            return SM_NOFILE;
        path = temp;
    }
    FILE *f = file_open_path(path.c_str(), FOPEN_RPB);
    char *kept = sm_strdup(path.c_str());
    if (!f || !kept) {
        if (f)
            file_close(f);
        sm_ffree(kept);
        file_remove(path.c_str());
        return SM_NOFILE;
    }
    cursor->store_file = f;
    cursor->store_name = kept;
    dm_store_buffers_free(cursor);
    cursor->flags |= DM_CUR_STORING;
    return 0;
}

void dm_store_close(DM_CURSOR *cursor)
{
    dm_store_buffers_free(cursor);
    if (FILE *f = file_of(cursor))
        file_close(f);
    cursor->store_file = nullptr;
    if (cursor->store_name)
        file_remove(cursor->store_name);
    sm_ffree(cursor->store_name);
    cursor->store_name = nullptr;
}

void dm_store_rewind(DM_CURSOR *cursor)
{
    if (FILE *f = file_of(cursor))
        std::fseek(f, 0, SEEK_SET);
    bool open = cursor->store_file != nullptr;
    dm_store_buffers_free(cursor);
    if (open)
        cursor->flags |= DM_CUR_STORING;
}

int dm_store_write(DM_CURSOR *cursor, int row)
{
    DM_ENGINE *e = dm_current();
    FILE *f = file_of(cursor);
    if (!f)
        return 0;
    std::vector<unsigned char> record;
    int n = 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        e->arg_index = ++n;
        int rc = dm_driver_request_arg(DM_REQ_COLUMN_DATA, c);
        if (rc)
            return rc;
        long length = kept_length(c, row);
        unsigned char head[COLUMN_HEAD];
        put32(head, static_cast<uint32_t>(length));
        short indicator = c->indicators ? c->indicators[row] : 0;
        head[4] = static_cast<unsigned char>(static_cast<uint16_t>(indicator));
        head[5] = static_cast<unsigned char>(static_cast<uint16_t>(indicator) >> 8);
        record.insert(record.end(), head, head + COLUMN_HEAD);
        if (length > 0) {
            const auto *data = static_cast<const unsigned char *>(c->data) +
                               static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
            record.insert(record.end(), data, data + length);
        }
    }
    unsigned char trailer[TRAILER];
    put32(trailer, static_cast<uint32_t>(record.size() + TRAILER));
    record.insert(record.end(), trailer, trailer + TRAILER);
    if (record.size() > 2147483647u - static_cast<size_t>(cursor->store_count))
        return DM_FETCH;
    if (std::fseek(f, cursor->store_count, SEEK_SET) != 0 ||
        std::fwrite(record.data(), 1, record.size(), f) != record.size() || std::fflush(f) != 0)
        return DM_FETCH;
    cursor->store_count += static_cast<int>(record.size());
    cursor->store_pos = cursor->store_count;
    ++cursor->store_aux[1];
    cursor->store_aux[0] = cursor->store_aux[1];
    if (static_cast<int>(record.size()) > cursor->row_buf_size)
        cursor->row_buf_size = static_cast<int>(record.size());
    return 0;
}

int dm_store_read(DM_CURSOR *cursor, int restore_columns)
{
    if (restore_columns) {
        restore(cursor);
        return 0;
    }
    FILE *f = file_of(cursor);
    if (!f || cursor->store_pos >= cursor->store_count)
        return DM_NO_MORE_ROWS;
    Slots *s = slots_of(cursor);
    if (!s)
        return DM_FETCH;
    restore(cursor);
    long pos = cursor->store_pos, end = cursor->store_count;
    /* the whole record: its trailer says how long it is once its columns
       have been walked */
    std::vector<unsigned char> heads;
    std::vector<long> lengths, offsets;
    long at = pos, data_bytes = 0;
    for (int i = 0; i < s->count; ++i) {
        unsigned char head[COLUMN_HEAD];
        if (end - at < COLUMN_HEAD || !read_at(f, at, head, COLUMN_HEAD))
            return DM_FETCH;
        long length = static_cast<long>(get32(head));
        if (length < 0 || length > COLUMN_DATA_MAX || length > end - at - COLUMN_HEAD)
            return DM_FETCH;
        s->slot[i].indicator = static_cast<short>(static_cast<uint16_t>(head[4] | head[5] << 8));
        offsets.push_back(at + COLUMN_HEAD);
        lengths.push_back(length);
        data_bytes += length + 1;
        at += COLUMN_HEAD + length;
    }
    unsigned char trailer[TRAILER];
    if (end - at < TRAILER || !read_at(f, at, trailer, TRAILER) ||
        static_cast<long>(get32(trailer)) != at + TRAILER - pos)
        return DM_FETCH;
    if (data_bytes > cursor->row_buf_size || !cursor->row_buf) {
        void *grown = sm_fmalloc(static_cast<size_t>(data_bytes > 0 ? data_bytes : 1));
        if (!grown)
            return DM_SM_MALLOC;
        sm_ffree(cursor->row_buf);
        cursor->row_buf = grown;
        cursor->row_buf_size = static_cast<int>(data_bytes);
    }
    auto *buffer = static_cast<char *>(cursor->row_buf);
    long put = 0;
    for (int i = 0; i < s->count; ++i) {
        if (lengths[i] > 0 && !read_at(f, offsets[i], buffer + put, static_cast<size_t>(lengths[i])))
            return DM_FETCH;
        buffer[put + lengths[i]] = '\0';
        put += lengths[i] + 1;
    }
    put = 0;
    int i = 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next, ++i) {
        Slot &k = s->slot[i];
        k.data = c->data;
        k.indicators = c->indicators;
        k.row_lengths = c->row_lengths;
        k.row_len = c->row_len;
        k.length = c->length;
        k.row_length = static_cast<unsigned short>(lengths[i] < 65535 ? lengths[i] : 65535);
        c->data = buffer + put;
        c->indicators = &k.indicator;
        if (c->row_lengths)
            c->row_lengths = &k.row_length;
        c->row_len = static_cast<int>(lengths[i]);
        if ((c->bind_flags & DM_COL_TYPE_MASK) != DM_COL_CHAR && c->length > c->row_len)
            c->length = c->row_len;
        put += lengths[i] + 1;
    }
    s->lent = true;
    cursor->store_pos = static_cast<int>(at + TRAILER);
    ++cursor->store_aux[0];
    return 0;
}

int dm_store_reposition(DM_CURSOR *cursor, int mode, int count)
{
    restore(cursor);
    if (mode == DM_STORE_TO_END) {
        cursor->store_pos = cursor->store_count;
        cursor->store_aux[0] = cursor->store_aux[1];
        cursor->flags &= ~static_cast<unsigned>(DM_CUR_REPLAYING);
        if (cursor->flags & DM_CUR_ALL_READ)
            cursor->flags |= DM_CUR_NO_MORE_ROWS;
        else
            cursor->flags |= DM_CUR_STORING;
        if (count == 0)
            return 0;
        mode = DM_STORE_BACK;
    }
    int rc = 0;
    if (mode == DM_STORE_BACK && count < cursor->store_aux[0]) {
        int columns = column_count(cursor);
        for (int i = 0; i < count; ++i)
            if (!step_back(cursor, columns)) {
                rc = DM_FETCH;
                break;
            }
    } else {
        cursor->store_pos = 0;
        cursor->store_aux[0] = 0;
    }
    cursor->flags &= ~static_cast<unsigned>(DM_CUR_STORING | DM_CUR_NO_MORE_ROWS);
    cursor->flags |= DM_CUR_REPLAYING;
    return rc;
}
