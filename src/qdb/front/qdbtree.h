/*
 * qdbtree.h - the nodes of a statement tree, the tag codes they share, and
 * the builders that the grammar's actions call.
 *
 * Every node is a zero-filled guarded block of the current statement's
 * allocation context; nothing here is freed on its own except the few
 * temporary holders noted at their builders.
 */
#ifndef KORV_QDBTREE_H
#define KORV_QDBTREE_H

#include <cstdint>

#include "qdberror.h"

enum { QDB_NAME_SIZE = 33 }; /* 32 characters and a NUL */

/* Tag codes: value types, operators, node kinds and statement kinds share one
 * numbering. */
enum {
    QDB_T_SMALLINT = 101,
    QDB_T_INTEGER = 102,
    QDB_T_FLOAT = 103,
    QDB_T_DOUBLE = 104,
    QDB_T_DATETIME = 105,
    QDB_T_CHAR = 106,
    QDB_T_NULL = 107,
    QDB_T_NOVALUE = 108,

    QDB_OP_ADD = 374,
    QDB_N_SETFUNC = 375,
    QDB_Q_ALL = 378,
    QDB_OP_AND = 379,
    QDB_N_QUANTIFIED = 380,
    QDB_SORT_ASC = 382,
    QDB_F_AVG = 384,
    QDB_OP_BETWEEN = 385,
    QDB_N_PARAMETER = 386,
    QDB_E_COLUMN = 387,
    QDB_N_COLUMN = 388,
    QDB_E_CONSTRAINT = 390,
    QDB_F_COUNT = 391,
    QDB_F_COUNT_STAR = 392,
    QDB_S_CREATE_DATABASE = 393,
    QDB_S_CREATE_TABLE = 394,
    QDB_S_DELETE = 398,
    QDB_SORT_DESC = 399,
    QDB_Q_DISTINCT = 400,
    QDB_OP_DIVIDE = 401,
    QDB_S_DROP_DATABASE = 402,
    QDB_S_DROP_TABLE = 403,
    QDB_OP_EQ = 405,
    QDB_OP_EXISTS = 406,
    QDB_OP_GE = 407,
    QDB_OP_GT = 408,
    QDB_N_INLIST = 409,
    QDB_S_INSERT = 410,
    QDB_OP_ISNULL = 412,
    QDB_OP_LE = 413,
    QDB_OP_LIKE = 414,
    QDB_N_CONSTANT = 416,
    QDB_OP_LT = 417,
    QDB_F_MAX = 418,
    QDB_F_MIN = 419,
    QDB_OP_MULTIPLY = 420,
    QDB_OP_NE = 421,
    QDB_OP_NOT = 423,
    QDB_OP_OR = 424,
    QDB_N_OPERATOR = 427,
    QDB_Q_SPEC = 429,
    QDB_S_SELECT = 430,
    QDB_OP_SUBTRACT = 431,
    QDB_N_SUBQUERY = 432,
    QDB_F_SUM = 433,
    QDB_Q_UNION = 437,
    QDB_OP_NEGATE = 438,
    QDB_OP_PLUS = 439,
    QDB_S_UPDATE = 442,
};

/* Constraint kinds. */
enum {
    QDB_C_CHECK = 1,
    QDB_C_REFERENCES = 2,
    QDB_C_NOT_NULL = 3,
    QDB_C_PRIMARY_KEY = 4,
    QDB_C_UNIQUE = 5,
};

/* A list: count, head and tail; items carry their own next link. */
template <class T> struct QDB_LIST {
    int count;
    T *head;
    T *tail;
};

struct QDB_EXPR;
struct QDB_QUERY_SPEC;
struct QDB_BLOCK;
struct QDB_STMT;

/* Engine value; a string's length counts its NUL. */
struct QDB_VALUE {
    int type;
    int length;
    union {
        int32_t i;
        float f;
        double d;
        int32_t *date; /* nine 32-bit fields */
        char *s;
        void *p;
    } data;
};

/* Column slot: a table's column, a statement's column list entry, a result
 * column. */
struct QDB_COLUMN {
    char name[QDB_NAME_SIZE];
    int type;
    int width;
    int indicator;
    int sort_direction;
    int position;
    char *data;
    int not_null;
};

struct QDB_OPERATOR {
    int op;
    int count;
    QDB_EXPR *operand[3];
};

