/*
 * sqlpath.cpp - SQL, QUERY and RUN: a text executed immediately by the
 * driver, or declared on the connection's default cursor and executed.
 */
#include <cstring>

#include "stmthandlers.h"
#include "stmtstate.h"

namespace {
// Relies on dm_keyword_read giving the word in capitals. It advances a local pointer, so the
// caller's text position stays put.
bool begins_with_select(const char *text)
{
    const char *p = text;
    return std::strcmp(dm_keyword_read(&p, nullptr), "SELECT") == 0;
}
} // namespace

int dm_sql_execute(bool immediate, const char *text, const DM_BIND *values, int count)
{
    dm_statement_entry();
    // These statements use the connection's default cursor, so a cursor prefix contradicts them.
    if (dm_stmt().sel_flags & SEL_CURSOR)
        return DM_KEYWORD;
    DM_ENGINE *e = dm_current();
    if (!e)
        return DM_NODATABASE;
    DM_CONNECTION *c = e->cur_conn;
    if (!c)
        return DM_NOCONNECTION;
    if (!(c->flags & DM_CONN_LOGGED_ON))
        return DM_NOTLOGGEDON;
    int rc;
    /* Bind values need a prepared statement: never run immediately. */
    if (values) {
        rc = dm_cursor_declare("", text);
        if (rc == 0)
            rc = dm_cursor_execute_values(values, count);
    } else if (immediate && (e->features & DM_FEAT_EXEC_IMMEDIATE)) {
        // Even immediate execution needs the default cursor, which holds the text and becomes the
        // current cursor.
        if (!c->default_cursor) {
            rc = dm_default_cursor_create();
            if (rc)
                return rc;
        }
        DM_CURSOR *cursor = c->default_cursor;
        // Copied before the old text is freed, so a failed allocation leaves the cursor as it was.
        char *copy = sm_strdup(text);
        if (!copy)
            return DM_SM_MALLOC;
        sm_ffree(cursor->text);
        cursor->text = copy;
        e->cur_cursor = cursor;
        rc = dm_driver_request_arg(DM_REQ_EXEC_IMMEDIATE, copy);
        // The commit is requested separately only when the driver does not commit by itself.
        if (rc == 0 && e->autocommit && !(e->features & DM_FEAT_AUTOCOMMIT))
            rc = dm_driver_request(DM_REQ_AUTOCOMMIT_COMMIT);
    } else {
        rc = dm_cursor_declare("", text);
        if (rc == 0)
            rc = dm_cursor_execute(nullptr);
    }
    // The text is needed only during execution. Clearing the pointer prevents a second free later.
    if (c->default_cursor) {
        sm_ffree(c->default_cursor->text);
        c->default_cursor->text = nullptr;
    }
    // The end of a procedure's results counts as success.
    return rc == DM_END_OF_PROC ? 0 : rc;
}

int dm_stmt_sql(int code, const char *rest) { return dm_sql_run(code, rest, nullptr, 0); }

// QUERY goes through the cursor and RUN asks for immediate execution; SQL decides by its first
// word. Bind values or a missing driver feature still override immediate.
int dm_sql_run(int code, const char *rest, const DM_BIND *values, int count)
{
    DmStmt &st = dm_stmt();
    bool immediate;
    if (code == KW_QUERY) {
        st.name = "QUERY";
        immediate = false;
    } else if (code == KW_RUN) {
        st.name = "RUN";
        immediate = true;
    } else {
        st.name = "SQL";
        immediate = !begins_with_select(rest);
    }
    return dm_sql_execute(immediate, rest, values, count);
}
