/*
 * qdbbuild.cpp - builders of expression nodes, query blocks, FROM lists and
 * the statement trees of queries, INSERT, UPDATE and DELETE.
 */
#include <cstring>

#include "qdbstmt.h"
#include "qdbstate.h"
#include "qdbtree.h"

namespace {

// Builds the parsed form of a statement piece by piece, always working on the current statement of
// qdb_state and its innermost open block. qdb_block_push opens a block; column references and
// aggregates built next are recorded in it, and qdb_query_spec_new ties it to its FROM list and
// conditions before qdb_block_pop returns to the enclosing one. Tables, blocks and bind markers
// are also listed on the statement, so preparation can visit them without walking the expressions.
// A builder that cannot get memory returns null.
QDB_STMT *statement() { return qdb_state().current; }
// Null when no block is open. Builders that record references or aggregates use the result
// unchecked, so they need an earlier qdb_block_push.
QDB_BLOCK *current_block() { return statement()->block; }

// The payload goes into the untyped member of the union and is read back through the member that
// belongs to kind, so the two must match.
QDB_EXPR *expr_new(int kind, void *payload)
{
    auto *node = qdb_new<QDB_EXPR>();
    if (node) {
        node->kind = kind;
        node->u.any = payload;
    }
    return node;
}

// Sets type and length only; the caller stores the value itself in data.
QDB_EXPR *constant(int type, int length)
{
    auto *value = qdb_new<QDB_VALUE>();
    if (!value)
        return nullptr;
    value->type = type;
    value->length = length;
    QDB_EXPR *node = expr_new(QDB_N_CONSTANT, value);
    return node;
}

// Unused operands are passed as null, and count tells readers how many are in use. Operands are
// stored unchecked.
QDB_EXPR *operator_node(int op, int count, QDB_EXPR *a, QDB_EXPR *b, QDB_EXPR *c)
{
    auto *payload = qdb_new<QDB_OPERATOR>();
    if (!payload)
        return nullptr;
    payload->op = op;
    payload->count = count;
    payload->operand[0] = a;
    payload->operand[1] = b;
    payload->operand[2] = c;
    return expr_new(QDB_N_OPERATOR, payload);
}

// Name and qualifier must both match, ignoring case, so X and T.X are two entries even when they
// mean the same column.
QDB_COLREF *colref_listed(QDB_BLOCK *block, const char *name, const char *qualifier)
{
    for (QDB_COLREF *r = block->colrefs.head; r; r = r->next)
        if (qdb_name_compare_nocase(r->name, name) == 0 &&
            qdb_name_compare_nocase(r->qualifier, qualifier) == 0)
            return r;
    return nullptr;
}

// Only listed references are resolved later. Entries are linked through their own next field, so
// the check also keeps a reference used several times from being appended twice.
void colref_list(QDB_COLREF *ref)
{
    QDB_BLOCK *block = current_block();
    if (!colref_listed(block, ref->name, ref->qualifier))
        qdb_list_append(&block->colrefs, ref);
}

bool correlation_in(QDB_FROM_LIST *list, const char *name)
{
    for (QDB_FROM_ITEM *item = list ? list->head : nullptr; item; item = item->next)
        if (qdb_name_compare_nocase(item->correlation, name) == 0)
            return true;
    return false;
}

/* The FROM item that makes the target table of a statement visible. */
bool target_item_add(const char *table)
{
    // INSERT, UPDATE and DELETE have no FROM clause of their own here, so a block without a list
    // gets one. The table name doubles as the correlation name, which lets the conditions use T.X.
    QDB_BLOCK *block = current_block();
    if (!block->from && !(block->from = qdb_from_list_new()))
        return false;
    QDB_FROM_ITEM *item = qdb_from_item_new(table, table);
    return item && qdb_from_list_add(block->from, item);
}

QDB_TREE *tree_new(int kind)
{
    auto *tree = qdb_new<QDB_TREE>();
    if (tree) {
        // The tree is attached to the current statement as soon as it exists; the calling builder
        // fills in the rest afterwards.
        tree->kind = kind;
        statement()->tree = tree;
    }
    return tree;
}

} // namespace

