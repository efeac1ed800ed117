/*
 * dmbound.h - SQL texts whose values travel beside them: the text holds
 * ":name" markers and the values come as bind records in marker order, so
 * a value never becomes statement text and is never parsed.
 */
#ifndef KORV_DM_DMBOUND_H
#define KORV_DM_DMBOUND_H

struct DM_BIND;

/* Runs a DBMS statement (SQL, QUERY or RUN, with an optional selection
   prefix) or an SQL text (with an optional prefix) as the statement path
   runs it without colon expansion, except that the text is declared on the
   selected connection's default cursor and executed with the count values:
   of each record only `literal` (the value's text) and `numeric` (0 text, 1
   integer, 2 decimal) are read. The answer is the path's. */
int dm_dbms_bound(const char *text, const DM_BIND *values, int count);
int dm_sql_bound(const char *text, const DM_BIND *values, int count);

#endif
