/*
 * qdbscan.cpp - table scans: open, rewind, next row, update, delete and
 * append through the table's page buffer, saved positions, result tables.
 */
#include <charconv>
#include <cstdio>
#include <cstring>

#include "korv/foundation/invariant.h"
#include "qdbcode.h"
#include "qdbmem.h"
#include "qdbjournal.h"
#include "qdbstore.h"

// Walks the rows of a table page by page, hands them to the caller's column slots, and writes
// changed or new rows back. A scan remembers its page, the index of the next row and a copy of the
// current row, while the page buffer belongs to the table and is shared by its scans, so code that
// needs a page checks or loads it first. A changed row is built in the store's one row buffer,
// journalled, and only then put into the page or the file. A fetch must come before an update or a
// delete, as both work on the current row. A keyed scan walks a chain of row offsets in the work
// database instead of the table's own pages.
int qdb_scan_sort(QDB_SCAN *scan); /* qdbsort.cpp */

namespace {
// The slot at the column's own index is tried first, so an array in table order costs one
// comparison per column; only another order needs the search. Null means that the caller passes
// nothing for this column.
QDB_COLUMN *find_slot(const QDB_TABLE *t, int i, int count, QDB_COLUMN *columns)
{
    if (!columns)
        return nullptr;
    if (i < count && std::strcmp(columns[i].name, t->columns[i].name) == 0)
        return &columns[i];
    for (int k = 0; k < count; ++k)
        if (std::strcmp(columns[k].name, t->columns[i].name) == 0)
            return &columns[k];
    return nullptr;
}

/* The slots of the table's columns as fixed by qdb_scan_bind when the call
 * passes that array and the table's columns are the same; else null. */
QDB_COLUMN *const *bound_slots(const QDB_SCAN *scan, int count, const QDB_COLUMN *columns)
{
    // Pointers and the count are compared, not names: whoever binds an array must leave its names
    // and order alone until the next bind. The table's column pointer is part of the test because
    // a map made for other columns would put values into the wrong slots.
    if (!scan->slot_of || columns != scan->bound || count != scan->bound_count ||
        scan->table->columns != scan->bound_table_columns)
        return nullptr;
    return scan->slot_of;
}

// A null entry in the map is final and is not searched by name again; that is how a column left
// out by qdb_scan_bind stays left out.
QDB_COLUMN *slot_at(QDB_COLUMN *const *map, const QDB_TABLE *t, int i, int count, QDB_COLUMN *columns)
{
    return map ? map[i] : find_slot(t, i, count, columns);
}

/* The row image of an append (old == null) or an update, in the shared row
 * buffer. Its length, or -1 with the error. */
int build_row(const QDB_TABLE *t, int count, QDB_COLUMN *columns, const unsigned char *old,
              QDB_COLUMN *const *map)
{
    // The image lives in the store's shared buffer only until the next row is built or a sorted
    // scan fetches a row, so callers journal and place it at once.
    unsigned char *row = qdb_store().row_buffer;
    // Byte 0 is the row status; then each column takes its width plus two bytes of indicator.
    // Columns of widths 2 and 10 start at 1 and 5, and the row is 17 bytes long.
    int at = 1;
    row[0] = 0;
    for (int i = 0; i < t->ncols; ++i) {
        const QDB_COLUMN &c = t->columns[i];
        QDB_COLUMN *s = slot_at(map, t, i, count, columns);
        /* stored as 0 or -1 only: anything else marks a damaged page */
        int indicator = !s || s->indicator == -1 ? -1 : 0;
        unsigned char *v = row + at;
        // On an update, a column without a slot or without data keeps its old bytes, so the -1
        // worked out above is not stored and must not raise the error. On an append the same
        // column would really become NULL.
        if (indicator == -1 && c.not_null && ((s && s->data) || !old)) {
            qdb_set_error(QDB_ERR_NULL_IN_NOT_NULL);
            return -1;
        }
        // The value is read and encoded even when the indicator says NULL, so a data pointer must
        // lead to readable bytes that can be encoded.
        if (s && s->data) {
            int rc = 0;
            switch (c.type) {
            // Callers pass a SMALLINT as four bytes although the page holds two, so the encoder
            // gets the full value and its result must be checked. Copying with memcpy asks no
            // alignment of the caller's data.
            case QDB_T_SMALLINT: {
                int32_t x;
                std::memcpy(&x, s->data, 4);
                rc = qdb_encode16(v, x);
                break;
            }
            case QDB_T_INTEGER: {
                int32_t x;
                std::memcpy(&x, s->data, 4);
                rc = qdb_encode32(v, x);
                break;
            }
            case QDB_T_FLOAT: {
                float x;
                std::memcpy(&x, s->data, 4);
                rc = qdb_encode_real(v, x);
                break;
            }
            case QDB_T_DOUBLE: {
                double x;
                std::memcpy(&x, s->data, 8);
                rc = qdb_encode_real(v, x);
                break;
            }
            case QDB_T_DATETIME: {
                int32_t d[6];
                std::memcpy(d, s->data, sizeof d);
                rc = qdb_encode_date(v, d);
                break;
            }
            default: {
                // The field is zeroed first so that nothing but NULs follows the text, as the page
                // check demands. A text that fills the whole width is stored without a terminator,
                // and a longer one is cut at the width.
                std::memset(v, 0, static_cast<size_t>(c.width));
                for (int k = 0; k < c.width && s->data[k]; ++k)
                    v[k] = static_cast<unsigned char>(s->data[k]);
                break;
            }
            }
            if (rc != 0)
                return -1;
            qdb_put16(v + c.width, indicator);
        } else if (old) {
            // Value and indicator are taken over together, so a column the caller did not name
            // keeps its NULL state too.
            std::memcpy(v, old + at, static_cast<size_t>(c.width + 2));
        } else {
            // A new row with no data for this column gets zero bytes. If a slot is there and its
            // indicator is not -1, those zeros count as a value, not as NULL.
            std::memset(v, 0, static_cast<size_t>(c.width));
            qdb_put16(v + c.width, indicator);
        }
        at += c.width + 2;
    }
    return at;
}

// Undoes the encoding of build_row for one column. A slot without data receives only the
// indicator, and the data of a NULL column is copied all the same, so the caller has to look at
// the indicator first.
void decode_column(const QDB_COLUMN &c, const unsigned char *v, QDB_COLUMN *s)
{
    if (s->data) {
        switch (c.type) {
        case QDB_T_SMALLINT: {
            int32_t x = qdb_get16(v);
            std::memcpy(s->data, &x, 4);
            break;
        }
        case QDB_T_INTEGER: {
            int32_t x = qdb_get32(v);
            std::memcpy(s->data, &x, 4);
            break;
        }
        case QDB_T_FLOAT: {
            float x = static_cast<float>(qdb_decode_real(v));
            std::memcpy(s->data, &x, 4);
            break;
        }
        case QDB_T_DOUBLE: {
            double x = qdb_decode_real(v);
            std::memcpy(s->data, &x, 8);
            break;
        }
        case QDB_T_DATETIME: {
            int32_t d[6];
            qdb_decode_date(d, v);
            std::memcpy(s->data, d, sizeof d);
            break;
        }
        default: {
            // The smaller width wins, so neither side is overrun. No terminator is added: a text
            // that fills the copied bytes ends without a NUL, and any slot bytes beyond them keep
            // what they held.
            int n = s->width < c.width ? s->width : c.width;
            if (n > 0)
                std::memcpy(s->data, v, static_cast<size_t>(n));
            break;
        }
        }
    }
    s->indicator = qdb_get16(v + c.width);
}

// The way without a bound map: each table column looks for its slot by name. The offset moves on
// for columns without a slot as well, since later values are found only by adding up the widths
// before them.
void decode_row(const QDB_TABLE *t, const unsigned char *row, int count, QDB_COLUMN *columns)
{
    int at = 1;
    for (int i = 0; i < t->ncols; ++i) {
        const QDB_COLUMN &c = t->columns[i];
        const unsigned char *v = row + at;
        at += c.width + 2;
        if (QDB_COLUMN *s = find_slot(t, i, count, columns))
            decode_column(c, v, s);
    }
}

// The gate that each append, update and delete passes before anything is built or journalled.
// `internal` lifts only the protection of catalog tables; a dropped, damaged or read-only table is
// refused in either case.
int refuse_change(const QDB_SCAN *scan, bool internal)
{
    if (!scan || !scan->file || !scan->table) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    if (scan->table->gone) {
        qdb_set_error(QDB_ERR_NO_TABLE);
        return -1;
    }
    // Damage found on one page bars changes to the whole table, while fetching stays possible and
    // each page is judged as it is read.
    if (qdb_table_damaged(scan->file, scan->table->name)) {
        qdb_set_error_about(QDB_ERR_BAD_DATABASE, "damaged, so it is not changed", scan->table->name,
                            scan->table->db ? scan->table->db->name : nullptr);
        return -1;
    }
    if (scan->table->type & QDB_TT_READ_ONLY) {
        qdb_set_error(QDB_ERR_READ_ONLY);
        return -1;
    }
    /* a result table ("@N") never bears a catalog table's name */
    bool result = (scan->table->type & ~QDB_TT_READ_ONLY) == QDB_TT_RESULT;
    if (!internal && !result && qdb_catalog_protected(scan->table->name))
        return -1;
    return 0;
}

/* Loads the page of the scan's current row into the table's buffer when the
 * buffer already holds it: the row's bytes there, else null. */
unsigned char *row_in_buffer(QDB_SCAN *scan)
{
    // No page is read here. The table's buffer may have been moved by another scan, so both stream
    // and offset must match. The pointer returned holds only until the buffer takes another page.
    QDB_PAGE *p = scan->table->page;
    long page = qdb_page_of(scan->row_offset);
    if (p && p->stream == scan->file && p->offset == page)
        return p->bytes + (scan->row_offset - page);
    return nullptr;
}

/* The row as it stands now, into `to`. */
int current_image(QDB_SCAN *scan, unsigned char *to)
{
    // A row length of 0 stands for no current row: so it is after a rewind, before the first
    // fetch, and after qdb_scans_after_discard has reset the scan.
    if (!scan->row_length) {
        qdb_set_error(QDB_ERR_NO_CURRENT_ROW);
        return -1;
    }
    // The row is taken from its page again rather than from scan->row, because another scan of the
    // same table may have changed it since the fetch. For a sorted scan scan->page lies in the
    // work file, so it is not loaded here and the row comes from the buffer or straight from the
    // file.
    if (!scan->chain && (qdb_page_load(scan->table->page, scan->file, scan->page) != 0 ||
                         qdb_table_page_check(scan->table, scan->table->page, scan->row_length) != 0))
        return -1;
    if (unsigned char *here = row_in_buffer(scan)) {
        std::memcpy(to, here, static_cast<size_t>(scan->row_length));
        return 0;
    }
    return qdb_read_at(scan->file, scan->row_offset, to, static_cast<size_t>(scan->row_length));
}

/* A row's offset is a whole slot of a table page for rows of that length. */
bool row_slot_holds(long offset, int length)
{
    // With rows of 17 bytes in a page at 2048, offset 2088 is 34 bytes behind the 6-byte page head
    // and so is slot 2; offset 2090 leaves a remainder of 2 and is refused.
    long page = qdb_page_of(offset);
    long in_page = offset - page - QDB_PAGE_DATA;
    return length > 0 && in_page >= 0 && in_page % length == 0 && offset - page + length <= qdb_page_extent(page);
}

// Overwrites the first n bytes of the current row; a delete passes 1 to change just the status
// byte.
int put_row(QDB_SCAN *scan, const unsigned char *image, int n)
{
    KORV_ASSERT(n > 0 && n <= scan->row_length && row_slot_holds(scan->row_offset, scan->row_length));
    // A buffered page has to be changed in the buffer: a write to the file beneath it would be
    // missed by readers of the buffer and undone when the buffer is written back.
    if (unsigned char *here = row_in_buffer(scan)) {
        std::memcpy(here, image, static_cast<size_t>(n));
        scan->table->page->dirty = 1;
        return 0;
    }
    return qdb_write_at(scan->file, scan->row_offset, image, static_cast<size_t>(n));
}

/* Sets a table's first page in its systabs row. */
int set_first_page(QDB_TABLE *t, long page)
{
    if (t->seek_position == 0) { /* a result table without a catalog row */
        t->first_page = page;
        return 0;
    }
    // systabs is reached through its own descriptor and page buffer, which may not exist yet, so
    // the buffer of the table being appended to stays where it is.
    QDB_TABLE *tabs = qdb_table_lookup(t->db, "systabs");
    if (!tabs || (!tabs->page && !(tabs->page = qdb_page_new())))
        return -1;
    // seek_position is the file offset of the four-byte first-page field itself, not of the
    // systabs row.
    long at = t->seek_position;
    long holder = qdb_page_of(at);
    unsigned char b[4];
    qdb_put32(b, page);
    // The journal gets the new link before the buffered page changes; the descriptor follows last,
    // so a failure leaves t->first_page as it was.
    if (qdb_page_load(tabs->page, t->db->file, holder) != 0 || qdb_journal_record(t->db, 'M', at, 4, nullptr, b) != 0)
        return -1;
    std::memcpy(tabs->page->bytes + (at - holder), b, 4);
    tabs->page->dirty = 1;
    t->first_page = page;
    return 0;
}

/* Appends the row image of that length in the shared row buffer. */
int place_row(QDB_SCAN *scan, int length)
{
    // Finds the place behind the last row, adds a page when needed, then journals and stores the
    // row and the raised row count. The image must already stand in the shared row buffer and be
    // exactly one row of this table long.
    QDB_TABLE *t = scan->table;
    QDB_DB *db = t->db;
    if (length > QDB_ROW_MAX) {
        qdb_set_error(QDB_ERR_ROW_TOO_LONG);
        return -1;
    }
    QDB_PAGE *buffer = t->page;
    long position, page;
    bool first = t->first_page == 0;
    if (!first) {
        // The hint is the offset where the next row goes. Zero means not known, and the chain is
        // then followed from the first page to the last one.
        position = t->hint;
        if (position == 0) {
            page = t->first_page;
            // Bounds the walk, so that links forming a ring end in an error: a file of 10240 bytes
            // allows 12 links.
            long limit = qdb_file_size(db->file) / QDB_PAGE_SIZE + 2;
            for (;;) {
                if (qdb_page_load(buffer, db->file, page) != 0 || qdb_table_page_check(t, buffer, length) != 0)
                    return -1;
                long link = qdb_get32(buffer->bytes);
                if (link == 0)
                    break;
                if (--limit < 0 || link < QDB_PAGE_SIZE || link % QDB_PAGE_SIZE != 0) {
                    qdb_set_error(QDB_ERR_BAD_DATABASE);
                    return -1;
                }
                page = link;
            }
            long count = qdb_get16(buffer->bytes + 4);
            if (count < 0 || QDB_PAGE_DATA + count * length > qdb_page_extent(page)) {
                qdb_set_error(QDB_ERR_BAD_DATABASE);
                return -1;
            }
            // Deleted rows count too, since their slots are not used again: three rows of 17 bytes
            // put the next one at page + 57.
            position = page + QDB_PAGE_DATA + count * length;
        }
        /* the hint stands just behind the last row, which may be the very
         * end of its page: the page is the one that holds the byte before */
        page = qdb_page_of(position - 1);
        // With a known hint nothing has been loaded yet, and after the walk this finds the same
        // page. Either way the buffer now holds the page about to be changed.
        if (qdb_page_load(buffer, db->file, page) != 0 || qdb_table_page_check(t, buffer, length) != 0)
            return -1;
        /* a count that leaves its page would put the row into another one */
        long count = qdb_get16(buffer->bytes + 4);
        // The hint must also agree with the row count exactly. A hint too low would overwrite a
        // row, and one too high would leave a gap that the count then takes for a row.
        if (count < 0 || QDB_PAGE_DATA + count * length > qdb_page_extent(page) ||
            position != page + QDB_PAGE_DATA + count * length) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            return -1;
        }
        // The last byte of a page is left unused. In a 1024-byte page nine rows of 113 bytes end
        // at 1023 and fit, while a second row of 509 bytes would end at 1024 and goes to a new
        // page.
        if (position - page + length > qdb_page_extent(page) - 1) {
            long fresh = qdb_page_alloc(db->file);
            unsigned char link[4];
            qdb_put32(link, fresh);
            // The new page is journalled before the link that makes it part of the table, so the
            // journal knows of the page by the time anything points to it.
            if (fresh == 0 || qdb_journal_alloc(db, fresh) != 0 ||
                qdb_journal_record(db, 'M', page, 4, nullptr, link) != 0)
                return -1;
            // The link must be set while the buffer still holds the old last page; the switch
            // below turns the same buffer over to the fresh page.
            std::memcpy(buffer->bytes, link, 4);
            buffer->dirty = 1;
            if (qdb_page_switch(buffer, db->file, fresh) != 0)
                return -1;
            page = fresh;
            position = fresh + QDB_PAGE_DATA;
        }
    } else {
        // The first page of an empty table. It is not yet tied to the table here: set_first_page
        // does that at the end, once the row and its count are in place.
        page = qdb_page_alloc(db->file);
        if (page == 0 || qdb_page_switch(buffer, db->file, page) != 0 || qdb_journal_alloc(db, page) != 0)
            return -1;
        position = page + QDB_PAGE_DATA;
    }
    /* the row goes into a whole slot of its page */
    KORV_ASSERT(position >= page + QDB_PAGE_DATA && position - page + length <= qdb_page_extent(page) &&
                (position - page - QDB_PAGE_DATA) % length == 0);
    const unsigned char *image = qdb_store().row_buffer;
    ++db->changes;
    // The journal record comes before the row's bytes enter the page; if it fails, the page has
    // not been touched.
    if (qdb_journal_record(db, 'I', position, length, nullptr, image) != 0)
        return -1;
    std::memcpy(buffer->bytes + (position - page), image, static_cast<size_t>(length));
    t->hint = position + length;
    unsigned char b[2];
    // The row count is a change of its own with its own journal record. The row goes in first and
    // the count after it, so the count does not cover a slot that is still unfilled.
    qdb_put16(b, qdb_get16(buffer->bytes + 4) + 1);
    if (qdb_journal_record(db, 'M', page + 4, 2, nullptr, b) != 0)
        return -1;
    std::memcpy(buffer->bytes + 4, b, 2);
    buffer->dirty = 1;
    /* the page's row count ends where the next row goes */
    KORV_ASSERT(t->hint - page == QDB_PAGE_DATA + qdb_get16(buffer->bytes + 4) * length &&
                t->hint - page <= qdb_page_extent(page));
    // With no old image the key index learns of a new row. It is told only once row and count are
    // both in the page.
    qdb_key_index_row(t, position, length, nullptr, image);
    if (first && set_first_page(t, page) != 0)
        return -1;
    return 0;
}