// The field must have room for QDB_NAME_SIZE bytes, as that is the limit handed to the copy.
void qdb_name_set(char *field, const char *name)
{
    qdb_strcopy(field, name, QDB_NAME_SIZE);
}

// A negative count is taken as zero. Each slot starts with its own index as position, the order
// that holds until sort keys are assigned.
QDB_COLUMN *qdb_slots_new(int n)
{
    if (n < 0)
        n = 0;
    auto *slots = static_cast<QDB_COLUMN *>(qdb_mem_alloc(sizeof(QDB_COLUMN) * static_cast<size_t>(n)));
    for (int i = 0; slots && i < n; ++i)
        slots[i].position = i;
    return slots;
}

QDB_BLOCK *qdb_block_push()
{
    QDB_STMT *stmt = statement();
    auto *block = qdb_new<QDB_BLOCK>();
    if (!block)
        return nullptr;
    // The parent link is what name resolution follows outwards. The block is also appended to the
    // statement's list, where an enclosing block thus stands before its subqueries; the typing
    // pass relies on that order.
    block->parent = stmt->block;
    stmt->block = block;
    qdb_list_append(&stmt->blocks, block);
    return block;
}

// Only the current block changes: the closed one stays in the statement's list for preparation.
// With no block open this does nothing and returns null.
QDB_BLOCK *qdb_block_pop()
{
    QDB_STMT *stmt = statement();
    if (stmt->block)
        stmt->block = stmt->block->parent;
    return stmt->block;
}

QDB_EXPR *qdb_node_null() { return constant(QDB_T_NULL, 0); }

QDB_EXPR *qdb_node_string(const char *text)
{
    char *copy = qdb_strdup(text);
    if (!copy)
        return nullptr;
    // The length counts the terminating zero, so "ab" has length 3 and an empty text has length 1.
    QDB_EXPR *node = constant(QDB_T_CHAR, static_cast<int>(std::strlen(copy)) + 1);
    if (node)
        node->u.value->data.s = copy;
    return node;
}

QDB_EXPR *qdb_node_integer(int32_t value)
{
    QDB_EXPR *node = constant(QDB_T_INTEGER, 4);
    if (node)
        node->u.value->data.i = value;
    return node;
}

QDB_EXPR *qdb_node_real(double value)
{
    QDB_EXPR *node = constant(QDB_T_DOUBLE, 8);
    if (node)
        node->u.value->data.d = value;
    return node;
}

QDB_EXPR *qdb_node_unary(int op, QDB_EXPR *a) { return operator_node(op, 1, a, nullptr, nullptr); }
QDB_EXPR *qdb_node_binary(int op, QDB_EXPR *a, QDB_EXPR *b) { return operator_node(op, 2, a, b, nullptr); }
QDB_EXPR *qdb_node_ternary(int op, QDB_EXPR *a, QDB_EXPR *b, QDB_EXPR *c)
{
    return operator_node(op, 3, a, b, c);
}

QDB_EXPR *qdb_node_column(QDB_COLREF *ref)
{
    // Lets a failed reference lookup pass straight through as a null node. Otherwise the reference
    // is listed in the block that is open at this moment, from which its resolution will start.
    if (!ref)
        return nullptr;
    QDB_EXPR *node = expr_new(QDB_N_COLUMN, ref);
    if (node)
        colref_list(ref);
    return node;
}

QDB_COLREF *qdb_column_ref_find(const char *column, const char *qualifier)
{
    // Both names are brought into their stored form before the search, so that they are compared
    // as they would be kept.
    char name[QDB_NAME_SIZE], qual[QDB_NAME_SIZE];
    qdb_name_set(name, column);
    qdb_name_set(qual, qualifier);
    if (QDB_COLREF *found = colref_listed(current_block(), name, qual))
        return found;
    // A new reference is not listed yet; qdb_node_column or qdb_group_column_add does that. Once
    // it is listed, later mentions get the same object and share its resolution.
    auto *ref = qdb_new<QDB_COLREF>();
    if (ref) {
        std::memcpy(ref->name, name, sizeof name);
        std::memcpy(ref->qualifier, qual, sizeof qual);
    }
    return ref;
}

