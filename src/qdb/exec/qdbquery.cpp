/*
 * qdbquery.cpp - preparing a data statement: the columns of every table it
 * reads, "*" expansion, column resolution with outer references, result
 * column names and types, the describe list, ORDER BY and the sort keys
 * that grouping and DISTINCT need.
 */
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qdbeval.h"
#include "qdbexec.h"
#include "qdbfile.h"
#include "qdbslots.h"

namespace {

// Turns a parsed statement into one the executor can run, by passes over the lists hung on
// QDB_STMT: tables, blocks, FROM items and column references. Table descriptions are copied into
// slots of each FROM item, references are pointed at those slots, and expressions are then typed
// through them, so qdb_query_prepare must keep its order. The passes share sort_direction and
// position in the slots: resolve and prepare_select set the first keys, and assign_sort_keys
// completes them. qdb_query_type_results types the result slots again, this time for storage, and
// gives them buffers.
bool is_key(const QDB_COLUMN &c) { return c.sort_direction != 0; }

/* Step 1: every table the statement names, described into its reference. */
int describe_tables(QDB_STMT *stmt)
{
    for (QDB_TABLE_REF *t = stmt->tables.head; t; t = t->next) {
        int n = qdb_table_column_count(stmt->db, t->name);
        if (n < 0 || qdb_error())
            return qdb_error() ? qdb_error() : QDB_ERR_NO_TABLE;
        QDB_COLUMN *cols = qdb_slots_new(n);
        if (!cols || qdb_table_describe(stmt->db, t->name, cols) != 0)
            return qdb_error();
        // The count and the slots are stored only once the description has succeeded, so a
        // reference that has a count also has the columns to go with it.
        t->column_count = n;
        t->columns = cols;
    }
    return 0;
}

/* Step 2: each FROM item gets its own row buffer and column uses, so that a
 * table named twice (or in a subquery too) keeps one current row each. */
int make_item_columns(QDB_FROM_ITEM *item)
{
    QDB_TABLE_REF *t = item->table;
    int n = t->column_count;
    item->column_count = n;
    item->columns = qdb_slots_new(n);
    if (!item->columns)
        return qdb_error();
    // The copy brings name, type and width from the shared description, but the data pointer must
    // be cleared: the item gets buffers of its own below, and two items of one table must not
    // write to the same place. The sort fields start as "no key, table order".
    for (int i = 0; i < n; ++i) {
        item->columns[i] = t->columns[i];
        item->columns[i].data = nullptr;
        item->columns[i].sort_direction = 0;
        item->columns[i].position = i;
    }
    if (qdb_slots_alloc_data(item->columns, n) != 0)
        return qdb_error();
    item->uses = {};
    // The uses are appended in column order, one for each slot; use_at depends on this to find the
    // use of column i by counting.
    for (int i = 0; i < n; ++i) {
        QDB_COLUSE *use = qdb_column_use_new(&item->columns[i]);
        if (!use || !qdb_column_use_list_add(&item->uses, use))
            return qdb_error();
    }
    return 0;
}

// Walks i links along the uses of the item, which stand in column order; an i past the end gives
// null.
QDB_COLUSE *use_at(QDB_FROM_ITEM *item, int i)
{
    QDB_COLUSE *u = item->uses.head;
    while (u && i-- > 0)
        u = u->next;
    return u;
}

/* Step 3: "*" becomes every column of every FROM table, resolved at once. */
int expand_star(QDB_QUERY_SPEC *spec)
{
    QDB_FROM_LIST *from = spec->block->from;
    QDB_EXPR_LIST *list = qdb_expr_list_new();
    if (!list)
        return qdb_error();
    // With several FROM items the generated references carry the table name as qualifier. Two
    // items of the same table get the same qualifier, and only the use set below tells them apart.
    bool qualify = from && from->count > 1;
    for (QDB_FROM_ITEM *item = from ? from->head : nullptr; item; item = item->next) {
        for (int i = 0; i < item->column_count; ++i) {
            auto *ref = qdb_new<QDB_COLREF>();
            auto *node = qdb_new<QDB_EXPR>();
            if (!ref || !node)
                return qdb_error();
            std::memcpy(ref->name, item->columns[i].name, QDB_NAME_SIZE);
            if (qualify)
                std::memcpy(ref->qualifier, item->table->name, QDB_NAME_SIZE);
            // These references never enter the block's colrefs, so resolve does not see them; use,
            // referenced and local must therefore be set here.
            ref->use = use_at(item, i);
            if (ref->use)
                ref->use->referenced = 1;
            ref->local = 1;
            node->kind = QDB_N_COLUMN;
            node->u.column = ref;
            if (!qdb_expr_list_add(list, node))
                return qdb_error();
        }
    }
    // A spec built from "*" has no result slots yet, as their number is known only now that the
    // tables have been described.
    spec->select = list;
    spec->column_count = list->count;
    spec->columns = qdb_slots_new(list->count);
    return spec->columns ? 0 : qdb_error();
}

/* Step 4 for one reference. */
int resolve(QDB_BLOCK *home, QDB_COLREF *ref)
{
    // Searches from the innermost block outwards and stops at the first block with a match, so an
    // inner column hides an outer one of the same name. Ambiguity is judged within one block only.
    for (QDB_BLOCK *b = home; b; b = b->parent) {
        QDB_COLUSE *found = nullptr;
        QDB_FROM_ITEM *found_item = nullptr;
        int matches = 0;
        for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next) {
            // A qualifier may be the table name or the correlation name. With FROM T A, T B the
            // reference A.X matches one item, while T.X matches both and ends as ambiguous.
            if (ref->qualifier[0] && qdb_name_compare_nocase(ref->qualifier, item->table->name) != 0 &&
                qdb_name_compare_nocase(ref->qualifier, item->correlation) != 0)
                continue;
            for (int i = 0; i < item->column_count; ++i)
                if (qdb_name_compare_nocase(item->columns[i].name, ref->name) == 0) {
                    ++matches;
                    found = use_at(item, i);
                    found_item = item;
                }
        }
        if (matches > 1) {
            qdb_set_error(QDB_ERR_AMBIGUOUS_COLUMN);
            return QDB_ERR_AMBIGUOUS_COLUMN;
        }
        if (matches == 1) {
            ref->use = found;
            found->referenced = 1;
            ref->local = b == home;
            // A grouping column of this block becomes an ascending sort key, numbered by its
            // item's counter in the order the references are listed. The test of grouped keeps a
            // column reached by two references, such as X and T.X, from taking a second position.
            // An outer column is constant within the block and gets no key.
            if (ref->grouping && ref->local && !found->grouped) {
                found->grouped = 1;
                found->slot->sort_direction = 1;
                found->slot->position = found_item->sort_counter++;
            }
            return 0;
        }
    }
    qdb_set_error(QDB_ERR_NO_COLUMN);
    return QDB_ERR_NO_COLUMN;
}

