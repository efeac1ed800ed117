/*
 * qpljoin.h - start-up joins QPL's statements to the display's services.
 */
#ifndef KORV_MAIN_QPLJOIN_H
#define KORV_MAIN_QPLJOIN_H

void qpl_display_join();

/* Runs an SQL text with bind markers through the database manager, the
   values in marker order; the manager's answer. */
int qpl_sql_run_bound(const char *sql, const char *const *values, int count);

#endif