void qdb_group_column_add(QDB_COLREF *ref)
{
    if (!ref)
        return;
    // The mark is set on the shared object, so a column already used in the select list becomes a
    // grouping column there as well.
    ref->grouping = 1;
    colref_list(ref);
}

QDB_EXPR *qdb_node_parameter(const char *name)
{
    auto *param = qdb_new<QDB_PARAM>();
    if (!param)
        return nullptr;
    qdb_name_set(param->name, name);
    // Every marker gets its own entry, in the order the nodes are built, even if its name has
    // occurred before.
    qdb_list_append(&statement()->binds, param);
    return expr_new(QDB_N_PARAMETER, param);
}

QDB_EXPR *qdb_node_aggregate(int function, int quantifier, QDB_EXPR *argument)
{
    auto *f = qdb_new<QDB_SETFUNC>();
    if (!f)
        return nullptr;
    f->argument = argument;
    f->function = function;
    // Duplicates cannot change a maximum or a minimum, so DISTINCT is dropped there. Such an
    // aggregate then needs no sort key and does not count towards the limit in qdb_query_spec_new.
    f->distinct = quantifier == QDB_Q_DISTINCT && function != QDB_F_MAX && function != QDB_F_MIN;
    qdb_list_append(&current_block()->setfuncs, f);
    return expr_new(QDB_N_SETFUNC, f);
}

QDB_EXPR *qdb_node_subquery(QDB_QUERY_SPEC *query) { return expr_new(QDB_N_SUBQUERY, query); }

static QDB_EXPR *quantified(int op, int all, QDB_EXPR *left, QDB_EXPR *subquery)
{
    auto *q = qdb_new<QDB_QUANTIFIED>();
    if (!q)
        return nullptr;
    q->op = op;
    q->all = all;
    q->left = left;
    // Takes the query out of the subquery node, which is not kept. The kind is not checked, so the
    // argument has to come from qdb_node_subquery or be null.
    q->query = subquery ? subquery->u.query : nullptr;
    return expr_new(QDB_N_QUANTIFIED, q);
}

QDB_EXPR *qdb_node_any(int op, QDB_EXPR *left, QDB_EXPR *subquery) { return quantified(op, 0, left, subquery); }
QDB_EXPR *qdb_node_all(int op, QDB_EXPR *left, QDB_EXPR *subquery) { return quantified(op, 1, left, subquery); }

QDB_EXPR *qdb_node_in_list(QDB_EXPR *left, QDB_EXPR_LIST *values)
{
    auto *in = qdb_new<QDB_INLIST>();
    if (!in)
        return nullptr;
    in->left = left;
    in->values = values;
    return expr_new(QDB_N_INLIST, in);
}

QDB_EXPR_LIST *qdb_expr_list_new() { return qdb_new<QDB_EXPR_LIST>(); }
QDB_EXPR_LIST *qdb_expr_list_add(QDB_EXPR_LIST *list, QDB_EXPR *item) { return qdb_list_append(list, item); }

QDB_FROM_ITEM *qdb_from_item_new(const char *table, const char *correlation)
{
    char name[QDB_NAME_SIZE];
    qdb_name_set(name, correlation);
    // This looks at the list already attached to the block, as target_item_add does it. A list
    // still being built is not attached yet, so qdb_from_list_add makes the same check against
    // that one.
    if (correlation_in(current_block()->from, name)) {
        qdb_set_error(QDB_ERR_DUP_CORRELATION);
        return nullptr;
    }
    auto *item = qdb_new<QDB_FROM_ITEM>();
    if (!item)
        return nullptr;
    std::memcpy(item->correlation, name, sizeof name);
    // Items naming the same table share one table reference, while the row slots are given to each
    // item later, during preparation.
    item->table = qdb_table_ref_add(table);
    return item->table ? item : nullptr;
}

