/*
 * genapi.cpp - the SQL generator as models and hook functions call it:
 * generate the current table view's select description, build and run its
 * statements or the save statements, free it, and edit it in between.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gensql.h"
#include "korv/bitop.h"
#include "korv/dm/dmtm.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/tm/tm.h"
#include "tmcore.h"
#include "tminfo.h"

namespace {
// Statements wait here between a build kind and a perform kind of dm_exec_sql. Select and
// validation share this one list, so each build should be performed before the next one starts.
std::vector<std::string> g_prepared;

/* The link validation's select: its description, whether a field's
   validation runs its select, and the cursor positioned on one row. */
struct GenValidation {
    // Owned here and released with gen_sql_info_free; null whenever no validation select is ready.
    DM_SQL_INFO *info = nullptr;
    bool select_flag = false;
    // Empty when there is no positioning to end; otherwise at most the first 32 characters of the
    // cursor name.
    std::string single_row_cursor;
};
GenValidation g_val;

// Yields the table view's own pointer slot by reference, so callers can both free the description
// and store a new one. The table view must not be null.
DM_SQL_INFO *&info_of(TM_TV_INFO *v) { return reinterpret_cast<DM_SQL_INFO *&>(v->sql_info); }

// Returns -1 without touching the name or the occurrences when there is no current table view, and
// 0 otherwise.
int current(TM_TV_INFO *&v, std::string &name, int &occ, int &parent_occ)
{
    v = tm_cur_tv_info();
    if (!v)
        return -1;
    tm_attr_get_text(TM_TV_NAME, name);
    occ = sm_tm_inquire(TM_OCC);
    parent_occ = sm_tm_inquire(TM_PARENT_OCC);
    return 0;
}

// Runs the statements in the order they were built and stops at the first nonzero result. The list
// is emptied either way, so a second perform runs nothing and returns 0.
int run_prepared()
{
    int result = 0;
    for (const std::string &s : g_prepared) {
        result = sm_tm_dbms(s.c_str());
        if (result)
            break;
    }
    g_prepared.clear();
    return result;
}

// Finds the description that the dm_gen_change functions edit. It exists only between
// dm_gen_sql_info and dm_free_sql_info; without one an error is reported and null returned.
DM_SQL_INFO *edited()
{
    TM_TV_INFO *v = tm_cur_tv_info();
    DM_SQL_INFO *info = v ? info_of(v) : nullptr;
    if (!info)
        sm_tm_msg_error("gensql: dm_gen_change", DM_TM_INTERNAL);
    return info;
}

bool valid_mode(int mode) { return mode >= DM_GEN_REPLACE_ALL && mode <= DM_GEN_PREPEND; }

// With a list of a, b and the item c, replacing leaves c, prepending gives c, a, b, and every
// other mode gives a, b, c. Callers check the mode first.
template <class T> void place(std::vector<T> &list, const T &item, int mode)
{
    if (mode == DM_GEN_REPLACE_ALL)
        list.clear();
    if (mode == DM_GEN_PREPEND)
        list.insert(list.begin(), item);
    else
        list.push_back(item);
}

int change_text(std::vector<std::string> DM_SQL_INFO::*member, const char *text, int mode)
{
    DM_SQL_INFO *info = edited();
    if (!info)
        return -1;
    if (!valid_mode(mode))
        return -2;
    // An empty text is never stored: it clears the list when replacing and changes nothing in the
    // other modes.
    if (!text || !*text) {
        if (mode == DM_GEN_REPLACE_ALL)
            (info->*member).clear();
        return 0;
    }
    place(info->*member, std::string(text), mode);
    return 0;
}
} // namespace

extern "C" int dm_gen_sql_info(int kind, const char *)
{
    TM_TV_INFO *v;
    std::string name;
    int occ, parent_occ;
    if (current(v, name, occ, parent_occ))
        return DM_TM_ERR_ARGS;
    int result = 0;
    switch (kind) {
    case GEN_SELECT:
        // The old description goes first, because the next assignment overwrites the only pointer
        // to it.
        gen_sql_info_free(info_of(v));
        info_of(v) = dm_gen_select(name.c_str(), tm_cur_link(), parent_occ, occ, &result);
        // Grouping is kept only when aggregates are mixed with plain columns or a having condition
        // exists. A list of plain columns alone, for example, loses its group by entries.
        if (DM_SQL_INFO *info = info_of(v))
            if (!((info->has_aggregate && info->has_plain_column) || !info->having.empty()))
                info->group_by.clear();
        break;
    case GEN_VALIDATE:
        // Returned directly because gen_validation_select has already turned its result into a
        // transaction manager code.
        return gen_validation_select();
    case GEN_CHECK_PKEY:
        gen_sql_info_free(info_of(v));
        info_of(v) = dm_gen_check_pkey(name.c_str(), &result);
        break;
    default:
        return 0;
    }
    return sm_tm_sqlgen_check(result);
}

