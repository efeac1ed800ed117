/*
 * qdbexec.h - query evaluation: resolving a statement's names when it is
 * prepared, the executors of SELECT, INSERT, UPDATE and DELETE, and the
 * grouping and set functions that the join loop uses.
 */
#ifndef KORV_QDBEXEC_H
#define KORV_QDBEXEC_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "qdbstmt.h"
#include "qdbstore.h"

/* Preparing (qdbquery.cpp): describes the tables, expands "*", resolves
 * column references, names and types result columns, resolves ORDER BY,
 * assigns sort keys, and checks the column lists of INSERT and UPDATE.
 * Answers the engine error number. */
int qdb_query_prepare(QDB_STMT *stmt);
/* Names and types the result columns of every query block again (bind
 * values are known now) and gives them data buffers. */
int qdb_query_type_results(QDB_STMT *stmt);
/* The query blocks of a query expression, left to right. */
int qdb_query_specs(QDB_QUERY_EXPR *query, QDB_QUERY_SPEC **out, int max);

/* Executing (qdbexec.cpp). Each answers the engine error number. */
int qdb_execute_select(QDB_STMT *stmt);
int qdb_execute_insert(QDB_STMT *stmt);
int qdb_execute_update(QDB_STMT *stmt);
int qdb_execute_delete(QDB_STMT *stmt);
/* The next result row of an executed SELECT into its result column list;
 * 6 after the last. */
int qdb_select_next(QDB_STMT *stmt);
/* The SELECT's result column list (the first block's result slots). */
QDB_QUERY_SPEC *qdb_select_spec(QDB_STMT *stmt);
/* Closes every scan and result table the statement holds. */
void qdb_statement_close_scans(QDB_STMT *stmt);
int qdb_block_open(QDB_QUERY_SPEC *spec);
int qdb_block_next(QDB_QUERY_SPEC *spec);
/* Marks a FROM item's columns as having a current row, or none. */
void qdb_item_bind(QDB_FROM_ITEM *item, int bound);
/* Results of the steps that, like the storage layer's, leave the engine
 * error number in qdb_error() and answer only whether they failed. */
enum { QDB_STEP_OK = 0, QDB_STEP_FAILED = -1 };
/* Puts a FROM item's scan back to the first row of its copy: a step result. */
int qdb_item_rewind(QDB_FROM_ITEM *item);
/* Fills the evaluator's subquery cell with the block operations. */
void qdb_exec_install();

/* Equality probes (qdbprobe.cpp). Before an inner FROM item of a block
 * without grouping is read again: reads only the rows that WHERE can
 * accept, when an equality allows. Answers the engine error number. */
int qdb_probe_start(QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item);
/* The item's next row, through the probe or its scan: 0, or the error (6
 * at the end). */
int qdb_item_next(QDB_FROM_ITEM *item);
/* Forgets the probe (its rows belong to the copy being replaced). */
void qdb_probe_forget(QDB_FROM_ITEM *item);
/* Orders the FROM items of a SELECT block without grouping so that each
 * one after the first is, where it can be, joined by an equality of
 * columns to one before it: its rows are then found by a probe instead of
 * being read for every row of the tables before it. */
void qdb_join_order(QDB_BLOCK *block);
/* The conditions that AND joins, in the order they are evaluated. */
void qdb_conjuncts(QDB_EXPR *e, std::vector<QDB_EXPR *> &out);
/* The slot a column reference reads (none for a grouping column). */
const QDB_COLUMN *qdb_column_slot(const QDB_EXPR *e);
bool qdb_slot_of_item(const QDB_COLUMN *slot, const QDB_FROM_ITEM *item);
/* A comparison of two columns or constants of one type other than DOUBLE:
 * nothing is converted, so it cannot fail or warn. */
bool qdb_quiet_condition(const QDB_EXPR *e);

/* Condition levels (qdblevel.cpp). For a block of two or more FROM items
 * without grouping whose WHERE is an AND of quiet comparisons of its own
 * columns: gives each item the comparisons that only its columns decide
 * (its copy keeps just the rows where they are true) and those that its
 * row decides together with the items before it (checked as its row is
 * joined), and sets the block's where_split. Called once the join order
 * is fixed; answers the engine error number. */
int qdb_join_levels(QDB_BLOCK *block);
/* 1 when every condition in the list is true, 0 when one is not, -1 on
 * error. */
int qdb_levels_hold(QDB_EXPR *const *conds, int count);

/* For the copy of a FROM table: when WHERE holds "column = constant or
 * bind value" (only quiet conditions before it) and the table has a kept
 * index on that column, the rows whose column equals the value and those
 * where it is NULL (1); 0 when every row must be read; -1 on error. */
int qdb_prefilter_rows(QDB_QUERY_SPEC *spec, QDB_FROM_ITEM *item, QDB_SCAN *base, QDB_ROW_LIST *equal,
                       QDB_ROW_LIST *nulls);
/* The same for the WHERE of an UPDATE or DELETE. */
int qdb_prefilter_where(QDB_EXPR *where, QDB_FROM_ITEM *item, QDB_SCAN *base, QDB_ROW_LIST *equal,
                        QDB_ROW_LIST *nulls);

/* Grouping (qdbgroup.cpp). */
int qdb_has_grouping(QDB_FROM_ITEM *first);
int qdb_group_fetch(QDB_FROM_ITEM *item);
int qdb_group_advance(QDB_QUERY_SPEC *spec);
int qdb_group_same(QDB_FROM_ITEM *item);
int qdb_group_save(QDB_FROM_ITEM *item);
/* Drops the saved grouping copies, the ended flag and both positions. */
void qdb_group_forget(QDB_FROM_ITEM *item);
void qdb_group_drop_copies(QDB_FROM_ITEM *item);
/* 1 when two slots hold the same value, NULL counting equal to NULL. */
int qdb_slot_same(const QDB_COLUMN *a, const QDB_COLUMN *b);

/* Set functions. */
void qdb_aggregate_reset(QDB_SETFUNC *f);
int qdb_aggregate_accumulate(QDB_SETFUNC *f);
void qdb_aggregate_finish(QDB_SETFUNC *f);
void qdb_aggregates_reset(QDB_SETFUNC_LIST *list);
int qdb_aggregates_accumulate(QDB_SETFUNC_LIST *list);
void qdb_aggregates_finish(QDB_SETFUNC_LIST *list);

/* The executors' process-wide state: the argument values that each DISTINCT
 * set function has met in its current group. */
struct QdbExecState {
    std::map<const QDB_SETFUNC *, std::set<std::string>> seen;
};
QdbExecState &qdb_exec_state();
void qdb_exec_state_reset();

#endif
