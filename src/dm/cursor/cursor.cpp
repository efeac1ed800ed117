/*
 * cursor.cpp - cursor records: numbers from the engine's map, creation of
 * named and default cursors, lookup, and freeing with the driver's state.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dmstate.h"
#include "fetch.h"

namespace {
// Creates, finds and frees cursor records. Creation works on the current engine: it checks the
// cursor limit, takes a number from the engine's bitmap and attaches the record to the current
// connection, as its default cursor or on its cursor list. Closing a connection detaches its
// cursors and gives back their numbers, driver state and memory. The names of its listed cursors
// are remembered with the connection's name until a cursor of that name is created again.
constexpr char k_default_cursor[] = "default_cursor";

/* Named cursors of closed connections, newest last, a few kept: an
   application that goes on using one is told its connection is gone. */
enum { CLOSED_CURSORS_KEPT = 64 };
std::vector<std::pair<std::string, std::string>> g_closed_cursors;
std::string g_closed_current;

void closed_cursor_forget(const char *name)
{
    for (auto it = g_closed_cursors.begin(); it != g_closed_cursors.end(); ++it)
        if (it->first == name) {
            g_closed_cursors.erase(it);
            return;
        }
}

void closed_cursor_keep(const char *name, const char *connection)
{
    if (!*name)
        return;
    // Removing an older entry first keeps each name in the list once, with its latest connection.
    // It also comes before the size test, so that a repeated name does not push out another one.
    closed_cursor_forget(name);
    if (g_closed_cursors.size() >= CLOSED_CURSORS_KEPT)
        g_closed_cursors.erase(g_closed_cursors.begin());
    g_closed_cursors.emplace_back(name, connection ? connection : "");
}

// One bit for each number, lowest bit first: number 10 is bit 2 of byte 1.
bool number_used(const DM_ENGINE *e, int n) { return (e->cursor_numbers[n / 8] >> (n % 8)) & 1; }

void number_mark(DM_ENGINE *e, int n) { e->cursor_numbers[n / 8] |= static_cast<unsigned char>(1u << (n % 8)); }

int cursor_limit(const DM_ENGINE *e)
{
    // Numbers run from 0 up to and including max_cursors, hence the extra one: with max_cursors 5,
    // six cursors fit, numbered 0 to 5.
    return e->max_cursors == DM_UNLIMITED_CURSORS ? DM_UNLIMITED_CURSORS : e->max_cursors + 1;
}

int search_top(const DM_ENGINE *e)
{
    // The map is searched no further than number 256, even for an engine with
    // DM_UNLIMITED_CURSORS.
    int top = e->max_cursors < DM_MAX_CURSOR_NUMBER ? e->max_cursors : DM_MAX_CURSOR_NUMBER;
    return top < 0 ? 0 : top;
}

DM_CURSOR *cursor_new(const char *name, int number)
{
    DM_ENGINE *e = dm_current();
    auto *cursor = static_cast<DM_CURSOR *>(sm_fmalloc(sizeof(DM_CURSOR)));
    if (!cursor)
        return nullptr;
    dm_cursor_init(cursor, name);
    cursor->number = number;
    if (e->cursor_area_size > 0) {
        cursor->cursor_area = sm_fmalloc(static_cast<size_t>(e->cursor_area_size));
        if (!cursor->cursor_area) {
            // dm_cursor_init has already made this cursor the engine's current one, so the pointer
            // must go before the record does. The number stays with the caller, who gives it back.
            if (e->cur_cursor == cursor)
                e->cur_cursor = nullptr;
            sm_ffree(cursor);
            return nullptr;
        }
        std::memset(cursor->cursor_area, 0, static_cast<size_t>(e->cursor_area_size));
    }
    return cursor;
}

/* Gives back the number and frees one cursor of an engine. */
void cursor_drop(DM_ENGINE *engine, DM_CURSOR *cursor)
{
    --engine->cursor_count;
    // dm_cursor_number_free clears a bit in the current engine's map, so the cursor's own engine
    // has to be current here.
    EngineSwitch use(engine);
    dm_cursor_number_free(cursor->number);
    dm_cursor_free(cursor);
}
} // namespace

// With from_one the search leaves 0 for a default cursor and falls back to it only when the rest
// are taken: with 1 and 2 in use and a higher limit, the answer is 3. The number is marked before
// it is returned; -1 means no engine or no free number.
int dm_cursor_number_alloc(int from_one)
{
    DM_ENGINE *e = dm_current();
    if (!e)
        return -1;
    int top = search_top(e);
    for (int n = from_one ? 1 : 0; n <= top; ++n)
        if (!number_used(e, n)) {
            number_mark(e, n);
            return n;
        }
    if (!number_used(e, 0)) {
        number_mark(e, 0);
        return 0;
    }
    return -1;
}

void dm_cursor_number_free(int n)
{
    DM_ENGINE *e = dm_current();
    if (e && n >= 0 && n <= DM_MAX_CURSOR_NUMBER)
        e->cursor_numbers[n / 8] &= static_cast<unsigned char>(~(1u << (n % 8)));
}

// Ties the cursor to the current engine's current connection and makes it cur_cursor, so both must
// be set beforehand. The record is overwritten without freeing anything it held.
void dm_cursor_init(DM_CURSOR *cursor, const char *name)
{
    std::memset(cursor, 0, sizeof *cursor);
    if (name)
        std::snprintf(cursor->name, sizeof cursor->name, "%s", name);
    DM_ENGINE *e = dm_current();
    cursor->conn = e ? e->cur_conn : nullptr;
    cursor->catquery_ref.kind = DM_DEST_NONE;
    cursor->start_row = 1;
    cursor->start_occ = 1;
    cursor->max_occ = 2147483647;
    if (e)
        e->cur_cursor = cursor;
}