int append(QDB_SCAN *scan, int count, QDB_COLUMN *columns, bool internal)
{
    // Must come first: build_row uses scan->table without testing it.
    if (refuse_change(scan, internal) != 0)
        return -1;
    int length = build_row(scan->table, count, columns, nullptr, bound_slots(scan, count, columns));
    return length < 0 ? -1 : place_row(scan, length);
}

/* Counts one page link of a scan; false once there were more links than
 * the file has pages. The size is taken again before giving up, as the
 * table may have grown under the scan. */
bool link_allowed(QDB_SCAN *scan, FILE *pages)
{
    // A rewind sets both counters to 0, so the first link of a walk takes the file size. With
    // 10240 bytes 11 links pass; the next one measures again and is refused unless the file has
    // grown.
    if (++scan->links <= scan->link_limit)
        return true;
    long size = qdb_file_size(pages);
    scan->link_limit = size < 0 ? 0 : size / QDB_PAGE_SIZE + 1;
    return scan->links <= scan->link_limit;
}

void free_saved(QDB_SAVED *saved)
{
    if (saved) {
        qdb_free(saved->row);
        qdb_free(saved);
    }
}

bool is_key(int direction) { return direction != 0; }
// A negative number and QDB_SORT_DESC both sort downward and any other key sorts upward, so the
// comparison result can simply be multiplied by 1 or -1.
int key_direction(int direction) { return direction < 0 || direction == QDB_SORT_DESC ? -1 : 1; }

