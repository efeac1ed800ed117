/*
 * sqlbound.h - a QPL statement whose value references became bind markers,
 * run by the database manager with its values beside the text.
 */
#ifndef KORV_QPL_SQLBOUND_H
#define KORV_QPL_SQLBOUND_H

/* Kinds of a bound statement: those of the database hook. */
enum { QPL_BOUND_DBMS = 0, QPL_BOUND_SQL = 1 };

/* Runs a statement with bind markers (kind QPL_BOUND_SQL: an SQL text;
   QPL_BOUND_DBMS: SQL, QUERY or RUN; either with its selection prefix),
   the values in marker order; answers as the database hook answers a
   statement. */
int qpl_sql_run_bound(int kind, const char *text, const char *const *values, int count);

#endif
