/*
 * qdbcat.cpp - the catalog: table descriptors (lookup, release, refresh
 * after an undo), CREATE TABLE with its column and key rows, DROP TABLE.
 *
 * Catalog tables, stored as ordinary tables (type, width):
 *   systabs     tname (char 32), ttype (small 2), ncols (small 2),
 *               seek (int 4)                                   row 49
 *   syscols     tname (char 32), cname (char 32), ctype (small 2, 0x400
 *               NOT NULL), length (small 2)                    row 77
 *   syskeys     tname, keyno (int 4), resolved (char 1), hasreflist
 *               (char 1), rtname (char 32), keytype (char 1)   row 84
 *   syskeycols, sysrkeycols  tname, keyno, position (int 4), cname
 *                                                              row 81
 * Checks when a table is described: exactly ncols column rows, each of a
 * type 101-106 with its stored width, and rows that fit a page.
 */
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "qdbcode.h"
#include "qdbmem.h"
#include "qdbfile.h"
#include "qdbjournal.h"
#include "qdbstate.h"
#include "qdbstore.h"

namespace {
// Byte offsets inside a stored row. Byte 0 is the deleted mark, and each column takes its width
// plus two bytes: tname starts at 1, so ttype is at 1 + 32 + 2 = 35 and ncols at 35 + 2 + 2 = 39.
constexpr int TNAME = 1, TTYPE = 35, NCOLS = 39;
// The same sums for syscols: 1 + 34 = 35 for cname, 35 + 34 = 69 for ctype, 69 + 4 = 73 for
// length, and 73 + 4 = 77 for the whole row.
constexpr int CNAME = 35, CTYPE = 69, CLENGTH = 73;
constexpr int NAME_WIDTH = 32;
// The narrowest column is a char of width 1, which takes 3 bytes with its two extra ones; one byte
// of the row goes to the deleted mark. A larger ncols in a catalog row cannot be true.
constexpr int MAX_COLUMNS = (QDB_ROW_MAX - 1) / 3;

// Compared exactly, upper and lower case apart, by qdb_catalog_protected.
const char *const protected_names[] = {"systabs",    "syscols",  "syskeys", "syskeycols",
                                       "sysrkeycols", "sysindexes", "sysviews"};

// A stored name of the full 32 characters has no terminating zero, so the byte after the match is
// looked at only for shorter names. Without that look "ord" would match a stored "orders". A name
// over 32 characters matches nothing.
bool name_equals(const unsigned char *stored, const char *name)
{
    size_t n = std::strlen(name);
    return n <= NAME_WIDTH && std::memcmp(stored, name, n) == 0 && (n == NAME_WIDTH || stored[n] == 0);
}

// `to` must have room for 33 bytes, since the terminator is put after the full width.
void name_get(char *to, const unsigned char *stored)
{
    std::memcpy(to, stored, NAME_WIDTH);
    to[NAME_WIDTH] = 0;
}

// Clears the two bytes behind the name as well as its 32, so a row image used before for another
// column keeps nothing of the old name. Longer names are cut at 32 characters.
void name_put(unsigned char *to, const char *name)
{
    std::memset(to, 0, NAME_WIDTH + 2);
    size_t n = std::strlen(name);
    std::memcpy(to, name, n > NAME_WIDTH ? NAME_WIDTH : n);
}

/* Walks the rows of a page chain through one page buffer. */
struct RowWalk {
    QDB_DB *db;
    QDB_PAGE *buffer;
    // Bytes in one row, the deleted mark included; the caller must give the length that fits the
    // table being walked.
    int length;
    // After a walk that ran to its end, `page` and `count` still describe the last page of the
    // chain; catalog_insert relies on this to append there.
    long page = 0;
    int count = 0;
    // The row that next() hands out next; 0 also means that the page has not been loaded and
    // checked yet.
    int index = 0;
    // Links followed so far, held against `limit` so that a chain that loops back on itself ends
    // in an error and not in an endless walk.
    long steps = 0;
    long limit = 0;

    RowWalk(QDB_DB *d, QDB_PAGE *b, long first, int row_length) : db(d), buffer(b), length(row_length), page(first)
    {
        // A sound chain cannot have more links than the file has pages; the 2 is slack.
        limit = qdb_file_size(d->file) / QDB_PAGE_SIZE + 2;
    }

    /* Loads the current page; -1 on error. */
    int load()
    {
        if (qdb_page_load(buffer, db->file, page) != 0 ||
            qdb_page_check(buffer, nullptr, db->name, 0, nullptr, length) != 0)
            return -1;
        // The row count stands in bytes 4 and 5 of a page, after the 4-byte link to the next page.
        count = qdb_get16(buffer->bytes + 4);
        // The count comes from the file, so it is checked before it serves as a bound: all the
        // rows it claims must lie within the page, or next() would hand out pointers past it.
        if (count < 0 || QDB_PAGE_DATA + static_cast<long>(count) * length > qdb_page_extent(page)) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            return -1;
        }
        return 0;
    }