struct QDB_QUANTIFIED {
    int op;
    int all;
    QDB_EXPR *left;
    QDB_QUERY_SPEC *query;
};

using QDB_EXPR_LIST = QDB_LIST<QDB_EXPR>;

struct QDB_INLIST {
    QDB_EXPR *left;
    QDB_EXPR_LIST *values;
};

struct QDB_SETFUNC {
    QDB_SETFUNC *next;
    QDB_EXPR *argument; /* none for COUNT(*) */
    int function;
    int distinct;
    int rows;
    int reserved1;
    QDB_VALUE accumulator;
    QDB_COLUMN *previous; /* saved previous value, for DISTINCT */
    int reserved2;
    int64_t integer_sum;  /* SUM and AVG of integers, without wrapping */
};

struct QDB_PARAM {
    QDB_PARAM *next;
    char name[QDB_NAME_SIZE];
    QDB_VALUE value;
};

struct QDB_COLUSE {
    QDB_COLUSE *next;
    QDB_COLUMN *slot;
    QDB_COLUMN *saved;
    int grouped;
    int no_row;
    /* some expression of the statement reads the column */
    int referenced;
};

struct QDB_COLREF {
    QDB_COLREF *next;
    char name[QDB_NAME_SIZE];
    char qualifier[QDB_NAME_SIZE]; /* empty when unqualified */
    QDB_COLUSE *use;
    int local;
    int grouping;
};

struct QDB_EXPR {
    int kind;
    QDB_EXPR *next;
    union {
        void *any;
        QDB_SETFUNC *setfunc;      /* 375 */
        QDB_QUANTIFIED *quantified; /* 380 */
        QDB_PARAM *parameter;       /* 386 */
        QDB_COLREF *column;         /* 388 */
        QDB_INLIST *inlist;         /* 409 */
        QDB_VALUE *value;           /* 416 */
        QDB_OPERATOR *op;           /* 427 */
        QDB_QUERY_SPEC *query;      /* 432 */
    } u;
};

struct QDB_TABLE_REF {
    QDB_TABLE_REF *next;
    char name[QDB_NAME_SIZE];
    int column_count;
    QDB_COLUMN *columns;
};

struct QDB_SCAN;
struct QDB_SAVED;

struct QDB_FROM_ITEM {
    QDB_FROM_ITEM *next;
    QDB_FROM_ITEM *prev;
    char correlation[QDB_NAME_SIZE];
    QDB_TABLE_REF *table;
    /* the executors' fields follow */
    int column_count;
    QDB_COLUMN *columns;    /* the current row, one slot per table column */
    QDB_LIST<QDB_COLUSE> uses; /* one per column, in column order */
    int sort_counter;       /* next sort position */
    QDB_SCAN *scan;         /* the pre-filtered, sorted copy */
    QDB_SAVED *table_start; /* the copy's first position, sorted once */
    QDB_SAVED *group_start;
    QDB_SAVED *next_group;
    QDB_SAVED *candidate;
    int at_group_start;
    int ended;
    /* the equality probe (qdbprobe.cpp): whether one was looked for and
     * found, this item's column and the value it must equal; while probing,
     * the rows that equal it and those that are NULL, and the next of each */
    int probe_state;
    QDB_COLUMN *probe_slot;
    QDB_EXPR *probe_value;
    int probing;
    const struct QDB_ROW_AT *probe_rows;
    long probe_count;
    long probe_next;
    const struct QDB_ROW_AT *probe_nulls;
    long null_count;
    long null_next;
    /* condition levels (qdblevel.cpp), when the block's where_split: the
     * comparisons only this item's columns decide, and those its row
     * decides joined to the items before it */
    QDB_EXPR **own_conditions;
    int own_count;
    QDB_EXPR **join_conditions;
    int join_count;
};

using QDB_SETFUNC_LIST = QDB_LIST<QDB_SETFUNC>;
using QDB_FROM_LIST = QDB_LIST<QDB_FROM_ITEM>;
using QDB_COLREF_LIST = QDB_LIST<QDB_COLREF>;
using QDB_COLUSE_LIST = QDB_LIST<QDB_COLUSE>;
using QDB_PARAM_LIST = QDB_LIST<QDB_PARAM>;
using QDB_TABLE_LIST = QDB_LIST<QDB_TABLE_REF>;

