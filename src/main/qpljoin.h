/*
 * qpljoin.h - QPL's bound SQL statements run by the database manager.
 */
#ifndef KORV_MAIN_QPLJOIN_H
#define KORV_MAIN_QPLJOIN_H

/* Runs a statement with bind markers through the database manager (kind
   QPL_BOUND_SQL or QPL_BOUND_DBMS), the values in marker order; the
   manager's answer. */
int qpl_sql_run_bound(int kind, const char *text, const char *const *values, int count);

#endif