    /* The next row (deleted ones too) and its file position; null at the end
     * (error stays 0) or on error. */
    unsigned char *next(long *position)
    {
        if (page == 0)
            return nullptr;
        if (index == 0 && load() != 0)
            return nullptr;
        // A loop, not a single step, because a page in the middle of the chain may hold no rows at
        // all.
        while (index >= count) {
            long link = qdb_get32(buffer->bytes);
            if (link == 0)
                return nullptr;
            // A link must be the file position of a whole page and not the first page of the file,
            // which is why anything below one page size is refused.
            if (++steps > limit || link < QDB_PAGE_SIZE || link % QDB_PAGE_SIZE != 0) {
                qdb_set_error(QDB_ERR_BAD_DATABASE);
                return nullptr;
            }
            page = link;
            index = 0;
            if (load() != 0)
                return nullptr;
        }
        // The buffer belongs to a table or to the whole store and may have been turned to another
        // page since the last call, so the row's page is asked for again before a pointer into it
        // is returned. That pointer holds good only while the buffer stays on this page.
        if (qdb_page_load(buffer, db->file, page) != 0)
            return nullptr;
        long in_page = QDB_PAGE_DATA + static_cast<long>(index) * length;
        ++index;
        *position = page + in_page;
        return buffer->bytes + in_page;
    }
};

