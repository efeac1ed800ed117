/*
 * qdbkeyindex.cpp - the rows of a table by the value of one column, kept in
 * memory, so that a query can read just the rows whose column equals a
 * value (and those where it is NULL) instead of all of them.
 *
 * An index made from a scan at its start covers the whole table and is
 * kept for later scans while the database is unchanged (its change count
 * the same): a table looked up again and again is read once. It is made
 * on the second lookup of a column since the last change, so that a table
 * changed between lookups is never indexed for nothing. An index made from
 * a scan's middle lives until that scan closes.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "qdbcode.h"
#include "qdbstore.h"

struct QDB_KEY_INDEX {
    const QDB_COLUMN *slot;                 /* the bound slot of the indexed column */
    std::unordered_map<int32_t, std::vector<QDB_ROW_AT>> numbers; /* integer columns */
    std::unordered_map<std::string, std::vector<QDB_ROW_AT>> texts; /* character columns */
    std::vector<QDB_ROW_AT> nulls;          /* rows where the column is NULL */
    /* kept ones: the table's file, name and column, the database's change
     * count then, and the open scans that use it */
    bool kept = false;
    FILE *file = nullptr;
    std::string table = {};
    int column = -1;
    long changes = 0;
    int users = 0;
    /* a declared key's: kept up to date, not by the change count; where
     * its column starts in a row, and the next row's place in table order */
    bool declared = false;
    int offset = 0;
    long next_ordinal = 0;
};

namespace {
/* Kept indexes, and the lookups that may ask for one the next time. */
struct Asked {
    FILE *file;
    std::string table;
    int column;
    long changes;
};
constexpr size_t KEPT_MAX = 8;
std::vector<QDB_KEY_INDEX *> &kept()
{
    static std::vector<QDB_KEY_INDEX *> list;
    return list;
}
std::vector<Asked> &asked()
{
    static std::vector<Asked> list;
    return list;
}
/* The declared key columns of the tables asked about, per file. */
struct Declared {
    FILE *file;
    std::string table;
    std::vector<int> columns;
};
std::vector<Declared> &declared_tables()
{
    static std::vector<Declared> list;
    return list;
}

/* Drops the kept indexes no scan uses that are out of date (all of a file
 * when it is given). */
void drop_stale(FILE *file, bool all_of_file)
{
    auto &list = kept();
    for (size_t i = list.size(); i-- > 0;) {
        QDB_KEY_INDEX *x = list[i];
        if (x->declared && !all_of_file)
            continue;
        bool stale = all_of_file ? x->file == file : false;
        for (const QDB_DB *db = qdb_store().open; db && !stale && !all_of_file; db = db->next)
            stale = db->file == x->file && db->changes != x->changes;
        if (stale && x->users == 0) {
            delete x;
            list.erase(list.begin() + static_cast<long>(i));
        } else if (stale) {
            x->changes = -1; /* never matches again; freed when its last user closes */
        }
    }
}
} // namespace

void qdb_key_indexes_forget(FILE *file)
{
    auto &list = kept();
    for (size_t i = list.size(); i-- > 0;) {
        QDB_KEY_INDEX *x = list[i];
        if (file && x->file != file)
            continue;
        if (x->users == 0) {
            delete x;
            list.erase(list.begin() + static_cast<long>(i));
        } else {
            x->changes = -1;
        }
    }
    auto &a = asked();
    for (size_t i = a.size(); i-- > 0;)
        if (!file || a[i].file == file)
            a.erase(a.begin() + static_cast<long>(i));
    auto &d = declared_tables();
    for (size_t i = d.size(); i-- > 0;)
        if (!file || d[i].file == file)
            d.erase(d.begin() + static_cast<long>(i));
}