// Both real types share one comparison because build_row stores them with the same encoding. Null
// tells qdb_scan_open that the column cannot be a sort key.
QDB_COMPARE_FN compare_for(int type)
{
    switch (type) {
    case QDB_T_SMALLINT: return qdb_compare_int16;
    case QDB_T_INTEGER: return qdb_compare_int32;
    case QDB_T_FLOAT: case QDB_T_DOUBLE: return qdb_compare_real;
    case QDB_T_DATETIME: return qdb_compare_date;
    case QDB_T_CHAR: return qdb_compare_text;
    default: return nullptr;
    }
}
} // namespace

// The length is worked out once and kept in the descriptor, so columns changed later would not be
// noticed. It returns 0 with the error set on a column type out of range; that test needs the type
// codes from SMALLINT to CHAR to be contiguous.
int qdb_row_length(const QDB_TABLE *table)
{
    if (table->row_length > 0)
        return table->row_length;
    int n = 1;
    for (int i = 0; i < table->ncols; ++i) {
        if (table->columns[i].type < QDB_T_SMALLINT || table->columns[i].type > QDB_T_CHAR) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            return 0;
        }
        n += table->columns[i].width + 2;
    }
    table->row_length = n;
    return n;
}

// Opens a scan standing before the first row, sorted if any passed column has a sort direction.
// The caller owns the scan and ends it with qdb_scan_close; on failure everything taken here is
// given back.
QDB_SCAN *qdb_scan_open(QDB_DB *db, const char *table, int count, QDB_COLUMN *columns)
{
    bool keyed = false;
    for (int i = 0; columns && i < count; ++i)
        keyed = keyed || is_key(columns[i].sort_direction);
    QDB_TABLE *t = qdb_table_lookup(db, table);
    if (!t)
        return nullptr;
    if (!t->page && !(t->page = qdb_page_new()))
        return nullptr;
    auto *scan = static_cast<QDB_SCAN *>(qdb_zalloc(sizeof(QDB_SCAN)));
    if (!scan)
        return nullptr;
    scan->row = static_cast<unsigned char *>(qdb_zalloc(QDB_PAGE_SIZE));
    // One entry per passed column, as a key's position may be anything below count. Entries that
    // no key claims stay zeroed, though nkeys counts them too.
    if (keyed)
        scan->keys = static_cast<QDB_SORTKEY *>(qdb_zalloc(sizeof(QDB_SORTKEY) * static_cast<size_t>(count)));
    if (!scan->row || (keyed && !scan->keys)) {
        qdb_free(scan->row);
        qdb_free(scan->keys);
        qdb_free(scan);
        return nullptr;
    }
    scan->file = db->file;
    scan->table = t;
    if (keyed) {
        scan->nkeys = count;
        // Follows the row layout of build_row, so each key knows where its stored bytes begin and
        // rows can be compared without being decoded.
        int offset = 1;
        for (int i = 0; i < t->ncols; ++i) {
            const QDB_COLUMN &c = t->columns[i];
            for (int k = 0; k < count; ++k) {
                QDB_COLUMN &s = columns[k];
                if (!is_key(s.sort_direction) || std::strcmp(s.name, c.name) != 0)
                    continue;
                QDB_COMPARE_FN fn = compare_for(c.type);
                if (!fn || s.position < 0 || s.position >= count) {
                    qdb_set_error(QDB_ERR_SORT_COLUMN);
                    qdb_free(scan->row);
                    qdb_free(scan->keys);
                    qdb_free(scan);
                    return nullptr;
                }
                scan->keys[s.position] = {fn, offset, c.width, key_direction(s.sort_direction)};
            }
            offset += c.width + 2;
        }
    }
    QdbStoreState &st = qdb_store();
    // The scan joins the store's list before the rewind, so that a failed rewind can be cleaned up
    // by the ordinary close, which takes it out again.
    scan->next = st.scans;
    if (st.scans)
        st.scans->prev = scan;
    st.scans = scan;
    if (qdb_scan_rewind(scan) != 0) {
        // Closing may itself set an error, so the cause of the failed rewind is kept and put back.
        int error = qdb_error();
        qdb_scan_close(scan);
        qdb_set_error(error);
        return nullptr;
    }
    return scan;
}