// Records marked `gone` are passed over, so qdb_tables_refresh can keep one for an open scan while
// lookups go back to the catalog.
QDB_TABLE *find_cached(QDB_DB *db, const char *name)
{
    for (QDB_TABLE *t = qdb_store().tables; t; t = t->next)
        if (t->db == db && !t->gone && std::strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

/* The page buffer of a catalog walk: the catalog table's own, else the
 * shared one, read afresh. */
QDB_PAGE *catalog_buffer(QDB_DB *db, const char *catalog)
{
    // The catalog table's own buffer may carry changes that are marked dirty and not yet in the
    // file; a walk through another buffer could miss them.
    if (QDB_TABLE *t = find_cached(db, catalog))
        if (t->page)
            return t->page;
    QDB_PAGE *shared = qdb_store().shared_page;
    qdb_page_forget(shared);
    return shared;
}

// Reads the systabs row, then the column rows from syscols, and links the finished record at the
// head of the store's table list, which owns it from then on. It does not look for a record of the
// same name first; qdb_table_lookup does that, and qdb_tables_refresh wants a second one.
QDB_TABLE *table_from_catalog(QDB_DB *db, const char *name)
{
    // next() returns null both at the end and on failure, so the error code is compared with this
    // value to tell the two apart.
    int error_before = qdb_error();
    RowWalk tabs(db, catalog_buffer(db, "systabs"), QDB_SYSTABS_PAGE, QDB_SYSTABS_ROW);
    long position = 0;
    unsigned char *row = nullptr;
    while ((row = tabs.next(&position)) != nullptr)
        if (row[0] == 0 && name_equals(row + TNAME, name))
            break;
    if (!row) {
        if (qdb_error() == error_before)
            qdb_set_error(QDB_ERR_NO_TABLE);
        return nullptr;
    }
    // Everything needed from the row is copied out now: the syscols walk below may use the same
    // shared buffer, and `row` would then point into another page.
    int ttype = qdb_get16(row + TTYPE), ncols = qdb_get16(row + NCOLS);
    long seek = qdb_get32(row + QDB_SEEK_IN_ROW);
    if (ncols < 0 || ncols > MAX_COLUMNS || seek < 0) {
        qdb_set_error_about(QDB_ERR_BAD_DATABASE, "its catalog row is damaged", name, db->name);
        return nullptr;
    }
    auto *t = static_cast<QDB_TABLE *>(qdb_zalloc(sizeof(QDB_TABLE)));
    // One slot more than there are columns, so a table with none still gets an array, and a null
    // can only mean that memory ran out.
    auto *columns = static_cast<QDB_COLUMN *>(qdb_zalloc(sizeof(QDB_COLUMN) * static_cast<size_t>(ncols + 1)));
    if (!t || !columns) {
        qdb_free(t);
        qdb_free(columns);
        return nullptr;
    }
    t->db = db;
    std::strncpy(t->name, name, NAME_WIDTH);
    t->type = ttype + (db->read_only ? QDB_TT_READ_ONLY : 0);
    // The place in the file of the seek column itself. qdb_table_drop takes QDB_SEEK_IN_ROW off
    // again to find the systabs row.
    t->seek_position = position + QDB_SEEK_IN_ROW;
    // The table's first page; 0 while it has none.
    t->first_page = seek;
    t->ncols = ncols;
    t->columns = columns;

    RowWalk cols(db, catalog_buffer(db, "syscols"), QDB_SYSCOLS_PAGE, QDB_SYSCOLS_ROW);
    int found = 0;
    bool bad = false;
    // Starts at 1 for the deleted mark, then grows by width + 2 for each column: a char 32 and an
    // integer make 1 + 34 + 6 = 41.
    int row_length = 1;
    while ((row = cols.next(&position)) != nullptr) {
        if (row[0] != 0 || !name_equals(row + TNAME, name))
            continue;
        // Stops before a surplus row could be written past the slots.
        if (found >= ncols) {
            bad = true;
            break;
        }
        QDB_COLUMN &c = columns[found++];
        int ctype = qdb_get16(row + CTYPE);
        name_get(c.name, row + CNAME);
        // The NOT NULL bit shares the number with the type: a char NOT NULL is stored as 106 +
        // 0x400 = 1130 and is taken apart here into 106 and the flag.
        c.type = ctype & ~QDB_NOT_NULL_BIT;
        c.not_null = (ctype & QDB_NOT_NULL_BIT) ? 1 : 0;
        c.width = qdb_get16(row + CLENGTH);
        if (c.type < QDB_T_SMALLINT || c.type > QDB_T_CHAR || c.width <= 0 || c.width > QDB_ROW_MAX)
            bad = true;
        /* a number or date has its one stored width, and the row fits a page */
        else if (c.type != QDB_T_CHAR && c.width != qdb_type_width(c.type, 0))
            bad = true;
        else if ((row_length += c.width + 2) > QDB_ROW_MAX)
            bad = true;
    }
    // Too few rows are as bad as too many. An error that the walk itself set is kept, as it says
    // more than the general one. The record is not in the list yet, so it can simply be freed.
    if (qdb_error() != error_before || bad || found != ncols) {
        if (qdb_error() == error_before)
            qdb_set_error_about(QDB_ERR_BAD_DATABASE, "its column rows in the catalog are damaged", name, db->name);
        qdb_free(columns);
        qdb_free(t);
        return nullptr;
    }
    QdbStoreState &s = qdb_store();
    t->next = s.tables;
    if (s.tables)
        s.tables->prev = t;
    s.tables = t;
    return t;
}

// Gives the table its page buffer at the first need; records made by a plain lookup have none.
int with_page(QDB_TABLE *t)
{
    if (!t->page && !(t->page = qdb_page_new()))
        return -1;
    return 0;
}

/* Changes bytes of a page through a table's buffer, journalled as "M". */
int modify(QDB_TABLE *t, long position, const unsigned char *bytes, int n)
{
    // The journal record goes before the change in the buffer, so no byte is altered that the
    // journal does not know of; if the record fails, the page stays as it was. The bytes must all
    // lie in one page.
    long page = qdb_page_of(position);
    if (qdb_page_load(t->page, t->db->file, page) != 0 ||
        qdb_journal_record(t->db, 'M', position, n, nullptr, bytes) != 0)
        return -1;
    std::memcpy(t->page->bytes + (position - page), bytes, static_cast<size_t>(n));
    t->page->dirty = 1;
    return 0;
}

/* Puts one catalog row into its table: a deleted slot from `start` on, else
 * after the last row, else in a new page. The row's position, or -1. */
long catalog_insert(QDB_TABLE *cat, long start, const unsigned char *image)
{
    int length = qdb_row_length(cat);
    int error_before = qdb_error();
    RowWalk walk(cat->db, cat->page, start, length);
    long position = 0, reuse = 0;
    unsigned char *row;
    while ((row = walk.next(&position)) != nullptr)
        if (row[0] != 0) {
            // A reused slot already counts among the page's rows, so the page's count is left
            // alone in that case.
            reuse = position;
            break;
        }
    if (qdb_error() != error_before)
        return -1;
    QDB_DB *db = cat->db;
    if (!reuse) {
        long last = walk.page;
        int count = walk.count;
        // The place right after the last row of the last page. A row that would end exactly at the
        // page's extent also moves to a new page.
        position = last + QDB_PAGE_DATA + static_cast<long>(count) * length;
        if (position - last + length >= qdb_page_extent(last)) {
            long fresh = qdb_page_alloc(db->file);
            unsigned char link[4];
            qdb_put32(link, fresh);
            // The old last page gets its link while the buffer still holds it; only then is the
            // buffer switched to the new page. The link and the allocation are both journalled, so
            // an undo can take the page out of the chain again.
            if (fresh == 0 || qdb_journal_alloc(db, fresh) != 0 || modify(cat, last, link, 4) != 0 ||
                qdb_page_switch(cat->page, db->file, fresh) != 0)
                return -1;
            last = fresh;
            count = 0;
            position = fresh + QDB_PAGE_DATA;
        }
        unsigned char b[2];
        qdb_put16(b, count + 1);
        if (modify(cat, last + 4, b, 2) != 0)
            return -1;
    }
    long page = qdb_page_of(position);
    // `image` must be qdb_row_length(cat) bytes long with a zero first byte, which makes the row
    // live.
    if (qdb_page_load(cat->page, db->file, page) != 0 ||
        qdb_journal_record(db, 'I', position, length, nullptr, image) != 0)
        return -1;
    std::memcpy(cat->page->bytes + (position - page), image, static_cast<size_t>(length));
    cat->page->dirty = 1;
    return position;
}

// A lookup that also makes sure of a page buffer, which modify, catalog_insert and catalog_delete
// need and do not check for.
QDB_TABLE *catalog_table(QDB_DB *db, const char *name)
{
    QDB_TABLE *t = qdb_table_lookup(db, name);
    if (t && with_page(t) != 0)
        return nullptr;
    return t;
}

bool scan_uses(const char *name)
{
    for (QDB_SCAN *s = qdb_store().scans; s; s = s->next)
        if (std::strcmp(s->table->name, name) == 0)
            return true;
    return false;
}

/* Deletes the live rows of one table in a catalog table, each journalled
 * with its whole image so that an undone drop brings all of them back. The
 * first freed position, or 0; -1 on error. */
long catalog_delete(QDB_DB *db, const char *catalog, const char *tname)
{
    QDB_TABLE *cat = catalog_table(db, catalog);
    if (!cat)
        return -1;
    // No page yet means no rows, which is a success with nothing freed.
    if (cat->first_page == 0)
        return 0;
    int length = qdb_row_length(cat);
    int error_before = qdb_error();
    RowWalk walk(db, cat->page, cat->first_page, length);
    long position = 0, first = 0;
    unsigned char *row;
    while ((row = walk.next(&position)) != nullptr) {
        if (row[0] != 0 || !name_equals(row + TNAME, tname))
            continue;
        // The record is made while byte 0 still says live, so the image put back by an undo is a
        // live row.
        if (qdb_journal_record(db, 'D', position, length, row, nullptr) != 0)
            return -1;
        row[0] = 1;
        cat->page->dirty = 1;
        if (!first)
            first = position;
    }
    return qdb_error() != error_before ? -1 : first;
}

// Also covers a null database, so callers may use `db` freely once this has returned 0.
int refuse_read_only(QDB_DB *db)
{
    if (!db) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    if (db->read_only) {
        qdb_set_error(QDB_ERR_READ_ONLY);
        return -1;
    }
    return 0;
}
} // namespace

// Width in a stored row, which differs from the width that qdb_table_describe reports. Only char
// uses `declared`, and it is passed on unchecked; -1 means an unknown type.
int qdb_type_width(int type, int declared)
{
    switch (type) {
    case QDB_T_SMALLINT: return 2;
    case QDB_T_INTEGER: return 4;
    case QDB_T_FLOAT: case QDB_T_DOUBLE: return 10;
    case QDB_T_DATETIME: return 7;
    case QDB_T_CHAR: return declared;
    default: return -1;
    }
}

// Sets the error itself when it answers 1, so a caller has only to return. A null name is not
// protected.
int qdb_catalog_protected(const char *name)
{
    for (const char *p : protected_names)
        if (name && std::strcmp(p, name) == 0) {
            qdb_set_error(QDB_ERR_CATALOG);
            return 1;
        }
    return 0;
}

// The record stays with the store's list; callers must not free it, and it ends with
// qdb_table_release.
QDB_TABLE *qdb_table_lookup(QDB_DB *db, const char *name)
{
    if (!db || !db->file) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return nullptr;
    }
    if (!name) {
        qdb_set_error(QDB_ERR_NO_TABLE);
        return nullptr;
    }
    if (QDB_TABLE *t = find_cached(db, name))
        return t;
    return table_from_catalog(db, name);
}