/* "@" and i in six digits (at least): the name of result slot i, made at
 * every execution, so without the cost of a formatted print. */
void result_name(char *name, int i)
{
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, i);
    size_t n = ec == std::errc() ? static_cast<size_t>(end - digits) : 0;
    // For i = 42 there are n = 2 digits and pad = 4, giving "@000042"; for i = 1234567 pad is 0
    // and all seven digits stay. std::to_chars writes no terminator, hence the last line.
    size_t pad = n < 6 ? 6 - n : 0;
    name[0] = '@';
    std::memset(name + 1, '0', pad);
    std::memcpy(name + 1 + pad, digits, n);
    name[1 + pad + n] = '\0';
}

/* Step 5 for one block: slot i is "@%06d", typed by describing its
 * expression. */
int type_block(QDB_QUERY_SPEC *spec, bool for_storage)
{
    int i = 0;
    // The select list and the slots advance together. Without for_storage a type outside the
    // storable range is kept as it is, so that a description can still show it.
    for (QDB_EXPR *e = spec->select ? spec->select->head : nullptr; e && i < spec->column_count; e = e->next, ++i) {
        QDB_COLUMN &slot = spec->columns[i];
        result_name(slot.name, i);
        QDB_VALUE v{};
        if (qdb_eval_value(e, &v, 1, nullptr) != 0)
            return qdb_error();
        slot.type = v.type;
        slot.width = v.length;
        if (for_storage && (slot.type < QDB_T_SMALLINT || slot.type > QDB_T_CHAR)) {
            /* a NULL or an untyped marker: stored as a one-character text */
            slot.type = QDB_T_CHAR;
            slot.width = 1;
        }
        // A text described with no length would have no room for even one character, so its width
        // is raised to 1.
        if (for_storage && slot.type == QDB_T_CHAR && slot.width < 1)
            slot.width = 1;
    }
    return 0;
}

