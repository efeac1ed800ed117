/*
 * qdbeval.h - expression evaluation: values and describe mode, conditions in
 * three-valued logic, and the operators the two use.
 */
#ifndef KORV_QDBEVAL_H
#define KORV_QDBEVAL_H

#include "qdbvalue.h"

/* Answers the engine error number. With describe set, only the result's type
 * and length are made. A column reference copies its name into column_name
 * (QDB_NAME_SIZE bytes) when one is given. */
int qdb_eval_value(QDB_EXPR *expr, QDB_VALUE *out, int describe, char *column_name);
/* Truth value; in partial mode subqueries are not run and count as UNKNOWN. */
int qdb_eval_condition(QDB_EXPR *expr, int partial);

/* -1, 0, 1; -2 when either is NULL or the types differ (error 16). */
int qdb_compare(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_eq(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_ne(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_lt(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_gt(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_le(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_ge(const QDB_VALUE *a, const QDB_VALUE *b);
int qdb_between(const QDB_VALUE *x, const QDB_VALUE *low, const QDB_VALUE *high);
int qdb_is_null_eval(const QDB_VALUE *a);
int qdb_like_eval(const QDB_VALUE *value, const QDB_VALUE *pattern, const QDB_VALUE *escape);
int qdb_and(int a, int b);
int qdb_or(int a, int b);
int qdb_not(int a);

/* Arithmetic: the operands' types must be equal (else error 16); a NULL
 * operand, a date or text operand, or a division by zero gives NULL. Answer
 * the engine error number. */
int qdb_add(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out);
int qdb_sub(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out);
int qdb_mul(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out);
int qdb_div(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out);
int qdb_plus(const QDB_VALUE *a, QDB_VALUE *out);
int qdb_minus(const QDB_VALUE *a, QDB_VALUE *out);

#endif
