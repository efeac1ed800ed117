/*
 * cursors.cpp - CLOSE CURSOR, the reset of a cursor's statement state, and
 * the cursor queries offered to applications.
 */
#include <cstdio>
#include <cstring>

#include "stmtstate.h"
#include "storefile.h"
#include "korv/foundation/smmem.h"

namespace {
// The default cursor hangs on its connection's default_cursor, apart from cursor_list, so
// dm_cursor_close must not look this name up among the named cursors.
bool is_default_name(const char *name) { return std::strcmp(name, "default_cursor") == 0; }

// Searches the connections of all engines, not just the current one, and returns the first exact
// match. conn_out is set only on success and tells the caller whose list the cursor is in.
DM_CURSOR *named_cursor(const char *name, DM_CONNECTION **conn_out)
{
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            for (DM_CURSOR *k = c->cursor_list; k; k = k->next)
                if (std::strcmp(k->name, name) == 0) {
                    *conn_out = c;
                    return k;
                }
    return nullptr;
}

void unlink_named(DM_CONNECTION *conn, DM_CURSOR *cursor)
{
    // Walks the links rather than the cursors, so removing the first one needs no special case.
    // The cursor itself is not freed; drop does that.
    for (DM_CURSOR **link = &conn->cursor_list; *link; link = &(*link)->next)
        if (*link == cursor) {
            *link = cursor->next;
            return;
        }
}

// The caller must first detach the cursor from its connection, or a dangling pointer would stay
// behind. The number is given back before the cursor that holds it is freed, with the owning
// engine switched in.
void drop(DM_ENGINE *engine, DM_CURSOR *cursor)
{
    --engine->cursor_count;
    EngineSwitch use(engine);
    dm_cursor_number_free(cursor->number);
    dm_cursor_free(cursor);
}

char *scratch_copy(const char *text)
{
    char *out = scratch_buffer();
    // Text that does not fit in SCRATCH_SIZE is cut, and a null text becomes an empty string.
    std::snprintf(out, SCRATCH_SIZE, "%s", text ? text : "");
    return out;
}
} // namespace

// Closes the cursor chosen by a prefix, a cursor given by name, or, with no name or the name
// default_cursor, the default one of the current connection. Each path detaches the cursor before
// drop frees it.
int dm_cursor_close(const char *name)
{
    DmStmt &st = dm_stmt();
    bool named = name && *name;
    if (st.sel_flags & (SEL_CURSOR | SEL_PREFIX)) {
        // A prefix and a name together would be two choices, so the name is refused.
        if (named)
            return DM_BAD_ARGS;
        DM_ENGINE *e = dm_current();
        if (!e || !e->cur_cursor)
            return DM_NO_CURSOR;
        DM_CURSOR *cursor = e->cur_cursor;
        DM_CONNECTION *conn = cursor->conn;
        // The current cursor may be the default one or a named one, and the two are detached in
        // different places.
        if (conn && conn->default_cursor == cursor)
            conn->default_cursor = nullptr;
        else if (conn)
            unlink_named(conn, cursor);
        drop(e, cursor);
        return 0;
    }
    if (named && !is_default_name(name)) {
        DM_CONNECTION *conn = nullptr;
        DM_CURSOR *cursor = named_cursor(name, &conn);
        if (!cursor)
            return dm_cursor_missing(name);
        unlink_named(conn, cursor);
        // A named cursor may belong to another engine, so its connection's engine is used instead
        // of the current one.
        drop(conn->engine, cursor);
        return 0;
    }
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e && e->cur_conn ? e->cur_conn->default_cursor : nullptr;
    if (!cursor)
        return DM_NO_CURSOR;
    e->cur_conn->default_cursor = nullptr;
    drop(e, cursor);
    return 0;
}