std::vector<QDB_BLOCK *> blocks_of(QDB_STMT *stmt)
{
    std::vector<QDB_BLOCK *> v;
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
        v.push_back(b);
    return v;
}

/* Inner blocks first, so that a subquery's type is known to its users. */
int type_all(QDB_STMT *stmt, bool for_storage)
{
    // Blocks are listed in the order they were pushed, an enclosing block before its subqueries,
    // so walking the list backwards meets each subquery before the block that uses it.
    std::vector<QDB_BLOCK *> blocks = blocks_of(stmt);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if ((*it)->spec && type_block((*it)->spec, for_storage) != 0)
            return qdb_error();
    return 0;
}

/* Step 6: the describe list and ORDER BY. */
int prepare_select(QDB_STMT *stmt)
{
    QDB_QUERY_SPEC *specs[64];
    int n = qdb_query_specs(stmt->tree->select.query, specs, 64);
    if (n <= 0) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_NO_TARGET);
        return qdb_error();
    }
    // The members of a UNION share one row layout, so each must have as many columns as the first
    // SELECT.
    int count = specs[0]->column_count;
    for (int k = 1; k < n; ++k)
        if (specs[k]->column_count != count) {
            qdb_set_error(QDB_ERR_COLUMN_COUNT);
            return qdb_error();
        }
    QDB_COLUMN *describe = qdb_slots_new(count);
    if (!describe)
        return qdb_error();
    // The describing call also receives the name field of the slot. The ORDER BY search below
    // compares with these names, so this loop has to come first.
    for (int k = 0; k < n; ++k) {
        int i = 0;
        for (QDB_EXPR *e = specs[k]->select->head; e && i < count; e = e->next, ++i) {
            QDB_VALUE v{};
            if (qdb_eval_value(e, &v, 1, describe[i].name) != 0)
                return qdb_error();
            describe[i].type = v.type;
            describe[i].width = v.length;
        }
    }
    stmt->tree->select.describe = describe;
    stmt->tree->select.describe_count = count;

    QDB_SORT_LIST *sort = stmt->tree->select.sort;
    if (!sort)
        return 0;
    if (qdb_error()) {
        qdb_set_error(QDB_ERR_INTERNAL, QDB_DETAIL_ORDER_AFTER_ERROR);
        return qdb_error();
    }
    QDB_COLUMN *result = specs[0]->columns;
    std::vector<bool> used(static_cast<size_t>(count), false);
    int position = 0;
    // Keys are written into the result slots of the first SELECT, numbered in ORDER BY order. For
    // SELECT A, B, C ... ORDER BY 3 DESC, A the slot of C gets direction -1 and position 0, A gets
    // 1 and 1, and the loop at the end gives B direction 0 and position 2.
    for (QDB_SORT_KEY *key = sort->head; key; key = key->next) {
        int found = -1;
        // A key holds either a name, compared exactly with the described names, or a position
        // counted from 1; position 0 or one beyond the last column is reported as a missing
        // column.
        if (key->column) {
            for (int i = 0; i < count && found < 0; ++i)
                if (std::strcmp(describe[i].name, key->column->name) == 0)
                    found = i;
        } else if (key->position >= 1 && key->position <= count) {
            found = key->position - 1;
        }
        if (found < 0) {
            qdb_set_error(QDB_ERR_NO_COLUMN);
            return qdb_error();
        }
        // A column can hold only one direction and one position, so naming it twice is refused,
        // for example ORDER BY A, 1 when A is the first column.
        if (used[static_cast<size_t>(found)]) {
            qdb_set_error(QDB_ERR_AMBIGUOUS_COLUMN);
            return qdb_error();
        }
        used[static_cast<size_t>(found)] = true;
        result[found].sort_direction = key->ascending ? 1 : -1;
        result[found].position = position++;
    }
    // Columns outside ORDER BY take the positions left over, so that the positions of the row are
    // exactly 0 to count - 1, without gaps or repeats.
    for (int i = 0; i < count; ++i)
        if (!used[static_cast<size_t>(i)]) {
            result[i].sort_direction = 0;
            result[i].position = position++;
        }
    return 0;
}