namespace {

QDB_ROW_LIST list_of(const std::vector<QDB_ROW_AT> *rows)
{
    if (!rows || rows->empty())
        return QDB_ROW_LIST{nullptr, 0};
    return QDB_ROW_LIST{rows->data(), static_cast<long>(rows->size())};
}

/* The table column read into the slot, and where it starts in a row; -1
 * when the slot is not one of the scan's bound slots. */
int column_of(const QDB_SCAN *scan, const QDB_COLUMN *slot, int *offset)
{
    const QDB_TABLE *t = scan->table;
    if (!scan->slot_of || scan->bound_table_columns != t->columns)
        return -1;
    int at = 1;
    for (int i = 0; i < t->ncols; ++i) {
        if (scan->slot_of[i] == slot) {
            *offset = at;
            return i;
        }
        at += t->columns[i].width + 2;
    }
    return -1;
}

/* A stored text: its bytes up to the first NUL or the column's width. */
std::string stored_text(const unsigned char *v, int width)
{
    const char *text = reinterpret_cast<const char *>(v);
    const void *nul = std::memchr(text, 0, static_cast<size_t>(width));
    return std::string(text, nul ? static_cast<size_t>(static_cast<const char *>(nul) - text) : static_cast<size_t>(width));
}

} // namespace

namespace {
/* Reads the rows from the scan's position to its end into the index; the
 * scan keeps its position. */
int fill(QDB_SCAN *scan, QDB_KEY_INDEX *index, const QDB_COLUMN *c, int offset, long *rows = nullptr)
{
    const long page = scan->page, row_offset = scan->row_offset, links = scan->links, link_limit = scan->link_limit;
    const int at_index = scan->index, count = scan->count, row_length = scan->row_length;
    std::vector<unsigned char> row(scan->row, scan->row + (row_length > 0 ? row_length : 0));
    long ordinal = 0;
    while (qdb_scan_next(scan, 0, nullptr) == 0) {
        QDB_ROW_AT at{ordinal++, scan->page, scan->index - 1};
        const unsigned char *v = scan->row + offset;
        if (qdb_get16(v + c->width) == -1)
            index->nulls.push_back(at);
        else if (c->type == QDB_T_SMALLINT)
            index->numbers[qdb_get16(v)].push_back(at);
        else if (c->type == QDB_T_INTEGER)
            index->numbers[qdb_get32(v)].push_back(at);
        else
            index->texts[stored_text(v, c->width)].push_back(at);
    }
    if (qdb_error() != QDB_ERR_NO_MORE_ROWS)
        return -1;
    qdb_set_error(0);
    if (rows)
        *rows = ordinal;
    scan->page = page;
    scan->index = at_index;
    scan->count = count;
    scan->row_offset = row_offset;
    scan->row_length = row_length;
    scan->links = links;
    scan->link_limit = link_limit;
    if (!row.empty())
        std::memcpy(scan->row, row.data(), row.size());
    return 0;
}

/* A scan standing before its table's first row, in table order. */
bool at_start(const QDB_SCAN *scan)
{
    return !scan->chain && scan->nkeys == 0 && scan->index == 0 && scan->row_length == 0 &&
           scan->page == scan->table->first_page && scan->table->first_page != 0;
}

/* Whether column i of the table is the first of a declared key; the
 * catalog is read once per table until the file's indexes are forgotten. */
bool declared_column(QDB_TABLE *t, int i)
{
    if (!(t->type & QDB_TT_USER) || !t->db || t->db->unjournalled)
        return false;
    auto &list = declared_tables();
    for (const Declared &d : list)
        if (d.file == t->db->file && d.table == t->name)
            return std::find(d.columns.begin(), d.columns.end(), i) != d.columns.end();
    int pending = qdb_error();
    int columns[16];
    int n = qdb_table_key_columns(t->db, t, columns, 16);
    qdb_set_error(pending);
    if (n < 0)
        return false;
    list.push_back(Declared{t->db->file, t->name, std::vector<int>(columns, columns + n)});
    return std::find(columns, columns + n, i) != columns + n;
}

/* The rows of a declared key's index that hold the row's value; null when
 * the value has none yet and `make` is false. */
std::vector<QDB_ROW_AT> *rows_of(QDB_KEY_INDEX *x, const QDB_COLUMN &c, const unsigned char *row, bool make)
{
    const unsigned char *v = row + x->offset;
    if (qdb_get16(v + c.width) == -1)
        return &x->nulls;
    if (c.type == QDB_T_SMALLINT || c.type == QDB_T_INTEGER) {
        int32_t key = c.type == QDB_T_SMALLINT ? qdb_get16(v) : qdb_get32(v);
        auto found = x->numbers.find(key);
        if (found != x->numbers.end())
            return &found->second;
        return make ? &x->numbers[key] : nullptr;
    }
    std::string key = stored_text(v, c.width);
    auto found = x->texts.find(key);
    if (found != x->texts.end())
        return &found->second;
    return make ? &x->texts[key] : nullptr;
}

void drop_index(QDB_KEY_INDEX *x)
{
    auto &list = kept();
    if (x->users > 0) {
        x->changes = -1;
        return;
    }
    list.erase(std::find(list.begin(), list.end(), x));
    delete x;
}
} // namespace