int qdb_scan_rewind(QDB_SCAN *scan)
{
    if (!scan) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    scan->row_length = 0;
    scan->row_offset = 0;
    scan->links = 0;
    scan->link_limit = 0;
    // A keyed scan is sorted anew on each rewind, and so takes in rows changed since the last one.
    if (scan->nkeys > 0)
        return qdb_scan_sort(scan);
    /* the first page is read by the first fetch: an append alone (an
     * INSERT) keeps the buffer on the last page */
    scan->index = 0;
    scan->count = 0;
    // For a table without pages this is 0, which the next fetch reports as no more rows.
    scan->page = scan->table->first_page;
    return 0;
}

// Works out once which slot each table column goes to, sparing the search by name on each row.
// `wanted` runs parallel to `columns` and a 0 in it leaves that column out, also for updates and
// appends through the same array: an update then keeps the old value. A null `wanted` takes all.
int qdb_scan_bind(QDB_SCAN *scan, int count, QDB_COLUMN *columns, const unsigned char *wanted)
{
    if (!scan) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    const QDB_TABLE *t = scan->table;
    // The old binding goes first, so after an early return or a failed allocation the scan falls
    // back to finding slots by name.
    qdb_free(scan->slot_of);
    qdb_free(scan->reads);
    scan->slot_of = nullptr;
    scan->reads = nullptr;
    scan->read_count = 0;
    scan->bound = nullptr;
    scan->bound_count = 0;
    scan->bound_table_columns = nullptr;
    if (!columns || t->ncols <= 0)
        return 0;
    scan->slot_of = static_cast<QDB_COLUMN **>(qdb_zalloc(sizeof(QDB_COLUMN *) * static_cast<size_t>(t->ncols)));
    scan->reads = static_cast<int *>(qdb_zalloc(sizeof(int) * 2 * static_cast<size_t>(t->ncols)));
    if (!scan->slot_of || !scan->reads) {
        qdb_free(scan->slot_of);
        qdb_free(scan->reads);
        scan->slot_of = nullptr;
        scan->reads = nullptr;
        return -1;
    }
    int at = 1;
    for (int i = 0; i < t->ncols; ++i) {
        QDB_COLUMN *slot = find_slot(t, i, count, columns);
        scan->slot_of[i] = slot && wanted && !wanted[slot - columns] ? nullptr : slot;
        if (scan->slot_of[i]) {
            // Pairs of column index and byte offset, for the columns to decode only. With widths 2
            // and 10 and just the second column wanted, the one pair is 1 and 5.
            scan->reads[2 * scan->read_count] = i;
            scan->reads[2 * scan->read_count + 1] = at;
            ++scan->read_count;
        }
        at += t->columns[i].width + 2;
    }
    // Set last, as bound_slots trusts the map once these match.
    scan->bound = columns;
    scan->bound_count = count;
    scan->bound_table_columns = t->columns;
    return 0;
}