// Tells a caller how many slots qdb_table_describe will fill.
int qdb_table_column_count(QDB_DB *db, const char *name)
{
    QDB_TABLE *t = qdb_table_lookup(db, name);
    return t ? t->ncols : -1;
}

// `columns` must have room for every column of the table; no size is passed to check against.
int qdb_table_describe(QDB_DB *db, const char *name, QDB_COLUMN *columns)
{
    QDB_TABLE *t = qdb_table_lookup(db, name);
    if (!t)
        return -1;
    for (int i = 0; i < t->ncols; ++i) {
        std::memcpy(columns[i].name, t->columns[i].name, QDB_NAME_SIZE);
        columns[i].type = t->columns[i].type;
        columns[i].not_null = t->columns[i].not_null;
        // These are widths for the caller's side, not for the stored row: a double takes 10 bytes
        // in the file and is reported as 8, a datetime 7 and 36. Smallint, integer and float all
        // come out as 4.
        switch (t->columns[i].type) {
        case QDB_T_DOUBLE: columns[i].width = 8; break;
        case QDB_T_DATETIME: columns[i].width = 36; break;
        case QDB_T_CHAR: columns[i].width = t->columns[i].width; break;
        default: columns[i].width = 4; break;
        }
    }
    return 0;
}

// Writes back the buffer, unlinks the record and frees it with its columns. Whoever still holds
// the pointer, an open scan above all, is left with freed memory, so qdb_table_drop and
// qdb_tables_refresh look at the scans first.
void qdb_table_release(QDB_TABLE *t)
{
    if (!t)
        return;
    QdbStoreState &s = qdb_store();
    if (t->page)
        qdb_page_write_back(t->page);
    // The list head moves only if this record really is the head; one that was not linked leaves
    // the list as it is.
    if (t->prev)
        t->prev->next = t->next;
    else if (s.tables == t)
        s.tables = t->next;
    if (t->next)
        t->next->prev = t->prev;
    qdb_free(t->page);
    qdb_free(t->columns);
    qdb_free(t);
}

void qdb_tables_release(QDB_DB *db)
{
    QDB_TABLE *t = qdb_store().tables;
    while (t) {
        // Taken before the release, which frees `t`.
        QDB_TABLE *next = t->next;
        if (t->db == db)
            qdb_table_release(t);
        t = next;
    }
}

// Brings the cached records back in line with the catalog. Records no scan uses are dropped and
// will be read again on demand; those in use keep their address and get new positions.
void qdb_tables_refresh(QDB_DB *db)
{
    QdbStoreState &s = qdb_store();
    // All buffers go to the file before any is forgotten or any catalog row is read again, since
    // the reading below takes its rows from the file.
    for (QDB_TABLE *t = s.tables; t; t = t->next)
        if (t->db == db && t->page)
            qdb_page_write_back(t->page);
    if (s.shared_page && s.shared_page->stream == db->file)
        qdb_page_forget(s.shared_page);
    QDB_TABLE *t = s.tables;
    while (t) {
        QDB_TABLE *next = t->next;
        if (t->db == db) {
            bool held = false;
            for (QDB_SCAN *scan = s.scans; scan; scan = scan->next)
                held = held || scan->table == t;
            if (!held) {
                qdb_table_release(t);
            } else {
                /* an open scan keeps the record; it must say what the
                 * catalog now says */
                t->hint = 0;
                if (t->page && t->page->stream == db->file)
                    qdb_page_forget(t->page);
                // Hides the record from find_cached until its catalog row has been read again in
                // the loop below.
                t->gone = 1;
            }
        }
        t = next;
    }
    // Reading a table that the undo has removed sets an error, though that is an expected outcome
    // here; the caller's error is put back at the end.
    int error = qdb_error();
    for (t = s.tables; t; t = t->next) {
        if (t->db != db || !t->gone)
            continue;
        // The fresh record only lends its positions and is then released; the old record keeps its
        // columns. If the table is no longer in the catalog the old one stays `gone`: the scan can
        // still hold it, but no lookup finds it.
        QDB_TABLE *fresh = table_from_catalog(db, t->name);
        if (fresh) {
            t->first_page = fresh->first_page;
            t->seek_position = fresh->seek_position;
            t->gone = 0;
            qdb_table_release(fresh);
        }
    }
    qdb_set_error(error);
}

