/*
 * qdbvalue.h - engine values: NULL tests, copies, type promotion and default
 * lengths, truth values, and the evaluator's own state (scratch buffers for
 * converted values and the cell through which subqueries are run).
 */
#ifndef KORV_QDBVALUE_H
#define KORV_QDBVALUE_H

#include <cstdint>

#include "qdbtree.h"

/* Truth values of three-valued logic. */
enum { QDB_FALSE = 0, QDB_TRUE = 1, QDB_UNKNOWN = -2 };

/* No type: the start of a promotion and the result of an incompatible pair. */
enum { QDB_T_NONE = -1 };

/* A broken-down date and time: second, minute, hour, day 1-31, month 0-11,
 * years since 1900, weekday, day of year, daylight flag. */
enum { QDB_DATE_FIELDS = 9, QDB_DATE_SIZE = 36 };
enum {
    QDB_D_SEC = 0, QDB_D_MIN, QDB_D_HOUR, QDB_D_MDAY, QDB_D_MON, QDB_D_YEAR, QDB_D_WDAY, QDB_D_YDAY,
    QDB_D_ISDST
};

/* Run a subquery: open its query block, and fetch its next row into its
 * result slots (error 6 at the end). Both answer the engine error number.
 * The executors fill this cell; while it is empty a subquery is error 14. */
struct QDB_SUBQUERY_CELL {
    int (*open)(QDB_QUERY_SPEC *query);
    int (*fetch)(QDB_QUERY_SPEC *query);
};

enum { QDB_SCRATCH_COUNT = 5, QDB_DATE_TEXT_SIZE = 20, QDB_NUMBER_TEXT_SIZE = 400 };

struct QdbEvalState {
    QDB_SUBQUERY_CELL subquery{};
    /* numbers written as text; rotating so that two converted operands of
     * one LIKE do not share a buffer */
    char number_text[QDB_SCRATCH_COUNT][QDB_NUMBER_TEXT_SIZE] = {};
    int next_number = 0;
    char date_text[QDB_SCRATCH_COUNT][QDB_DATE_TEXT_SIZE] = {};
    int next_date_text = 0;
    int32_t dates[QDB_SCRATCH_COUNT][QDB_DATE_FIELDS] = {};
    int next_date = 0;
};

QdbEvalState &qdb_eval_state();
void qdb_eval_state_reset();

inline int qdb_value_is_null(const QDB_VALUE *value)
{
    return !value || value->type == QDB_T_NULL || value->type == QDB_T_NOVALUE || value->type == QDB_T_NONE;
}
void qdb_value_set_null(QDB_VALUE *value);
void qdb_value_set_unset(QDB_VALUE *value);
void qdb_value_copy(QDB_VALUE *to, const QDB_VALUE *from);
/* Frees the target's old text or date, then copies with an own text or date. */
int qdb_value_assign(QDB_VALUE *to, const QDB_VALUE *from);

int qdb_type_promote(int a, int b);
int qdb_type_common(int a, int b);
int qdb_type_length(int type);

#endif
