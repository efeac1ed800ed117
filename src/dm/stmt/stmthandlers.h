/*
 * stmthandlers.h - the keyword codes of DBMS statements (they number the
 * bits of the capability map) and the table of their handlers.
 */
#ifndef KORV_STMTHANDLERS_H
#define KORV_STMTHANDLERS_H

#include "korv/dmdriver.h"

enum {
    KW_LOGOFF = 1, KW_LOGON = 2, KW_ONERROR = 3, KW_RETVAR = 4, KW_RETURN = 5, KW_ERROR = 7,
    KW_ERROR_CONTINUE = 8, KW_WARN = 9, KW_AUTOCOMMIT = 10, KW_BEGIN = 11, KW_COMMIT = 12, KW_SAVE = 13,
    KW_ROLLBACK = 14, KW_PREPARE_COMMIT = 15, KW_COLUMN_NAMES = 16, KW_ALIAS = 17, KW_SELECT_ALIASES = 18,
    KW_FORMAT = 19, KW_COUNT = 20, KW_START = 21, KW_SUPREPS = 22, KW_UNIQUE = 23, KW_OCCUR = 24,
    KW_CATQUERY = 25, KW_REDIRECT = 26, KW_PRINT = 27, KW_DECLARE = 28, KW_EXECUTE = 29, KW_CLOSE = 30,
    KW_CONTINUE = 31, KW_BINARY = 32, KW_NEXT = 33, KW_CANCEL = 34, KW_SET = 35, KW_SET_BUFFER = 36,
    KW_TYPE = 37, KW_CONNECT = 38, KW_PROC = 39, KW_USE = 40, KW_EXEC = 41, KW_BROWSE = 42, KW_UPDATE = 43,
    KW_CREATE_PROC = 44, KW_CREATE_TRIGGER = 45, KW_DROP_PROC = 46, KW_DROP_TRIGGER = 47,
    KW_DECLARE_CONNECTION = 48, KW_DECLARE_CURSOR = 49, KW_DECLARE_TRANSACTION = 50,
    KW_CLOSE_CONNECTION = 51, KW_CLOSE_CURSOR = 52, KW_CLOSE_TRANSACTION = 53, KW_CONTINUE_UP = 54,
    KW_CONTINUE_DOWN = 55, KW_CONTINUE_TOP = 56, KW_CONTINUE_BOTTOM = 57, KW_STORE = 58,
    KW_TRANSACTION = 59, KW_CLOSE_ALL_CONNECTIONS = 60, KW_FLUSH = 61, KW_SERIAL = 62, KW_CONTINUE_BOT = 63,
    KW_ONENTRY = 64, KW_ONEXIT = 65, KW_CHECKPT_INTERVAL = 66, KW_DISCONNECT = 67, KW_LOCKLEVEL = 68,
    KW_LOCKTIMEOUT = 69, KW_SAVEPOINT = 70, KW_CLOSE_ALL_TRANSACTIONS = 71, KW_SET_NULL = 76,
    KW_DESCRIBE = 77, KW_SQL = 78, KW_BUFFER_DEFAULT = 79, KW_QUERY = 80, KW_RUN = 81,
};
enum { KW_CODE_LIMIT = 128 };

/* A statement handler: its code and the rest of the text. */
using dm_handler_fn = int (*)(int code, const char *rest);

/* The handler of a code, or null when the statement has none here. */
dm_handler_fn dm_statement_handler(int code);
/* The SQL path: SQL, QUERY or RUN with the rest of the text. */
int dm_sql_statement(int code, const char *rest);
const DM_WORD *dm_keyword_table(int *rows);

/* SQL path and cursor statements. */
int dm_stmt_sql(int code, const char *rest);
int dm_sql_execute(bool immediate, const char *text);
int dm_stmt_declare_cursor(int code, const char *rest);
int dm_stmt_execute(int code, const char *rest);
int dm_stmt_exec(int code, const char *rest);
int dm_stmt_next(int code, const char *rest);

/* Connection statements. */
int dm_connection_declare(int code, const char *rest);
int dm_stmt_use(int code, const char *rest);

/* Transaction statements. */
int dm_stmt_transaction_control(int code, const char *rest);
int dm_stmt_transaction_select(int code, const char *rest);
int dm_transaction_declare(int code, const char *rest);
int dm_transaction_close(int code, const char *rest);
int dm_transactions_close_all(int code, const char *rest);
int dm_stmt_autocommit(int code, const char *rest);
DM_TRANSACTION *dm_transaction_find(const char *name);
int dm_transaction_create(const char *name);
void dm_transaction_free(DM_TRANSACTION *t);

#endif