// Moves to the next live row, copies it into scan->row and decodes it into the slots. Returns -1
// with QDB_ERR_NO_MORE_ROWS at the end, and with another error on failure.
int qdb_scan_next(QDB_SCAN *scan, int count, QDB_COLUMN *columns)
{
    if (!scan) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    QDB_TABLE *t = scan->table;
    if (t->gone) {
        qdb_set_error(QDB_ERR_NO_TABLE);
        return -1;
    }
    if (!scan->page) {
        qdb_set_error(QDB_ERR_NO_MORE_ROWS);
        return -1;
    }
    int length = qdb_row_length(t);
    if (length == 0)
        return -1;
    QDB_PAGE *buffer = t->page;
    // A sorted scan reads pages of the work file whose entries are four-byte offsets of rows in
    // the table's file; a plain scan steps from row to row.
    FILE *pages = scan->chain ? qdb_store().work->file : scan->file;
    int step = scan->chain ? 4 : length;
    for (;;) {
        // Another scan, or an append, may have moved the table's buffer since the last fetch, so
        // its place is tested on each pass. Pages of a sort chain are not table pages and skip the
        // row checks.
        bool held = buffer->stream == pages && buffer->offset == scan->page && (scan->chain || buffer->checked);
        if (!held && (qdb_page_load(buffer, pages, scan->page) != 0 ||
                      (!scan->chain && qdb_table_page_check(t, buffer, length) != 0)))
            return -1;
        // Read again on each pass, so rows appended to this page since the last fetch are seen.
        scan->count = qdb_get16(buffer->bytes + 4);
        // For a chain page this is the bounds check in place of the page check: at four bytes
        // each, 254 entries fit behind the head of a 1024-byte page.
        if (scan->count < 0 || QDB_PAGE_DATA + static_cast<long>(scan->count) * step > qdb_page_extent(scan->page)) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            return -1;
        }
        if (scan->index >= scan->count) {
            long link = qdb_get32(buffer->bytes);
            // Page and index stay where they are at the end, so a later call can still find rows
            // appended after this one.
            if (link == 0) {
                qdb_set_error(QDB_ERR_NO_MORE_ROWS);
                return -1;
            }
            if (link < QDB_PAGE_SIZE || link % QDB_PAGE_SIZE != 0 || !link_allowed(scan, pages)) {
                qdb_set_error(QDB_ERR_BAD_DATABASE);
                return -1;
            }
            // Going round again copes with a next page that is empty or holds only deleted rows.
            scan->page = link;
            scan->index = 0;
            continue;
        }
        long in_page = QDB_PAGE_DATA + static_cast<long>(scan->index) * step;
        // The index already points behind the row being returned. Saved positions rely on this: a
        // restored scan goes on with the row after the saved one.
        ++scan->index;
        if (scan->chain) {
            long offset = qdb_get32(buffer->bytes + in_page);
            unsigned char *row = qdb_store().row_buffer;
            // The row is read past the page buffer, which holds the chain page and would otherwise
            // have to be loaded again for each row.
            if (qdb_read_at(scan->file, offset, row, static_cast<size_t>(length)) != 0)
                return -1;
            scan->row_offset = offset;
            std::memcpy(scan->row, row, static_cast<size_t>(length));
            break;
        }
        if (buffer->bytes[in_page] != 0)
            continue;
        scan->row_offset = scan->page + in_page;
        std::memcpy(scan->row, buffer->bytes + in_page, static_cast<size_t>(length));
        break;
    }
    // Set only after a row was really fetched, as this is what allows an update or a delete.
    scan->row_length = length;
    ++qdb_store().rows_read;
    if (QDB_COLUMN *const *map = bound_slots(scan, count, columns)) {
        for (int k = 0; k < scan->read_count; ++k) {
            int i = scan->reads[2 * k];
            decode_column(t->columns[i], scan->row + scan->reads[2 * k + 1], map[i]);
        }
    } else {
        decode_row(t, scan->row, count, columns);
    }
    return 0;
}