/* Steps 7 and 8. */
void assign_sort_keys(QDB_STMT *stmt)
{
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next) {
        // The argument of a DISTINCT aggregate becomes a sort key behind the grouping columns,
        // which brings equal values together within a group. A column that is a key already, or
        // that belongs to an outer block, is left as it is.
        for (QDB_SETFUNC *f = b->setfuncs.head; f; f = f->next) {
            if (!f->distinct || !f->argument || f->argument->kind != QDB_N_COLUMN)
                continue;
            QDB_COLREF *ref = f->argument->u.column;
            if (!ref->local || !ref->use || is_key(*ref->use->slot))
                continue;
            // The owner is found by address: each item has its own slot array, so the slot lies in
            // the range of one item at most.
            for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next)
                if (ref->use->slot >= item->columns && ref->use->slot < item->columns + item->column_count) {
                    ref->use->slot->sort_direction = 1;
                    ref->use->slot->position = item->sort_counter++;
                }
        }
        for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next) {
            // Columns that are no keys follow the keys. With columns A, B, C, GROUP BY B and
            // COUNT(DISTINCT C), B has position 0 and C has 1, so the counter stands at 2 and A
            // gets 2. The local copy leaves sort_counter as the number of keys.
            int next = item->sort_counter;
            for (int i = 0; i < item->column_count; ++i)
                if (!is_key(item->columns[i]))
                    item->columns[i].position = next++;
        }
    }
    // Only the first SELECT of the query carries the ORDER BY keys, so it alone must keep its
    // positions in the loop below.
    QDB_QUERY_SPEC *top = stmt->tree->kind == QDB_S_SELECT ? qdb_select_spec(stmt) : nullptr;
    bool ordered = top && stmt->tree->select.sort;
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next) {
        QDB_QUERY_SPEC *spec = b->spec;
        if (!spec || !spec->distinct)
            continue;
        for (int i = 0; i < spec->column_count; ++i) {
            // DISTINCT needs every result column as a key. For SELECT DISTINCT A, B ... ORDER BY B
            // DESC, B keeps direction -1 and position 0, while A stays at position 1 and merely
            // changes from no key to ascending.
            if (!is_key(spec->columns[i]))
                spec->columns[i].sort_direction = 1;
            if (!(ordered && spec == top))
                spec->columns[i].position = i;
        }
    }
}

/* Finds a table column by name: its index, or -1. */
int table_column(const QDB_TABLE_REF *t, const char *name)
{
    for (int i = 0; i < t->column_count; ++i)
        if (qdb_name_compare_nocase(t->columns[i].name, name) == 0)
            return i;
    return -1;
}

/* Checks a column list of INSERT or UPDATE against the table and gives each
 * listed column the table's type and a value buffer. */
int check_column_list(QDB_STMT *stmt, const char *table, int n, QDB_COLUMN *cols)
{
    QDB_TABLE_REF *t = qdb_table_ref_find(stmt, table);
    if (!t) {
        qdb_set_error(QDB_ERR_NO_TABLE);
        return qdb_error();
    }
    for (int i = 0; i < n; ++i) {
        int k = table_column(t, cols[i].name);
        if (k < 0) {
            qdb_set_error(QDB_ERR_NO_COLUMN);
            return qdb_error();
        }
        // Compares with the earlier entries without regard to case, so a list such as (A, a) is
        // refused.
        for (int j = 0; j < i; ++j)
            if (qdb_name_compare_nocase(cols[j].name, cols[i].name) == 0) {
                qdb_set_error(QDB_ERR_DUP_ASSIGNED);
                return qdb_error();
            }
        // The name takes the table's own spelling, and type and width are filled for all columns
        // before the buffers are allocated for them after the loop.
        std::memcpy(cols[i].name, t->columns[k].name, QDB_NAME_SIZE);
        cols[i].type = t->columns[k].type;
        cols[i].width = t->columns[k].width;
        cols[i].not_null = t->columns[k].not_null;
    }
    return qdb_slots_alloc_data(cols, n);
}

} // namespace

