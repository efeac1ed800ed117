/*
 * path.cpp - the one path of every DBMS and SQL statement: colon
 * expansion, the selection prefix, the status reset, the interpreter or
 * the SQL path, the outcome, and the debugger events around it.
 */
#include <cstring>

#include "statusvars.h"
#include "stmthandlers.h"
#include "stmtstate.h"
#include "korv/dm/dmbound.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/settings.h"
#include "korv/messages.h"
#include "korv/model/colon.h"

namespace {
// The single statement state shared by every entry point below. It also carries a prefix read
// ahead from one hook call to the next, so a nested statement would overwrite it.
DmStmt g_stmt;

// The number beside each word is what the lookup yields and must agree with the enum below, not
// with the position in the table.
const DM_WORD k_selection_words[] = {{"CONNECTION", 2}, {"CURSOR", 1}, {"ENGINE", 0}};
enum { SELECT_ENGINE = 0, SELECT_CURSOR = 1, SELECT_CONNECTION = 2 };
const DM_WORD k_with_word[] = {{"WITH", 0}};

// Does nothing without an installed debugger. Text goes through dm_masked before the debugger sees
// it.
void debugger(int sub, const char *text)
{
    if (dm_cells().debugger)
        dm_cells().debugger(DM_DBG_CLASS, sub, text ? dm_masked(text).c_str() : nullptr);
}

// Running out of rows is reported as a warning, any other nonzero result as an error, and 0 not at
// all.
void debugger_result(int result)
{
    if (result == DM_NO_MORE_ROWS)
        debugger(DM_DBG_WARNING, sm_msg_get(DM_NO_MORE_ROWS));
    else if (result)
        debugger(DM_DBG_ERROR, sm_msg_get(result));
}

/* The engine's default connection, transaction and default cursor. */
void select_defaults(DM_ENGINE *e)
{
    e->cur_conn = e->default_conn;
    e->cur_tran = e->begun_tran;
    // Depends on cur_conn having been set just above; an engine without a default connection gets
    // no cursor.
    e->cur_cursor = e->cur_conn ? e->cur_conn->default_cursor : nullptr;
}

/* Steps 6.1 to 6.6 of a statement whose prefix has been read. */
int run_selected(int kind)
{
    // Expects the prefix length and the start engine in the state, and the engine to run on as the
    // current one.
    DmStmt &st = g_stmt;
    dm_stmt_status_reset();
    // The length is limited because substr throws when the start lies beyond the end.
    std::string rest = st.text.substr(st.prefix_length < st.text.size() ? st.prefix_length : st.text.size());
    int result = kind == DM_HOOK_DBMS ? dm_dbms_interpret(rest.c_str()) : dm_sql_statement(KW_SQL, rest.c_str());
    // An engine chosen by a prefix holds for one statement only. It is put back before the result
    // is processed.
    dm_core().current = st.start_engine;
    st.prefix_length = 0;
    debugger_result(result);
    int answer = dm_statement_result(result);
    debugger(DM_DBG_EXIT, nullptr);
    return answer;
}

// The caller frees the returned text. It can be null without an error, and callers then use the
// original text.
char *expand(const char *text, int *error)
{
    char *out = nullptr;
    *error = colon_expand(&out, text, 0, 0, -1, -1);
    return out;
}
} // namespace

DmStmt &dm_stmt() { return g_stmt; }

void dm_stmt_reset() { g_stmt = DmStmt{}; }

// Selects what the prefix names and records its length. Text without a prefix also returns 0, with
// the current engine's defaults selected. Each call overwrites start_engine with the engine
// current at that moment, so a caller that parses twice has to keep the first one itself.
int dm_with_prefix_parse(const char *text)
{
    DmStmt &st = g_stmt;
    st.sel_flags = 0;
    st.prefix_length = 0;
    st.start_engine = dm_current();
    const char *p = text;
    bool with = dm_keyword_lookup(&p, k_with_word, 1) == 0;
    int which = dm_keyword_lookup(&p, k_selection_words, 3);
    // A selection word may stand without WITH, but WITH without a selection word is an error.
    if (which < 0) {
        if (with)
            return DM_KEYWORD;
        if (DM_ENGINE *e = dm_current())
            select_defaults(e);
        return 0;
    }
    std::string name = dm_name_read(&p, DM_KEYWORD_MAX);
    if (which == SELECT_ENGINE) {
        DM_ENGINE *e = name.empty() ? nullptr : dm_engine_find(name.c_str());
        if (!e)
            return DM_NODATABASE;
        dm_core().current = e;
        select_defaults(e);
        st.sel_flags |= SEL_PREFIX | SEL_ENGINE;
    } else if (which == SELECT_CONNECTION) {
        DM_CONNECTION *c = name.empty() ? nullptr : dm_connection_find(name.c_str());
        if (!c || !c->engine)
            return DM_BAD_ARGS;
        dm_core().current = c->engine;
        c->engine->cur_tran = c->engine->begun_tran;
        c->engine->cur_cursor = c->default_cursor;
        st.sel_flags |= SEL_PREFIX | SEL_ENGINE;
    } else {
        // The flags are still 0 here, as cleared above. dm_cursor_select refuses a named cursor
        // once SEL_PREFIX is set, so the flags may only be set afterwards.
        if (name.empty() || !dm_cursor_select(name.c_str()))
            return dm_cursor_missing(name.c_str());
        st.sel_flags |= SEL_CURSOR | SEL_PREFIX;
    }
    // An offset into exactly this text; it does not fit another expansion of the same statement.
    st.prefix_length = static_cast<size_t>(p - text);
    return 0;
}

