/*
 * qdbtable.cpp - CREATE TABLE: column definitions, constraints and the checks
 * made on them while the statement is parsed.
 */
#include <cstring>

#include "qdbstmt.h"
#include "qdbstate.h"
#include "qdbtree.h"

namespace {

// Builds the pieces of a CREATE TABLE while its statement is parsed, then checks them and makes
// the tree. Each column added to the element list hands its own key and REFERENCES constraints to
// the table's list, so the later checks deal with one list only. qdb_create_table_new runs those
// checks once all columns are known, then turns the definitions into column slots. Failures set
// the engine error, and list appends add nothing from then on; the current statement comes from
// the shared engine state.
QDB_STMT *statement() { return qdb_state().current; }

int fail(int error)
{
    qdb_set_error(error);
    return error;
}

/* Position of a column definition by exact name, or -1. */
int column_index(QDB_COLUMN_DEF_LIST *columns, const char *name)
{
    int i = 0;
    for (QDB_COLUMN_DEF *c = columns->head; c; c = c->next, ++i)
        if (std::strcmp(c->name, name) == 0)
            return i;
    return -1;
}

// Counts down from the head and gives null past the end. A negative index would give the head, so
// callers must rule out the -1 of column_index first.
QDB_COLUMN_DEF *column_at(QDB_COLUMN_DEF_LIST *columns, int index)
{
    QDB_COLUMN_DEF *c = columns->head;
    while (c && index-- > 0)
        c = c->next;
    return c;
}

// Compares each name with those after it, exactly and with case; a null list has no repeats.
bool names_repeat(QDB_NAME_LIST *list)
{
    for (QDB_NAME_ITEM *a = list ? list->head : nullptr; a; a = a->next)
        for (QDB_NAME_ITEM *b = a->next; b; b = b->next)
            if (std::strcmp(a->name, b->name) == 0)
                return true;
    return false;
}

// Gives a column's own constraint the same one-name list that a table constraint carries, or null
// when any step fails.
QDB_NAME_LIST *single_name(const char *name)
{
    QDB_NAME_LIST *list = qdb_name_list_new();
    QDB_NAME_ITEM *item = list ? qdb_name_item_new(name) : nullptr;
    return item && qdb_name_list_add(list, item) ? list : nullptr;
}

} // namespace

QDB_COLUMN_DEF *qdb_column_def_new(const char *name, int type, int length)
{
    auto *c = qdb_new<QDB_COLUMN_DEF>();
    if (c) {
        qdb_name_set(c->name, name);
        c->type = type;
        c->length = length;
    }
    return c;
}

QDB_CONSTRAINT *qdb_constraint_new(int kind, QDB_NAME_LIST *columns)
{
    auto *c = qdb_new<QDB_CONSTRAINT>();
    if (c) {
        c->kind = kind;
        c->columns = columns;
    }
    return c;
}

// The condition is not kept, since qdb_create_table_check refuses a CHECK in the table's list.
QDB_CONSTRAINT *qdb_check_constraint_new(QDB_EXPR *)
{
    return qdb_constraint_new(QDB_C_CHECK, nullptr);
}

QDB_CONSTRAINT *qdb_references_new(const char *table, QDB_NAME_LIST *from_columns, QDB_NAME_LIST *to_columns)
{
    auto *r = qdb_new<QDB_REFERENCES>();
    char *name = qdb_strdup(table);
    if (!r || !name)
        return nullptr;
    r->table = name;
    r->from_columns = from_columns;
    r->to_columns = to_columns;
    // The columns and references pointers share storage in the constraint, so no column list is
    // passed here; the referencing names live in the references record.
    QDB_CONSTRAINT *c = qdb_constraint_new(QDB_C_REFERENCES, nullptr);
    if (c)
        c->references = r;
    return c;
}

QDB_CONSTRAINT_LIST *qdb_constraint_list_new() { return qdb_new<QDB_CONSTRAINT_LIST>(); }

