/*
 * stmthandlers.h - the table of the handlers of DBMS statements by keyword
 * code (the codes live in korv/dmdriver.h, since drivers set capability bits
 * by them).
 */
#ifndef KORV_STMTHANDLERS_H
#define KORV_STMTHANDLERS_H

#include "korv/dmdriver.h"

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
/* SQL, QUERY or RUN with the values of a bound text (values non-null,
   count of them), or unbound (null). */
int dm_sql_run(int code, const char *rest, const DM_BIND *values, int count);
int dm_sql_execute(bool immediate, const char *text, const DM_BIND *values, int count);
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
/* Request 19 with the text as the argument. */
int dm_transaction_declare_request(char *text);
int dm_transaction_close(int code, const char *rest);
int dm_transactions_close_all(int code, const char *rest);
int dm_stmt_autocommit(int code, const char *rest);
DM_TRANSACTION *dm_transaction_find(const char *name);
int dm_transaction_create(const char *name);
void dm_transaction_free(DM_TRANSACTION *t);

#endif
