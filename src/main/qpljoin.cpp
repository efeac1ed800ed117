/*
 * qpljoin.cpp - QPL's message, query, flush and shell statements reach the
 * display through cells; start-up fills them here, where both layers meet.
 * The database manager's procedure calls reach QPL the same way, and QPL's
 * bound SQL statements reach the database manager. The window stack runs a
 * screen's own QPL text, and the executive the functions its control
 * strings name (installed, else QPL), through QPL too.
 */
#include "qpljoin.h"

#include <string>

#include "korv/bundle.h"
#include "korv/dm.h"

#include "korv/display.h"
#include "korv/display/msgbox.h"
#include "korv/display/status.h"
#include "korv/dm/dmbound.h"
#include "korv/dm/dmcells.h"
#include "korv/executive/exec.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/msgcells.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/qpl.h"
#include "korv/model/screenstack.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplhooks.h"
#include "korv/qpl/qplscreen.h"

namespace {
constexpr int PR_IN_WEB = 166;

/* "^name args" of a control string: the bridge finds an installed control
   function or runs the QPL procedure of that name. */
int control_call(const char *text)
{
    FNC_ENTRY *row = installed_func_lookup(CT_CONTROL, text);
    if (!row)
        return -1;
    return static_cast<int>(installed_func_call(CT_CONTROL, row, 0, const_cast<char *>(text)));
}

/* The database manager's handlers and hooks are installed functions,
   called like control functions: the call text is colon-expanded on the
   way, which is why the manager doubles the statement's own colons. */
const FNC_ENTRY *dm_func_lookup(int list, const char *name) { return installed_func_lookup(list, name); }

int dm_func_call(const FNC_ENTRY *entry, const char *text)
{
    if (!entry || !entry->func || !text)
        return -1;
    FNC_ENTRY row = *entry;
    row.name = const_cast<char *>(text);
    return static_cast<int>(installed_func_call(CT_CONTROL, &row, 0, nullptr));
}

/* Whether the engine runs for the web: the program launcher does not wait. */
int in_web() { return sm_prop_get_int(PR_APPLICATION, PR_IN_WEB); }

bool number_syntax(const char *v)
{
    const char *p = v;
    if (*p == '+' || *p == '-')
        ++p;
    /* a digit first: the reader of USING items takes anything else for a name */
    if (!(*p >= '0' && *p <= '9'))
        return false;
    int digits = 0;
    while (*p >= '0' && *p <= '9')
        ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    return digits > 0 && !*p;
}

/* A value as an item of EXECUTE USING: a number as it is, anything else a
   quoted text whose quotes and backslashes are escaped, so that no value
   can end its item. */
std::string using_item(const char *v)
{
    if (number_syntax(v))
        return v;
    std::string item = "'";
    for (const char *p = v; *p; ++p) {
        if (*p == '\\' || *p == '\'')
            item += '\\';
        item += *p;
    }
    return item + "'";
}
} // namespace

int qpl_sql_run_bound(int kind, const char *text, const char *const *values, int count)
{
    /* Declared on the selected connection's default cursor and executed
       with the values: the statement text never holds them. */
    std::string items;
    for (int i = 0; i < count; ++i)
        items += (i ? ", " : "") + using_item(values[i] ? values[i] : "");
    return kind == QPL_BOUND_DBMS ? dm_dbms_using(text, items.c_str()) : dm_sql_using(text, items.c_str());
}

void qpl_display_join()
{
    QplHooks &h = qpl_hooks();
    h.d_msg_line = sm_d_msg_line;
    h.m_flush = sm_m_flush;
    h.setbkstat = sm_setbkstat;
    h.bk_attr = bk_status_attr;
    h.query_msg = sm_query_msg;
    h.flush = sm_flush;
    h.leave = sm_leave;
    h.back = sm_return;
    h.rescreen = sm_rescreen;
    dm_cells().qpl_call = sm_qplcall;
    app_func_cells().qpl_call = sm_qplcall;
    dm_cells().func_lookup = dm_func_lookup;
    dm_cells().func_call = dm_func_call;
    h.sql_bound = qpl_sql_run_bound;
    prop_cells().bundle_max_count = bundle_max_count;
    if (!message_cells().in_web)
        message_cells().in_web = in_web;
    exec_cells().ctrl_call = control_call;
}
