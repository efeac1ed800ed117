/*
 * startup.cpp - the manager's state records, its two start-up steps, the
 * builtin functions it offers to scripts and the trace-import switch.
 */
#include <cstring>

#include "binary.h"
#include "dbbuiltins.h"
#include "dmlibs.h"
#include "dmstate.h"
#include "statusvars.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/osenv.h"
#include "korv/foundation/settings.h"
#include "korv/install.h"

namespace {
// Holds the manager's process-wide records, hands them out by reference, and prepares and clears
// them. dm_dbi_init makes the scratch buffer and installs the builtins and the statement hook;
// dm_dbi_init_2 creates the status variables and loads the libraries. dm_state_reset closes the
// engines while the records they use still exist, and clears the core record and the cells last.
// The small setters at the end change the core record directly.
DmCore g_core;
DmPool g_pool;
DmCells g_cells;

constexpr int LIST_PROTOTYPED = 20;
/* Call flags of the builtin rows: prototyped with an integer, a text or
 * no result. */
constexpr unsigned char CALL_INT = 0x08, CALL_TEXT_RESULT = 0x0c, CALL_NO_RESULT = 0x28;

using fn = void (*)();
// Each row pairs a script prototype with its function, cast to one common type. The letters in
// brackets must match the C parameters, s for a text and i for an integer, and the call flag must
// fit the result.
FNC_ENTRY g_builtins[] = {
    {const_cast<char *>("dm_set_max_fetches(i)"), reinterpret_cast<fn>(dm_set_max_fetches), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_set_max_rows_per_fetch(i)"), reinterpret_cast<fn>(dm_set_max_rows_per_fetch), 0,
     CALL_INT, 0, 0},
    {const_cast<char *>("dm_get_trace_import()"), reinterpret_cast<fn>(dm_get_trace_import), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_set_trace_import(i)"), reinterpret_cast<fn>(dm_set_trace_import), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_is_engine(s)"), reinterpret_cast<fn>(dm_is_engine), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_is_connection(s)"), reinterpret_cast<fn>(dm_is_connection), 0, CALL_INT, 0, 0},
    {const_cast<char *>("dm_set_driver_option(s,s,i)"), reinterpret_cast<fn>(dm_set_driver_option), 0, CALL_INT,
     0, 0},
    {const_cast<char *>("dm_get_driver_option(s,s)"), reinterpret_cast<fn>(dm_get_driver_option), 0, CALL_INT, 0,
     0},
    {const_cast<char *>("dm_set_connection_option(s,s,i)"), reinterpret_cast<fn>(dm_set_connection_option), 0,
     CALL_INT, 0, 0},
    {const_cast<char *>("dm_get_connection_option(s,s)"), reinterpret_cast<fn>(dm_get_connection_option), 0,
     CALL_INT, 0, 0},
    {const_cast<char *>("dm_set_onevent(s)"), reinterpret_cast<fn>(dm_set_onevent), 0, CALL_NO_RESULT, 0, 0},
    {const_cast<char *>("dm_getdbitext()"), reinterpret_cast<fn>(dm_getdbitext), 0, CALL_TEXT_RESULT, 0, 0},
    {const_cast<char *>("dm_blob_set_mlt(s,s)"), reinterpret_cast<fn>(dm_blob_set_mlt), 0, CALL_INT, 0, 0},
};

constexpr int FETCH_LIMIT_DEFAULT = 1000;
constexpr int ROWS_PER_FETCH_MAX = 1000;

void fetch_limits_default()
{
    // Zero stands for not yet set, so a limit chosen earlier is kept however often this runs.
    if (!g_core.max_rows_per_fetch)
        g_core.max_rows_per_fetch = FETCH_LIMIT_DEFAULT;
    if (!g_core.max_fetches)
        g_core.max_fetches = FETCH_LIMIT_DEFAULT;
}
} // namespace

DmCore &dm_core() { return g_core; }
DmPool &dm_pool() { return g_pool; }
DmCells &dm_cells() { return g_cells; }

void dm_core_reset()
{
    // Freed before the record is overwritten, or its pointer would be lost; dm_work_buffer makes a
    // new one at the next use.
    sm_ffree(g_core.work_buffer);
    g_core = DmCore{};
}

void dm_pool_reset() { g_pool = DmPool{}; }

// Allocated and zeroed at first use, then shared by all callers, who must not free it. Null means
// no memory, and the next call tries again.
char *dm_work_buffer()
{
    if (!g_core.work_buffer) {
        g_core.work_buffer = static_cast<char *>(sm_fmalloc(DM_WORK_BUFFER_SIZE));
        if (g_core.work_buffer)
            std::memset(g_core.work_buffer, 0, DM_WORK_BUFFER_SIZE);
    }
    return g_core.work_buffer;
}

void dm_state_reset()
{
    /* Engines go first: their close-down talks to drivers and the pool. */
    dm_pool().size = 0;
    // With the size at 0, dm_connection_pool_put refuses every connection, so closing the engines
    // parks nothing.
    dm_reset(nullptr);
    dm_status_state_reset();
    dm_stmt_reset();
    dm_outcome_reset();
    dm_pool_reset();
    dm_binary_reset();
    dm_libraries_reset();
    dm_xa_monitor_reset();
    dm_qpl_files_reset();
    dm_mlt_filter_reset();
    dm_closed_cursors_reset();
    dm_core_reset();
    g_cells = DmCells{};
}

extern "C" int dm_dbi_init(void)
{
    // Checked first, so a failure returns before the builtins and the hook are installed.
    if (!dm_work_buffer())
        return DM_SM_MALLOC;
    dm_status_cells_clear();
    if (os_getenv("DMTRACEIMPORT"))
        g_core.trace_import = 1;
    // Taken from the table itself, so an added row is counted without further change.
    int count = static_cast<int>(sizeof g_builtins / sizeof g_builtins[0]);
    sm_install(LIST_PROTOTYPED, g_builtins, &count);
    g_core.load_msg_class = true;
    dbi_hook_set(dm_statement_hook);
    g_core.started = true;
    g_pool.attached = true;
    return 0;
}

extern "C" int dm_dbi_init_2(void)
{
    dm_status_vars_create();
    dm_libraries_load();
    dm_xa_monitor_load();
    dm_conndlg_install();
    return 0;
}

extern "C" int dm_get_trace_import(void) { return g_core.trace_import; }

extern "C" int dm_set_trace_import(int on)
{
    g_core.trace_import = on;
    return on;
}

extern "C" int dm_set_max_rows_per_fetch(int n)
{
    fetch_limits_default();
    // Larger values are cut rather than refused, and zero or less only asks: 5000 sets 1000, -1
    // returns the limit in force.
    if (n > ROWS_PER_FETCH_MAX)
        n = ROWS_PER_FETCH_MAX;
    if (n > 0)
        g_core.max_rows_per_fetch = n;
    return g_core.max_rows_per_fetch;
}

extern "C" int dm_set_max_fetches(int n)
{
    fetch_limits_default();
    // Unlike the rows per fetch, this limit has no upper bound.
    if (n > 0)
        g_core.max_fetches = n;
    return g_core.max_fetches;
}