// Expands the text twice. The first expansion only serves to find the engine the prefix names, and
// the second, made with that engine current, is the text that runs.
int dm_statement_run(int kind, const char *text)
{
    if (!dbi_hook())
        return DM_SM_DBI_NOT_INST;
    DmStmt &st = g_stmt;
    st.name = nullptr;
    st.prefix_read = false; /* a prefix read ahead by the hook is not this statement's */
    int error = 0;
    char *first = expand(text, &error);
    if (error) {
        st.text = text ? text : "";
        return dm_statement_result(error);
    }
    st.start_engine = dm_current();
    // Kept in a local variable because both prefix reads below replace st.start_engine.
    DM_ENGINE *start = st.start_engine;
    /* Read the prefix once so literals follow the named engine. */
    dm_with_prefix_parse(first ? first : text);
    sm_ffree(first);
    // The outcome of the first prefix read was ignored on purpose of this second pass: a bad
    // prefix shows up again when the final text is parsed.
    char *expanded = expand(text, &error);
    st.start_engine = start;
    if (error) {
        // The first prefix read may have switched engines, so the switch is undone before leaving.
        dm_core().current = start;
        sm_ffree(expanded);
        st.text = text;
        return dm_statement_result(error);
    }
    st.text = expanded ? expanded : text;
    sm_ffree(expanded);
    debugger(DM_DBG_ENTER, st.text.c_str());
    int prefix = dm_with_prefix_parse(st.text.c_str());
    st.start_engine = start;
    // run_selected puts the start engine back itself; the path below has to do it here.
    if (prefix == 0 && dm_current())
        return run_selected(kind);
    int result = prefix ? prefix : DM_NODATABASE;
    dm_core().current = start;
    debugger_result(result);
    int answer = dm_statement_result(result);
    debugger(DM_DBG_EXIT, nullptr);
    return answer;
}

// Runs the text without colon expansion, so one prefix read is enough. SQL goes to dm_sql_run,
// which takes the bind values along.
int dm_statement_run_noexp(int kind, const char *text, const DM_BIND *values, int count)
{
    DmStmt &st = g_stmt;
    st.name = nullptr;
    st.prefix_read = false;
    st.text = text ? text : "";
    debugger(DM_DBG_ENTER, st.text.c_str());
    if (!dbi_hook())
        return DM_SM_DBI_NOT_INST;
    int result;
    DM_ENGINE *start = dm_current();
    if (!start) {
        result = DM_NODATABASE;
    } else {
        result = dm_with_prefix_parse(st.text.c_str());
        st.start_engine = start;
        if (result == 0) {
            dm_stmt_status_reset();
            std::string rest = st.text.substr(st.prefix_length);
            result = kind == DM_HOOK_DBMS ? dm_dbms_interpret(rest.c_str(), values, count)
                                          : dm_sql_run(KW_SQL, rest.c_str(), values, count);
            st.prefix_length = 0;
        }
        // Also reached after a failed prefix, so the engine is the same before and after the call
        // in either case.
        dm_core().current = st.start_engine;
    }
    // The result is processed before the debugger hears of it, the reverse of the order in
    // run_selected.
    int answer = dm_statement_result(result);
    debugger_result(result);
    debugger(DM_DBG_EXIT, nullptr);
    return answer;
}

namespace {
int run_bound(int kind, const char *text, const DM_BIND *values, int count)
{
    DmStmt &st = g_stmt;
    /* A prefix read ahead by hook kind 4 selected its engine already: go
       back to the engine before it, the text's prefix is read again. */
    if (st.prefix_read && st.start_engine)
        dm_core().current = st.start_engine;
    st.prefix_read = false;
    // Clears a failure kept from an earlier prefix call, which would otherwise be returned for the
    // next hook statement.
    st.pending = PENDING_NONE;
    /* A bound text is prepared even without values. */
    static const DM_BIND none{};
    // A null pointer means "no binding" to dm_sql_execute and could run the text immediately. The
    // address of an empty value with count 0 selects the prepared route instead.
    return dm_statement_run_noexp(kind, text, values ? values : &none, values ? count : 0);
}
} // namespace

int dm_dbms_bound(const char *text, const DM_BIND *values, int count)
{
    return run_bound(DM_HOOK_DBMS, text, values, count);
}

int dm_sql_bound(const char *text, const DM_BIND *values, int count)
{
    return run_bound(DM_HOOK_SQL, text, values, count);
}

