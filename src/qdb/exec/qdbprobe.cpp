/*
 * qdbprobe.cpp - equality probes of the nested-loop join. An inner FROM
 * item whose WHERE holds "column = value", the value fixed while the item's
 * rows are read (a constant, a bind value, a column of an outer item), reads
 * only the rows of its copy where the column equals the value or is NULL,
 * in copy order. The rows left out are exactly those for which that
 * equality is FALSE; their WHERE is FALSE too, and as the conditions before
 * the equality can neither fail nor warn, leaving them out changes nothing
 * but the time.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "qdbeval.h"
#include "qdbexec.h"

namespace {

enum { PROBE_UNKNOWN = 0, PROBE_NONE = 1, PROBE_FOUND = 2 };

bool is_operator(const QDB_EXPR *e, int op)
{
    return e && e->kind == QDB_N_OPERATOR && e->u.op && e->u.op->op == op && e->u.op->count == 2;
}

void conjuncts(QDB_EXPR *e, std::vector<QDB_EXPR *> &out) { qdb_conjuncts(e, out); }
const QDB_COLUMN *column_slot(const QDB_EXPR *e) { return qdb_column_slot(e); }
bool slot_of_item(const QDB_COLUMN *slot, const QDB_FROM_ITEM *item) { return qdb_slot_of_item(slot, item); }

/* The type an operand has whatever the row, or none. */
int fixed_type(const QDB_EXPR *e)
{
    if (e && e->kind == QDB_N_CONSTANT && e->u.value)
        return e->u.value->type;
    const QDB_COLUMN *slot = column_slot(e);
    return slot ? slot->type : QDB_T_NONE;
}

bool quiet(const QDB_EXPR *e) { return qdb_quiet_condition(e); }

} // namespace

void qdb_conjuncts(QDB_EXPR *e, std::vector<QDB_EXPR *> &out)
{
    if (is_operator(e, QDB_OP_AND)) {
        qdb_conjuncts(e->u.op->operand[0], out);
        qdb_conjuncts(e->u.op->operand[1], out);
    } else if (e) {
        out.push_back(e);
    }
}

const QDB_COLUMN *qdb_column_slot(const QDB_EXPR *e)
{
    if (!e || e->kind != QDB_N_COLUMN || !e->u.column || !e->u.column->use)
        return nullptr;
    const QDB_COLUSE *use = e->u.column->use;
    return use->grouped ? nullptr : use->slot;
}

bool qdb_slot_of_item(const QDB_COLUMN *slot, const QDB_FROM_ITEM *item)
{
    return slot && item->columns && slot >= item->columns && slot < item->columns + item->column_count;
}

bool qdb_quiet_condition(const QDB_EXPR *e)
{
    static const int comparisons[] = {QDB_OP_EQ, QDB_OP_NE, QDB_OP_LT, QDB_OP_GT, QDB_OP_LE, QDB_OP_GE};
    for (int op : comparisons)
        if (is_operator(e, op)) {
            int a = fixed_type(e->u.op->operand[0]), b = fixed_type(e->u.op->operand[1]);
            return a == b && a >= QDB_T_SMALLINT && a <= QDB_T_CHAR && a != QDB_T_DOUBLE;
        }
    return false;
}

namespace {

/* An operand fixed while the item's rows are read: a constant, a bind
 * value, or a column of neither this item nor one read inside it. */
bool fixed_for(const QDB_EXPR *e, const QDB_FROM_ITEM *item)
{
    if (!e)
        return false;
    if (e->kind == QDB_N_CONSTANT || e->kind == QDB_N_PARAMETER)
        return true;
    const QDB_COLUMN *slot = column_slot(e);
    if (!slot)
        return false;
    for (const QDB_FROM_ITEM *i = item; i; i = i->next)
        if (slot_of_item(slot, i))
            return false;
    return true;
}

/* "column = value" with the column one of the item's that the index can
 * hold; the column's slot and the value. */
bool probe_equality(QDB_EXPR *e, QDB_FROM_ITEM *item, QDB_COLUMN **slot, QDB_EXPR **value)
{
    if (!is_operator(e, QDB_OP_EQ))
        return false;
    for (int side = 0; side < 2; ++side) {
        QDB_EXPR *column = e->u.op->operand[side], *other = e->u.op->operand[1 - side];
        const QDB_COLUMN *s = column_slot(column);
        if (!slot_of_item(s, item) || !fixed_for(other, item))
            continue;
        if (s->type != QDB_T_SMALLINT && s->type != QDB_T_INTEGER && s->type != QDB_T_CHAR)
            continue;
        *slot = const_cast<QDB_COLUMN *>(s);
        *value = other;
        return true;
    }
    return false;
}

void find_probe(QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item)
{
    item->probe_state = PROBE_NONE;
    std::vector<QDB_EXPR *> list;
    conjuncts(spec->where, list);
    for (QDB_EXPR *e : list) {
        if (probe_equality(e, item, &item->probe_slot, &item->probe_value)) {
            item->probe_state = PROBE_FOUND;
            return;
        }
        if (!quiet(e))
            return;
    }
}

} // namespace

namespace {
/* The item whose slots hold the slot, among the list. */
QDB_FROM_ITEM *owner(const std::vector<QDB_FROM_ITEM *> &items, const QDB_COLUMN *slot)
{
    for (QDB_FROM_ITEM *item : items)
        if (slot_of_item(slot, item))
            return item;
    return nullptr;
}
} // namespace

