/*
 * outerjoin.h - rewriting the portable outer-join escape of SQL texts into
 * the current engine's syntax.
 */
#ifndef KORV_OUTERJOIN_H
#define KORV_OUTERJOIN_H

#include <string>
#include <vector>

#include "korv/dmdriver.h"

/* Rewrites every escape of the text; the text is left as it was on any
 * failure. 0, DM_OUTER_JOIN_SYNTAX, DM_OUTER_JOIN_MULTIPLE_TABLE,
 * DM_TM_OJ_UNSUPPORTED, -1 (kind offered in neither direction). */
int dm_outer_join_rewrite(std::string *text);
/* One escape's body after "outerjoin ": the FROM replacement and the WHERE
 * addition; tables collects the joined tables of the statement. */
int dm_outer_join_parse(const std::string &body, std::vector<std::string> &tables, std::string *from_part,
                        std::string *where_part);
/* The template for the join's kind on the current connection, and the
 * descriptor turned round when the kind is offered only the other way. */
int dm_oj_template(const DM_OJ_DESC *d, const DM_OJ_TEMPLATE **t, DM_OJ_DESC *oriented);
/* Where the condition of the WHERE clause in text starts and where the
 * clause ends (both the clause end when there is no WHERE). */
void dm_sql_where_locate(const std::string &text, size_t *after_where, size_t *clause_end);

#endif