struct QDB_BLOCK {
    QDB_BLOCK *next;
    QDB_BLOCK *parent;
    QDB_SETFUNC_LIST setfuncs;
    QDB_FROM_LIST *from;
    QDB_COLREF_LIST colrefs;
    QDB_QUERY_SPEC *spec;
};
using QDB_BLOCK_LIST = QDB_LIST<QDB_BLOCK>;

struct QDB_QUERY_SPEC {
    int distinct;
    QDB_EXPR_LIST *select; /* none for '*' */
    QDB_EXPR *where;
    QDB_EXPR *having;
    QDB_BLOCK *block;
    int column_count;
    QDB_COLUMN *columns;
    /* the executors' fields follow */
    QDB_FROM_ITEM *current;   /* the join loop's current FROM item */
    QDB_COLUMN *previous;     /* the previous DISTINCT row */
    QDB_SCAN *distinct_table;
    int rows;                 /* result rows produced */
    int accepted;             /* rows accepted into the current group */
    int grouped;              /* a FROM item has grouping columns (set at open) */
    int where_settled;        /* the copy of its only FROM item holds just the rows WHERE accepts */
    int where_split;          /* WHERE is checked by level: each item's own and join conditions */
};

struct QDB_QUERY_EXPR {
    int kind;     /* 429 or 437 */
    int distinct; /* 437: 1 for UNION, 0 for UNION ALL */
    union {
        QDB_QUERY_SPEC *spec;  /* 429 */
        QDB_QUERY_EXPR *left;  /* 437 */
    };
    QDB_QUERY_EXPR *right;
};

struct QDB_SORT_KEY {
    QDB_SORT_KEY *next;
    int ascending;
    int position; /* 0 when a column is given */
    QDB_COLREF *column;
};
using QDB_SORT_LIST = QDB_LIST<QDB_SORT_KEY>;

struct QDB_TABLE_EXPR {
    QDB_FROM_LIST *from;
    QDB_EXPR *where;
    QDB_EXPR *having;
};

struct QDB_ASSIGNMENT {
    QDB_ASSIGNMENT *next;
    char column[QDB_NAME_SIZE];
    QDB_EXPR *value;
};
using QDB_ASSIGNMENT_LIST = QDB_LIST<QDB_ASSIGNMENT>;

struct QDB_NAME_ITEM {
    QDB_NAME_ITEM *next;
    char name[QDB_NAME_SIZE];
};
using QDB_NAME_LIST = QDB_LIST<QDB_NAME_ITEM>;

struct QDB_CONSTRAINT;
using QDB_CONSTRAINT_LIST = QDB_LIST<QDB_CONSTRAINT>;

struct QDB_COLUMN_DEF {
    QDB_COLUMN_DEF *next;
    char name[QDB_NAME_SIZE];
    int type;
    int length;
    int not_null;
    QDB_CONSTRAINT_LIST *constraints;
};
using QDB_COLUMN_DEF_LIST = QDB_LIST<QDB_COLUMN_DEF>;

struct QDB_REFERENCES {
    char *table;
    QDB_NAME_LIST *from_columns; /* referencing */
    QDB_NAME_LIST *to_columns;   /* referenced */
};

struct QDB_CONSTRAINT {
    int kind;
    QDB_CONSTRAINT *next;
    union {
        QDB_NAME_LIST *columns;   /* 3, 4, 5 */
        QDB_REFERENCES *references; /* 2 */
    };
    unsigned char *bitmap; /* 4, 5: the key's columns, made by the checks */
};

struct QDB_TABLE_ELEMENT {
    int kind; /* 387 or 390 */
    union {
        QDB_COLUMN_DEF *column;
        QDB_CONSTRAINT *constraint;
    };
};

struct QDB_ELEMENT_LIST {
    QDB_COLUMN_DEF_LIST *columns;
    QDB_CONSTRAINT_LIST *constraints;
};

