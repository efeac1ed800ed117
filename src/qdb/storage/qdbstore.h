/*
 * qdbstore.h - table scans, row changes, saved positions, result tables, and
 * the external merge sort behind sorted scans.
 */
#ifndef KORV_QDBSTORE_H
#define KORV_QDBSTORE_H

#include <cstdio>

#include "qdbfile.h"

using QDB_COMPARE_FN = int (*)(const unsigned char *a, const unsigned char *b, int width);

struct QDB_SORTKEY {
    QDB_COMPARE_FN compare;
    int offset;
    int width;
    int direction; /* 1 ascending, -1 descending, 0 not a key */
};

/* Where a row of a scan stands, and its place in scan order. */
struct QDB_ROW_AT {
    long ordinal;
    long page;
    int index;
};
struct QDB_ROW_LIST {
    const QDB_ROW_AT *rows;
    long count;
};
struct QDB_KEY_INDEX; /* qdbkeyindex.cpp */

struct QDB_SAVED {
    QDB_SAVED *next;
    long page;
    int index;
    int count;
    long row_offset;
    int row_length;
    unsigned char *row;
};

struct QDB_SCAN {
    QDB_SCAN *next;
    QDB_SCAN *prev;
    FILE *file;
    QDB_TABLE *table;
    long chain;
    long page;
    int index;
    int count;
    long row_offset;
    int row_length;
    unsigned char *row;
    QDB_SAVED *saved;
    int nkeys;
    QDB_SORTKEY *keys;
    /* page links followed since the rewind, and how many the file can hold
     * (0 until first needed): more links than pages is a loop */
    long links;
    long link_limit;
    /* the slot array fixed by qdb_scan_bind, its length, and per column of
     * the table (as it was then) the slot of that array, or null */
    QDB_COLUMN *bound;
    int bound_count;
    const QDB_COLUMN *bound_table_columns;
    QDB_COLUMN **slot_of;
    /* the table columns that have a slot there, each with where it starts
     * in a row (pairs), and their count: a row read decodes just these */
    int *reads;
    int read_count;
    /* its rows by the value of one column (qdb_scan_index), or null */
    QDB_KEY_INDEX *key_index;
};

QDB_SCAN *qdb_scan_open(QDB_DB *db, const char *table, int count, QDB_COLUMN *columns);
int qdb_scan_rewind(QDB_SCAN *scan);
/* Fixes the slot array that the scan's rows go to and come from: a later
 * call with this array finds each column's slot without comparing names.
 * The names in the array must not change while the scan is open. With
 * `wanted` (one flag per slot), rows read fill only the wanted slots. */
int qdb_scan_bind(QDB_SCAN *scan, int count, QDB_COLUMN *columns, const unsigned char *wanted = nullptr);
/* Indexes the rows from the scan's position to its end by the value of the
 * column read into the bound slot, unless done already: the index lives
 * until the scan closes; the scan keeps its position. 0; 1 when the
 * column is not an integer or character column of the bound array; -1
 * with the error. */
int qdb_scan_index(QDB_SCAN *scan, const QDB_COLUMN *slot, int keep_only = 0);
/* keep_only: only an index kept for the whole table (1 when there is none
 * yet). Kept indexes of a file being closed are forgotten (null: all). */
void qdb_key_indexes_forget(FILE *file);
/* The indexed rows whose column equals the key (of the column's type), and
 * those where it is NULL, each in scan order; -1 without an index. */
int qdb_scan_index_find(const QDB_SCAN *scan, const QDB_VALUE *key, QDB_ROW_LIST *equal, QDB_ROW_LIST *nulls);
/* The next qdb_scan_next reads the row that stands there. */
int qdb_scan_seek(QDB_SCAN *scan, const QDB_ROW_AT *at);
void qdb_key_index_free(QDB_KEY_INDEX *index);
/* Keeps the declared keys' indexes of the table up to date: a row at that
 * offset, of that length, changed from old_row to new_row (null old: an
 * insert; null new: a delete). */
void qdb_key_index_row(const QDB_TABLE *t, long row_offset, int length, const unsigned char *old_row,
                       const unsigned char *new_row);
int qdb_scan_next(QDB_SCAN *scan, int count, QDB_COLUMN *columns);
int qdb_scan_update(QDB_SCAN *scan, int count, QDB_COLUMN *columns);
int qdb_scan_delete(QDB_SCAN *scan);
int qdb_table_append(QDB_SCAN *scan, int count, QDB_COLUMN *columns);
/* Appends the row that another scan read last, as it is stored: the two
 * tables must have the same columns (qdb_rows_alike). */
int qdb_table_append_row_of(QDB_SCAN *scan, const QDB_SCAN *from);
/* True when rows of the two scans' tables are stored alike. */
bool qdb_rows_alike(const QDB_SCAN *a, const QDB_SCAN *b);
int qdb_scan_close(QDB_SCAN *scan);
QDB_SAVED *qdb_scan_save(QDB_SCAN *scan);
int qdb_scan_restore(QDB_SCAN *scan, QDB_SAVED *saved);
/* Saves the scan's position again into a position it saved before; -1
 * when that one cannot hold its row. */
int qdb_scan_save_again(QDB_SCAN *scan, QDB_SAVED *saved);
int qdb_scan_forget(QDB_SCAN *scan, QDB_SAVED *saved);
int qdb_scan_at_saved(const QDB_SCAN *scan, const QDB_SAVED *saved);
void qdb_scans_close_for(QDB_DB *db);
/* After a rollback that forgot the held writes: scans of the database
 * whose page is no longer in the file end there. */
void qdb_scans_after_discard(QDB_DB *db);
QDB_SCAN *qdb_result_table(QDB_DB *db, int count, QDB_COLUMN *columns);
int qdb_row_length(const QDB_TABLE *table);

/* The storage's own row writers, which may touch catalog tables. */
int qdb_row_append(QDB_SCAN *scan, int count, QDB_COLUMN *columns);
int qdb_row_delete(QDB_SCAN *scan);

/* Sorts a file of n records of length L in place; 0, or -1 with the error
 * (1 when not even two records fit in memory, 20 for a file). */
using QDB_RECORD_COMPARE = int (*)(const unsigned char *a, const unsigned char *b, void *context);
int qdb_file_sort(FILE *stream, int length, long count, QDB_RECORD_COMPARE compare, void *context);

/* A new temporary file, made exclusively: its name in a guarded block that
 * the caller owns, and the stream opened for reading and writing. */
FILE *qdb_temp_file(char **name);

#endif