namespace {
/* A result table of the work database lives only as long as the scan that
 * made it, in this process: its descriptor is all it needs, no catalog
 * rows (seek position 0). */
bool without_catalog(const QDB_DB *db, int type) { return type == QDB_TT_RESULT && db->unjournalled; }

/* A table record and its column slots (one spare, zeroed); false when
   either could not be had, neither kept. */
bool table_record_alloc(int count, QDB_TABLE **table, QDB_COLUMN **slots)
{
    *table = static_cast<QDB_TABLE *>(qdb_zalloc(sizeof(QDB_TABLE)));
    *slots = static_cast<QDB_COLUMN *>(qdb_zalloc(sizeof(QDB_COLUMN) * static_cast<size_t>(count + 1)));
    // If only one of the two was had, it is freed below.
    if (*table && *slots)
        return true;
    qdb_free(*table);
    qdb_free(*slots);
    return false;
}

// Copies the description only; the data pointer and the other fields of the caller's column stay
// out of the table record.
void column_slot_fill(QDB_COLUMN *slot, const QDB_COLUMN &column, int width)
{
    std::memcpy(slot->name, column.name, QDB_NAME_SIZE);
    slot->name[NAME_WIDTH] = 0;
    slot->type = column.type;
    slot->width = width;
    slot->not_null = column.not_null ? 1 : 0;
}

// Builds the record from the arguments alone. As there are no catalog rows, the list of cached
// tables is the only place where a name clash can show. The seek position stays 0, which is how
// qdb_table_drop recognises such a table.
int result_table_create(QDB_DB *db, const char *name, int count, const QDB_COLUMN *columns)
{
    if (find_cached(db, name)) {
        qdb_set_error(QDB_ERR_TABLE_EXISTS);
        return -1;
    }
    QDB_TABLE *t = nullptr;
    QDB_COLUMN *slots = nullptr;
    if (!table_record_alloc(count, &t, &slots))
        return -1;
    for (int i = 0; i < count; ++i) {
        column_slot_fill(&slots[i], columns[i], qdb_type_width(columns[i].type, columns[i].width));
    }
    t->db = db;
    std::strncpy(t->name, name, NAME_WIDTH);
    t->type = QDB_TT_RESULT;
    t->ncols = count;
    t->columns = slots;
    QdbStoreState &s = qdb_store();
    t->next = s.tables;
    if (s.tables)
        s.tables->prev = t;
    s.tables = t;
    return 0;
}
} // namespace