/* Statement trees: one record, the kind first. */
struct QDB_TREE {
    int kind;
    union {
        struct { /* 393, 402 */
            char *name;
        } database;
        struct { /* 403 */
            char name[QDB_NAME_SIZE];
        } drop_table;
        struct { /* 394 */
            char name[QDB_NAME_SIZE];
            int column_count;
            QDB_COLUMN *columns;
            QDB_CONSTRAINT_LIST *constraints;
        } create_table;
        struct { /* 398 */
            char name[QDB_NAME_SIZE];
            QDB_EXPR *where;
            QDB_BLOCK *block;
        } del;
        struct { /* 410 */
            char name[QDB_NAME_SIZE];
            int column_count;
            QDB_COLUMN *columns;
            QDB_EXPR_LIST *values;
            QDB_QUERY_SPEC *query;
            QDB_BLOCK *block;
        } insert;
        struct { /* 442 */
            char name[QDB_NAME_SIZE];
            int column_count;
            QDB_COLUMN *columns;
            QDB_EXPR **values;
            QDB_EXPR *where;
            QDB_BLOCK *block;
        } update;
        struct { /* 430 */
            QDB_QUERY_EXPR *query;
            QDB_SORT_LIST *sort;
            /* the executors': the describe list and the ORDER BY table */
            int describe_count;
            QDB_COLUMN *describe;
            QDB_SCAN *sorted;
        } select;
    };
};

/* Column slot arrays: n zeroed slots, slot i with position i. */
QDB_COLUMN *qdb_slots_new(int n);

/* Query blocks */
QDB_BLOCK *qdb_block_push();
QDB_BLOCK *qdb_block_pop();

/* Expression nodes */
QDB_EXPR *qdb_node_null();
QDB_EXPR *qdb_node_string(const char *text);
QDB_EXPR *qdb_node_integer(int32_t value);
QDB_EXPR *qdb_node_real(double value);
QDB_EXPR *qdb_node_unary(int op, QDB_EXPR *a);
QDB_EXPR *qdb_node_binary(int op, QDB_EXPR *a, QDB_EXPR *b);
QDB_EXPR *qdb_node_ternary(int op, QDB_EXPR *a, QDB_EXPR *b, QDB_EXPR *c);
QDB_EXPR *qdb_node_column(QDB_COLREF *ref);
QDB_COLREF *qdb_column_ref_find(const char *column, const char *qualifier);
void qdb_group_column_add(QDB_COLREF *ref);
QDB_EXPR *qdb_node_parameter(const char *name);
QDB_EXPR *qdb_node_aggregate(int function, int quantifier, QDB_EXPR *argument);
QDB_EXPR *qdb_node_subquery(QDB_QUERY_SPEC *query);
QDB_EXPR *qdb_node_any(int op, QDB_EXPR *left, QDB_EXPR *subquery);
QDB_EXPR *qdb_node_all(int op, QDB_EXPR *left, QDB_EXPR *subquery);
QDB_EXPR *qdb_node_in_list(QDB_EXPR *left, QDB_EXPR_LIST *values);
QDB_EXPR_LIST *qdb_expr_list_new();
QDB_EXPR_LIST *qdb_expr_list_add(QDB_EXPR_LIST *list, QDB_EXPR *item);

/* FROM lists and table references */
QDB_FROM_ITEM *qdb_from_item_new(const char *table, const char *correlation);
QDB_FROM_LIST *qdb_from_list_new();
QDB_FROM_LIST *qdb_from_list_add(QDB_FROM_LIST *list, QDB_FROM_ITEM *item);
QDB_TABLE_REF *qdb_table_ref_add(const char *table);
QDB_TABLE_REF *qdb_table_ref_find(QDB_STMT *stmt, const char *table);

/* Queries */
QDB_TABLE_EXPR *qdb_table_expression_new(QDB_FROM_LIST *from, QDB_EXPR *where, QDB_EXPR *having);
QDB_QUERY_SPEC *qdb_query_spec_new(int quantifier, QDB_EXPR_LIST *select, QDB_TABLE_EXPR *table);
QDB_QUERY_EXPR *qdb_query_term_new(QDB_QUERY_SPEC *spec);
QDB_QUERY_EXPR *qdb_union_new(int kind, int quantifier, QDB_QUERY_EXPR *left, QDB_QUERY_EXPR *right);
QDB_SORT_KEY *qdb_sort_key_new(int direction, int position, QDB_COLREF *column);
QDB_SORT_LIST *qdb_sort_list_new();
QDB_SORT_LIST *qdb_sort_list_add(QDB_SORT_LIST *list, QDB_SORT_KEY *item);

