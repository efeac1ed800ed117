/*
 * qdbkeyindex.cpp - the rows of a scan by the value of one column, kept in
 * memory until the scan closes, so that a join can read just the rows whose
 * column equals a value (and those where it is NULL) instead of all of them.
 */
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
};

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

int qdb_scan_index(QDB_SCAN *scan, const QDB_COLUMN *slot)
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
    auto *index = new QDB_KEY_INDEX{slot, {}, {}, {}};
    /* the scan's position and current row, kept for after the walk */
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
    if (qdb_error() != QDB_ERR_NO_MORE_ROWS) {
        delete index;
        return -1;
    }
    qdb_set_error(0);
    scan->page = page;
    scan->index = at_index;
    scan->count = count;
    scan->row_offset = row_offset;
    scan->row_length = row_length;
    scan->links = links;
    scan->link_limit = link_limit;
    if (!row.empty())
        std::memcpy(scan->row, row.data(), row.size());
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

void qdb_key_index_free(QDB_KEY_INDEX *index) { delete index; }