int dm_cursor_create(const char *name)
{
    DM_ENGINE *e = dm_current();
    if (!e || !e->cur_conn)
        return DM_NOCONNECTION;
    if (e->cursor_count >= cursor_limit(e))
        return DM_MANY_CURSORS;
    int number = dm_cursor_number_alloc(1);
    if (number < 0)
        return DM_SM_MALLOC;
    DM_CURSOR *cursor = cursor_new(name, number);
    if (!cursor) {
        dm_cursor_number_free(number);
        return DM_SM_MALLOC;
    }
    cursor->next = e->cur_conn->cursor_list;
    e->cur_conn->cursor_list = cursor;
    ++e->cursor_count;
    // Uses the stored name, since the copy into the record may have shortened the one given.
    closed_cursor_forget(cursor->name);
    return 0;
}

const char *dm_closed_cursor_connection(const char *cursor)
{
    for (const auto &[name, connection] : g_closed_cursors)
        if (cursor && name == cursor)
            return connection.c_str();
    return nullptr;
}

const char *dm_closed_current_connection() { return g_closed_current.empty() ? nullptr : g_closed_current.c_str(); }

void dm_closed_current_set(const char *connection) { g_closed_current = connection ? connection : ""; }

void dm_closed_cursors_reset()
{
    g_closed_cursors.clear();
    g_closed_current.clear();
}

int dm_default_cursor_create()
{
    DM_ENGINE *e = dm_current();
    if (!e || !e->cur_conn)
        return DM_NOCONNECTION;
    // An existing default cursor counts as success, so calling this again does no harm.
    if (e->cur_conn->default_cursor)
        return 0;
    if (e->cursor_count >= cursor_limit(e))
        return DM_MANY_CURSORS;
    int number = dm_cursor_number_alloc(0);
    if (number < 0)
        return DM_SM_MALLOC;
    char name[DM_NAME_SIZE] = "";
    // Number 0 leaves the name empty, while number 2 gives default_cursor2.
    if (number)
        std::snprintf(name, sizeof name, "%s%d", k_default_cursor, number);
    DM_CURSOR *cursor = cursor_new(name, number);
    if (!cursor) {
        dm_cursor_number_free(number);
        return DM_SM_MALLOC;
    }
    e->cur_conn->default_cursor = cursor;
    ++e->cursor_count;
    return 0;
}

DM_CURSOR *dm_cursor_find(const char *name)
{
    // These names mean the default cursor of the current connection. Any other name is sought on
    // the cursor list of every connection of every engine; default cursors are not on those lists,
    // so a numbered one is not found by its name.
    if (!name || !*name || std::strcmp(name, k_default_cursor) == 0) {
        DM_ENGINE *e = dm_current();
        return e && e->cur_conn ? e->cur_conn->default_cursor : nullptr;
    }
    for (DM_ENGINE *e = dm_core().engines; e; e = e->next)
        for (DM_CONNECTION *c = e->conn_list; c; c = c->next)
            for (DM_CURSOR *k = c->cursor_list; k; k = k->next)
                if (std::strcmp(k->name, name) == 0)
                    return k;
    return nullptr;
}

void dm_cursor_free(DM_CURSOR *cursor)
{
    if (!cursor)
        return;
    DM_ENGINE *engine = cursor->conn ? cursor->conn->engine : dm_current();
    if ((cursor->flags & DM_CUR_DRIVER_STATE) && engine) {
        EngineSwitch use(engine);
        DM_CONNECTION *previous_conn = engine->cur_conn;
        DM_CURSOR *previous_cursor = engine->cur_cursor;
        // The request carries no cursor, so the engine's current pointers are aimed at this one
        // for the call. The earlier cursor is not put back when it is the one being freed.
        engine->cur_conn = cursor->conn;
        engine->cur_cursor = cursor;
        dm_driver_request(DM_REQ_CURSOR_FREE);
        engine->cur_conn = previous_conn;
        engine->cur_cursor = previous_cursor == cursor ? nullptr : previous_cursor;
    }
    if (engine && engine->cur_cursor == cursor)
        engine->cur_cursor = nullptr;
    dm_cursor_statement_free(cursor);
    dm_cursor_settings_free(cursor);
    sm_ffree(cursor->cursor_area);
    sm_ffree(cursor->text);
    sm_ffree(cursor);
}

void dm_connection_cursors_close(DM_CONNECTION *conn)
{
    DM_ENGINE *engine = conn->engine;
    if (!engine)
        return;
    if (DM_CURSOR *cursor = conn->default_cursor) {
        // Detached before it is freed, so the connection does not point at a dead record while the
        // driver is called; the loop below does the same with its list.
        conn->default_cursor = nullptr;
        cursor_drop(engine, cursor);
    }
    while (DM_CURSOR *cursor = conn->cursor_list) {
        conn->cursor_list = cursor->next;
        closed_cursor_keep(cursor->name, conn->name);
        cursor_drop(engine, cursor);
    }
}

void dm_transactions_free(DM_ENGINE *engine)
{
    while (DM_TRANSACTION *t = engine->tran_list) {
        engine->tran_list = t->next;
        if (t->options)
            for (int i = 0; i < engine->tran_opt_count; ++i)
                sm_ffree(t->options[i]);
        sm_ffree(t->options);
        sm_ffree(t);
    }
    // All three may point at transactions freed above.
    engine->cur_tran = engine->found_tran = engine->begun_tran = nullptr;
}