/* UPDATE, INSERT and CREATE TABLE pieces */
QDB_ASSIGNMENT *qdb_assignment_new(const char *column, QDB_EXPR *value);
QDB_ASSIGNMENT_LIST *qdb_assignment_list_new();
QDB_ASSIGNMENT_LIST *qdb_assignment_list_add(QDB_ASSIGNMENT_LIST *list, QDB_ASSIGNMENT *item);
QDB_NAME_ITEM *qdb_name_item_new(const char *name);
QDB_NAME_LIST *qdb_name_list_new();
QDB_NAME_LIST *qdb_name_list_add(QDB_NAME_LIST *list, QDB_NAME_ITEM *item);
QDB_COLUMN_DEF *qdb_column_def_new(const char *name, int type, int length);
QDB_CONSTRAINT *qdb_constraint_new(int kind, QDB_NAME_LIST *columns);
QDB_CONSTRAINT *qdb_check_constraint_new(QDB_EXPR *condition);
QDB_CONSTRAINT *qdb_references_new(const char *table, QDB_NAME_LIST *from_columns, QDB_NAME_LIST *to_columns);
QDB_CONSTRAINT_LIST *qdb_constraint_list_new();
QDB_CONSTRAINT_LIST *qdb_constraint_list_add(QDB_CONSTRAINT_LIST *list, QDB_CONSTRAINT *item);
QDB_TABLE_ELEMENT *qdb_element_column(QDB_COLUMN_DEF *column);
QDB_TABLE_ELEMENT *qdb_element_constraint(QDB_CONSTRAINT *constraint);
QDB_ELEMENT_LIST *qdb_element_list_new();
QDB_ELEMENT_LIST *qdb_element_list_add(QDB_ELEMENT_LIST *list, QDB_TABLE_ELEMENT *element);
int qdb_column_constraints_apply(QDB_COLUMN_DEF *column, QDB_CONSTRAINT_LIST *table_constraints);

/* Column use records of the semantic pass */
QDB_COLUSE *qdb_column_use_new(QDB_COLUMN *slot);
QDB_COLUSE_LIST *qdb_column_use_list_add(QDB_COLUSE_LIST *list, QDB_COLUSE *item);

/* Statement builders: each makes the tree of the current statement. */
QDB_TREE *qdb_select_new(QDB_QUERY_EXPR *query, QDB_SORT_LIST *sort);
QDB_TREE *qdb_create_database_new(const char *name);
QDB_TREE *qdb_drop_database_new(const char *name);
QDB_TREE *qdb_drop_table_new(const char *name);
QDB_TREE *qdb_create_table_new(const char *name, QDB_ELEMENT_LIST *elements);
QDB_TREE *qdb_delete_new(const char *table, QDB_EXPR *where);
QDB_TREE *qdb_update_new(const char *table, QDB_ASSIGNMENT_LIST *assignments, QDB_EXPR *where);
QDB_TREE *qdb_insert_new(const char *table, QDB_NAME_LIST *columns, QDB_EXPR_LIST *values,
                         QDB_QUERY_SPEC *query);

/* CREATE TABLE checks */
int qdb_create_table_check(const char *name, QDB_ELEMENT_LIST *elements);
int qdb_constraint_columns_mark(QDB_CONSTRAINT *constraint, QDB_COLUMN_DEF_LIST *columns);
int qdb_references_check(QDB_CONSTRAINT *constraint, QDB_COLUMN_DEF_LIST *columns, int self_reference);

/* Copies a name into a 33-byte field, cut to 32 characters. */
void qdb_name_set(char *field, const char *name);

/* List append shared by every list type: nothing while an error is set. */
template <class T> QDB_LIST<T> *qdb_list_append(QDB_LIST<T> *list, T *item)
{
    if (qdb_error() || !list || !item)
        return nullptr;
    item->next = nullptr;
    if (list->tail)
        list->tail->next = item;
    else
        list->head = item;
    list->tail = item;
    ++list->count;
    return list;
}

/* Frees a list's items and then the list. */
template <class T> void qdb_list_free(QDB_LIST<T> *list)
{
    if (!list)
        return;
    for (T *item = list->head; item;) {
        T *next = item->next;
        qdb_mem_free(item);
        item = next;
    }
    qdb_mem_free(list);
}

#endif