int qdb_scan_update(QDB_SCAN *scan, int count, QDB_COLUMN *columns)
{
    if (refuse_change(scan, false) != 0)
        return -1;
    // The old row needs memory of its own, because build_row fills the shared row buffer with the
    // new image while copying unnamed columns from the old one.
    unsigned char old[QDB_PAGE_SIZE];
    if (current_image(scan, old) != 0)
        return -1;
    int n = build_row(scan->table, count, columns, old, bound_slots(scan, count, columns));
    if (n < 0)
        return -1;
    const unsigned char *image = qdb_store().row_buffer;
    ++scan->table->db->changes;
    // Journal first, then the page: a change that could not be journalled is not made.
    if (qdb_journal_record(scan->table->db, 'U', scan->row_offset, n, old, image) != 0 ||
        put_row(scan, image, n) != 0)
        return -1;
    qdb_key_index_row(scan->table, scan->row_offset, n, old, image);
    // Keeps the scan's copy in step for a later save or qdb_table_append_row_of; the caller's
    // slots are not decoded again.
    std::memcpy(scan->row, image, static_cast<size_t>(n));
    return 0;
}

// Deleting only marks the row. Its slot and the page's row count stay, so the offsets of all other
// rows remain valid for open scans and sort chains.
static int delete_row(QDB_SCAN *scan, bool internal)
{
    if (refuse_change(scan, internal) != 0)
        return -1;
    unsigned char old[QDB_PAGE_SIZE];
    if (current_image(scan, old) != 0)
        return -1;
    int n = scan->row_length;
    ++scan->table->db->changes;
    // The whole old row goes into the journal although only one byte changes in the page.
    if (qdb_journal_record(scan->table->db, 'D', scan->row_offset, n, old, nullptr) != 0)
        return -1;
    // The index must see the row as it was, so this comes before the status byte of `old` is
    // changed.
    qdb_key_index_row(scan->table, scan->row_offset, n, old, nullptr);
    old[0] = 1;
    if (put_row(scan, old, 1) != 0)
        return -1;
    scan->row[0] = 1;
    return 0;
}