// All checks on the columns come before the first catalog write, so a refused definition leaves
// nothing to undo. After a later failure the rows already inserted remain, and the caller must
// undo the statement, as ddl_close does.
int qdb_table_create(QDB_DB *db, const char *name, int count, const QDB_COLUMN *columns, int type)
{
    if (refuse_read_only(db) != 0)
        return -1;
    if (!name || !*name || std::strlen(name) > NAME_WIDTH || count < 0) {
        qdb_set_error(QDB_ERR_NO_TABLE);
        return -1;
    }
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < i; ++k)
            if (std::strcmp(columns[i].name, columns[k].name) == 0) {
                qdb_set_error(QDB_ERR_DUP_COLUMN);
                return -1;
            }
        // A negative char width comes back as it is and so is refused as a bad type; a width of 0
        // is refused as a row length.
        int width = qdb_type_width(columns[i].type, columns[i].width);
        if (width < 0) {
            qdb_set_error(QDB_ERR_BAD_TYPE);
            return -1;
        }
        if (width == 0 || width > QDB_ROW_MAX) {
            qdb_set_error(QDB_ERR_ROW_TOO_LONG);
            return -1;
        }
        sum += width + 2;
        // One byte less than the row limit, for the deleted mark: this is the same bound that
        // table_from_catalog holds rows to, so a table made here can be read back. Testing at each
        // step also keeps the sum from overflowing.
        if (sum > QDB_ROW_MAX - 1) {
            qdb_set_error(QDB_ERR_ROW_TOO_LONG);
            return -1;
        }
    }
    // ncols is a two-byte signed number in systabs.
    if (count > 32767) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return -1;
    }
    if (without_catalog(db, type))
        return result_table_create(db, name, count, columns);
    QDB_TABLE *tabs = catalog_table(db, "systabs");
    QDB_TABLE *cols = tabs ? catalog_table(db, "syscols") : nullptr;
    if (!cols)
        return -1;
    {
        int error_before = qdb_error();
        RowWalk walk(db, tabs->page, QDB_SYSTABS_PAGE, QDB_SYSTABS_ROW);
        long position;
        unsigned char *row;
        // The catalog is searched, not the cache, because a table that nobody has used yet has no
        // record there.
        while ((row = walk.next(&position)) != nullptr)
            if (row[0] == 0 && name_equals(row + TNAME, name)) {
                qdb_set_error(QDB_ERR_TABLE_EXISTS);
                return -1;
            }
        if (qdb_error() != error_before)
            return -1;
    }
    // Sized for the longer syscols row (77 bytes) and used for the systabs row (49) as well.
    unsigned char image[QDB_SYSCOLS_ROW] = {};
    name_put(image + TNAME, name);
    qdb_put16(image + TTYPE, type);
    qdb_put16(image + NCOLS, count);
    qdb_put32(image + QDB_SEEK_IN_ROW, 0);
    long position = catalog_insert(tabs, QDB_SYSTABS_PAGE, image);
    if (position < 0)
        return -1;
    tabs->hint = position;

    QDB_TABLE *t = nullptr;
    QDB_COLUMN *slots = nullptr;
    if (!table_record_alloc(count, &t, &slots))
        return -1;
    for (int i = 0; i < count; ++i) {
        int width = qdb_type_width(columns[i].type, columns[i].width);
        std::memset(image, 0, sizeof image);
        name_put(image + TNAME, name);
        name_put(image + CNAME, columns[i].name);
        qdb_put16(image + CTYPE, columns[i].type | (columns[i].not_null ? QDB_NOT_NULL_BIT : 0));
        qdb_put16(image + CLENGTH, width);
        // Each search starts at the page of the row before it. Slots ahead of that row are taken
        // by then, so the column rows land one after the other, and the walk in table_from_catalog
        // meets them in the order of the columns.
        long start = cols->hint ? qdb_page_of(cols->hint) : static_cast<long>(QDB_SYSCOLS_PAGE);
        long at = catalog_insert(cols, start, image);
        if (at < 0) {
            qdb_free(t);
            qdb_free(slots);
            return -1;
        }
        cols->hint = at + CLENGTH;
        column_slot_fill(&slots[i], columns[i], width);
    }
    t->db = db;
    std::strncpy(t->name, name, NAME_WIDTH);
    t->type = type;
    t->seek_position = position + QDB_SEEK_IN_ROW;
    t->ncols = count;
    t->columns = slots;
    QdbStoreState &s = qdb_store();
    t->next = s.tables;
    if (s.tables)
        s.tables->prev = t;
    s.tables = t;
    return 0;
}

namespace {
/* One key row through the ordinary row append. */
int key_row(QDB_DB *db, const char *catalog, int count, QDB_COLUMN *slots)
{
    QDB_SCAN *scan = qdb_scan_open(db, catalog, 0, nullptr);
    if (!scan)
        return -1;
    // The result is kept over the close, so a failed append is still reported.
    int result = qdb_row_append(scan, count, slots);
    qdb_scan_close(scan);
    return result;
}

// Keeps a pointer to the caller's variable, which must therefore live until key_row has returned.
void slot(QDB_COLUMN &c, const char *name, void *data, int width)
{
    std::memset(&c, 0, sizeof c);
    std::strncpy(c.name, name, NAME_WIDTH);
    c.data = static_cast<char *>(data);
    c.width = width;
}

// One row for each name, with positions counted from 1. An absent list writes nothing and counts
// as success.
int key_column_rows(QDB_DB *db, const char *catalog, const char *table, int32_t keyno, QDB_NAME_LIST *names)
{
    int32_t position = 0;
    for (QDB_NAME_ITEM *n = names ? names->head : nullptr; n; n = n->next) {
        ++position;
        // Zeroed in full, because the slots pass all 32 bytes whatever the length of the name.
        char tname[NAME_WIDTH + 1] = {}, cname[NAME_WIDTH + 1] = {};
        std::strncpy(tname, table, NAME_WIDTH);
        std::strncpy(cname, n->name, NAME_WIDTH);
        QDB_COLUMN c[4];
        slot(c[0], "tname", tname, NAME_WIDTH);
        slot(c[1], "keyno", &keyno, 4);
        slot(c[2], "position", &position, 4);
        slot(c[3], "cname", cname, NAME_WIDTH);
        if (key_row(db, catalog, 4, c) != 0)
            return -1;
    }
    return 0;
}
} // namespace

