/*
 * qdbfile.h - one database file of 1024-byte pages and its catalog: the open
 * database record, table descriptors and their page buffers, the work
 * database, table create/lookup/drop and page allocation.
 */
#ifndef KORV_QDBFILE_H
#define KORV_QDBFILE_H

#include <cstdint>
#include <cstdio>

#include "qdbio.h"
#include "qdbtree.h"

enum {
    QDB_PAGE_SIZE = 1024,
    QDB_FILE_SIZE_NEW = 3072,
    QDB_SYSTABS_PAGE = 64,   /* first systabs page, inside the header page */
    QDB_SYSCOLS_PAGE = 1024,
    QDB_FREE_HEAD = 12,      /* header offset of the free-page list */
    QDB_PAGE_DATA = 6,       /* rows start here in every page */
    QDB_ROW_MAX = 1018,
    QDB_SYSTABS_ROW = 49,
    QDB_SYSCOLS_ROW = 77,
    QDB_SEEK_IN_ROW = 43,    /* the seek value inside a systabs row */
    QDB_NOT_NULL_BIT = 0x400,
    QDB_XID_SIZE = 31,       /* a prepared transaction's name: 30 characters and a NUL */
};

/* Table types; QDB_TT_READ_ONLY is added for a read-only database. */
enum { QDB_TT_CATALOG = 0, QDB_TT_USER = 1, QDB_TT_RESULT = 2, QDB_TT_READ_ONLY = 4 };

/* Open modes of qdb_dbfile_open. */
enum { QDB_OPEN_READ = 0, QDB_OPEN_WRITE = 1, QDB_OPEN_CREATE = 2 };

/* One page buffer; offset -1 when it holds no page. */
struct QDB_PAGE {
    FILE *stream;
    long offset;
    int dirty;
    /* its structure was checked since it was read (qdb_page_check) */
    int checked;
    unsigned char bytes[QDB_PAGE_SIZE];
};

struct QDB_DB {
    QDB_DB *next;
    int read_only;
    FILE *file;
    FILE *journal;
    long transaction_start;
    long statement_start;
    char *name;
    /* the work database: writable, and journal calls do nothing */
    int unjournalled;
    /* opens of the same file share this record */
    int references;
    uint64_t device;
    uint64_t inode;
    /* the journal's length: where its next record goes */
    long journal_end;
    /* held writes of the running transaction were written before its
     * commit (qdb_database_sync): a rollback must undo them on disk */
    int written_early;
    /* commits wrote their blocks to the file without forcing it: until it
     * is forced, the journal's images are what holds them */
    int file_unsynced;
    /* records not yet written (journal_buffered bytes ending at
     * journal_end), and a failed write of them: the transaction's records
     * are lost, it can only be rolled back */
    unsigned char *journal_buffer;
    long journal_buffered;
    int journal_lost;
    /* counts every change of a row, so that what was read about the
     * tables (a kept index) is known to be out of date */
    long changes;
    /* the name of the transaction prepared and not yet committed or
     * rolled back, empty when none: until then nothing else may run */
    char prepared[QDB_XID_SIZE];
};

struct QDB_TABLE {
    QDB_TABLE *next;
    QDB_TABLE *prev;
    QDB_DB *db;
    QDB_PAGE *page;
    char name[QDB_NAME_SIZE];
    int type;
    long seek_position;
    long first_page;
    long hint;
    int ncols;
    QDB_COLUMN *columns;
    /* set when a rollback removed the table under an open scan */
    int gone;
    /* its rows' length once qdb_row_length found it, else 0 */
    mutable int row_length;
};

struct QDB_SCAN;

/* Process-wide state of the storage layer. */
struct QdbStoreState {
    QDB_DB *open = nullptr;
    QDB_TABLE *tables = nullptr;
    QDB_SCAN *scans = nullptr;
    QDB_DB *work = nullptr;
    char *work_name = nullptr;
    QDB_PAGE *shared_page = nullptr;
    unsigned char *row_buffer = nullptr;
    long result_counter = 0;
    /* tests look at these */
    int sort_runs = 0;
    int sort_files = 0;
    long rows_read = 0; /* rows that scans fetched */
    /* tests: every allocation of a sort's work area fails */
    int fail_sort_memory = 0;
    /* bytes of sort records a sorted scan keeps in memory before it uses
     * a sort file (tests lower it) */
    long sort_memory = 32L << 20;
};

