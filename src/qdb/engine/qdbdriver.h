/*
 * qdbdriver.h - the engine's programming interface: databases, named
 * statements, prepare, describe, execute, fetch, commit and rollback. Every
 * call clears the engine error first and answers the engine error number.
 */
#ifndef KORV_QDBDRIVER_H
#define KORV_QDBDRIVER_H

#include <cstdint>

#include "qdbconv.h"
#include "qdbfile.h"
#include "qdbstmt.h"

/* A column array: result columns (describe, fetch) or bind values
 * (execute). */
struct QDB_COLUMN_ARRAY {
    int16_t capacity;
    int16_t count;
    QDB_BINDING *entries;
};

int qdb_database_open(QDB_DB **db, const char *name);
int qdb_database_close(QDB_DB *db);
/* The handle of "@SYSTEM", on which only CREATE and DROP DATABASE run. */
QDB_DB *qdb_system_database();

int qdb_statement_new(QDB_DB *db, QDB_STMT **stmt, const char *name);
int qdb_statement_prepare(QDB_STMT *stmt, const char *text);
int qdb_describe_columns(QDB_STMT *stmt, QDB_COLUMN_ARRAY *columns);
int qdb_statement_execute(QDB_STMT *stmt, QDB_COLUMN_ARRAY *binds);
int qdb_fetch(QDB_STMT *stmt, QDB_COLUMN_ARRAY *columns);
int qdb_statement_free(QDB_STMT *stmt);
int qdb_commit(QDB_DB *db);
int qdb_rollback(QDB_DB *db);
/* Two-phase commit. Prepare ends the running transaction under a name (1
 * to 30 characters): its changes are on disk and survive a crash, and
 * nothing else runs on the database (error 47) until commit or rollback
 * of that name (error 48 for another name) ends it, in this process or
 * after the database is opened again. */
int qdb_prepare(QDB_DB *db, const char *xid);
int qdb_commit_prepared(QDB_DB *db, const char *xid);
int qdb_rollback_prepared(QDB_DB *db, const char *xid);
/* The name of the database's prepared transaction; empty when none. */
const char *qdb_prepared_name(const QDB_DB *db);
/* The text of an engine error (message QDB_MSG_BASE + error), cut to the
 * buffer; error 41 gets its detail number appended when it fits. */
void qdb_error_text(int error, char *buffer, int size);

#endif
