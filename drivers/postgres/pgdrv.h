/*
 * pgdrv.h - the parts of the PostgreSQL driver library: its state per
 * connection and per cursor, and the functions one file offers another.
 */
#ifndef KORV_PGDRV_H
#define KORV_PGDRV_H

#include <libpq-fe.h>

#include <string>
#include <vector>

#include "korv/dmdriver.h"

/* One connection: the library's handle and the prepared statements that
 * could not be dropped while the transaction was failed. */
struct PgCursor;
struct PgConn {
    PGconn *pg = nullptr;
    std::vector<std::string> stale;
    std::vector<PgCursor *> cursors; /* owned; freed at the latest with the connection */
};

/* One cursor: its prepared statement, the values bound to it and the
 * result of its last execution, read a row at a time. */
struct PgCursor {
    unsigned long serial = 0;                /* matches its cursor area */
    std::string name;                        /* prepared statement; empty: none */
    int params = 0;                          /* its $n markers */
    std::vector<std::string> values;         /* bound values by marker */
    std::vector<char> nulls;                 /* 1: the value is null */
    PGresult *result = nullptr;              /* the last execution's rows */
    int next_row = 0;                        /* next row to hand out */
    std::vector<DM_RESULT_COLUMN *> columns; /* the manager's buffers by column */
};

/* The driver and connection and cursor data the manager keeps for us: one
 * pointer each. */
struct PgConnArea {
    PgConn *conn;
};
struct PgCursorArea {
    PgCursor *cursor;
    unsigned long serial;
};

const DM_SERVICES *pg_services();
DM_ENGINE *pg_engine();
PgConn *pg_conn(DM_ENGINE *e);
PgCursor *pg_cursor(DM_ENGINE *e);

/* Errors into the manager's status record; DM_DRIVER_FAILED. */
int pg_failed(DM_ENGINE *e, PGconn *pg, const PGresult *res);
int pg_failed_text(DM_ENGINE *e, const char *sqlstate, const std::string &text);

/* Runs what was sent and waits for its result, cancelling the statement
 * when the user interrupts; null only when the connection is gone. */
PGresult *pg_wait(PGconn *pg);
/* A statement without values, its result checked; 0 or DM_DRIVER_FAILED. */
int pg_command(DM_ENGINE *e, PgConn *c, const char *sql);
/* Opens a transaction when none is open. */
int pg_begin(DM_ENGINE *e, PgConn *c);

int pg_logon(DM_ENGINE *e);
int pg_logoff(DM_ENGINE *e);
int pg_commit(DM_ENGINE *e);
int pg_rollback(DM_ENGINE *e);
int pg_exec_immediate(DM_ENGINE *e);

int pg_prepare(DM_ENGINE *e);
int pg_bind(DM_ENGINE *e);
int pg_execute(DM_ENGINE *e);
/* Drops the cursor's statement; with release also its record. */
int pg_cursor_drop(DM_ENGINE *e, bool release);
int pg_cursor_cancel(DM_ENGINE *e);
int pg_column_count(DM_ENGINE *e);
int pg_describe(DM_ENGINE *e);
int pg_column_ready(DM_ENGINE *e);
int pg_fetch(DM_ENGINE *e);

/* The statement text with the manager's ":name" markers as $1, $2 ...;
 * the count of markers in *count. */
std::string pg_markers_numbered(const char *text, int *count);

int pg_date_literal(DM_ENGINE *e);
int pg_date_bind(DM_ENGINE *e);

#endif