// Clears the statement but keeps the cursor, its name and its place on the connection. All flags
// go, DM_CUR_DRIVER_STATE included, so anything that depends on them must be done before.
int dm_cursor_reset(DM_CURSOR *cursor)
{
    dm_cursor_statement_free(cursor);
    cursor->flags = 0;
    cursor->first_occ = cursor->rows_wanted = cursor->rows_per_fetch = cursor->rows_fetched = 0;
    sm_ffree(cursor->text);
    cursor->text = nullptr;
    dm_store_rewind(cursor);
    return 0;
}

int dm_cursor_redeclare_prep()
{
    DM_ENGINE *e = dm_current();
    if (!e || !e->cur_cursor)
        return DM_NO_CURSOR;
    int answer = 0;
    // Asked before the reset, which wipes this flag. The reset runs even if the driver fails, and
    // the driver's answer is still returned.
    if (e->cur_cursor->flags & DM_CUR_DRIVER_STATE)
        answer = dm_driver_request(DM_REQ_CURSOR_DROP);
    dm_cursor_reset(e->cur_cursor);
    return answer;
}

extern "C" int dm_is_cursor(const char *name) { return dm_cursor_find(name) ? 1 : 0; }

// An empty or null name asks for the current engine's default connection; an unknown cursor gives
// an empty string.
extern "C" char *dm_cursor_connection(const char *name)
{
    if (!name || !*name) {
        DM_ENGINE *e = dm_current();
        return scratch_copy(e && e->default_conn ? e->default_conn->name : "");
    }
    DM_CURSOR *cursor = dm_cursor_find(name);
    return scratch_copy(cursor && cursor->conn ? cursor->conn->name : "");
}

extern "C" char *dm_cursor_engine(const char *name)
{
    if (!name || !*name) {
        DM_ENGINE *e = dm_current();
        return scratch_copy(e ? e->name : "");
    }
    DM_CURSOR *cursor = dm_cursor_find(name);
    bool known = cursor && cursor->conn && cursor->conn->engine;
    return scratch_copy(known ? cursor->conn->engine->name : "");
}

extern "C" int dm_cursor_consistent(const char *name)
{
    DM_CURSOR *cursor = dm_cursor_find(name);
    DM_ENGINE *e = dm_current();
    // Gives 1 only if the cursor's connection is the default one of the current engine; an unknown
    // cursor or a missing default gives 0.
    return cursor && e && e->default_conn && cursor->conn == e->default_conn ? 1 : 0;
}

// Copies the driver's handle into buf and returns 0. Errors are -1 for no buffer, -2 for a cursor
// that is unknown or not attached, -3 for no handle and -4 for a size that differs from the
// driver's.
extern "C" int dm_get_db_cursor_handle(const char *name, void *buf, int size)
{
    if (!buf)
        return -1;
    DM_CURSOR *cursor = dm_cursor_find(name);
    if (!cursor || !cursor->conn || !cursor->conn->engine)
        return -2;
    DM_ENGINE *e = cursor->conn->engine;
    // The request works on the engine's current connection and cursor, so these are swapped for
    // the asked one and put back before returning, on errors too.
    DM_CONNECTION *previous_conn = e->cur_conn;
    DM_CURSOR *previous_cursor = e->cur_cursor;
    int answer;
    {
        EngineSwitch use(e);
        e->cur_conn = cursor->conn;
        e->cur_cursor = cursor;
        // The driver reports the handle's size here. If it reports nothing, the 0 differs from a
        // size of 8 and the answer is -4, not -3, because the size is compared first.
        e->arg_index = 0;
        void *handle = nullptr;
        dm_driver_request_answer(DM_REQ_CURSOR_HANDLE, nullptr, &handle);
        if (e->arg_index != size)
            answer = -4;
        else if (!handle)
            answer = -3;
        else {
            std::memcpy(buf, handle, static_cast<size_t>(size));
            answer = 0;
        }
    }
    e->cur_conn = previous_conn;
    e->cur_cursor = previous_cursor;
    return answer;
}
