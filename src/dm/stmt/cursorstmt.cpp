/*
 * cursorstmt.cpp - DECLARE CURSOR, EXECUTE, EXEC and NEXT: a cursor gets a
 * statement text (prepared by the driver with its binds rewritten), runs
 * it with optional bind values, and delivers the first rows of a select.
 */
#include <cstdio>
#include <cstring>

#include "fetch.h"
#include "outerjoin.h"
#include "dmtext.h"
#include "stmthandlers.h"
#include "stmtstate.h"
#include "storefile.h"

namespace {
// The single entry carries code 0, so a match returns 0 and a miss returns -1; callers therefore
// test for a result below 0.
const DM_WORD k_for[] = {{"FOR", 0}};
const DM_WORD k_using[] = {{"USING", 0}};
constexpr unsigned FLAGS3_DRIVER_BIT = 0x4;

// An absent name and the literal name "default_cursor" both stand for the connection's own default
// cursor. The comparison is exact, so other spellings are treated as ordinary cursor names.
bool is_default(const std::string &name) { return name.empty() || name == "default_cursor"; }

/* The cursor named first in EXECUTE or NEXT, or the prefix's. */
int cursor_word(const char **cursor, bool required)
{
    const DmStmt &st = dm_stmt();
    // A cursor already chosen by the prefix leaves the text unread, so the next word, such as
    // USING, is still there for the caller.
    if (st.sel_flags & SEL_CURSOR)
        return 0;
    if (dm_at_end(*cursor)) {
        // EXECUTE passes required and must name a cursor; NEXT may leave the name out and then
        // selects with an empty name.
        if (required)
            return DM_NO_CURSOR;
        return dm_cursor_select("") ? 0 : DM_NO_CURSOR;
    }
    // Text remains here although a prefix without a cursor was given, and a cursor name is not
    // accepted after such a prefix.
    if (st.sel_flags & SEL_PREFIX)
        return DM_KEYWORD;
    std::string name = dm_name_read(cursor, DM_STMT_NAME_MAX);
    return dm_cursor_select(name.c_str()) ? 0 : dm_cursor_missing(name.c_str());
}
} // namespace

// Releases just what belongs to one statement, the binds and the columns. The cursor record and
// its text stay, so the cursor can take a new statement.
void dm_cursor_statement_free(DM_CURSOR *cursor)
{
    dm_bind_list_free(cursor);
    dm_columns_free(cursor);
}

