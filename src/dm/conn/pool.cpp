/*
 * pool.cpp - the connection pool: closed connections that are still logged
 * on stay on their engine's list under a parked name, for a later
 * declaration with exactly the same options.
 */
#include <cstdio>
#include <cstring>

#include "dmstate.h"

namespace {
// Parks closed connections that are still logged on and hands one back when a new declaration
// carries equal option values. Parked records stay on their engine's own list, marked by
// DM_CONN_POOLED, so that flag and the shared parked count must change together. Parking gives a
// record the next pool_seq, and trimming releases the lowest one first. The last functions set the
// pool size and copy a driver's connection handle to the caller.
constexpr size_t PARKED_PREFIX = 11; /* "0x", eight digits, "_" */

bool texts_equal(const char *a, const char *b)
{
    // Null equals only null, so an unset option does not match an empty text.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool arrays_equal(char **a, char **b, int count)
{
    if (!a || !b)
        return a == b;
    for (int i = 0; i < count; ++i)
        if (!texts_equal(a[i], b[i]))
            return false;
    return true;
}

DM_CONNECTION *oldest_parked()
{
    DM_CONNECTION *oldest = nullptr;
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            if ((c->flags & DM_CONN_POOLED) && (!oldest || c->pool_seq < oldest->pool_seq))
                oldest = c;
    return oldest;
}

/* Open work must not pass to whoever takes the connection next. */
bool work_rolled_back(DM_CONNECTION *conn)
{
    if (conn->engine->autocommit)
        return true;
    return dm_connection_request(conn, DM_REQ_ROLLBACK) == 0;
}
} // namespace

void dm_pool_trim()
{
    DmPool &pool = dm_pool();
    // The >= makes room for one more: with size 3 and 3 parked, the oldest goes so that a newcomer
    // fits.
    while (pool.parked > 0 && pool.parked >= pool.size) {
        DM_CONNECTION *conn = oldest_parked();
        if (!conn)
            break;
        dm_connection_release(conn, 0);
    }
}

int dm_connection_pool_put(DM_CONNECTION *conn)
{
    DmPool &pool = dm_pool();
    if (!(conn->flags & DM_CONN_LOGGED_ON) || (conn->flags & DM_CONN_POOLED) || !conn->engine)
        return 0;
    dm_pool_trim();
    if (pool.parked >= pool.size)
        return 0;
    if (dm_engine_find(conn->engine->name) != conn->engine)
        return 0;
    // Prefix, name and terminator: a connection named abc needs 11 + 3 + 1 = 15 bytes.
    size_t length = PARKED_PREFIX + std::strlen(conn->name) + 1;
    auto *parked_name = static_cast<char *>(sm_fmalloc(length));
    if (!parked_name)
        return 0;
    /* The sequence number is unique among parked connections. */
    std::snprintf(parked_name, length, "0x%08x_%s", pool.seq, conn->name);
    // Done before the record changes, so a refusal needs only the new name freed and leaves the
    // connection unparked under its old name.
    if (!work_rolled_back(conn)) {
        sm_ffree(parked_name);
        return 0;
    }
    dm_connection_request(conn, DM_REQ_POOL_PARK);
    sm_ffree(conn->name);
    conn->name = parked_name;
    DM_ENGINE *engine = conn->engine;
    // Saved across the relink: a parked connection must not stay current, while any other current
    // one keeps its place.
    DM_CONNECTION *was_current = engine->cur_conn;
    dm_connection_unlink(conn);
    dm_connection_link(engine, conn);
    engine->cur_conn = was_current == conn ? nullptr : was_current;
    conn->flags |= DM_CONN_POOLED;
    conn->pool_seq = pool.seq++;
    ++pool.parked;
    return 1;
}

// On success the declared record is released and its name and default role pass to the parked one,
// so the caller must go on with the returned pointer. On null, declared is unchanged.
DM_CONNECTION *dm_connection_pool_take(DM_CONNECTION *declared)
{
    DmPool &pool = dm_pool();
    if (pool.parked == 0 || !declared->engine)
        return nullptr;
    DM_ENGINE *engine = dm_engine_find(declared->engine->name);
    if (!engine)
        return nullptr;
    DM_CONNECTION *found = nullptr;
    for (DM_CONNECTION *c = engine->conn_list; c && !found; c = c->next)
        if ((c->flags & DM_CONN_POOLED) && c != declared &&
            arrays_equal(c->opt_values, declared->opt_values, DM_OPT_COUNT) &&
            arrays_equal(c->xopt_values, declared->xopt_values, engine->conn_opt_count))
            found = c;
    if (!found)
        return nullptr;
    DM_ENGINE *target = declared->engine;
    bool was_default = target->default_conn == declared;
    sm_ffree(found->name);
    found->name = declared->name;
    // Cleared so that the name has a single owner when declared is released.
    declared->name = nullptr;
    found->flags &= ~static_cast<unsigned>(DM_CONN_POOLED);
    --pool.parked;
    dm_connection_release(declared, 0);
    dm_connection_unlink(found);
    dm_connection_link(target, found);
    if (was_default)
        target->default_conn = found;
    return found;
}

extern "C" int dm_set_conn_pool_size(int size)
{
    DmPool &pool = dm_pool();
    if (size >= 0) {
        // Trimming stops below size, so one is added for the call: a new size of 2 trims against 3
        // and leaves at most 2 parked. A negative size only asks for the current one.
        pool.size = size + 1;
        dm_pool_trim();
        pool.size = size;
    }
    return pool.size;
}

extern "C" int dm_get_db_conn_handle(const char *name, void *buf, int size)
{
    if (!buf)
        return -1;
    DM_CONNECTION *conn = dm_connection_lookup(name);
    if (!conn || !conn->engine)
        return -2;
    DM_ENGINE *engine = conn->engine;
    DM_CONNECTION *previous_conn = engine->cur_conn;
    int answer;
    {
        EngineSwitch use(engine);
        engine->cur_conn = conn;
        // Zeroed so that the comparison below sees what this request leaves there; the caller's
        // size must equal it exactly before anything is copied.
        engine->arg_index = 0;
        void *handle = nullptr;
        dm_driver_request_answer(DM_REQ_CONN_HANDLE, nullptr, &handle);
        if (engine->arg_index != size)
            answer = -4;
        else if (!handle)
            answer = -3;
        else {
            std::memcpy(buf, handle, static_cast<size_t>(size));
            answer = 0;
        }
    }
    engine->cur_conn = previous_conn;
    return answer;
}

extern "C" int dm_get_db_handle(const char *name, void *buf, int size) { return dm_get_db_conn_handle(name, buf, size); }
