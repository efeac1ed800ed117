/*
 * pgdrv.cpp - a driver library for PostgreSQL over libpq: the entry points
 * the database manager looks up (dm_dll_set_globals takes the service
 * table, dm_dllsup is the driver function), the engine's settings and the
 * request switch.
 *
 * Every value reaches the server as a parameter of a prepared statement;
 * texts travel in Latin-1, the engine's character set, and the server
 * converts them.
 */
#include <cstdint>
#include <new>

#include "pgdrv.h"

#if defined(_WIN32)
#define DRIVER_EXPORT extern "C" __declspec(dllexport)
#else
// C linkage keeps the plain names the manager looks up, and the attribute exports them even from a
// build that hides symbols by default.
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
using engine_find_fn = DM_ENGINE *(*)(const char *);
using capability_set_fn = int (*)(int, int);

// The table is borrowed, not copied, so it must stay valid for as long as requests arrive.
const DM_SERVICES *g_services = nullptr;
// These texts are static because the engine keeps their addresses after initialise returns.
char g_family[] = "postgres";
char g_quotes[] = "'";
constexpr int CURSORS_MAX = 32767;

int initialise()
{
    DM_ENGINE *e = pg_engine();
    if (!e)
        return DM_DRIVER_FAILED;
    e->features = DM_FEAT_EXEC_IMMEDIATE | DM_FEAT_MULTI_LOGON | DM_FEAT_MULTI_DECLARE;
    // pg_conn and pg_cursor cast the areas to these types, so the sizes must match them. pg_logon
    // reads the connection pointer before setting it, so a new area must hold null there.
    e->conn_area_size = sizeof(PgConnArea);
    e->cursor_area_size = sizeof(PgCursorArea);
    // One bit for each option code; these are the five options that pg_logon reads.
    e->conn_opt_mask = (1 << DM_OPT_DATABASE) | (1 << DM_OPT_SERVER) | (1 << DM_OPT_USER) | (1 << DM_OPT_PASSWORD) |
                       (1 << DM_OPT_TIMEOUT);
    // Must agree with pg_markers_numbered, which looks for a colon.
    e->bind_marker = ':';
    e->named_binds = 1;
    e->max_cursors = CURSORS_MAX;
    e->quote_char = '\'';
    e->quote_chars = g_quotes;
    e->family = g_family;
    // Slots hold untyped function pointers, so each is cast to its real signature before the call.
    auto set = reinterpret_cast<capability_set_fn>(g_services->slot[DM_SVC_CAPABILITY_SET]);
    const int on[] = {KW_CATQUERY,
                      KW_CLOSE,
                      KW_CLOSE_ALL_CONNECTIONS,
                      KW_DECLARE_CONNECTION,
                      KW_DECLARE_CURSOR,
                      KW_CLOSE_CONNECTION,
                      KW_CLOSE_CURSOR,
                      KW_COMMIT,
                      KW_CONTINUE,
                      KW_DECLARE,
                      KW_EXECUTE,
                      KW_ROLLBACK,
                      KW_ALIAS,
                      KW_FORMAT,
                      KW_OCCUR,
                      KW_START,
                      KW_STORE,
                      KW_CONTINUE_TOP,
                      KW_CONTINUE_UP,
                      KW_CONTINUE_DOWN,
                      KW_CONTINUE_BOTTOM,
                      KW_CONTINUE_BOT,
                      KW_CANCEL,
                      KW_UNIQUE,
                      KW_COUNT,
                      KW_ONERROR,
                      KW_RETVAR,
                      KW_ERROR,
                      KW_WARN,
                      KW_SET,
                      KW_TYPE};
    for (int code : on)
        set(code, 1);
    /* a driver of its own transactions, not of the manager's words */
    const int off[] = {KW_BEGIN,  KW_SAVE,   KW_PREPARE_COMMIT, KW_DECLARE_TRANSACTION, KW_CLOSE_TRANSACTION,
                       KW_BROWSE, KW_UPDATE, KW_BINARY};
    for (int code : off)
        set(code, 0);
    return 0;
}

// Lends out the libpq connection with the size of the pointer, or null and 0 when not logged on.
// The driver still owns it and finishes it at logoff.
int conn_handle(DM_ENGINE *e)
{
    PgConn *c = pg_conn(e);
    e->arg_ptr = c ? c->pg : nullptr;
    e->arg_index = c && c->pg ? static_cast<int>(sizeof(PGconn *)) : 0;
    return 0;
}
} // namespace