QDB_CONSTRAINT_LIST *qdb_constraint_list_add(QDB_CONSTRAINT_LIST *list, QDB_CONSTRAINT *item)
{
    return qdb_list_append(list, item);
}

QDB_TABLE_ELEMENT *qdb_element_column(QDB_COLUMN_DEF *column)
{
    auto *e = qdb_new<QDB_TABLE_ELEMENT>();
    if (e) {
        e->kind = QDB_E_COLUMN;
        e->column = column;
    }
    return e;
}

QDB_TABLE_ELEMENT *qdb_element_constraint(QDB_CONSTRAINT *constraint)
{
    auto *e = qdb_new<QDB_TABLE_ELEMENT>();
    if (e) {
        e->kind = QDB_E_CONSTRAINT;
        e->constraint = constraint;
    }
    return e;
}

QDB_ELEMENT_LIST *qdb_element_list_new()
{
    auto *list = qdb_new<QDB_ELEMENT_LIST>();
    if (!list)
        return nullptr;
    list->columns = qdb_new<QDB_COLUMN_DEF_LIST>();
    list->constraints = qdb_constraint_list_new();
    return list->columns && list->constraints ? list : nullptr;
}

// Appends a column or a table constraint. A column's own constraints are applied at once, which
// may add entries to the table's list; checks that need the other columns wait until the table is
// complete.
QDB_ELEMENT_LIST *qdb_element_list_add(QDB_ELEMENT_LIST *list, QDB_TABLE_ELEMENT *element)
{
    if (qdb_error() || !list || !element)
        return nullptr;
    if (element->kind == QDB_E_COLUMN) {
        if (!qdb_list_append(list->columns, element->column))
            return nullptr;
        if (qdb_column_constraints_apply(element->column, list->constraints))
            return nullptr;
    } else if (!qdb_list_append(list->constraints, element->constraint)) {
        return nullptr;
    }
    return list;
}

// Turns a column's own constraints into column flags and table constraints, answering 0 or the
// error. NOT NULL becomes a flag; a key or REFERENCES gets a one-name column list and moves to the
// table's list. For example, "id PRIMARY KEY" ends as a table key over (id) with not_null set on
// the column.
int qdb_column_constraints_apply(QDB_COLUMN_DEF *column, QDB_CONSTRAINT_LIST *table_constraints)
{
    QDB_CONSTRAINT_LIST *own = column->constraints;
    column->constraints = nullptr;
    bool primary = false, unique = false;
    for (QDB_CONSTRAINT *c = own ? own->head : nullptr; c;) {
        // The next link is read now because freeing the constraint or appending it to the other
        // list destroys it.
        QDB_CONSTRAINT *next = c->next;
        switch (c->kind) {
        case QDB_C_NOT_NULL:
            if (column->not_null)
                return fail(QDB_ERR_SYNTAX);
            column->not_null = 1;
            qdb_mem_free(c);
            break;
        case QDB_C_REFERENCES:
            if (!(c->references->from_columns = single_name(column->name)))
                return qdb_error();
            if (!qdb_list_append(table_constraints, c))
                return qdb_error();
            break;
        case QDB_C_PRIMARY_KEY:
        case QDB_C_UNIQUE: {
            bool &seen = c->kind == QDB_C_PRIMARY_KEY ? primary : unique;
            if (seen)
                return fail(QDB_ERR_SYNTAX);
            seen = true;
            if (!(c->columns = single_name(column->name)))
                return qdb_error();
            if (!qdb_list_append(table_constraints, c))
                return qdb_error();
            // A column's own key implies NOT NULL; without this, qdb_constraint_columns_mark would
            // refuse it as nullable.
            column->not_null = 1;
            break;
        }
        default:
            break;
        }
        c = next;
    }
    // Only the list header is freed: its moved constraints now belong to the table's list.
    if (own)
        qdb_mem_free(own);
    return 0;
}

