/*
 * qdblevel.cpp - condition levels of the nested-loop join. When WHERE is an
 * AND of comparisons that can neither fail nor warn, over constants and the
 * block's own columns, each comparison is checked once, at the first level
 * where every column it reads has a row: those of one item when its copy
 * is made, the others as the row of their innermost item is joined. A
 * comparison that is not true there leaves WHERE not true for every row
 * joined inside, so the rows it stops could never be accepted; nothing
 * else is evaluated, so the rows accepted are the same.
 */
#include <algorithm>
#include <vector>

#include "qdbeval.h"
#include "qdbexec.h"
#include "qdbmem.h"
#include "qdbstate.h"

namespace {

/* The position of the item whose slots hold the column an operand reads;
 * -1 for a constant; -2 when it is neither. */
int operand_level(const QDB_EXPR *e, const std::vector<QDB_FROM_ITEM *> &items)
{
    if (e && e->kind == QDB_N_CONSTANT)
        return -1;
    const QDB_COLUMN *slot = qdb_column_slot(e);
    for (size_t i = 0; slot && i < items.size(); ++i)
        if (qdb_slot_of_item(slot, items[i]))
            return static_cast<int>(i);
    return -2;
}

QDB_EXPR **copy_list(const std::vector<QDB_EXPR *> &list)
{
    if (list.empty())
        return nullptr;
    auto **out = static_cast<QDB_EXPR **>(qdb_mem_alloc(list.size() * sizeof(QDB_EXPR *)));
    if (out)
        for (size_t i = 0; i < list.size(); ++i)
            out[i] = list[i];
    return out;
}

} // namespace

int qdb_join_levels(QDB_BLOCK *block)
{
    QDB_QUERY_SPEC *spec = block ? block->spec : nullptr;
    if (!spec || !spec->where || !block->from || block->from->count < 2)
        return 0;
    spec->where_split = 0;
    std::vector<QDB_FROM_ITEM *> items;
    for (QDB_FROM_ITEM *item = block->from->head; item; item = item->next) {
        for (QDB_COLUSE *u = item->uses.head; u; u = u->next)
            if (u->grouped)
                return 0;
        items.push_back(item);
    }
    std::vector<QDB_EXPR *> list;
    qdb_conjuncts(spec->where, list);
    std::vector<std::vector<QDB_EXPR *>> own(items.size()), join(items.size());
    for (QDB_EXPR *e : list) {
        if (!qdb_quiet_condition(e))
            return 0;
        int a = operand_level(e->u.op->operand[0], items), b = operand_level(e->u.op->operand[1], items);
        if (a == -2 || b == -2)
            return 0;
        if (a == b || a < 0 || b < 0)
            own[static_cast<size_t>(std::max({a, b, 0}))].push_back(e);
        else
            join[static_cast<size_t>(std::max(a, b))].push_back(e);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        QDB_FROM_ITEM *item = items[i];
        item->own_count = static_cast<int>(own[i].size());
        item->join_count = static_cast<int>(join[i].size());
        item->own_conditions = copy_list(own[i]);
        item->join_conditions = copy_list(join[i]);
        if ((item->own_count && !item->own_conditions) || (item->join_count && !item->join_conditions))
            return qdb_error() ? qdb_error() : (qdb_set_error(QDB_ERR_MEMORY), QDB_ERR_MEMORY);
    }
    spec->where_split = 1;
    return 0;
}

int qdb_levels_hold(QDB_EXPR *const *conds, int count)
{
    for (int i = 0; i < count; ++i) {
        int t = qdb_eval_condition(conds[i], 0);
        if (qdb_error())
            return -1;
        if (t != QDB_TRUE)
            return 0;
    }
    return 1;
}