QDB_FROM_LIST *qdb_from_list_new() { return qdb_new<QDB_FROM_LIST>(); }

QDB_FROM_LIST *qdb_from_list_add(QDB_FROM_LIST *list, QDB_FROM_ITEM *item)
{
    // A pending error or a failed list or item ends the chain with null, so callers can nest these
    // calls without testing each step.
    if (qdb_error() || !list || !item)
        return nullptr;
    // FROM T A, T B is accepted, while FROM T A, S a is refused, since names are compared without
    // regard to case.
    if (correlation_in(list, item->correlation)) {
        qdb_set_error(QDB_ERR_DUP_CORRELATION);
        return nullptr;
    }
    // Must come before the append, while tail is still the preceding item. The first item gets
    // null, which is how the join code recognises the outermost one.
    item->prev = list->tail;
    return qdb_list_append(list, item);
}

QDB_TABLE_REF *qdb_table_ref_find(QDB_STMT *stmt, const char *table)
{
    char name[QDB_NAME_SIZE];
    qdb_name_set(name, table);
    for (QDB_TABLE_REF *t = stmt ? stmt->tables.head : nullptr; t; t = t->next)
        if (qdb_name_compare_nocase(t->name, name) == 0)
            return t;
    return nullptr;
}

// Keeps one entry for each table name in the statement, so a table read by several items is
// described only once.
QDB_TABLE_REF *qdb_table_ref_add(const char *table)
{
    QDB_STMT *stmt = statement();
    if (QDB_TABLE_REF *found = qdb_table_ref_find(stmt, table))
        return found;
    auto *t = qdb_new<QDB_TABLE_REF>();
    if (!t)
        return nullptr;
    qdb_name_set(t->name, table);
    qdb_list_append(&stmt->tables, t);
    return t;
}

// A short-lived carrier for the clauses of one SELECT; qdb_query_spec_new takes them over and
// frees it.
QDB_TABLE_EXPR *qdb_table_expression_new(QDB_FROM_LIST *from, QDB_EXPR *where, QDB_EXPR *having)
{
    auto *t = qdb_new<QDB_TABLE_EXPR>();
    if (t) {
        t->from = from;
        t->where = where;
        t->having = having;
    }
    return t;
}

QDB_QUERY_SPEC *qdb_query_spec_new(int quantifier, QDB_EXPR_LIST *select, QDB_TABLE_EXPR *table)
{
    QDB_BLOCK *block = current_block();
    int distinct = quantifier == QDB_Q_DISTINCT;
    // A block may hold one DISTINCT in all, counting its own and those of its aggregates.
    // COUNT(DISTINCT A) with SUM(DISTINCT B) makes 2 and is refused; SELECT DISTINCT MAX(DISTINCT
    // A) makes 1, because the one inside MAX has been dropped.
    for (QDB_SETFUNC *f = block->setfuncs.head; f; f = f->next)
        distinct += f->distinct;
    if (distinct > 1) {
        qdb_set_error(QDB_ERR_SYNTAX);
        return nullptr;
    }
    auto *spec = qdb_new<QDB_QUERY_SPEC>();
    if (!spec)
        return nullptr;
    spec->distinct = quantifier == QDB_Q_DISTINCT;
    spec->select = select;
    spec->where = table->where;
    spec->having = table->having;
    spec->block = block;
    // From here on the block knows its FROM items and its spec, so this has to run while the block
    // of the SELECT is still the current one.
    block->from = table->from;
    block->spec = spec;
    // A null list stands for "*"; its slots are made during preparation, when the columns of the
    // tables are known.
    if (select) {
        spec->columns = qdb_slots_new(select->count);
        if (!spec->columns)
            return nullptr;
        spec->column_count = select->count;
    }
    // Frees only the carrier; the FROM list and the conditions live on in the block and the spec.
    qdb_mem_free(table);
    return spec;
}