int qdb_scan_delete(QDB_SCAN *scan) { return delete_row(scan, false); }
// The two qdb_row_ forms may change protected catalog tables; the other two are refused there.
int qdb_row_delete(QDB_SCAN *scan) { return delete_row(scan, true); }
int qdb_table_append(QDB_SCAN *scan, int count, QDB_COLUMN *columns) { return append(scan, count, columns, false); }
int qdb_row_append(QDB_SCAN *scan, int count, QDB_COLUMN *columns) { return append(scan, count, columns, true); }

// Compares the layout only, not names or NOT NULL. Equal types and widths in the same order mean
// that the stored bytes of one row can serve as a row of the other.
bool qdb_rows_alike(const QDB_SCAN *a, const QDB_SCAN *b)
{
    const QDB_TABLE *x = a->table, *y = b->table;
    if (x->ncols != y->ncols)
        return false;
    for (int i = 0; i < x->ncols; ++i)
        if (x->columns[i].type != y->columns[i].type || x->columns[i].width != y->columns[i].width)
            return false;
    return true;
}

int qdb_table_append_row_of(QDB_SCAN *scan, const QDB_SCAN *from)
{
    if (refuse_change(scan, false) != 0)
        return -1;
    // The source needs a current row that was not deleted through its scan; delete_row sets the
    // status in scan->row for this test.
    if (!from->row_length || from->row[0] != 0 || !qdb_rows_alike(scan, from)) {
        qdb_set_error(QDB_ERR_NO_CURRENT_ROW);
        return -1;
    }
    // The stored bytes are taken over without decoding. place_row expects them in the shared
    // buffer.
    std::memcpy(qdb_store().row_buffer, from->row, static_cast<size_t>(from->row_length));
    return place_row(scan, from->row_length);
}

// Frees the scan with all it owns, even when writing the page back fails; that failure is only
// reported in the result.
int qdb_scan_close(QDB_SCAN *scan)
{
    if (!scan) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    QdbStoreState &s = qdb_store();
    if (scan->prev)
        scan->prev->next = scan->next;
    else if (s.scans == scan)
        s.scans = scan->next;
    if (scan->next)
        scan->next->prev = scan->prev;
    QDB_TABLE *t = scan->table;
    int result = 0;
    if (t->page && qdb_page_write_back(t->page) != 0)
        result = -1;
    // The table's buffer may still hold a page of the sort chain. It is dropped before the chain
    // is freed, so no copy of a freed page is taken for a valid one later.
    if (scan->chain && s.work) {
        if (t->page && t->page->stream == s.work->file)
            qdb_page_forget(t->page);
        qdb_page_chain_free(s.work->file, scan->chain);
    }
    // A result table lives only as long as its scan, so closing any scan on it drops it. One
    // already gone is not dropped twice.
    if ((t->type & ~QDB_TT_READ_ONLY) == QDB_TT_RESULT && !t->gone)
        qdb_table_drop(t->db, t->name);
    // Saved positions belong to the scan: pointers from qdb_scan_save are dead after this.
    while (QDB_SAVED *saved = scan->saved) {
        scan->saved = saved->next;
        free_saved(saved);
    }
    qdb_free(scan->row);
    qdb_free(scan->keys);
    qdb_free(scan->slot_of);
    qdb_free(scan->reads);
    qdb_key_index_free(scan->key_index);
    qdb_free(scan);
    return result == 0 ? 0 : -1;
}

