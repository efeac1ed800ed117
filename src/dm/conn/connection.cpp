/*
 * connection.cpp - connection records: creation, linking, lookup by name,
 * logon, closing and release.
 */
#include <cstring>

#include "dmstate.h"
#include "korv/dm/dmcells.h"

namespace {
constexpr char k_default_conn[] = "default_conn";

// Zeroed memory lets connection_free take a record that is just partly built.
void *zalloc(size_t size)
{
    void *block = sm_fmalloc(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void texts_free(char **texts, int count)
{
    if (!texts)
        return;
    for (int i = 0; i < count; ++i)
        sm_ffree(texts[i]);
    sm_ffree(texts);
}

// Releases the memory without logging off or closing cursors; dm_connection_release and its
// callers do that beforehand.
void connection_free(DM_CONNECTION *conn)
{
    sm_ffree(conn->server);
    sm_ffree(conn->name);
    sm_ffree(conn->database);
    sm_ffree(conn->interfaces);
    sm_ffree(conn->dictionary);
    texts_free(conn->opt_values, DM_OPT_COUNT);
    // The count comes from the engine, so this has to run before dm_connection_unlink clears
    // conn->engine. A record that was never linked counts 0, and its array holds no texts yet.
    texts_free(conn->xopt_values, conn->engine ? conn->engine->conn_opt_count : 0);
    sm_ffree(conn->conn_area);
    dm_connection_unlink(conn);
    sm_ffree(conn);
}

/* Sends a request for a connection with its engine, the connection and its
 * default cursor current, then gives the engine back its current
 * connection and the caller its current engine. */
int request_for(DM_CONNECTION *conn, int request)
{
    DM_ENGINE *engine = conn->engine;
    EngineSwitch use(engine);
    DM_CONNECTION *previous_conn = engine->cur_conn;
    DM_CURSOR *previous_cursor = engine->cur_cursor;
    engine->cur_conn = conn;
    engine->cur_cursor = conn->default_cursor;
    int answer = dm_driver_request(request);
    // If conn was itself the current connection, the engine is left with none, so no pointer
    // remains to a connection about to be freed after a logoff. A caller that goes on using conn
    // must make it current again.
    engine->cur_conn = previous_conn == conn ? nullptr : previous_conn;
    engine->cur_cursor = previous_cursor;
    return answer;
}
} // namespace

// Adds a connection to the current engine without looking for duplicates;
// dm_connection_create_unique does that. A missing name becomes k_default_conn, and that
// connection becomes the engine's default even if there was one.
int dm_connection_create(const char *name)
{
    DM_ENGINE *engine = dm_current();
    if (!engine)
        return DM_NODATABASE;
    bool unnamed = !name || !*name;
    auto *conn = static_cast<DM_CONNECTION *>(zalloc(sizeof(DM_CONNECTION)));
    if (!conn)
        return DM_SM_MALLOC;
    conn->name = sm_strdup(unnamed ? k_default_conn : name);
    if (engine->conn_opt_count > 0)
        conn->xopt_values = static_cast<char **>(zalloc(sizeof(char *) * static_cast<size_t>(engine->conn_opt_count)));
    if (engine->conn_area_size > 0)
        conn->conn_area = zalloc(static_cast<size_t>(engine->conn_area_size));
    // All allocations are checked together before linking, so a failed record never enters the
    // engine's list.
    if (!conn->name || (engine->conn_opt_count > 0 && !conn->xopt_values) ||
        (engine->conn_area_size > 0 && !conn->conn_area)) {
        connection_free(conn);
        return DM_SM_MALLOC;
    }
    conn->timeout = -1;
    conn->case_mode = engine->case_mode;
    dm_connection_link(engine, conn);
    if (unnamed)
        engine->default_conn = conn;
    return 0;
}

// Names are compared across all engines, not just the current one. Unnamed connections skip the
// check.
int dm_connection_create_unique(const char *name)
{
    if (name && *name) {
        for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
            for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
                if (std::strcmp(c->name, name) == 0)
                    return DM_ALREADY_ON;
    }
    return dm_connection_create(name);
}

// Without a name the answer is the current engine's current connection; otherwise the first match
// in engine order. Nothing is changed, unlike in dm_connection_find.
DM_CONNECTION *dm_connection_lookup(const char *name)
{
    if (!name || !*name)
        return dm_current() ? dm_current()->cur_conn : nullptr;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            if (std::strcmp(c->name, name) == 0)
                return c;
    return nullptr;
}

DM_CONNECTION *dm_connection_find(const char *name)
{
    DM_CONNECTION *conn = dm_connection_lookup(name);
    // Makes the connection current within its own engine, but does not make that engine current.
    if (conn && name && *name && conn->engine)
        conn->engine->cur_conn = conn;
    return conn;
}

// Goes through dm_connection_find, so a match by name also becomes its engine's current
// connection.
extern "C" int dm_is_connection(const char *name) { return dm_connection_find(name) ? 1 : 0; }

// Puts the connection at the head of the list and makes it current. The first one linked also
// becomes the default.
void dm_connection_link(DM_ENGINE *engine, DM_CONNECTION *conn)
{
    conn->next = engine->conn_list;
    engine->conn_list = conn;
    conn->engine = engine;
    ++engine->conn_count;
    // A connection can arrive already logged on; the count follows its flag here just as in
    // dm_connection_unlink.
    if (conn->flags & DM_CONN_LOGGED_ON)
        ++engine->logged_on_count;
    engine->cur_conn = conn;
    if (engine->conn_count == 1)
        engine->default_conn = conn;
}

// Does nothing for a record without an engine, which is how a half-built one passes through
// connection_free.
void dm_connection_unlink(DM_CONNECTION *conn)
{
    DM_ENGINE *engine = conn->engine;
    if (!engine)
        return;
    for (DM_CONNECTION **link = &engine->conn_list; *link; link = &(*link)->next)
        if (*link == conn) {
            *link = conn->next;
            conn->next = nullptr;
            --engine->conn_count;
            if (conn->flags & DM_CONN_LOGGED_ON)
                --engine->logged_on_count;
            break;
        }
    // The engine must keep no pointer to a connection that may be freed next.
    if (engine->cur_conn == conn)
        engine->cur_conn = nullptr;
    if (engine->default_conn == conn)
        engine->default_conn = nullptr;
    conn->engine = nullptr;
}

// Logs on the current connection. A second logon on the same engine needs DM_FEAT_MULTI_LOGON, and
// the default cursor has to exist before the request is sent.
int dm_logon(const char *user, const char *password)
{
    DM_ENGINE *engine = dm_current();
    DM_CONNECTION *conn = engine ? engine->cur_conn : nullptr;
    if (!conn)
        return DM_NOCONNECTION;
    if ((conn->flags & DM_CONN_LOGGED_ON) ||
        (engine->logged_on_count > 0 && !(engine->features & DM_FEAT_MULTI_LOGON)))
        return DM_ALREADY_ON;
    int answer = dm_default_cursor_create();
    if (answer)
        return answer;
    /* User and password travel as two words of their own, so blanks and
     * commas inside them reach the driver unchanged. */
    const char *words[2] = {user ? user : "", password ? password : ""};
    dm_driver_args_set(words, 2);
    return dm_driver_request_arg(DM_REQ_LOGON, nullptr);
}

// Refuses while the current engine has pending transactions. A null or empty name closes the
// current connection.
int dm_connection_close(const char *name)
{
    DM_ENGINE *current = dm_current();
    if (current && current->tran_list)
        return DM_TRAN_PEND;
    DM_CONNECTION *conn = dm_connection_find(name);
    if (!conn || !conn->engine)
        return DM_BAD_ARGS;
    {
        EngineSwitch use(conn->engine);
        /* Statements that still count on it are told it was closed. */
        if (conn->engine->cur_conn == conn && !dm_core().declare_cleanup)
            dm_closed_current_set(conn->name);
        // Cursors go first, because the release below may free the connection; conn must not be
        // used after it.
        dm_connection_cursors_close(conn);
        dm_connection_release(conn, 1);
        if (dm_cells().tm_notify)
            dm_cells().tm_notify(DM_NOTIFY_CONN_CLOSED, 0, 0, 0, 0);
    }
    return 0;
}

int dm_connection_close_all()
{
    DM_ENGINE *engine = dm_current();
    if (!engine)
        return DM_NODATABASE;
    if (engine->tran_list)
        return DM_TRAN_PEND;
    int answer = 0;
    /* Parked connections stay parked: they are not the application's. */
    for (;;) {
        // Each round starts again at the head, since a close changes the list. Skipping parked
        // connections also lets the loop end, because parking keeps a connection from being picked
        // twice.
        DM_CONNECTION *conn = engine->conn_list;
        while (conn && (conn->flags & DM_CONN_POOLED))
            conn = conn->next;
        if (!conn)
            break;
        int rc = dm_connection_close(conn->name);
        // The first failure stops the loop and becomes the result; the connections not yet reached
        // stay open.
        if (rc) {
            answer = rc;
            break;
        }
    }
    return answer;
}

// Parks the connection if allowed and the pool takes it; otherwise logs it off and frees it.
void dm_connection_release(DM_CONNECTION *conn, int allow_pool)
{
    if (allow_pool && dm_connection_pool_put(conn))
        return;
    if (conn->flags & DM_CONN_POOLED) {
        // A parked connection leaving for good must also leave the pool's count.
        conn->flags &= ~static_cast<unsigned>(DM_CONN_POOLED);
        --dm_pool().parked;
    }
    // The logoff needs the engine and the connection's data, so it comes before the free.
    if ((conn->flags & DM_CONN_LOGGED_ON) && conn->engine)
        request_for(conn, DM_REQ_LOGOFF);
    connection_free(conn);
}

// The connection must belong to an engine, because request_for switches to it.
int dm_connection_request(DM_CONNECTION *conn, int request) { return request_for(conn, request); }

void dm_engine_connections_close(DM_ENGINE *engine)
{
    EngineSwitch use(engine);
    while (engine->conn_list) {
        DM_CONNECTION *conn = engine->conn_list;
        dm_connection_cursors_close(conn);
        // Pooling is refused here, so each round really frees the head and the list runs empty,
        // parked connections included.
        dm_connection_release(conn, 0);
    }
}