QdbStoreState &qdb_store();
/* Closes every scan and database and removes the work database; for tests. */
void qdb_store_reset();

/* Says what failed on a file of an open database (or the work database):
 * error 20 with the system's reason and the file's name. */
void qdb_file_failed(FILE *stream);

/* Positioned file access; -1 with error 20 on failure. A write is flushed. */
int qdb_read_at(FILE *stream, long offset, void *buffer, size_t count);
int qdb_write_at(FILE *stream, long offset, const void *buffer, size_t count);
/* A zero-filled block from the engine's guarded memory (error 1). */
void *qdb_zalloc(size_t size);

/* Databases. */
int qdb_database_create(const char *name, const char *prefix);
QDB_DB *qdb_dbfile_open(const char *name, const char *prefix, int mode);
QDB_DB *qdb_database_attach(const char *name, const char *prefix);
int qdb_database_detach(QDB_DB *db);
int qdb_database_drop(const char *name, const char *prefix);
int qdb_workspace_init();
void qdb_workspace_release();
int qdb_catalog_init(QDB_DB *db);
int qdb_dbfile_check(FILE *stream);
long qdb_page_alloc(FILE *stream);
int qdb_page_chain_free(FILE *stream, long first);
/* The offset of the zero link that ends the free list, or -1 (error 18). */
long qdb_free_list_end(FILE *stream);

/* After the undo of a crashed run: puts the pages that no chain holds on
 * the free list, when every chain of the file is sound. */
int qdb_reclaim_pages(QDB_DB *db);

/* Pages: the extent of the page at an offset (960 for the first systabs
 * page), and the page that holds a file position. */
int qdb_page_extent(long page);
long qdb_page_of(long position);
QDB_PAGE *qdb_page_new();
int qdb_page_load(QDB_PAGE *page, FILE *stream, long offset);
int qdb_page_write_back(QDB_PAGE *page);
int qdb_page_switch(QDB_PAGE *page, FILE *stream, long offset);
void qdb_page_forget(QDB_PAGE *page);

/* Checks a table page just read, once per read: its link, row count and
 * rows (columns may be null: then the rows' layout is not checked). 0, or
 * -1 with error 18 naming the table and the file, the table then marked
 * damaged. */
int qdb_page_check(QDB_PAGE *page, const char *table, const char *file, int ncols, const QDB_COLUMN *columns,
                   int length);
int qdb_table_page_check(QDB_TABLE *t, QDB_PAGE *page, int length);
/* Tables found damaged in a file: no row of them is changed any more. */
void qdb_table_mark_damaged(FILE *file, const char *table);
int qdb_table_damaged(FILE *file, const char *table);
/* Forgets the marks of a file being closed (null: of every file). */
void qdb_damaged_forget(FILE *file);

/* Tables. */
QDB_TABLE *qdb_table_lookup(QDB_DB *db, const char *name);
int qdb_table_column_count(QDB_DB *db, const char *name);
int qdb_table_describe(QDB_DB *db, const char *name, QDB_COLUMN *columns);
int qdb_table_create(QDB_DB *db, const char *name, int count, const QDB_COLUMN *columns, int type);
int qdb_table_create_with_keys(QDB_DB *db, const QDB_TREE *statement);
/* The first column of each PRIMARY KEY and UNIQUE key declared for the
 * table, by its number among the table's columns, into `columns` (at most
 * `max`); their count, or -1 with the error. */
int qdb_table_key_columns(QDB_DB *db, const QDB_TABLE *table, int *columns, int max);
int qdb_table_drop(QDB_DB *db, const char *name);
int qdb_catalog_protected(const char *name);
int qdb_type_width(int type, int declared);
/* Writes back and frees one descriptor, or every descriptor of a database. */
void qdb_table_release(QDB_TABLE *table);
void qdb_tables_release(QDB_DB *db);
/* After an undo: write back and drop the database's descriptors, re-read
 * the ones that open scans hold, forget the shared buffer. */
void qdb_tables_refresh(QDB_DB *db);

/* DROP TABLE and CREATE TABLE as whole statements: commit the running
 * transaction, run in a statement bracket, and (DROP) commit again, so that
 * a later rollback cannot bring back half of a dropped table. */
int qdb_table_create_statement(QDB_DB *db, const QDB_TREE *statement);
int qdb_table_drop_statement(QDB_DB *db, const char *name);

#endif