QDB_QUERY_EXPR *qdb_query_term_new(QDB_QUERY_SPEC *spec)
{
    auto *q = qdb_new<QDB_QUERY_EXPR>();
    if (q) {
        q->kind = QDB_Q_SPEC;
        q->spec = spec;
    }
    return q;
}

QDB_QUERY_EXPR *qdb_union_new(int kind, int quantifier, QDB_QUERY_EXPR *left, QDB_QUERY_EXPR *right)
{
    auto *q = qdb_new<QDB_QUERY_EXPR>();
    if (q) {
        // The kind must not be QDB_Q_SPEC, because readers of the tree descend into left and right
        // only for other kinds.
        q->kind = kind;
        q->distinct = quantifier == QDB_Q_DISTINCT;
        q->left = left;
        q->right = right;
    }
    return q;
}

QDB_SORT_KEY *qdb_sort_key_new(int direction, int position, QDB_COLREF *column)
{
    auto *key = qdb_new<QDB_SORT_KEY>();
    if (key) {
        key->ascending = direction == QDB_SORT_ASC;
        key->position = position;
        // The column is not listed in a block, so it is never resolved against the tables:
        // preparation looks its name up among the result columns, and uses position when column is
        // null.
        key->column = column;
    }
    return key;
}

QDB_SORT_LIST *qdb_sort_list_new() { return qdb_new<QDB_SORT_LIST>(); }
QDB_SORT_LIST *qdb_sort_list_add(QDB_SORT_LIST *list, QDB_SORT_KEY *item) { return qdb_list_append(list, item); }

QDB_ASSIGNMENT *qdb_assignment_new(const char *column, QDB_EXPR *value)
{
    auto *a = qdb_new<QDB_ASSIGNMENT>();
    if (a) {
        qdb_name_set(a->column, column);
        a->value = value;
    }
    return a;
}

QDB_ASSIGNMENT_LIST *qdb_assignment_list_new() { return qdb_new<QDB_ASSIGNMENT_LIST>(); }
QDB_ASSIGNMENT_LIST *qdb_assignment_list_add(QDB_ASSIGNMENT_LIST *list, QDB_ASSIGNMENT *item)
{
    return qdb_list_append(list, item);
}

QDB_NAME_ITEM *qdb_name_item_new(const char *name)
{
    auto *item = qdb_new<QDB_NAME_ITEM>();
    if (item)
        qdb_name_set(item->name, name);
    return item;
}

QDB_NAME_LIST *qdb_name_list_new() { return qdb_new<QDB_NAME_LIST>(); }
QDB_NAME_LIST *qdb_name_list_add(QDB_NAME_LIST *list, QDB_NAME_ITEM *item) { return qdb_list_append(list, item); }

QDB_COLUSE *qdb_column_use_new(QDB_COLUMN *slot)
{
    auto *use = qdb_new<QDB_COLUSE>();
    if (use)
        use->slot = slot;
    return use;
}

QDB_COLUSE_LIST *qdb_column_use_list_add(QDB_COLUSE_LIST *list, QDB_COLUSE *item)
{
    return qdb_list_append(list, item);
}

QDB_TREE *qdb_select_new(QDB_QUERY_EXPR *query, QDB_SORT_LIST *sort)
{
    QDB_TREE *tree = tree_new(QDB_S_SELECT);
    if (tree) {
        tree->select.query = query;
        tree->select.sort = sort;
    }
    return tree;
}

static QDB_TREE *database_tree(int kind, const char *name)
{
    // The copy is made first, so that a failure here leaves no tree attached to the statement.
    char *copy = qdb_strdup(name);
    if (!copy)
        return nullptr;
    QDB_TREE *tree = tree_new(kind);
    if (tree)
        tree->database.name = copy;
    return tree;
}

QDB_TREE *qdb_create_database_new(const char *name) { return database_tree(QDB_S_CREATE_DATABASE, name); }
QDB_TREE *qdb_drop_database_new(const char *name) { return database_tree(QDB_S_DROP_DATABASE, name); }

