/*
 * qdberror.h - the engine's error numbers and the calls that set and read
 * the current one. Every layer reports through these; they need nothing else
 * of the engine.
 */
#ifndef KORV_QDBERROR_H
#define KORV_QDBERROR_H

/* Engine error numbers; their texts are messages QDB_MSG_BASE + n. */
enum {
    QDB_MSG_BASE = 53504,
    QDB_ERR_MEMORY = 1,
    QDB_ERR_DUP_CORRELATION = 2,
    QDB_ERR_STMT_EXISTS = 3,
    QDB_ERR_NO_DATABASE = 4,
    QDB_ERR_BIND_COUNT = 5,
    QDB_ERR_NO_MORE_ROWS = 6,
    QDB_ERR_AMBIGUOUS_COLUMN = 7,
    QDB_ERR_NO_COLUMN = 8,
    QDB_ERR_DUP_TABLE = 9,
    QDB_ERR_SYNTAX = 10,
    QDB_ERR_DUP_ASSIGNED = 11,
    QDB_ERR_UNSUPPORTED = 14,
    QDB_ERR_AGGREGATE = 15,
    QDB_ERR_TYPE_MISMATCH = 16,
    QDB_ERR_NO_CURRENT_ROW = 17,
    QDB_ERR_BAD_DATABASE = 18,
    QDB_ERR_FILE = 20,
    QDB_ERR_NO_FILE = 21,
    QDB_ERR_TABLE_EXISTS = 22,
    QDB_ERR_CATALOG = 23,
    QDB_ERR_NO_TABLE = 24,
    QDB_ERR_BAD_DATE = 25,
    QDB_ERR_BAD_TYPE = 26,
    QDB_ERR_TABLE_IN_USE = 27,
    QDB_ERR_SORT_COLUMN = 28,
    QDB_ERR_SMALLINT_RANGE = 29,
    QDB_ERR_DATABASE_EXISTS = 30,
    QDB_ERR_DATABASE_OPEN = 31,
    QDB_ERR_DUP_COLUMN = 32,
    QDB_ERR_WORK_DATABASE = 33,
    QDB_ERR_INSERT_COUNT = 34,
    QDB_ERR_COLUMN_COUNT = 35,
    QDB_ERR_ROW_TOO_LONG = 36,
    QDB_ERR_END_OF_GROUP = 37,
    QDB_ERR_SUBQUERY_ROWS = 38,
    QDB_ERR_READ_ONLY = 39,
    QDB_ERR_NO_JOURNAL = 40,
    QDB_ERR_INTERNAL = 41,
    QDB_ERR_KEY_NULLABLE = 42,
    QDB_ERR_TWO_PRIMARY_KEYS = 43,
    QDB_ERR_DUP_KEY = 44,
    QDB_ERR_NULL_IN_NOT_NULL = 45,
    QDB_ERR_SUM_RANGE = 46,
    QDB_ERR_PREPARED = 47,    /* a prepared transaction holds the database */
    QDB_ERR_NO_PREPARED = 48, /* no prepared transaction of that name */
};

/* Details of error 41: where the engine found itself inconsistent. */
enum {
    QDB_DETAIL_CONDITION = 1,        /* a condition node of no known kind */
    QDB_DETAIL_CONDITION_OP = 2,     /* a condition operator without its row, or not a truth operator */
    QDB_DETAIL_CONDITION_COUNT = 3,  /* its operand count differs from its row's */
    QDB_DETAIL_CONDITION_ARITY = 4,  /* its operand count is outside 1-3 */
    QDB_DETAIL_EXPRESSION = 5,       /* an expression node of no known kind */
    QDB_DETAIL_EXPRESSION_OP = 6,    /* an operator without its row, or not a value operator */
    QDB_DETAIL_EXPRESSION_COUNT = 7, /* its operand count differs from its row's */
    QDB_DETAIL_EXPRESSION_ARITY = 8, /* its operand count is outside 1-3 */
    QDB_DETAIL_SCAN_RESTORE = 8,     /* a saved scan position could not be restored */
    QDB_DETAIL_NO_TARGET = 9,        /* a statement block without its result list or target */
    QDB_DETAIL_BAD_GUARD = 10,       /* a memory block with a bad guard */
    QDB_DETAIL_ORDER_AFTER_ERROR = 11, /* an error already set when ORDER BY is resolved */
};

/* Sets the engine error number (and detail for error 41). */
void qdb_set_error(int error, int detail = 0);
int qdb_error();

/* Sets the error and says what it is about, for its text: the cause (may be
 * null), the table (may be null) and the file (may be null), e.g.
 * "table customers: a row count leaves its page (orders.db)". The words
 * stay with that error number until the next call of the engine. */
void qdb_set_error_about(int error, const char *cause, const char *table, const char *file);
/* The same words for a number that is not the error (a warning). */
void qdb_set_about(int number, const char *cause, const char *table, const char *file);
/* The words for the error, or "" when it has none. */
const char *qdb_error_about(int error);
/* Forgets them; each call of the engine starts so. */
void qdb_error_about_clear();

#endif