// Sets one bit per key column in the constraint's bitmap, which must already be allocated and
// zeroed. Fails on an unknown name, a name given twice, or a column that may be NULL.
int qdb_constraint_columns_mark(QDB_CONSTRAINT *constraint, QDB_COLUMN_DEF_LIST *columns)
{
    unsigned char *bits = constraint->bitmap;
    for (QDB_NAME_ITEM *n = constraint->columns ? constraint->columns->head : nullptr; n; n = n->next) {
        int i = column_index(columns, n->name);
        if (i < 0)
            return fail(QDB_ERR_NO_COLUMN);
        // The highest bit stands for the first column of each byte: column 10 gives byte 1 and
        // 0x80 >> 2 = 0x20.
        unsigned char bit = static_cast<unsigned char>(0x80u >> (i % 8));
        if (bits[i / 8] & bit)
            return fail(QDB_ERR_DUP_COLUMN);
        bits[i / 8] |= bit;
        if (!column_at(columns, i)->not_null)
            return fail(QDB_ERR_KEY_NULLABLE);
    }
    return 0;
}

// Checks the referencing names against this table's columns. The referenced names are looked up
// only when the table refers to itself, as its columns are the only ones at hand.
int qdb_references_check(QDB_CONSTRAINT *constraint, QDB_COLUMN_DEF_LIST *columns, int self_reference)
{
    QDB_REFERENCES *r = constraint->references;
    if (names_repeat(r->from_columns) || names_repeat(r->to_columns))
        return fail(QDB_ERR_DUP_COLUMN);
    for (QDB_NAME_ITEM *n = r->from_columns ? r->from_columns->head : nullptr; n; n = n->next)
        if (column_index(columns, n->name) < 0)
            return fail(QDB_ERR_NO_COLUMN);
    if (!self_reference || !r->to_columns)
        return 0;
    QDB_NAME_ITEM *from = r->from_columns ? r->from_columns->head : nullptr;
    for (QDB_NAME_ITEM *to = r->to_columns->head; to && from; to = to->next, from = from->next) {
        int target = column_index(columns, to->name);
        if (target < 0)
            return fail(QDB_ERR_NO_COLUMN);
        int source = column_index(columns, from->name);
        // Both indexes were found to be valid above, so neither lookup gives null.
        QDB_COLUMN_DEF *a = column_at(columns, source), *b = column_at(columns, target);
        if (a->type != b->type || a->length != b->length)
            return fail(QDB_ERR_TYPE_MISMATCH);
        // A column may not be paired with itself, though (a, b) may refer to (b, a) when their
        // types and lengths match.
        if (source == target)
            return fail(QDB_ERR_DUP_COLUMN);
    }
    return 0;
}