// Creates the table, then numbers its constraints from 1 in the order of the statement. With
// PRIMARY KEY (a, b) first and a REFERENCES second, syskeycols gets key 1 with a at position 1 and
// b at 2, then the rows of key 2.
int qdb_table_create_with_keys(QDB_DB *db, const QDB_TREE *statement)
{
    if (!statement || statement->kind != QDB_S_CREATE_TABLE) {
        qdb_set_error(QDB_ERR_INTERNAL);
        return -1;
    }
    const char *table = statement->create_table.name;
    if (qdb_table_create(db, table, statement->create_table.column_count, statement->create_table.columns,
                         QDB_TT_USER) != 0)
        return -1;
    QDB_CONSTRAINT_LIST *list = statement->create_table.constraints;
    int32_t keyno = 0;
    for (QDB_CONSTRAINT *k = list ? list->head : nullptr; k; k = k->next) {
        ++keyno;
        char tname[NAME_WIDTH + 1] = {}, rtname[NAME_WIDTH + 1] = {};
        char resolved[2] = "n", hasreflist[2] = "n", keytype[2] = "P";
        std::strncpy(tname, table, NAME_WIDTH);
        QDB_COLUMN c[6];
        int n = 6;
        slot(c[0], "tname", tname, NAME_WIDTH);
        slot(c[1], "keyno", &keyno, 4);
        slot(c[2], "resolved", resolved, 1);
        slot(c[3], "hasreflist", hasreflist, 1);
        slot(c[4], "keytype", keytype, 1);
        slot(c[5], "rtname", rtname, NAME_WIDTH);
        if (k->kind == QDB_C_REFERENCES && k->references) {
            QDB_REFERENCES *r = k->references;
            // The table's own columns go to syskeycols, those of the other table to sysrkeycols,
            // under the same key number.
            if (key_column_rows(db, "syskeycols", table, keyno, r->from_columns) != 0)
                return -1;
            if (r->to_columns && r->to_columns->count > 0) {
                if (key_column_rows(db, "sysrkeycols", table, keyno, r->to_columns) != 0)
                    return -1;
                // Stays 'n' when the statement names the other table without listing its columns.
                hasreflist[0] = 'y';
            }
            keytype[0] = 'F';
            std::strncpy(rtname, r->table ? r->table : "", NAME_WIDTH);
        } else if (k->kind == QDB_C_PRIMARY_KEY || k->kind == QDB_C_UNIQUE) {
            if (key_column_rows(db, "syskeycols", table, keyno, k->columns) != 0)
                return -1;
            keytype[0] = k->kind == QDB_C_PRIMARY_KEY ? 'P' : 'U';
            // A primary or unique key refers to no other table, so rtname goes in without a value.
            c[5].indicator = -1;
            c[5].data = nullptr;
        } else {
            qdb_set_error(QDB_ERR_INTERNAL);
            return -1;
        }
        if (key_row(db, "syskeys", n, c) != 0)
            return -1;
    }
    /* the table's keys are known anew */
    qdb_key_indexes_forget(db->file);
    return 0;
}

namespace {
/* Where the named column starts in a row of the table, or -1. */
int column_start(const QDB_TABLE *t, const char *name)
{
    // Past the deleted mark, then width + 2 for each column. In syskeycols keyno is at 1 + 34 =
    // 35, position at 41 and cname at 47.
    int at = 1;
    for (int i = 0; i < t->ncols; ++i) {
        if (std::strcmp(t->columns[i].name, name) == 0)
            return at;
        at += t->columns[i].width + 2;
    }
    return -1;
}
} // namespace

// Finds the leading column of each primary and unique key, as indexes into the table's columns.
// For columns a, b, c with PRIMARY KEY (b, a) and UNIQUE (c) the rows at position 1 are b and c,
// so it stores 1 and 2 and returns 2. `max` bounds what is stored; -1 means an error.
int qdb_table_key_columns(QDB_DB *db, const QDB_TABLE *table, int *columns, int max)
{
    QDB_TABLE *keys = catalog_table(db, "syskeys");
    QDB_TABLE *cols = keys ? catalog_table(db, "syskeycols") : nullptr;
    if (!cols)
        return -1;
    int keyno_at = column_start(keys, "keyno"), type_at = column_start(keys, "keytype");
    int col_keyno_at = column_start(cols, "keyno"), position_at = column_start(cols, "position");
    int cname_at = column_start(cols, "cname");
    if (keyno_at < 0 || type_at < 0 || col_keyno_at < 0 || position_at < 0 || cname_at < 0) {
        qdb_set_error(QDB_ERR_BAD_DATABASE);
        return -1;
    }
    int error_before = qdb_error();
    // Foreign keys have rows in syskeycols too, so the numbers of the wanted keys are gathered
    // first and used as a filter.
    std::vector<long> keynos;
    long position = 0;
    unsigned char *row;
    if (keys->first_page) {
        RowWalk walk(db, keys->page, keys->first_page, qdb_row_length(keys));
        while ((row = walk.next(&position)) != nullptr)
            if (row[0] == 0 && name_equals(row + TNAME, table->name) && (row[type_at] == 'P' || row[type_at] == 'U'))
                keynos.push_back(qdb_get32(row + keyno_at));
    }
    int found = 0;
    if (!keynos.empty() && cols->first_page) {
        RowWalk walk(db, cols->page, cols->first_page, qdb_row_length(cols));
        while ((row = walk.next(&position)) != nullptr) {
            if (row[0] != 0 || !name_equals(row + TNAME, table->name) || qdb_get32(row + position_at) != 1 ||
                std::find(keynos.begin(), keynos.end(), qdb_get32(row + col_keyno_at)) == keynos.end())
                continue;
            char cname[NAME_WIDTH + 1];
            name_get(cname, row + cname_at);
            // A column that leads two keys is stored once.
            for (int i = 0; i < table->ncols && found < max; ++i)
                if (std::strcmp(table->columns[i].name, cname) == 0 &&
                    std::find(columns, columns + found, i) == columns + found)
                    columns[found++] = i;
        }
    }
    return qdb_error() != error_before ? -1 : found;
}