void qdb_key_index_row(const QDB_TABLE *t, long row_offset, int length, const unsigned char *old_row,
                       const unsigned char *new_row)
{
    auto &list = kept();
    if (list.empty() || !t->db || length <= 0)
        return;
    long page = qdb_page_of(row_offset);
    int slot = static_cast<int>((row_offset - page - QDB_PAGE_DATA) / length);
    for (size_t k = list.size(); k-- > 0;) {
        QDB_KEY_INDEX *x = list[k];
        if (!x->declared || x->changes == -1 || x->file != t->db->file || x->table != t->name ||
            x->column >= t->ncols)
            continue;
        const QDB_COLUMN &c = t->columns[x->column];
        long ordinal = -1;
        if (old_row) {
            std::vector<QDB_ROW_AT> *rows = rows_of(x, c, old_row, false);
            auto at = rows ? std::find_if(rows->begin(), rows->end(),
                                          [&](const QDB_ROW_AT &r) { return r.page == page && r.index == slot; })
                           : std::vector<QDB_ROW_AT>::iterator{};
            if (!rows || at == rows->end()) {
                /* the index does not know the row: it is made again */
                drop_index(x);
                continue;
            }
            ordinal = at->ordinal;
            rows->erase(at);
        }
        if (new_row) {
            std::vector<QDB_ROW_AT> *rows = rows_of(x, c, new_row, true);
            QDB_ROW_AT here{ordinal >= 0 ? ordinal : x->next_ordinal++, page, slot};
            auto after = std::upper_bound(rows->begin(), rows->end(), here,
                                          [](const QDB_ROW_AT &a, const QDB_ROW_AT &b) { return a.ordinal < b.ordinal; });
            rows->insert(after, here);
        }
    }
}