// Checks the whole definition, answering 0 or the error. The order matters: counts and kinds
// first, then the key bitmaps, then references, and last the comparison of keys, which needs every
// bitmap filled.
int qdb_create_table_check(const char *name, QDB_ELEMENT_LIST *elements)
{
    QDB_STMT *stmt = statement();
    QDB_BLOCK *block = stmt->blocks.head;
    bool aggregates = block && block->setfuncs.count > 0;
    if (stmt->blocks.count != 1 || aggregates || stmt->binds.count > 0)
        return fail(aggregates ? QDB_ERR_AGGREGATE : QDB_ERR_SYNTAX);

    QDB_CONSTRAINT *primary = nullptr;
    for (QDB_CONSTRAINT *c = elements->constraints->head; c; c = c->next) {
        if (c->kind == QDB_C_CHECK)
            return fail(QDB_ERR_UNSUPPORTED);
        if (c->kind == QDB_C_REFERENCES) {
            QDB_REFERENCES *r = c->references;
            // The counts must agree because qdb_references_check walks both lists in pairs and
            // stops at the shorter one. A missing referenced list is accepted.
            int from = r->from_columns ? r->from_columns->count : 0;
            if (r->to_columns && r->to_columns->count != from)
                return fail(QDB_ERR_COLUMN_COUNT);
        }
        if (c->kind == QDB_C_PRIMARY_KEY) {
            if (primary)
                return fail(QDB_ERR_TWO_PRIMARY_KEYS);
            primary = c;
        }
    }

    // One bit per column, rounded up to whole bytes: 8 columns take 1 byte, 9 take 2.
    size_t bytes = static_cast<size_t>(elements->columns->count + 7) / 8;
    for (QDB_CONSTRAINT *c = elements->constraints->head; c; c = c->next) {
        if (c->kind != QDB_C_PRIMARY_KEY && c->kind != QDB_C_UNIQUE)
            continue;
        c->bitmap = static_cast<unsigned char *>(qdb_mem_alloc(bytes ? bytes : 1));
        if (!c->bitmap)
            return qdb_error();
        if (qdb_constraint_columns_mark(c, elements->columns))
            return qdb_error();
    }

    for (QDB_CONSTRAINT *c = elements->constraints->head; c; c = c->next)
        if (c->kind == QDB_C_REFERENCES &&
            qdb_references_check(c, elements->columns, std::strcmp(c->references->table, name) == 0))
            return qdb_error();

    // Two keys over the same columns are refused whatever order they name them in: in a table of
    // a, b and c, UNIQUE (a, b) and UNIQUE (b, a) both give 0xC0. The kind is tested before the
    // bitmap since other constraints have none.
    for (QDB_CONSTRAINT *u = elements->constraints->head; u; u = u->next) {
        if (u->kind != QDB_C_UNIQUE)
            continue;
        for (QDB_CONSTRAINT *v = elements->constraints->head; v; v = v->next) {
            bool other_key = v->kind == QDB_C_PRIMARY_KEY || (v->kind == QDB_C_UNIQUE && v != u);
            if (other_key && std::memcmp(u->bitmap, v->bitmap, bytes) == 0)
                return fail(QDB_ERR_DUP_KEY);
        }
    }
    return 0;
}

// Runs the checks, then copies the column definitions into slots and stores the tree in the
// current statement. A failure after that point returns null with the tree already stored;
// qdb_statement_parse drops it when it sees the error.
QDB_TREE *qdb_create_table_new(const char *name, QDB_ELEMENT_LIST *elements)
{
    if (qdb_create_table_check(name, elements))
        return nullptr;
    QDB_STMT *stmt = statement();
    int n = elements->columns->count;
    QDB_COLUMN *slots = qdb_slots_new(n);
    auto *tree = qdb_new<QDB_TREE>();
    if (!slots || !tree)
        return nullptr;
    int i = 0;
    for (QDB_COLUMN_DEF *c = elements->columns->head; c; c = c->next, ++i) {
        std::memcpy(slots[i].name, c->name, QDB_NAME_SIZE);
        slots[i].type = c->type;
        slots[i].width = c->length;
        slots[i].not_null = c->not_null;
    }
    tree->kind = QDB_S_CREATE_TABLE;
    qdb_name_set(tree->create_table.name, name);
    tree->create_table.column_count = n;
    tree->create_table.columns = slots;
    tree->create_table.constraints = elements->constraints;
    stmt->tree = tree;
    // The slots hold copies of the names and the constraints hold names of their own, so nothing
    // needs the definitions any more. The constraint list is kept, as the tree now points to it.
    qdb_list_free(elements->columns);
    elements->columns = nullptr;

    // The new table is also entered among the statement's tables and in the block's FROM list. Its
    // table reference shares the tree's slot array, so the two must not be freed separately.
    QDB_TABLE_REF *table = qdb_table_ref_add(name);
    if (!table)
        return nullptr;
    table->column_count = n;
    table->columns = slots;
    QDB_BLOCK *block = stmt->block;
    if (!block->from && !(block->from = qdb_from_list_new()))
        return nullptr;
    QDB_FROM_ITEM *item = qdb_from_item_new(name, name);
    if (!item || !qdb_from_list_add(block->from, item))
        return nullptr;
    return tree;
}