// The steps run from what can still be refused to what cannot be taken back in memory: checks,
// catalog rows, the table record, and the pages last. A failure halfway returns -1 with some rows
// already deleted, and the statement's undo restores them.
int qdb_table_drop(QDB_DB *db, const char *name)
{
    if (!name || qdb_catalog_protected(name))
        return -1;
    if (refuse_read_only(db) != 0)
        return -1;
    if (scan_uses(name)) {
        qdb_set_error(QDB_ERR_TABLE_IN_USE);
        return -1;
    }
    QDB_TABLE *t = qdb_table_lookup(db, name);
    if (t && t->seek_position == 0 && without_catalog(db, t->type & ~QDB_TT_READ_ONLY)) {
        // Kept because the release below frees the record. The buffer is written here too, where a
        // failure can still stop the drop.
        long first = t->first_page;
        if (t->page && qdb_page_write_back(t->page) != 0)
            return -1;
        qdb_table_release(t);
        qdb_key_indexes_forget(db->file);
        int error = qdb_error();
        if (qdb_page_chain_free(db->file, first) != 0)
            qdb_set_error(error); /* a free list that cannot take them only costs space */
        return 0;
    }
    QDB_TABLE *tabs = t ? catalog_table(db, "systabs") : nullptr;
    QDB_TABLE *cols = tabs ? catalog_table(db, "syscols") : nullptr;
    if (!cols)
        return -1;
    long first = t->first_page;
    int ttype = t->type & ~QDB_TT_READ_ONLY;
    /* the page buffer goes back before its pages join the free list */
    if (t->page && qdb_page_write_back(t->page) != 0)
        return -1;
    /* Key and column rows go first, each with its whole image in the
     * journal: until the systabs row is marked, an undo restores all of it. */
    if (ttype & QDB_TT_USER)
        for (const char *k : {"syskeys", "syskeycols", "sysrkeycols"})
            if (catalog_delete(db, k, name) < 0)
                return -1;
    long freed = catalog_delete(db, "syscols", name);
    if (freed < 0)
        return -1;
    // Moves the hint back to the lowest freed slot, so that the next CREATE TABLE starts its
    // search there and fills the gap. The hint has the form qdb_table_create gives it, row
    // position plus CLENGTH.
    if (freed && (cols->hint == 0 || freed + CLENGTH < cols->hint))
        cols->hint = freed + CLENGTH;
    /* The systabs row goes with its whole image too, so that an undo (or
     * the recovery after a crash) brings the table back whole. */
    long row = t->seek_position - QDB_SEEK_IN_ROW;
    long holder = qdb_page_of(row);
    if (qdb_page_load(tabs->page, db->file, holder) != 0)
        return -1;
    unsigned char *image = tabs->page->bytes + (row - holder);
    if (qdb_journal_record(db, 'D', row, QDB_SYSTABS_ROW, image, nullptr) != 0)
        return -1;
    image[0] = 1;
    tabs->page->dirty = 1;
    tabs->hint = row;
    qdb_table_release(t);
    qdb_key_indexes_forget(db->file);
    QdbStoreState &s = qdb_store();
    // It may still hold a page as it was before the drop.
    if (s.shared_page && s.shared_page->stream == db->file)
        qdb_page_forget(s.shared_page);
    /* The pages join the free list last, journalled so that an undo takes
     * them off again. A free list that cannot take them only costs space. */
    if (first != 0 && db->unjournalled) {
        // Without a journal there is no undo to prepare for, so the chain is freed directly.
        int error = qdb_error();
        if (qdb_page_chain_free(db->file, first) != 0)
            qdb_set_error(error);
    } else if (first != 0) {
        int error = qdb_error();
        // The whole chain joins with one 4-byte write: the link at the end of the free list is set
        // to the table's first page, and the pages are linked to each other already. The journal
        // record comes before the write.
        long link = qdb_free_list_end(db->file);
        unsigned char b[4];
        qdb_put32(b, first);
        if (link < 0 || qdb_journal_free(db, link, first) != 0 || qdb_write_at(db->file, link, b, 4) != 0)
            qdb_set_error(error);
    }
    return 0;
}

namespace {
// Gives a CREATE or DROP a transaction of its own. Work pending from before is committed and stays
// so even if the statement then fails. A read-only database is refused before that commit.
int ddl_open(QDB_DB *db)
{
    if (refuse_read_only(db) != 0)
        return -1;
    if (qdb_transaction_commit(db) != 0 || qdb_transaction_begin(db) != 0)
        return -1;
    return qdb_statement_begin(db);
}

// Turns a failed statement into an undo, which takes back the catalog rows written up to that
// point.
int ddl_close(QDB_DB *db, int result)
{
    if (result != 0) {
        qdb_statement_undo(db);
        return -1;
    }
    return qdb_statement_end(db);
}
} // namespace

// Makes no commit of its own after the statement, unlike qdb_table_drop_statement, so the new
// table belongs to the transaction that ddl_open began.
int qdb_table_create_statement(QDB_DB *db, const QDB_TREE *statement)
{
    if (ddl_open(db) != 0)
        return -1;
    return ddl_close(db, qdb_table_create_with_keys(db, statement));
}

// Commits at once and then begins a new transaction, so that on success and on failure alike the
// caller goes on inside one.
int qdb_table_drop_statement(QDB_DB *db, const char *name)
{
    if (ddl_open(db) != 0)
        return -1;
    if (ddl_close(db, qdb_table_drop(db, name)) != 0)
        return -1;
    if (qdb_transaction_commit(db) != 0) {
        /* Undone at once, while the free-list link is still the last
         * change: later work could reuse the pages it links. */
        int error = qdb_error();
        // The undo and the new transaction may set errors of their own; the caller is to see why
        // the commit failed.
        qdb_transaction_undo(db);
        qdb_transaction_begin(db);
        qdb_set_error(error);
        return -1;
    }
    return qdb_transaction_begin(db);
}