extern "C" int dm_exec_sql(int kind, const char *cursor)
{
    TM_TV_INFO *v;
    std::string name;
    int occ, parent_occ;
    // The transaction is tested first, so the table view is looked up only when there is one.
    if (!tm_state().current || current(v, name, occ, parent_occ)) {
        sm_tm_msg_emsg("gensql: dm_exec_sql", DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    const char *c = cursor ? cursor : "";
    // Forgets earlier handler answers, so that the check at the end sees only one given during
    // this call.
    dm_clear_last_handler();
    int result;
    switch (kind) {
    case GEN_DECLARE_INSERT:
    case GEN_DECLARE_UPDATE:
        result = gen_declare_nonselect(v, kind, c);
        break;
    case GEN_EXEC_DELETE_NBR:
    case GEN_EXEC_DELETE_OCC:
    case GEN_EXEC_INSERT:
    case GEN_EXEC_UPDATE:
        result = dm_gen_execute(v, occ, kind, c);
        break;
    case GEN_DECLARE_DELETE_NBR:
    case GEN_DECLARE_DELETE_OCC:
        result = gen_declare_nonselect(v, GEN_DECLARE_DELETE, c);
        break;
    // A failed build leaves no statements behind, so a later perform cannot run half a select. A
    // successful single-row build notes the cursor, which single_row_reset needs later.
    case GEN_BUILD_SELECT:
        result = dm_gen_build_select(info_of(v), parent_occ, occ, c, name.c_str(), g_prepared);
        if (result)
            g_prepared.clear();
        else if (info_of(v) && info_of(v)->single_row)
            g_val.single_row_cursor = std::string(c).substr(0, 32);
        break;
    case GEN_PERFORM_SELECT:
    case GEN_PERFORM_VALIDATE:
        result = run_prepared();
        break;
    case GEN_BUILD_VALIDATE:
        // The parent occurrence is passed for both occurrences, since the validation row is
        // fetched there. Without a validation description there is nothing to build and the result
        // is 0.
        result = g_val.info ? dm_gen_build_select(g_val.info, parent_occ, parent_occ, c, name.c_str(), g_prepared)
                            : 0;
        if (result)
            g_prepared.clear();
        else if (g_val.info && g_val.info->single_row)
            g_val.single_row_cursor = std::string(c).substr(0, 32);
        break;
    default:
        sm_tm_msg_emsg("gensql: dm_exec_sql", DM_BAD_ARGS);
        return DM_TM_ERR_ARGS;
    }
    /* a database event handler's answer is the application's decision and
       passes unchanged */
    int handler_value = 0;
    // A nonzero handler answer replaces the statement's result; an answer of 0 or none leaves the
    // result to sm_tm_sqlgen_check.
    if (dm_last_handler_result(&handler_value) >= 0 && handler_value != 0)
        return handler_value;
    return sm_tm_sqlgen_check(result);
}

namespace {
/* Ends the positioning on one row; the row count the caller saw stays. */
void single_row_reset()
{
    if (g_val.single_row_cursor.empty())
        return;
    std::string rows = dm_status_text("@dmrowcount");
    // For a cursor named c1 this gives "with cursor c1 occur", with nothing after the last word.
    std::string text = "with cursor " + g_val.single_row_cursor + " occur";
    sm_tm_dbms(text.c_str());
    dm_status_set_text("@dmrowcount", rows.c_str());
    g_val.single_row_cursor.clear();
}
} // namespace

// The single_row flag must be read before the description is freed, and the pointer is nulled
// afterwards so that freeing twice does no harm. Kinds other than these two are ignored.
extern "C" int dm_free_sql_info(int kind)
{
    if (kind == GEN_SELECT) {
        if (TM_TV_INFO *v = tm_cur_tv_info()) {
            if (g_val.select_flag && info_of(v) && info_of(v)->single_row)
                single_row_reset();
            gen_sql_info_free(info_of(v));
            info_of(v) = nullptr;
        }
    } else if (kind == GEN_VALIDATE) {
        if (g_val.info && g_val.info->single_row)
            single_row_reset();
        gen_sql_info_free(g_val.info);
        g_val.info = nullptr;
    }
    return 0;
}

// Builds the description in a local pointer and stores it in g_val only after all checks pass. On
// any failure g_val.info stays null, and building or marking the validation then does nothing.
int gen_validation_select()
{
    gen_sql_info_free(g_val.info);
    g_val.info = nullptr;
    std::string name;
    if (int rc = tm_attr_get_text(TM_TV_NAME, name))
        return rc;
    name = name.substr(0, TM_NAME_SIZE - 1);
    auto *info = new (std::nothrow) DM_SQL_INFO;
    if (!info)
        return sm_tm_sqlgen_check(SM_MALLOC);
    info->occ = info->parent_occ = sm_tm_inquire(TM_PARENT_OCC);
    WIDGET_REC *link = tm_cur_link();
    /* the looked-up values belong to the row being validated, whatever the
       link's type: one row, fetched into the parent occurrence */
    info->single_row = 1;
    int rc = dm_gen_d_select(name.c_str(), link, info, true, true);
    if (rc == 0) {
        /* a value the child is looked up by must be there */
        for (const DM_GEN_BIND &b : info->parent_binds) {
            if (!b.relative)
                continue;
            // A relative bind's occurrence is an offset from the parent occurrence: offset 0 with
            // parent occurrence 3 tests occurrence 3. A field number of 0 skips the test.
            int field = tm_field_number(b.value.c_str());
            int occ = b.occ + info->parent_occ;
            if (field && (sm_o_null(field, occ) == 1 || sm_o_dlength(field, occ) <= 0)) {
                gen_sql_info_free(info);
                return DM_TM_ERR_INCOMPLETE_KEY;
            }
        }
        g_val.info = info;
        return 0;
    }
    gen_sql_info_free(info);
    // A result of -1 goes back unchanged; other errors are translated.
    return rc == -1 ? rc : sm_tm_sqlgen_check(rc);
}

// True only while the validation flag is on and the current link has a type other than "seq". A
// missing link or type refuses nothing.
int gen_continue_refused()
{
    if (!g_val.select_flag)
        return 0;
    WIDGET_REC *link = tm_cur_link();
    std::string name;
    if (!link || tm_attr_get_text(TM_TV_NAME, name) != 0)
        return 0;
    const char *type = tm_item_text(&link->h.extensions, DM_LTYPE, 0);
    return type && nocase_compare(type, "seq", -1) != 0;
}

// Returns the previous setting, so a caller can put it back when done.
bool gen_validation_select_flag(bool on)
{
    bool was = g_val.select_flag;
    g_val.select_flag = on;
    return was;
}

bool gen_validation_single_row() { return g_val.select_flag; }

// Marks as validated the same parent fields that gen_validation_select tested, using the same
// occurrence arithmetic. Call it before dm_free_sql_info drops the validation description.
extern "C" int dm_val_relative(void)
{
    if (!g_val.info)
        return 0;
    for (const DM_GEN_BIND &b : g_val.info->parent_binds) {
        if (!b.relative)
            continue;
        if (int field = tm_field_number(b.value.c_str()))
            sm_o_bitop(field, b.occ + g_val.info->parent_occ, BIT_SET, N_VALIDED);
    }
    return 0;
}

void gen_info_forget(TM_TV_INFO *v)
{
    gen_sql_info_free(info_of(v));
    info_of(v) = nullptr;
}

const std::vector<std::string> &gen_prepared() { return g_prepared; }
// The description is freed before the struct is overwritten, which would lose the pointer. The
// cursor name is dropped without running any statement.
void gen_prepared_reset()
{
    g_prepared.clear();
    gen_sql_info_free(g_val.info);
    g_val = GenValidation{};
}

extern "C" int dm_gen_change_select_list(const char *, const char *column, const char *target, int mode)
{
    DM_SQL_INFO *info = edited();
    if (!info || !column)
        return -1;
    if (!valid_mode(mode))
        return -2;
    place(info->select_list, DM_GEN_COLUMN{column, std::string(target ? target : "").substr(0, 62)}, mode);
    return 0;
}

extern "C" int dm_gen_change_select_from(const char *, const char *table, const char *alias, int mode)
{
    DM_SQL_INFO *info = edited();
    if (!info)
        return -1;
    if (!valid_mode(mode))
        return -2;
    // A null table changes nothing, even when replacing.
    if (!table)
        return 0;
    DM_GEN_TABLE t{table, std::string(alias ? alias : "").substr(0, 64)};
    // A text starting with these 11 characters is an outer join clause, not a table: it moves to
    // outer_join and the table name is left empty.
    if (nocase_compare(table, ":{outerjoin", 11) == 0) {
        t.table.clear();
        t.outer_join = table;
        t.has_outer = true;
    }
    place(info->from_list, t, mode);
    return 0;
}

extern "C" int dm_gen_change_select_where(const char *, const char *text, int mode)
{
    return change_text(&DM_SQL_INFO::where_list, text, mode);
}

extern "C" int dm_gen_change_select_group_by(const char *, const char *text, int mode)
{
    return change_text(&DM_SQL_INFO::group_by, text, mode);
}

extern "C" int dm_gen_change_select_having(const char *, const char *text, int mode)
{
    return change_text(&DM_SQL_INFO::having, text, mode);
}

extern "C" int dm_gen_change_select_order_by(const char *, const char *field, int order, int mode)
{
    DM_SQL_INFO *info = edited();
    if (!info)
        return -1;
    if (!valid_mode(mode))
        return -2;
    std::string name = field ? field : "";
    // Removing the field's existing entry first keeps it from being listed twice: appending a to
    // a, b gives b, a. With an order that is neither ascending nor descending, this removal is the
    // whole edit.
    for (auto it = info->order_list.begin(); it != info->order_list.end(); ++it)
        if (it->name == name) {
            info->order_list.erase(it);
            break;
        }
    if (order == DM_GEN_ASC_SORTED || order == DM_GEN_DESC_SORTED) {
        if (!name.empty())
            place(info->order_list, DM_GEN_SORT{order, name.substr(0, 62)}, mode);
        else if (mode == DM_GEN_REPLACE_ALL)
            info->order_list.clear();
    } else if (mode == DM_GEN_REPLACE_ALL) {
        info->order_list.clear();
    }
    return 0;
}

extern "C" int dm_gen_change_execute_using(const char *, const char *bind, const char *value, int occ, int kind,
                                           int mode)
{
    DM_SQL_INFO *info = edited();
    if (!info)
        return -1;
    if (!valid_mode(mode) || kind < 0 || kind > 2)
        return -2;
    // Replacing empties both bind lists, whichever kind is given, and does so before the empty
    // check below, so an empty bind or value can be used to clear them.
    if (mode == DM_GEN_REPLACE_ALL) {
        info->parent_binds.clear();
        info->child_binds.clear();
    }
    if (!bind || !*bind || !value || !*value)
        return 0;
    DM_GEN_BIND b{value, std::string(bind).substr(0, 64), occ, kind == 1 ? 1 : kind};
    // Kind 1 goes to the parent's binds, 0 and 2 to the child's. Replacing becomes appending here
    // because the lists are already empty.
    place(kind == 1 ? info->parent_binds : info->child_binds, b, mode == DM_GEN_REPLACE_ALL ? DM_GEN_APPEND : mode);
    return 0;
}

extern "C" int dm_gen_change_select_suffix(const char *, const char *text)
{
    DM_SQL_INFO *info = edited();
    if (!info)
        return -1;
    // The suffix is replaced as a whole, and null empties it.
    info->suffix = text ? text : "";
    return 0;
}

// Unlike dm_gen_change_select_suffix, this also requires a current transaction and returns the
// error code itself instead of -1.
extern "C" int dm_gen_set_select_suffix(const char *text)
{
    TM_TV_INFO *v = tm_state().current ? tm_cur_tv_info() : nullptr;
    DM_SQL_INFO *info = v ? info_of(v) : nullptr;
    if (!info) {
        sm_tm_msg_error("gensql: dm_gen_set_select_suffix", DM_TM_INTERNAL);
        return DM_TM_INTERNAL;
    }
    info->suffix = text ? text : "";
    return 0;
}

extern "C" char *dm_gen_get_tv_alias(const char *name)
{
    // The result points into this static string, so it holds only until the next call; callers
    // must copy it to keep it and must not free it.
    static std::string alias;
    alias = dm_gen_get_tv_alias_text(name);
    return const_cast<char *>(alias.c_str());
}
