/*
 * qdbjournal.h - the journal beside each writable database: records of every
 * change, transaction and statement brackets, and the logical undo.
 */
#ifndef KORV_QDBJOURNAL_H
#define KORV_QDBJOURNAL_H

#include <cstdio>

#include "qdbfile.h"

enum { QDB_JOURNAL_HEADER = 8, QDB_JOURNAL_BUFFER = 65536 };

/* The journal name: "j" and the digit before the last path component. The
 * answer is a new guarded block (null with error 1). */
char *qdb_journal_name(const char *db_name, int digit);

/* Makes the journal of a database opened read-write: recovers a crashed
 * run's journal, keeps it as "j0", starts "j1". -1 when no journal could be
 * made (the caller falls back to read-only). */
int qdb_journal_open(QDB_DB *db, int *os_error = nullptr);

/* The file holds all that was committed and nothing else: an empty
 * transaction ends the journal, so that the next open carries out nothing
 * again (the file may have been copied or changed since). */
int qdb_journal_closed(QDB_DB *db);
/* Writes the records still in the journal's buffer and forces the journal
 * to disk; 0 or -1 with the error. */
int qdb_journal_force(QDB_DB *db);

int qdb_journal_record(QDB_DB *db, int letter, long offset, int length, const void *old_bytes,
                       const void *new_bytes);
int qdb_journal_alloc(QDB_DB *db, long page);
int qdb_journal_free(QDB_DB *db, long link, long first);

int qdb_transaction_begin(QDB_DB *db);
int qdb_transaction_commit(QDB_DB *db);
int qdb_transaction_undo(QDB_DB *db);
/* Two-phase commit: the running transaction's changes go to the journal
 * under a name (1 to 30 characters) and stay there, surviving a crash,
 * until the prepared transaction is committed or undone. */
int qdb_transaction_prepare(QDB_DB *db, const char *xid);
int qdb_transaction_commit_prepared(QDB_DB *db);
int qdb_transaction_undo_prepared(QDB_DB *db);
int qdb_statement_begin(QDB_DB *db);
int qdb_statement_end(QDB_DB *db);
int qdb_statement_undo(QDB_DB *db);
int qdb_undo(QDB_DB *db, long stop);

/* Writes back every page buffer of the database and forces the file to disk. */
int qdb_database_sync(QDB_DB *db);

#endif
