/*
 * qdbpagecheck.cpp - the structure of a table page as it is read, checked
 * before any row of it is used, and the tables found damaged so.
 *
 * A page (see qdbfile.cpp) must hold:
 *   offset size  check
 *   0      4     next page: 0, or a page boundary past the header page
 *                whose 1024 bytes lie inside the file
 *   4      2     rows used: 0 or more, and 6 + rows x row length within
 *                the page (960 bytes for the first systabs page)
 *   6      ...   per row: status 0 (live) or 1 (deleted); per column an
 *                indicator 0 or -1; a SMALLINT, INTEGER or indicator is
 *                never "negative zero" (sign bit alone), which no write
 *                makes; a CHAR value has only NULs after its first NUL
 *   behind the rows: zeros, or whole deleted rows (an undo of an insert
 *                whose new count never reached the file)
 * What stays unseen: changed bytes that leave these rules whole (a digit
 * of a number, a letter of a name, a real or a date changed in place).
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qdbcode.h"
#include "qdbfile.h"
#include "qdbstate.h"

namespace {
int damaged(QDB_PAGE *page, const char *table, const char *file, const char *what)
{
    page->checked = 0;
    if (table)
        qdb_table_mark_damaged(page->stream, table);
    char cause[120];
    std::snprintf(cause, sizeof cause, "%s%s in the page at %ld", table ? "" : "catalog: ", what, page->offset);
    qdb_set_error_about(QDB_ERR_BAD_DATABASE, cause, table, file);
    return -1;
}

bool negative_zero16(const unsigned char *p) { return p[0] == 0x80 && p[1] == 0; }
bool negative_zero32(const unsigned char *p) { return p[0] == 0x80 && p[1] == 0 && p[2] == 0 && p[3] == 0; }

/* The first fault of one row, or null. */
const char *row_fault(const unsigned char *row, int ncols, const QDB_COLUMN *columns)
{
    if (row[0] > 1)
        return "a row status that is neither live nor deleted";
    int at = 1;
    for (int i = 0; i < ncols; ++i) {
        const QDB_COLUMN &c = columns[i];
        const unsigned char *v = row + at;
        const unsigned char *indicator = v + c.width;
        at += c.width + 2;
        int n = qdb_get16(indicator);
        if ((n != 0 && n != -1) || negative_zero16(indicator))
            return "a NULL indicator that is neither 0 nor -1";
        if ((c.type == QDB_T_SMALLINT && negative_zero16(v)) || (c.type == QDB_T_INTEGER && negative_zero32(v)))
            return "a number that no write makes";
        if (c.type == QDB_T_CHAR) {
            const void *end = std::memchr(v, 0, static_cast<size_t>(c.width));
            for (auto *p = static_cast<const unsigned char *>(end); p && p < v + c.width; ++p)
                if (*p)
                    return "a text with bytes after its end";
        }
    }
    return nullptr;
}
} // namespace

namespace {
/* What a check of a page found sound: the row length, and the columns'
 * layout when the rows were checked too (never 0). */
uint32_t check_mark(int ncols, const QDB_COLUMN *columns, int length)
{
    uint32_t mark = static_cast<uint32_t>(length);
    if (!columns)
        return mark;
    uint32_t h = 2166136261u;
    for (int i = 0; i < ncols; ++i)
        for (int v : {columns[i].type, columns[i].width})
            h = (h ^ static_cast<uint32_t>(v)) * 16777619u;
    return mark | 1024u | (h << 11);
}
} // namespace

int qdb_page_check(QDB_PAGE *page, const char *table, const char *file, int ncols, const QDB_COLUMN *columns,
                   int length)
{
    if (page->checked)
        return 0;
    /* a page found sound before and not written since is sound still */
    uint32_t mark = check_mark(ncols, columns, length);
    if (length > 0 && length <= QDB_ROW_MAX && qdb_io_check_mark(page->stream, page->offset) == mark) {
        page->checked = 1;
        return 0;
    }
    if (length <= 0 || length > QDB_ROW_MAX)
        return damaged(page, table, file, "a row length that does not fit a page");
    long link = qdb_get32(page->bytes);
    long size = qdb_file_size(page->stream);
    if (link != 0 && (link < QDB_PAGE_SIZE || link % QDB_PAGE_SIZE != 0 || link > size - QDB_PAGE_SIZE))
        return damaged(page, table, file, "a link to the next page outside the file");
    long count = qdb_get16(page->bytes + 4);
    if (count < 0 || negative_zero16(page->bytes + 4) ||
        QDB_PAGE_DATA + count * length > qdb_page_extent(page->offset))
        return damaged(page, table, file, "a row count that leaves its page");
    for (long i = 0; columns && i < count; ++i)
        if (const char *fault = row_fault(page->bytes + QDB_PAGE_DATA + i * length, ncols, columns))
            return damaged(page, table, file, fault);
    /* behind the rows: zeros, or whole deleted rows that an undo put back
     * where the count did not reach */
    long end = qdb_page_extent(page->offset);
    for (long at = QDB_PAGE_DATA + count * length; at < end; at += length) {
        const unsigned char *slot = page->bytes + at;
        long n = at + length <= end ? length : end - at;
        bool zeros = slot[0] == 0 && std::memcmp(slot, slot + 1, static_cast<size_t>(n - 1)) == 0;
        if (!zeros && (n < length || slot[0] != 1 || (columns && row_fault(slot, ncols, columns))))
            return damaged(page, table, file, "bytes behind the last row");
    }
    page->checked = 1;
    if (!page->dirty)
        qdb_io_set_check_mark(page->stream, page->offset, mark);
    return 0;
}

int qdb_table_page_check(QDB_TABLE *t, QDB_PAGE *page, int length)
{
    if (page->checked)
        return 0;
    /* a result table of the work database kept in memory: only this
     * process ever wrote its pages */
    if ((t->type & ~QDB_TT_READ_ONLY) == QDB_TT_RESULT && t->db && t->db->unjournalled &&
        qdb_io_in_memory(page->stream)) {
        page->checked = 1;
        return 0;
    }
    return qdb_page_check(page, t->name, t->db ? t->db->name : nullptr, t->ncols, t->columns, length);
}

namespace {
/* Tables found damaged, by file and name: it outlives the descriptors,
 * which are dropped and read again after every undo. */
struct Damaged {
    FILE *file;
    std::string table;
};
std::vector<Damaged> &damaged_tables()
{
    static std::vector<Damaged> list;
    return list;
}
} // namespace

void qdb_table_mark_damaged(FILE *file, const char *table)
{
    if (qdb_table_damaged(file, table))
        return;
    try {
        damaged_tables().push_back(Damaged{file, table ? table : ""});
    } catch (...) {
        /* the page is still refused each time it is read */
    }
}

int qdb_table_damaged(FILE *file, const char *table)
{
    for (const Damaged &d : damaged_tables())
        if (d.file == file && d.table == (table ? table : ""))
            return 1;
    return 0;
}

void qdb_damaged_forget(FILE *file)
{
    auto &list = damaged_tables();
    for (size_t i = list.size(); i-- > 0;)
        if (!file || list[i].file == file)
            list.erase(list.begin() + static_cast<long>(i));
}