void qdb_join_order(QDB_BLOCK *block)
{
    QDB_QUERY_SPEC *spec = block ? block->spec : nullptr;
    if (!spec || !block->from || block->from->count < 3 || spec->having)
        return;
    std::vector<QDB_FROM_ITEM *> items;
    for (QDB_FROM_ITEM *item = block->from->head; item; item = item->next) {
        for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
            if (u->grouped)
                return;
        items.push_back(item);
    }
    /* the pairs of items that an equality of their columns joins */
    std::vector<QDB_EXPR *> list;
    conjuncts(spec->where, list);
    std::vector<std::pair<QDB_FROM_ITEM *, QDB_FROM_ITEM *>> joined;
    for (QDB_EXPR *e : list) {
        if (!is_operator(e, QDB_OP_EQ))
            continue;
        QDB_FROM_ITEM *a = owner(items, column_slot(e->u.op->operand[0]));
        QDB_FROM_ITEM *b = owner(items, column_slot(e->u.op->operand[1]));
        if (a && b && a != b)
            joined.emplace_back(a, b);
    }
    if (joined.empty())
        return;
    /* the first item stays first; then, each time, the first item in FROM
     * order that an equality joins to one already placed, else the first */
    std::vector<QDB_FROM_ITEM *> order{items[0]}, rest(items.begin() + 1, items.end());
    auto placed = [&](QDB_FROM_ITEM *item) { return std::find(order.begin(), order.end(), item) != order.end(); };
    while (!rest.empty()) {
        size_t pick = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            bool linked = false;
            for (auto &pair : joined)
                linked = linked || (pair.first == rest[i] && placed(pair.second)) ||
                         (pair.second == rest[i] && placed(pair.first));
            if (linked) {
                pick = i;
                break;
            }
        }
        order.push_back(rest[pick]);
        rest.erase(rest.begin() + static_cast<long>(pick));
    }
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->prev = i > 0 ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
    block->from->head = order.front();
    block->from->tail = order.back();
}

void qdb_probe_forget(QDB_FROM_ITEM *item)
{
    item->probe_state = PROBE_UNKNOWN;
    item->probe_slot = nullptr;
    item->probe_value = nullptr;
    item->probing = 0;
    item->probe_rows = item->probe_nulls = nullptr;
    item->probe_count = item->null_count = item->probe_next = item->null_next = 0;
}

int qdb_prefilter_rows(QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item, QDB_SCAN *base, QDB_ROW_LIST *equal,
                       QDB_ROW_LIST *nulls)
{
    return qdb_prefilter_where(spec->where, item, base, equal, nulls);
}

int qdb_prefilter_where(QDB_EXPR *where, QDB_FROM_ITEM *item, QDB_SCAN *base, QDB_ROW_LIST *equal,
                        QDB_ROW_LIST *nulls)
{
    std::vector<QDB_EXPR *> list;
    conjuncts(where, list);
    for (QDB_EXPR *e : list) {
        QDB_COLUMN *slot = nullptr;
        QDB_EXPR *value = nullptr;
        if (probe_equality(e, item, &slot, &value) &&
            (value->kind == QDB_N_CONSTANT || value->kind == QDB_N_PARAMETER)) {
            QDB_VALUE key{};
            if (qdb_eval_value(value, &key, 0, nullptr) != 0)
                return -1;
            if (key.type != slot->type)
                return 0;
            int indexed = qdb_scan_index(base, slot, 1);
            if (indexed != 0)
                return indexed < 0 ? -1 : 0;
            return qdb_scan_index_find(base, &key, equal, nulls) == 0 ? 1 : 0;
        }
        if (!quiet(e))
            return 0;
    }
    return 0;
}

int qdb_probe_start(QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item)
{
    item->probing = 0;
    if (!item->prev || !item->scan)
        return 0;
    if (item->probe_state == PROBE_UNKNOWN)
        find_probe(spec, item);
    if (item->probe_state != PROBE_FOUND)
        return 0;
    QDB_VALUE key{};
    if (qdb_eval_value(item->probe_value, &key, 0, nullptr) != 0)
        return qdb_error();
    /* a NULL or a value of another type: every row is read */
    if (key.type != item->probe_slot->type)
        return 0;
    int indexed = qdb_scan_index(item->scan, item->probe_slot);
    if (indexed < 0)
        return qdb_error();
    QDB_ROW_LIST equal, nulls;
    if (indexed > 0 || qdb_scan_index_find(item->scan, &key, &equal, &nulls) != 0)
        return 0;
    item->probe_rows = equal.rows;
    item->probe_count = equal.count;
    item->probe_nulls = nulls.rows;
    item->null_count = nulls.count;
    item->probe_next = item->null_next = 0;
    item->probing = 1;
    return 0;
}

int qdb_item_next(QDB_FROM_ITEM *item)
{
    if (!item->probing)
        return qdb_scan_next(item->scan, item->column_count, item->columns) == 0 ? 0 : qdb_error();
    const QDB_ROW_AT *equal =
        item->probe_next < item->probe_count ? &item->probe_rows[item->probe_next] : nullptr;
    const QDB_ROW_AT *null =
        item->null_next < item->null_count ? &item->probe_nulls[item->null_next] : nullptr;
    if (!equal && !null) {
        qdb_set_error(QDB_ERR_NO_MORE_ROWS);
        return QDB_ERR_NO_MORE_ROWS;
    }
    const QDB_ROW_AT *at;
    if (equal && (!null || equal->ordinal < null->ordinal)) {
        at = equal;
        ++item->probe_next;
    } else {
        at = null;
        ++item->null_next;
    }
    if (qdb_scan_seek(item->scan, at) != 0 || qdb_scan_next(item->scan, item->column_count, item->columns) != 0)
        return qdb_error();
    return 0;
}