// Keeps the position and a copy of the current row, so the row can be had again without reading
// the page. The scan owns the result until qdb_scan_forget or the close.
QDB_SAVED *qdb_scan_save(QDB_SCAN *scan)
{
    auto *saved = static_cast<QDB_SAVED *>(qdb_zalloc(sizeof(QDB_SAVED)));
    if (!saved)
        return nullptr;
    /* only the row's own bytes: GROUP BY keeps one position per row read */
    saved->row = static_cast<unsigned char *>(qdb_zalloc(static_cast<size_t>(scan->row_length > 0 ? scan->row_length : 1)));
    if (!saved->row) {
        qdb_free(saved);
        return nullptr;
    }
    saved->page = scan->page;
    saved->index = scan->index;
    saved->count = scan->count;
    saved->row_offset = scan->row_offset;
    saved->row_length = scan->row_length;
    std::memcpy(saved->row, scan->row, static_cast<size_t>(scan->row_length));
    saved->next = scan->saved;
    scan->saved = saved;
    return saved;
}

int qdb_scan_save_again(QDB_SCAN *scan, QDB_SAVED *saved)
{
    // The saved row's memory is reused and not enlarged, so the new row must be no longer than the
    // one kept there; a position saved without a row has room for one byte.
    if (!scan || !saved || scan->row_length > (saved->row_length > 0 ? saved->row_length : 1))
        return -1;
    saved->page = scan->page;
    saved->index = scan->index;
    saved->count = scan->count;
    saved->row_offset = scan->row_offset;
    saved->row_length = scan->row_length;
    std::memcpy(saved->row, scan->row, static_cast<size_t>(scan->row_length));
    return 0;
}

// Makes the saved row current again for an update or a delete. No page is loaded and no slot is
// filled; the next fetch loads what it needs.
int qdb_scan_restore(QDB_SCAN *scan, QDB_SAVED *saved)
{
    if (!scan || !saved)
        return -1;
    scan->page = saved->page;
    scan->index = saved->index;
    scan->count = saved->count;
    scan->row_offset = saved->row_offset;
    scan->row_length = saved->row_length;
    std::memcpy(scan->row, saved->row, static_cast<size_t>(saved->row_length));
    /* each walk on from here is bounded again */
    scan->links = 0;
    return 0;
}

int qdb_scan_forget(QDB_SCAN *scan, QDB_SAVED *saved)
{
    if (!scan || !saved)
        return -1;
    // Walking over the links rather than the entries lets the first entry be taken out like any
    // other. A position that is not in this scan's list is left alone and gives -1.
    for (QDB_SAVED **link = &scan->saved; *link; link = &(*link)->next)
        if (*link == saved) {
            *link = saved->next;
            free_saved(saved);
            return 0;
        }
    return -1;
}

int qdb_scan_at_saved(const QDB_SCAN *scan, const QDB_SAVED *saved)
{
    return scan && saved && scan->page == saved->page && scan->index == saved->index && scan->count == saved->count;
}

void qdb_scans_close_for(QDB_DB *db)
{
    QDB_SCAN *scan = qdb_store().scans;
    while (scan) {
        // Taken before the close, which frees the scan.
        QDB_SCAN *next = scan->next;
        if (scan->table->db == db)
            qdb_scan_close(scan);
        scan = next;
    }
    // The descriptors go last, since closing a scan still uses its table.
    qdb_tables_release(db);
}

void qdb_scans_after_discard(QDB_DB *db)
{
    long size = qdb_file_size(db->file);
    // After the file has shrunk, a scan whose page no longer lies wholly inside it is reset: at
    // 4096 bytes a scan on page 4096 is, one on 3072 is not. Sorted scans are left out because
    // their page is an offset in the work file.
    for (QDB_SCAN *scan = qdb_store().scans; scan; scan = scan->next)
        if (scan->table->db == db && !scan->chain && scan->page + QDB_PAGE_SIZE > size && scan->page > QDB_SYSTABS_PAGE) {
            // Page 0 makes the next fetch report no more rows, and length 0 makes an update or a
            // delete report no current row.
            scan->page = 0;
            scan->row_length = 0;
        }
}

// Makes a table in the work database and returns an open scan on it. Closing that scan drops the
// table.
QDB_SCAN *qdb_result_table(QDB_DB *, int count, QDB_COLUMN *columns)
{
    QdbStoreState &s = qdb_store();
    if (!s.work) {
        qdb_set_error(QDB_ERR_WORK_DATABASE);
        return nullptr;
    }
    char name[QDB_NAME_SIZE];
    name[0] = '@';
    // The running counter gives each result table a name of its own, such as @7. One byte of the
    // array is held back for the terminator.
    auto [end, ec] = std::to_chars(name + 1, name + sizeof name - 1, s.result_counter++);
    *(ec == std::errc() ? end : name + 1) = '\0';
    if (qdb_table_create(s.work, name, count, columns, QDB_TT_RESULT) != 0)
        return nullptr;
    QDB_SCAN *scan = qdb_scan_open(s.work, name, count, columns);
    if (!scan) {
        // The drop may set an error of its own, so the reason why the open failed is put back
        // after it.
        int error = qdb_error();
        qdb_table_drop(s.work, name);
        qdb_set_error(error);
    }
    return scan;
}