// Reuses the named cursor or creates it, and leaves it as the engine's current cursor. With empty
// text it stops there and returns 0 with nothing prepared. On a later failure the cursor remains,
// and closing it is left to the caller.
int dm_cursor_declare(const char *name, const char *text)
{
    DM_ENGINE *e = dm_current();
    DM_CONNECTION *conn = e->cur_conn;
    std::string cursor_name = name ? name : "";
    DM_CURSOR *cursor = is_default(cursor_name) ? conn->default_cursor : dm_cursor_find(cursor_name.c_str());
    if (cursor) {
        // The lookup by name can find a cursor of another connection, which must not be redeclared
        // from this one.
        if (cursor->conn != conn)
            return DM_BAD_ARGS;
        // The drop request below names no cursor, so the right one has to be current first.
        e->cur_cursor = cursor;
        if (cursor->flags & DM_CUR_DRIVER_STATE) {
            int rc = dm_driver_request(DM_REQ_CURSOR_DROP);
            if (rc)
                return rc;
            // Cleared only once the drop has succeeded; after a failed drop the flag stays set and
            // the next declare asks for the drop again.
            cursor->flags &= ~static_cast<unsigned>(DM_CUR_DRIVER_STATE);
        }
        dm_cursor_statement_free(cursor);
    } else {
        int rc = is_default(cursor_name) ? dm_default_cursor_create() : dm_cursor_create(cursor_name.c_str());
        if (rc)
            return rc;
        cursor = is_default(cursor_name) ? conn->default_cursor : e->cur_cursor;
        e->cur_cursor = cursor;
    }
    if (dm_at_end(text))
        return 0;
    // The copy is what gets rewritten and sent to the driver, while cursor->text keeps the
    // statement as it was given.
    std::string copy = text;
    // Duplicated before the old text is freed, so a failed allocation leaves cursor->text as it
    // was.
    char *owned = sm_strdup(text);
    if (!owned)
        return DM_SM_MALLOC;
    sm_ffree(cursor->text);
    cursor->text = owned;
    int rc = dm_bind_markers_scan(copy);
    if (rc)
        return rc;
    const char *p = text;
    if (e->cursor_words && e->cursor_word_count > 0) {
        // The code of an engine's cursor word is itself a set of cursor flags, which is why it is
        // or-ed in directly. The word is then dropped from the text to prepare.
        int flags = dm_keyword_lookup(&p, e->cursor_words, e->cursor_word_count);
        if (flags >= 0) {
            cursor->flags |= static_cast<unsigned>(flags);
            copy = dm_skip_space(p);
        }
    }
    const char *q = p;
    const char *word = dm_keyword_read(&q, nullptr);
    if (std::strcmp(word, "RPC") == 0) {
        cursor->flags |= DM_CUR_RPC;
        size_t at = copy.find_first_not_of(" \t");
        // The 3 is the length of "RPC". For "  RPC p1 5" the first non-blank is at 2, the skip
        // lands on " p1 5", and "p1 5" is sent to the driver.
        copy = dm_skip_space(copy.c_str() + (at == std::string::npos ? copy.size() : at) + 3);
    } else if (std::strcmp(word, "SELECT") == 0) {
        cursor->flags |= DM_CUR_SELECT;
    } else {
        // A reused cursor may still carry the select flag of its previous statement, and execution
        // would then look for columns.
        cursor->flags &= ~static_cast<unsigned>(DM_CUR_SELECT);
    }
    cursor->flags3 &= ~FLAGS3_DRIVER_BIT;
    if (copy.find(":{") != std::string::npos) {
        rc = dm_outer_join_rewrite(&copy);
        if (rc)
            return rc;
    }
    // The cursor's number travels in arg_index beside the text, so it must be set just before the
    // prepare request.
    e->arg_index = cursor->number;
    rc = dm_driver_request_arg(DM_REQ_PREPARE, copy.data());
    if (rc)
        return rc;
    // Set only after a successful prepare; it tells the next declare that the driver holds
    // something to drop.
    cursor->flags |= DM_CUR_DRIVER_STATE;
    cursor->flags &= ~static_cast<unsigned>(DM_CUR_FETCHED);
    // The connection's default is applied once per cursor, with the low bit of flags2 as the mark.
    // The driver takes the size as decimal text, so 50 is sent as "50".
    if (conn->buffer_default && !(cursor->flags2 & 1u)) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", conn->buffer_default);
        rc = dm_driver_request_arg(DM_REQ_BUFFER_SIZE, number);
        if (rc)
            return rc;
        cursor->buffer_rows = conn->buffer_default;
        cursor->flags2 |= 1u;
    }
    return 0;
}

int dm_stmt_declare_cursor(int, const char *rest)
{
    DmStmt &st = dm_stmt();
    const char *p = rest;
    // FOR may be missing only when nothing follows the name; the cursor is then declared without a
    // statement.
    if (!dm_at_end(p) && dm_keyword_lookup(&p, k_for, 1) < 0)
        return DM_KEYWORD;
    if (!(st.sel_flags & SEL_CURSOR))
        st.sel_flags &= ~SEL_PREFIX;
    std::string name = st.declared_name;
    int rc = dm_cursor_declare(name.c_str(), p);
    // A failed declare must not leave a half-made cursor behind. The selection flags are zero
    // while the close runs, so it sees no prefix, and are put back afterwards. The close's own
    // result is dropped in favour of the declare's error.
    if (rc) {
        int flags = st.sel_flags;
        st.sel_flags = 0;
        dm_cursor_close(name.c_str());
        st.sel_flags = flags;
    }
    return rc;
}