int qdb_scan_index(QDB_SCAN *scan, const QDB_COLUMN *slot, int keep_only)
{
    if (!scan || !slot) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    if (scan->key_index && scan->key_index->slot == slot)
        return 0;
    int offset = 0;
    int i = column_of(scan, slot, &offset);
    const QDB_COLUMN *c = i < 0 ? nullptr : &scan->table->columns[i];
    bool number = c && (c->type == QDB_T_SMALLINT || c->type == QDB_T_INTEGER);
    if (!c || c->type != slot->type || (!number && (c->type != QDB_T_CHAR || c->width != slot->width)))
        return 1;
    qdb_key_index_free(scan->key_index);
    scan->key_index = nullptr;
    const QDB_DB *db = scan->table->db;
    if (at_start(scan) && declared_column(scan->table, i)) {
        for (QDB_KEY_INDEX *x : kept())
            if (x->declared && x->changes != -1 && x->file == scan->file && x->table == scan->table->name &&
                x->column == i) {
                ++x->users;
                x->slot = slot;
                scan->key_index = x;
                return 0;
            }
        auto *index = new QDB_KEY_INDEX{slot, {}, {}, {}};
        if (fill(scan, index, c, offset, &index->next_ordinal) != 0) {
            delete index;
            return -1;
        }
        index->kept = index->declared = true;
        index->file = scan->file;
        index->table = scan->table->name;
        index->column = i;
        index->offset = offset;
        index->users = 1;
        kept().push_back(index);
        scan->key_index = index;
        return 0;
    }
    if (at_start(scan)) {
        drop_stale(nullptr, false);
        for (QDB_KEY_INDEX *x : kept())
            if (x->file == scan->file && x->table == scan->table->name && x->column == i && x->changes == db->changes) {
                ++x->users;
                x->slot = slot;
                scan->key_index = x;
                return 0;
            }
        auto &a = asked();
        bool again = false;
        for (size_t k = 0; k < a.size() && !again; ++k)
            again = a[k].file == scan->file && a[k].table == scan->table->name && a[k].column == i &&
                    a[k].changes == db->changes;
        if (!again) {
            if (a.size() >= KEPT_MAX)
                a.erase(a.begin());
            a.push_back(Asked{scan->file, scan->table->name, i, db->changes});
            if (keep_only)
                return 1;
        } else {
            auto *index = new QDB_KEY_INDEX{slot, {}, {}, {}};
            if (fill(scan, index, c, offset) != 0) {
                delete index;
                return -1;
            }
            index->kept = true;
            index->file = scan->file;
            index->table = scan->table->name;
            index->column = i;
            index->changes = db->changes;
            index->users = 1;
            if (kept().size() >= KEPT_MAX) {
                drop_stale(nullptr, false);
                for (size_t k = 0; k < kept().size() && kept().size() >= KEPT_MAX; ++k)
                    if (kept()[k]->users == 0 && !kept()[k]->declared) {
                        delete kept()[k];
                        kept().erase(kept().begin() + static_cast<long>(k));
                        --k;
                    }
            }
            kept().push_back(index);
            scan->key_index = index;
            return 0;
        }
    }
    if (keep_only)
        return 1;
    auto *index = new QDB_KEY_INDEX{slot, {}, {}, {}};
    if (fill(scan, index, c, offset) != 0) {
        delete index;
        return -1;
    }
    scan->key_index = index;
    return 0;
}

int qdb_scan_index_find(const QDB_SCAN *scan, const QDB_VALUE *key, QDB_ROW_LIST *equal, QDB_ROW_LIST *nulls)
{
    const QDB_KEY_INDEX *index = scan ? scan->key_index : nullptr;
    if (!index || !key || key->type != index->slot->type)
        return -1;
    const std::vector<QDB_ROW_AT> *rows = nullptr;
    if (key->type == QDB_T_CHAR) {
        auto found = index->texts.find(key->data.s ? key->data.s : "");
        rows = found == index->texts.end() ? nullptr : &found->second;
    } else {
        auto found = index->numbers.find(key->data.i);
        rows = found == index->numbers.end() ? nullptr : &found->second;
    }
    *equal = list_of(rows);
    *nulls = list_of(&index->nulls);
    return 0;
}

int qdb_scan_seek(QDB_SCAN *scan, const QDB_ROW_AT *at)
{
    if (!scan || !at) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    scan->page = at->page;
    scan->index = at->index;
    return 0;
}

void qdb_key_index_free(QDB_KEY_INDEX *index)
{
    if (!index)
        return;
    if (!index->kept) {
        delete index;
        return;
    }
    --index->users;
    if (index->changes == -1 && index->users <= 0) {
        auto &list = kept();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == index) {
                list.erase(list.begin() + static_cast<long>(i));
                break;
            }
        delete index;
    }
}
