/*
 * dmbound.h - SQL texts whose values travel beside them: the text holds
 * ":name" markers and the values come as the items of EXECUTE USING, so a
 * value never becomes statement text.
 */
#ifndef KORV_DM_DMBOUND_H
#define KORV_DM_DMBOUND_H

/* Runs a DBMS statement (SQL, QUERY or RUN, with an optional selection
   prefix) or an SQL text (with an optional prefix) as the statement path
   runs it without colon expansion, except that the text is declared on the
   selected connection's default cursor and executed with using_text; the
   answer is the path's. */
int dm_dbms_using(const char *text, const char *using_text);
int dm_sql_using(const char *text, const char *using_text);

#endif