namespace {
/* The current cursor made ready for values, then given them by assign. */
int execute_with(int (*assign)(const void *how, int count), const void *how, int count)
{
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e->cur_cursor;
    // Values of the previous execution go first, because assign below fills the cursor anew.
    dm_bind_values_reset(cursor);
    /* the rows of the last execution leave the store */
    dm_store_rewind(cursor);
    cursor->first_occ = cursor->rows_wanted = cursor->rows_per_fetch = cursor->rows_fetched = 0;
    /* A new execution fetches afresh: its first fetch empties the rows it
       fills, so no row of the last execution stays behind. */
    cursor->flags &= ~static_cast<unsigned>(DM_CUR_NO_MORE_ROWS | DM_CUR_FETCHED);
    int rc = assign(how, count);
    if (rc)
        return rc;
    int result = 0;
    // Each pass runs one result of the statement. The loop ends at the driver's end of procedure,
    // at a select whose rows go to the caller, after one result in single step mode, or when no
    // more results are flagged.
    for (;;) {
        rc = dm_driver_request(DM_REQ_EXECUTE);
        // The end of a procedure is a normal finish here, not an error; it becomes DM_NO_MORE_ROWS
        // if the cursor has been marked so.
        if (rc == DM_END_OF_PROC) {
            if (cursor->flags & DM_CUR_NO_MORE_ROWS)
                result = DM_NO_MORE_ROWS;
            break;
        }
        if (rc)
            return rc;
        if (cursor->flags & DM_CUR_SELECT) {
            rc = dm_columns_refresh(cursor);
            if (rc)
                return rc;
            if (cursor->columns) {
                result = dm_fetch(cursor);
                cursor->flags |= DM_CUR_FETCHED;
                // Outside execute-all mode the first select with columns ends the call, so that
                // its rows can be used. In execute-all mode the loop goes on unless the fetch
                // reported DM_NO_MORE_ROWS.
                if (cursor->set_mode != DM_SET_EXECUTE_ALL || result == DM_NO_MORE_ROWS) {
                    if (result != DM_NO_MORE_ROWS) {
                        int out = dm_cursor_output_values(cursor);
                        if (out)
                            return out;
                    }
                    return result;
                }
            }
        }
        rc = dm_cursor_output_values(cursor);
        if (rc)
            return rc;
        // DM_CUR_MORE_RESULTS is left as it stands, and NEXT reads it to decide whether another
        // result can be run.
        if (cursor->set_mode == DM_SET_SINGLE_STEP)
            return result;
        cursor->first_occ = cursor->rows_wanted = cursor->rows_per_fetch = cursor->rows_fetched = 0;
        if (!(cursor->flags & DM_CUR_MORE_RESULTS))
            break;
    }
    rc = dm_cursor_output_values(cursor);
    if (rc)
        return rc;
    // Commits through the driver when autocommit is on but the engine lacks the feature itself.
    // Returns from inside the loop do not come this way, so a select that handed over its first
    // rows is not committed here.
    if (result == 0 && e->autocommit && !(e->features & DM_FEAT_AUTOCOMMIT))
        return dm_driver_request(DM_REQ_AUTOCOMMIT_COMMIT);
    return result;
}
} // namespace

int dm_cursor_execute(const char *using_text)
{
    // The lambda captures nothing, so it converts to the plain function pointer that execute_with
    // takes; the text travels through the untyped argument.
    return execute_with([](const void *how, int) { return dm_execute_using(static_cast<const char *>(how)); },
                        using_text, 0);
}

int dm_cursor_execute_values(const DM_BIND *values, int count)
{
    return execute_with(
        [](const void *how, int n) { return dm_execute_values(static_cast<const DM_BIND *>(how), n); }, values,
        count);
}

int dm_stmt_execute(int, const char *rest)
{
    const char *p = rest;
    int rc = cursor_word(&p, true);
    if (rc)
        return rc;
    DM_ENGINE *e = dm_current();
    if (!e->cur_cursor)
        return DM_NO_CURSOR;
    const char *using_text = nullptr;
    if (!dm_at_end(p)) {
        if (dm_keyword_lookup(&p, k_using, 1) < 0)
            return DM_KEYWORD;
        using_text = p;
    }
    // A flag left by an earlier execution would keep the loop in execute_with running. NEXT must
    // not clear it, since it depends on it.
    e->cur_cursor->flags &= ~static_cast<unsigned>(DM_CUR_MORE_RESULTS);
    rc = dm_cursor_execute(using_text);
    return rc == DM_END_OF_PROC ? 0 : rc;
}

int dm_stmt_exec(int, const char *rest)
{
    DmStmt &st = dm_stmt();
    // From here on EXEC works on whichever cursor is current, so the prefix mark is no longer
    // wanted.
    st.sel_flags &= ~SEL_PREFIX;
    DM_ENGINE *e = dm_current();
    if (!e->cur_cursor) {
        int rc = dm_default_cursor_create();
        if (rc)
            return rc;
        e->cur_cursor = e->cur_conn->default_cursor;
    }
    // The default cursor is passed as an empty name, which dm_cursor_declare maps back to the
    // connection's default.
    std::string name = e->cur_cursor == e->cur_conn->default_cursor ? "" : e->cur_cursor->name;
    int rc = dm_cursor_declare(name.c_str(), rest);
    if (rc == 0)
        rc = dm_cursor_execute(nullptr);
    return rc == DM_END_OF_PROC ? 0 : rc;
}

int dm_stmt_next(int, const char *rest)
{
    const char *p = rest;
    int rc = cursor_word(&p, false);
    if (rc)
        return rc;
    DM_ENGINE *e = dm_current();
    // Unlike EXECUTE and EXEC, which turn DM_END_OF_PROC into 0, NEXT passes it on, so a script
    // can loop until the results are used up.
    if (!e->cur_cursor || !(e->cur_cursor->flags & DM_CUR_MORE_RESULTS))
        return DM_END_OF_PROC;
    return dm_cursor_execute(nullptr);
}