QDB_TREE *qdb_drop_table_new(const char *name)
{
    QDB_TREE *tree = tree_new(QDB_S_DROP_TABLE);
    if (tree)
        qdb_name_set(tree->drop_table.name, name);
    return tree;
}

QDB_TREE *qdb_delete_new(const char *table, QDB_EXPR *where)
{
    // The condition is built before this call, so a table read by a subquery in it is listed by
    // now; DELETE FROM T WHERE X IN (SELECT X FROM T) is refused here. The test has to precede
    // target_item_add, which lists the target itself.
    if (qdb_table_ref_find(statement(), table)) {
        qdb_set_error(QDB_ERR_DUP_TABLE);
        return nullptr;
    }
    if (!target_item_add(table))
        return nullptr;
    QDB_TREE *tree = tree_new(QDB_S_DELETE);
    if (tree) {
        qdb_name_set(tree->del.name, table);
        tree->del.where = where;
        tree->del.block = current_block();
    }
    return tree;
}

QDB_TREE *qdb_update_new(const char *table, QDB_ASSIGNMENT_LIST *assignments, QDB_EXPR *where)
{
    // The same rule as for DELETE: the target must not be read by a subquery in the assignments or
    // in the condition.
    if (qdb_table_ref_find(statement(), table)) {
        qdb_set_error(QDB_ERR_DUP_TABLE);
        return nullptr;
    }
    if (!target_item_add(table))
        return nullptr;
    int n = assignments->count;
    QDB_COLUMN *columns = qdb_slots_new(n);
    auto *values = static_cast<QDB_EXPR **>(qdb_mem_alloc(sizeof(QDB_EXPR *) * static_cast<size_t>(n)));
    if (!columns || !values)
        return nullptr;
    int i = 0;
    // Splits the list into two parallel arrays, where values[i] belongs to columns[i]. Types are
    // filled in by preparation.
    for (QDB_ASSIGNMENT *a = assignments->head; a; a = a->next, ++i) {
        std::memcpy(columns[i].name, a->column, QDB_NAME_SIZE);
        values[i] = a->value;
    }
    QDB_TREE *tree = tree_new(QDB_S_UPDATE);
    if (!tree)
        return nullptr;
    qdb_name_set(tree->update.name, table);
    tree->update.column_count = n;
    tree->update.columns = columns;
    tree->update.values = values;
    tree->update.where = where;
    tree->update.block = current_block();
    // The names have been copied and the expressions are now reached through the values array, so
    // the list is no longer needed.
    qdb_list_free(assignments);
    return tree;
}

QDB_TREE *qdb_insert_new(const char *table, QDB_NAME_LIST *columns, QDB_EXPR_LIST *values,
                         QDB_QUERY_SPEC *query)
{
    // The target is listed as a table but gets no FROM item, so the inserted values cannot name
    // its columns. There is no test for an earlier use either: a query may read the table it
    // inserts into.
    if (!qdb_table_ref_add(table))
        return nullptr;
    QDB_TREE *tree = tree_new(QDB_S_INSERT);
    if (!tree)
        return nullptr;
    qdb_name_set(tree->insert.name, table);
    tree->insert.block = current_block();
    if (columns) {
        QDB_COLUMN *slots = qdb_slots_new(columns->count);
        if (!slots)
            return nullptr;
        int i = 0;
        for (QDB_NAME_ITEM *item = columns->head; item; item = item->next, ++i)
            std::memcpy(slots[i].name, item->name, QDB_NAME_SIZE);
        tree->insert.column_count = columns->count;
        tree->insert.columns = slots;
        // Catches INSERT INTO T (A, B) VALUES (1), with 2 columns against 1 value. Without a
        // column list nothing can be compared here, because the table is described only during
        // preparation.
        if (values && columns->count && values->count && columns->count != values->count) {
            qdb_set_error(QDB_ERR_INSERT_COUNT);
            return nullptr;
        }
    }
    tree->insert.values = values;
    tree->insert.query = query;
    return tree;
}