extern "C" int dm_dbms(const char *text) { return dm_statement_run(DM_HOOK_DBMS, text); }
extern "C" int dm_sql(const char *text) { return dm_statement_run(DM_HOOK_SQL, text); }
extern "C" int dm_dbms_noexp(const char *text) { return dm_statement_run_noexp(DM_HOOK_DBMS, text); }
extern "C" int dm_sql_noexp(const char *text) { return dm_statement_run_noexp(DM_HOOK_SQL, text); }

extern "C" char *dm_getdbitext(void)
{
    /* The text handed out never shows a connection password. */
    g_stmt.shown = dm_masked(g_stmt.text);
    // Points into the shared state: the caller must not free it, and the next call replaces it.
    return g_stmt.shown.data();
}

// A statement can arrive in two calls: DM_HOOK_PREFIX reads the prefix ahead and leaves its engine
// selected, then kind 0 or 1 runs the statement and returns to the start engine.
int dm_hook_statement(int kind, void *data)
{
    DmStmt &st = g_stmt;
    const char *text = static_cast<const char *>(data);
    if (kind == DM_HOOK_PREFIX) {
        st.name = nullptr;
        st.text = text ? text : "";
        st.pending = PENDING_NONE;
        st.prefix_read = false;
        if (!dm_current())
            return dm_statement_result(DM_NODATABASE);
        DM_ENGINE *before = dm_current();
        int result = dm_with_prefix_parse(st.text.c_str());
        if (result == 0) {
            st.prefix_read = true;
            // -3 tells that the prefix was read and the engine stayed the same, 0 that another
            // engine is now current.
            return dm_current() == before ? -3 : 0;
        }
        dm_core().current = st.start_engine;
        debugger(DM_DBG_ENTER, st.text.c_str());
        debugger_result(result);
        int outcome = dm_statement_result(result);
        debugger(DM_DBG_EXIT, nullptr);
        // The failure has been reported already. The next call only hands back this outcome, once,
        // and does not run the statement.
        st.pending = PENDING_FAILED;
        st.pending_result = outcome;
        // The outcome is mapped for the hook: -1 becomes -2, any other nonzero value such as 5
        // becomes 1, and 0 stays 0.
        if (outcome == -1)
            return -2;
        return outcome ? 1 : 0;
    }
    /* Kinds 0 and 1. */
    if (st.pending == PENDING_FAILED) {
        st.pending = PENDING_NONE;
        return st.pending_result;
    }
    // The test of text also protects the comparison with st.text below, which needs a non-null
    // pointer.
    bool read_ahead = st.prefix_read && text;
    st.prefix_read = false;
    st.name = nullptr;
    if (!read_ahead) {
        st.text = text ? text : "";
        // With nothing read ahead the text runs whole, without looking for a prefix, on the
        // current engine.
        st.prefix_length = 0;
        st.sel_flags = 0;
        st.start_engine = dm_current();
    } else if (st.text != text) {
        /* The interpreter expanded the text again under the engine the
           prefix named, whose literals may be quoted otherwise: the prefix
           is read again from the engine the statement started on. */
        DM_ENGINE *start = st.start_engine;
        dm_core().current = start;
        st.text = text;
        int prefix = dm_with_prefix_parse(st.text.c_str());
        // Restored because the engine to return to is the one the statement began on.
        st.start_engine = start;
        if (prefix) {
            dm_core().current = start;
            debugger(DM_DBG_ENTER, st.text.c_str());
            debugger_result(prefix);
            int answer = dm_statement_result(prefix);
            debugger(DM_DBG_EXIT, nullptr);
            return answer;
        }
    }
    if (!dm_current())
        return dm_statement_result(DM_NODATABASE);
    debugger(DM_DBG_ENTER, st.text.c_str());
    return run_selected(kind);
}

// Returns DM_NO_CURSOR in every case, and adds the reason when the cursor went away with a closed
// connection.
int dm_cursor_missing(const char *name)
{
    if (const char *connection = dm_closed_cursor_connection(name))
        dm_outcome().why = std::string("The connection ") + connection + " was closed.";
    return DM_NO_CURSOR;
}

// Makes the cursor's engine, connection and the cursor itself current together, or changes nothing
// and returns null.
DM_CURSOR *dm_cursor_select(const char *name)
{
    DmStmt &st = g_stmt;
    bool default_name = !name || !*name || std::strcmp(name, "default_cursor") == 0;
    // After a cursor prefix, a null or empty name is still accepted, but spelling out
    // default_cursor is refused.
    if (default_name && name && *name && (st.sel_flags & SEL_CURSOR))
        return nullptr;
    // A prefix has already settled the selection, so a different cursor cannot be named
    // afterwards.
    if (!default_name && (st.sel_flags & SEL_PREFIX))
        return nullptr;
    DM_CURSOR *cursor = dm_cursor_find(name);
    if (!cursor || !cursor->conn || !(cursor->conn->flags & DM_CONN_LOGGED_ON) || !cursor->conn->engine)
        return nullptr;
    DM_ENGINE *e = cursor->conn->engine;
    dm_core().current = e;
    e->cur_conn = cursor->conn;
    e->cur_cursor = cursor;
    return cursor;
}
