/*
 * qdbstmt.h - the statement record: everything one named statement owns, and
 * the list of all statements.
 */
#ifndef KORV_QDBSTMT_H
#define KORV_QDBSTMT_H

#include "qdbmem.h"
#include "qdbtree.h"

struct QDB_DB;

struct QDB_STMT {
    QDB_STMT *next;
    char name[QDB_NAME_SIZE];
    QDB_DB *db;
    QDB_CONTEXT context;
    QDB_TREE *tree;
    int bind_count;
    QDB_PARAM_LIST binds;   /* bind markers, in order of appearance */
    QDB_BLOCK_LIST blocks;  /* every query block */
    QDB_BLOCK *block;       /* top of the block stack */
    QDB_TABLE_LIST tables;  /* every table the statement names */
};

QDB_STMT *qdb_statement_record_new(const char *name);
void qdb_statement_record_remove(QDB_STMT *stmt);

/* Frees every block of the statement's context and forgets its tree. */
void qdb_statement_clear(QDB_STMT *stmt);

/* Parses text into the statement's tree (the parse steps of preparing): the
 * statement is current and its context pushed while the parser runs; on any
 * error the statement is left empty. Answers the engine error number. */
int qdb_statement_parse(QDB_STMT *stmt, const char *text);

#endif
