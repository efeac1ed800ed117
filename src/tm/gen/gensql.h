/*
 * gensql.h - the SQL generator: the select description of a table view and
 * the statements written from it, and the insert, update and delete
 * statements of a save. Values never enter a statement's text: they are
 * bound with "execute using" from the fields that hold them.
 */
#ifndef KORV_GENSQL_H
#define KORV_GENSQL_H

#include <string>
#include <utility>
#include <vector>

#include "genrelation.h"
#include "tmrec.h"


struct DM_GEN_TABLE {
    DM_GEN_TABLE(std::string t = "", std::string a = "") : table(std::move(t)), alias(std::move(a)) {}
    std::string table;
    std::string alias;
    std::string outer_join; /* the escape text, or empty when absorbed (has_outer) */
    bool has_outer = false; /* written as outer_join (nothing when that is empty) */
    int outer_side = 0;     /* added as the child of a left or full join */
};

struct DM_GEN_COLUMN {
    std::string text;
    std::string target; /* the field the value is fetched into */
};

struct DM_GEN_SORT {
    int order; /* 1 ascending, 2 descending */
    std::string name;
};

/* The select description of one table view. */
struct DM_SQL_INFO {
    int distinct = 0;
    std::vector<DM_GEN_COLUMN> select_list;
    std::vector<DM_GEN_TABLE> from_list;
    std::vector<std::string> seq_joins, srv_joins, where_list;
    std::vector<DM_GEN_SORT> order_list;
    std::vector<DM_GEN_BIND> parent_binds, child_binds;
    int occ = 0, parent_occ = 0;
    int single_row = 0, has_aggregate = 0, has_plain_column = 0;
    std::vector<std::string> group_by, having;
    std::string suffix;
};

/* Modes of the add operations; sort orders. */
enum { DM_GEN_REPLACE_ALL = 1, DM_GEN_APPEND = 2, DM_GEN_PREPEND = 3 };
enum { DM_GEN_ASC_SORTED = 1, DM_GEN_DESC_SORTED = 2, DM_GEN_UNSORTED = 3 };

/* Kinds of dm_gen_sql_info and dm_exec_sql. */
enum {
    GEN_SELECT = 1, GEN_DECLARE_DELETE = 2, GEN_DECLARE_INSERT = 3, GEN_DECLARE_UPDATE = 4,
    GEN_EXEC_DELETE_NBR = 5, GEN_EXEC_DELETE_OCC = 6, GEN_EXEC_INSERT = 7, GEN_EXEC_UPDATE = 8,
    GEN_DECLARE_DELETE_NBR = 9, GEN_DECLARE_DELETE_OCC = 10, GEN_BUILD_SELECT = 11,
    GEN_PERFORM_SELECT = 12, GEN_VALIDATE = 13, GEN_BUILD_VALIDATE = 14, GEN_PERFORM_VALIDATE = 15,
    GEN_CHECK_PKEY = 16,
};

DM_SQL_INFO *dm_gen_select(const char *name, WIDGET_REC *link, int parent_occ, int occ, int *result);
DM_SQL_INFO *dm_gen_check_pkey(const char *name, int *result);
/* One table view's share of a description: 0 or a code. */
int dm_gen_d_select(const char *name, WIDGET_REC *link, DM_SQL_INFO *info, bool first, bool validating);
/* The link validation's select of the current table view: 0 or a code. */
int gen_validation_select();
/* 1 when a CONTINUE must be refused for the current table view. */
int gen_continue_refused();
/* Switches the validation-select state of a field's validation; the
   previous state. */
bool gen_validation_select_flag(bool on);
/* The statements of a description ("dbms " dropped), or a code. */
int dm_gen_build_select(DM_SQL_INFO *info, int parent_occ, int occ, const char *cursor, const char *name,
                        std::vector<std::string> &out);
void gen_sql_info_free(DM_SQL_INFO *info);
int gen_has_aggregate(const char *expression);

int gen_declare_nonselect(TM_TV_INFO *info, int kind, const char *cursor);
int dm_gen_execute(TM_TV_INFO *info, int occ, int kind, const char *cursor);
/* The statement texts the last declaration or execution ran. */
const std::string &gen_last_statement();
std::string gen_bind_name(const char *column);
/* In listing mode a statement's line is broken with a backslash and five
   blanks before a word that would reach the listing's width, the count
   starting at `start`; quoted literals stay whole. Unchanged otherwise. */
std::string gen_listing_wrap(const std::string &statement, int start);
/* Whether an empty member counts as null in the member conditions. */
bool gen_empty_is_null();

void gensql_reset();

#endif