// Collects the SELECTs of a query tree from left to right and returns how many were stored; (A
// UNION B) UNION C gives A, B, C. The right side continues behind the n entries of the left with
// the room that remains, and with no room a SELECT is not stored.
int qdb_query_specs(QDB_QUERY_EXPR *query, QDB_QUERY_SPEC **out, int max)
{
    if (!query)
        return 0;
    if (query->kind == QDB_Q_SPEC)
        return max > 0 && query->spec ? (out[0] = query->spec, 1) : 0;
    int n = qdb_query_specs(query->left, out, max);
    return n + qdb_query_specs(query->right, out + n, max - n);
}

QDB_QUERY_SPEC *qdb_select_spec(QDB_STMT *stmt)
{
    if (!stmt || !stmt->tree || stmt->tree->kind != QDB_S_SELECT)
        return nullptr;
    QDB_QUERY_SPEC *spec = nullptr;
    // With room for one entry the walk keeps the leftmost SELECT, whose slots hold the ORDER BY
    // keys.
    return qdb_query_specs(stmt->tree->select.query, &spec, 1) == 1 ? spec : nullptr;
}

// Runs the passes in order of need and stops at the first failure. Items copy from described
// tables, "*" and names need the items, types need resolved names, and assign_sort_keys continues
// the counters that resolve began. No tree, or CREATE TABLE, leaves nothing to do.
int qdb_query_prepare(QDB_STMT *stmt)
{
    QDB_TREE *tree = stmt->tree;
    if (!tree || tree->kind == QDB_S_CREATE_TABLE)
        return 0;
    if (describe_tables(stmt) != 0)
        return qdb_error();
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
        for (QDB_FROM_ITEM *item = b->from ? b->from->head : nullptr; item; item = item->next)
            if (make_item_columns(item) != 0)
                return qdb_error();
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
        if (b->spec && !b->spec->select && expand_star(b->spec) != 0)
            return qdb_error();
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
        for (QDB_COLREF *ref = b->colrefs.head; ref; ref = ref->next)
            if (resolve(b, ref) != 0)
                return qdb_error();
    if (type_all(stmt, false) != 0)
        return qdb_error();
    if (tree->kind == QDB_S_SELECT && prepare_select(stmt) != 0)
        return qdb_error();
    assign_sort_keys(stmt);
    if (tree->kind == QDB_S_SELECT)
        for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next) {
            // Reordering relinks the FROM list, so it has to follow the expansion of "*", whose
            // columns come in FROM order, and the resolution of names, since joins are recognised
            // by their resolved slots.
            qdb_join_order(b);
            if (qdb_join_levels(b) != 0)
                return qdb_error();
        }
    if (tree->kind == QDB_S_INSERT) {
        auto &ins = tree->insert;
        if (ins.column_count > 0) {
            if (check_column_list(stmt, ins.name, ins.column_count, ins.columns) != 0)
                return qdb_error();
        } else {
            // Without a column list the values go to all columns of the table, so the buffers are
            // attached to the slots of the table reference itself.
            QDB_TABLE_REF *t = qdb_table_ref_find(stmt, ins.name);
            if (!t || qdb_slots_alloc_data(t->columns, t->column_count) != 0)
                return qdb_error() ? qdb_error() : (qdb_set_error(QDB_ERR_NO_TABLE), QDB_ERR_NO_TABLE);
        }
    } else if (tree->kind == QDB_S_UPDATE) {
        auto &up = tree->update;
        if (check_column_list(stmt, up.name, up.column_count, up.columns) != 0)
            return qdb_error();
    }
    return 0;
}

// Types all blocks once more, because preparation keeps types such as NULL that cannot be stored.
// Buffers follow only after the final types and widths are in place; blocks without a query spec
// have no result slots and are passed over.
int qdb_query_type_results(QDB_STMT *stmt)
{
    if (type_all(stmt, true) != 0)
        return qdb_error();
    for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
        if (b->spec && qdb_slots_alloc_data(b->spec->columns, b->spec->column_count) != 0)
            return qdb_error();
    return 0;
}