// Needs the service table; dm_dllsup checks for it before coming here.
DM_ENGINE *pg_engine()
{
    auto find = reinterpret_cast<engine_find_fn>(g_services->slot[DM_SVC_ENGINE_FIND]);
    return find(nullptr);
}

// Null before a logon and after a logoff, so callers must test the result.
PgConn *pg_conn(DM_ENGINE *e)
{
    auto *area = e->cur_conn ? static_cast<PgConnArea *>(e->cur_conn->conn_area) : nullptr;
    return area ? area->conn : nullptr;
}

// Finds the current cursor's record or creates one, so null means that there is no cursor area or
// no connection. The stored pointer is compared but not followed until it is found in the
// connection's list, because a logoff frees the records.
PgCursor *pg_cursor(DM_ENGINE *e)
{
    auto *area = e->cur_cursor ? static_cast<PgCursorArea *>(e->cur_cursor->cursor_area) : nullptr;
    PgConn *c = pg_conn(e);
    if (!area || !c)
        return nullptr;
    /* a cursor whose connection went away has a record no more */
    for (PgCursor *k : c->cursors)
        if (k == area->cursor && k->serial == area->serial)
            return k;
    // Serials start at 1, so the 0 that pg_cursor_drop leaves behind matches no record.
    static unsigned long serial = 0;
    auto *k = new PgCursor;
    k->serial = ++serial;
    // The connection owns the record from here on and frees it at logoff, unless pg_cursor_drop
    // does so earlier.
    c->cursors.push_back(k);
    area->cursor = k;
    area->serial = k->serial;
    return k;
}

// Returns 1 and keeps the previous table unless version, mark and size all match, since the slot
// numbers are compiled in and would pick wrong functions from another layout.
DRIVER_EXPORT int dm_dll_set_globals(const void *table)
{
    auto *t = static_cast<const DM_SERVICES *>(table);
    if (!t || t->version != DM_SERVICES_VERSION || t->slots != DM_SERVICES_MARK ||
        t->size != static_cast<intptr_t>(sizeof(DM_SERVICES)))
        return 1;
    g_services = t;
    return 0;
}

const DM_SERVICES *pg_services() { return g_services; }

// Initialising comes before the switch because it sets up the engine itself. Requests not listed
// return 0, so the manager takes them as done.
DRIVER_EXPORT int dm_dllsup(int request)
{
    if (!g_services)
        return DM_DRIVER_FAILED;
    if (request == DM_REQ_INIT)
        return initialise();
    DM_ENGINE *e = pg_engine();
    if (!e)
        return DM_DRIVER_FAILED;
    // The caller looks this function up by its C name and cannot be expected to handle a C++
    // exception, so running out of memory becomes an ordinary driver error.
    try {
        switch (request) {
        case DM_REQ_LOGON: return pg_logon(e);
        case DM_REQ_LOGOFF: return pg_logoff(e);
        case DM_REQ_EXEC_IMMEDIATE: return pg_exec_immediate(e);
        case DM_REQ_COMMIT:
        // An autocommit after a statement that opened no transaction costs nothing, as pg_commit
        // returns at once when the connection is idle.
        case DM_REQ_AUTOCOMMIT_COMMIT: return pg_commit(e);
        case DM_REQ_ROLLBACK: return pg_rollback(e);
        case DM_REQ_PREPARE: return pg_prepare(e);
        case DM_REQ_BIND: return pg_bind(e);
        case DM_REQ_EXECUTE: return pg_execute(e);
        case DM_REQ_CURSOR_DROP: return pg_cursor_drop(e, false);
        case DM_REQ_CURSOR_FREE: return pg_cursor_drop(e, true);
        case DM_REQ_CANCEL: return pg_cursor_cancel(e);
        case DM_REQ_COLUMN_COUNT: return pg_column_count(e);
        case DM_REQ_DESCRIBE: return pg_describe(e);
        case DM_REQ_COLUMN_READY: return pg_column_ready(e);
        case DM_REQ_FETCH: return pg_fetch(e);
        case DM_REQ_DATE_LITERAL: return pg_date_literal(e);
        case DM_REQ_DATE_BIND: return pg_date_bind(e);
        case DM_REQ_CONN_HANDLE: return conn_handle(e);
        default: return 0;
        }
    } catch (const std::bad_alloc &) {
        return pg_failed_text(e, "53200", "postgres: out of memory");
    }
}
