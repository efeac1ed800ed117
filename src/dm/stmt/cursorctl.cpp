/*
 * cursorctl.cpp - moving through the rows of a select (CONTINUE and its
 * directions), the store file that lets any engine walk back (STORE), the
 * end of a select (CANCEL, FLUSH), and how it is fetched (SET, SET_BUFFER,
 * BUFFER_DEFAULT, START, OCCUR, BROWSE and UPDATE).
 */
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dmtext.h"
#include "fetch.h"
#include "shapestmt.h"
#include "stmthandlers.h"
#include "stmtstate.h"
#include "storefile.h"

namespace {
enum { SM_NOFILE = 32850 };
// Bits of the engine's features, one for each direction that can be served from the row buffer
// when there is no store file.
enum { FEAT_SCROLL_UP = 0x8, FEAT_SCROLL_BOTTOM = 0x20, FEAT_SCROLL_TOP = 0x40 };
enum { OUT_TEE = 0x2 };
// Set in flags3 of the connection's default cursor by BROWSE and required there by UPDATE on a
// two-cursor connection.
constexpr unsigned BROWSE_STARTED = 0x1;

DM_CURSOR *current_cursor()
{
    DM_ENGINE *e = dm_current();
    return e ? e->cur_cursor : nullptr;
}

/* The cursor a statement names first, or the default one. */
int cursor_named(const char **p)
{
    const DmStmt &st = dm_stmt();
    // A prefix has already chosen the cursor, so further text is an error and only the existence
    // of a current cursor is checked.
    if (st.sel_flags & SEL_CURSOR) {
        if (!dm_at_end(*p))
            return DM_BAD_ARGS;
        return current_cursor() ? 0 : DM_NO_CURSOR;
    }
    if (dm_at_end(*p))
        return dm_cursor_select("") ? 0 : DM_NO_CURSOR;
    // A prefix that chose something other than a cursor leaves no room for a cursor name here.
    if (st.sel_flags & SEL_PREFIX)
        return DM_KEYWORD;
    std::string name = dm_name_read(p, DM_STMT_NAME_MAX);
    return dm_cursor_select(name.c_str()) ? 0 : dm_cursor_missing(name.c_str());
}

/* A number word; false when it is none. */
bool number_word(const char **p, long *out)
{
    const char *q = dm_skip_space(*p);
    char *end = nullptr;
    // Out-of-range input is held to the int range, so callers can cast the result: 3000000000
    // becomes 2147483647. When no digits are found, neither the cursor nor the output changes.
    long n = std::strtol(q, &end, 10);
    if (end == q)
        return false;
    *out = n < INT_MIN ? INT_MIN : n > INT_MAX ? INT_MAX : n;
    *p = dm_skip_space(end);
    return true;
}

// The engine must offer the direction and the cursor must have a buffer, which dm_stmt_set_buffer
// sets up.
bool uses_buffer(const DM_ENGINE *e, const DM_CURSOR *c, unsigned feature)
{
    return (e->features & feature) && c->buffer_rows > 0;
}

/* Requests 63 then 62: the engine's lowest row, raised to the start row
 * and to at least the row asked, becomes the next one fetched; the engine
 * row (the last one delivered) is the one before it. */
int position_at(DM_CURSOR *c, int at_least)
{
    DM_ENGINE *e = dm_current();
    e->arg_row = 1;
    int rc = dm_driver_request(DM_REQ_FIRST_ROW);
    if (rc)
        return rc;
    // The largest of the three rows wins. With lowest row 3, start row 5 and at_least 9, row 9 is
    // requested.
    int row = e->arg_row < c->start_row ? c->start_row : e->arg_row;
    if (row < at_least)
        row = at_least;
    e->arg_row = row;
    rc = dm_driver_request(DM_REQ_FETCH_ROW);
    if (rc)
        return rc;
    // Computed from arg_row as it stands after the request, so a row changed by the driver is
    // respected. If it is still 9, store_pos becomes 8.
    c->store_pos = e->arg_row - 1;
    // The end-of-rows mark must go, or dm_continue_down would refuse to move on from the new
    // place.
    c->flags &= ~static_cast<unsigned>(DM_CUR_NO_MORE_ROWS);
    c->flags |= DM_CUR_POSITIONED;
    return 0;
}
} // namespace

int dm_continue_down(DM_CURSOR *c)
{
    if (c->flags & DM_CUR_NO_MORE_ROWS) {
        dm_current()->row_count = 0;
        return DM_NO_MORE_ROWS;
    }
    return dm_fetch(c);
}

int dm_continue_up(DM_CURSOR *c)
{
    DM_ENGINE *e = dm_current();
    // Going up has to pass back over the rows last shown, store_aux[2], and then over the rows
    // wanted this time.
    int back = c->store_aux[2] + c->rows_wanted;
    if (c->store_file) {
        // Nothing in the store file lies before the rows last shown, so there is nowhere to go
        // back to.
        if (c->store_aux[0] <= c->store_aux[2])
            return DM_NO_MORE_ROWS;
        int rc = dm_store_reposition(c, DM_STORE_BACK, back);
        if (rc)
            return rc;
        return dm_fetch(c);
    }
    if (!uses_buffer(e, c, FEAT_SCROLL_UP))
        return DM_BAD_CMD;
    e->arg_row = 1;
    int rc = dm_driver_request(DM_REQ_FIRST_ROW);
    if (rc)
        return rc;
    int lowest = e->arg_row < c->start_row ? c->start_row : e->arg_row;
    /* the rows shown begin just above the lowest row: nothing before them */
    if (c->store_pos - c->store_aux[2] < lowest)
        return DM_NO_MORE_ROWS;
    // With rows 11 to 15 shown and 5 wanted, store_pos is 15 and back is 10, so the fetch starts
    // at row 6. With rows 3 to 7 shown the sum gives -2, which is raised to the lowest row.
    e->arg_row = c->store_pos - back + 1;
    if (e->arg_row < lowest)
        e->arg_row = lowest;
    rc = dm_driver_request(DM_REQ_FETCH_ROW);
    if (rc)
        return rc;
    c->store_pos = e->arg_row - 1;
    c->flags &= ~static_cast<unsigned>(DM_CUR_NO_MORE_ROWS);
    c->flags |= DM_CUR_POSITIONED;
    return dm_fetch(c);
}

// A store file takes precedence over the engine's buffer. The buffer path goes through position_at
// with no row asked, so it lands on the lowest row or on the start row, whichever is higher.
int dm_continue_top(DM_CURSOR *c)
{
    DM_ENGINE *e = dm_current();
    if (c->store_file) {
        int rc = dm_store_reposition(c, DM_STORE_TO_START, 0);
        return rc ? rc : dm_fetch(c);
    }
    if (!uses_buffer(e, c, FEAT_SCROLL_TOP))
        return DM_BAD_CMD;
    int rc = position_at(c, 0);
    return rc ? rc : dm_fetch(c);
}

namespace {
/* Every row the engine still has, fetched into the store file only. */
int read_rest_into_store(DM_CURSOR *c)
{
    // While rows are being replayed the store stands somewhere inside the file; it is moved to the
    // end before new rows are fetched and written.
    if (c->flags & DM_CUR_REPLAYING)
        dm_store_reposition(c, DM_STORE_TO_END, 0);
    int rc = 0;
    while (rc == 0 && !(c->flags & DM_CUR_ALL_READ)) {
        int got = 0;
        // At least one row is asked for per round, so an unset rows_per_fetch still makes
        // progress.
        rc = dm_fetch_rows(c->rows_per_fetch > 0 ? c->rows_per_fetch : 1, c, &got);
        for (int row = 0; row < got && rc == 0; ++row)
            rc = dm_store_write(c, row);
        // Running out of rows is the expected end of the loop. It is recorded in DM_CUR_ALL_READ,
        // so a later call does not fetch again, and is turned into success.
        if (rc == DM_NO_MORE_ROWS) {
            c->flags |= DM_CUR_ALL_READ;
            rc = 0;
        }
    }
    return rc;
}
} // namespace

// The last row is known only after the rest has been read, so both paths first fetch until
// DM_CUR_ALL_READ is set. The store path writes those rows to the file; the buffer path fetches
// them without storing and then positions by number.
int dm_continue_bottom(DM_CURSOR *c)
{
    DM_ENGINE *e = dm_current();
    if (c->store_file) {
        int rc = read_rest_into_store(c);
        if (rc)
            return rc;
        rc = dm_store_reposition(c, DM_STORE_TO_END, c->rows_wanted);
        return rc ? rc : dm_fetch(c);
    }
    if (!uses_buffer(e, c, FEAT_SCROLL_BOTTOM))
        return DM_BAD_CMD;
    int rc = 0;
    while (rc == 0 && !(c->flags & DM_CUR_ALL_READ)) {
        int got = 0;
        rc = dm_fetch_rows(c->rows_per_fetch > 0 ? c->rows_per_fetch : 1, c, &got);
        if (rc == DM_NO_MORE_ROWS) {
            c->flags |= DM_CUR_ALL_READ;
            rc = 0;
        }
    }
    if (rc)
        return rc;
    // With 100 rows counted and 10 wanted this asks for row 91. With 5 counted it asks for -4, and
    // position_at raises that to the lowest or start row.
    rc = position_at(c, c->store_count - c->rows_wanted + 1);
    return rc ? rc : dm_fetch(c);
}

// Finds the cursor, checks that it has a select with rows already fetched, and hands over to the
// routine for the direction. A code other than up, top or bottom moves down.
int dm_stmt_continue(int code, const char *rest)
{
    const char *p = rest;
    int rc = cursor_named(&p);
    if (rc)
        return rc;
    if (!dm_at_end(p))
        return DM_BAD_ARGS;
    DM_CURSOR *c = current_cursor();
    if (!(c->flags & DM_CUR_SELECT) || !(c->flags & DM_CUR_FETCHED))
        return DM_BAD_CMD;
    /* rows going to a file alone were all written by the first fetch */
    if (c->redirect_file && !(c->redirect_flags & OUT_TEE))
        return DM_BAD_CMD;
    if (!c->columns)
        return 0;
    // The direction routines use rows_wanted to work out their distance, so it is settled before
    // any of them runs.
    dm_fetch_rows_wanted(c);
    dm_fetch_prepare(c);
    bool from_store = c->store_file != nullptr;
    switch (code) {
    case KW_CONTINUE_UP: rc = dm_continue_up(c); break;
    case KW_CONTINUE_TOP: rc = dm_continue_top(c); break;
    case KW_CONTINUE_BOTTOM:
    case KW_CONTINUE_BOT: rc = dm_continue_bottom(c); break;
    default: rc = dm_continue_down(c); break;
    }
    // Output values are set here only for a successful move without a store file. An error from
    // setting them replaces the result of the move.
    if (rc == 0 && !from_store) {
        int out = dm_cursor_output_values(c);
        if (out)
            return out;
    }
    return rc;
}

int dm_stmt_store(int, const char *rest)
{
    DM_CURSOR *c = current_cursor();
    if (!c)
        return DM_NO_CURSOR;
    // The old store file is closed whatever follows, so STORE without FILE simply ends storing and
    // returns 0.
    dm_store_close(c);
    static const DM_WORD k_file[] = {{"FILE", 0}};
    const char *p = rest;
    if (dm_keyword_lookup(&p, k_file, 1) != 0)
        return 0;
    std::string name = dm_name_read(&p, 255);
    return dm_store_open(name.c_str(), c);
}

// Both statements end the select: the driver gets its request, then the store is rewound and the
// select flag cleared. That happens even when the driver reports an error, whose code is still
// returned. CONTINUE answers DM_BAD_CMD afterwards.
int dm_stmt_cancel_flush(int code, const char *rest)
{
    const char *p = rest;
    const DmStmt &st = dm_stmt();
    if (!(st.sel_flags & SEL_PREFIX)) {
        std::string name = dm_name_read(&p, DM_STMT_NAME_MAX);
        if (!dm_cursor_select(name.c_str()))
            return DM_NO_CURSOR;
    }
    DM_CURSOR *c = current_cursor();
    if (!c)
        return DM_NO_CURSOR;
    std::string text = dm_skip_space(p);
    int rc = dm_driver_request_arg(code == KW_CANCEL ? DM_REQ_CANCEL : DM_REQ_FLUSH, text.data());
    // Only CANCEL gives up further results; FLUSH leaves the flag as it is.
    if (code == KW_CANCEL)
        c->flags &= ~static_cast<unsigned>(DM_CUR_MORE_RESULTS);
    dm_store_rewind(c);
    c->flags &= ~static_cast<unsigned>(DM_CUR_SELECT);
    return rc;
}

int dm_stmt_set(int, const char *rest)
{
    static const DM_WORD k_modes[] = {
        {"EXECUTE_ALL", 1}, {"KEEP_WITH_LOCKS", 3}, {"KEEP_WITH_NOLOCKS", 4}, {"SINGLE_STEP", 2}, {"STOP_AT_FETCH", 0},
    };
    DM_CURSOR *c = current_cursor();
    const char *p = rest;
    // SET with no word gives mode 0, the same as STOP_AT_FETCH.
    int mode = 0;
    if (!dm_at_end(p)) {
        mode = dm_keyword_lookup(&p, k_modes, 5);
        // Text after a known word also sends the statement to the driver, so it gets the whole
        // text from the start rather than what is left after p.
        if (mode < 0 || !dm_at_end(p)) {
            /* a setting of the driver's own */
            DM_ENGINE *e = dm_current();
            std::string text = dm_skip_space(rest);
            // Preset to an error, so a driver that accepts the request but leaves arg_int alone
            // makes the statement fail with DM_BAD_CMD.
            e->arg_int = DM_BAD_CMD;
            int rc = dm_driver_request_arg(DM_REQ_SET_WORD, text.data());
            return rc ? rc : e->arg_int;
        }
    }
    // Checked only now because the driver's own settings above do not need a cursor.
    if (!c)
        return DM_NO_CURSOR;
    c->set_mode = mode;
    return 0;
}

int dm_stmt_set_buffer(int, const char *rest)
{
    const char *p = rest;
    long rows = 0;
    std::string number = "0";
    if (!dm_at_end(p)) {
        const char *start = dm_skip_space(p);
        if (!number_word(&p, &rows))
            return DM_BAD_ARGS;
        // number_word also skips the blanks behind the number, so they are cut off again: for 100
        // c1 the piece is "100 " and the driver gets "100".
        number.assign(start, static_cast<size_t>(p - start));
        number.erase(number.find_last_not_of(" \t\r\n") + 1);
    }
    if (rows < 0)
        return DM_BAD_ARGS;
    const DmStmt &st = dm_stmt();
    // A cursor name may follow the number when no prefix has chosen a cursor, as in SET_BUFFER 100
    // c1.
    if (!dm_at_end(p) && !(st.sel_flags & SEL_CURSOR)) {
        if (st.sel_flags & SEL_PREFIX)
            return DM_BAD_ARGS;
        std::string name = dm_name_read(&p, DM_STMT_NAME_MAX);
        if (!dm_cursor_select(name.c_str()))
            return DM_BAD_ARGS;
    }
    DM_CURSOR *c = current_cursor();
    if (!c)
        return DM_NO_CURSOR;
    // buffer_rows changes only if the driver accepts the size, because uses_buffer takes a
    // positive value as proof that scrolling is possible.
    int rc = dm_driver_request_arg(DM_REQ_BUFFER_SIZE, number.data());
    if (rc == 0)
        c->buffer_rows = static_cast<int>(rows);
    return rc;
}

int dm_stmt_buffer_default(int, const char *rest)
{
    const char *p = rest;
    long rows = 0;
    if (!dm_at_end(p) && !number_word(&p, &rows))
        return DM_BAD_ARGS;
    if (rows < 0)
        return DM_BAD_ARGS;
    DM_ENGINE *e = dm_current();
    // Stored on the connection, not on the current cursor. A missing number gives 0.
    e->cur_conn->buffer_default = static_cast<int>(rows);
    return 0;
}

int dm_stmt_start(int, const char *rest)
{
    const char *p = rest;
    long row = 1;
    if (!dm_at_end(p) && !number_word(&p, &row))
        return DM_BAD_ARGS;
    DM_CURSOR *c = current_cursor();
    if (!c)
        return DM_NO_CURSOR;
    // Rows count from 1, so zero and negative numbers become 1. position_at and dm_continue_up do
    // not go above this row.
    c->start_row = row < 1 ? 1 : static_cast<int>(row);
    return 0;
}

// Reads a start, a maximum or both. Nothing gives 1 and INT_MAX, CURRENT gives -1 and INT_MAX, MAX
// 20 gives -1 and 20, and 5 MAX 10 gives 5 and 10. The outputs may already be changed when an
// error is returned, so use them only on 0.
int dm_occur_parse(const char *text, int *start, int *maximum)
{
    static const DM_WORD k_words[] = {{"CURRENT", 0}, {"MAX", 1}};
    static const DM_WORD k_max[] = {{"MAX", 0}};
    *start = 1;
    *maximum = INT_MAX;
    const char *p = dm_skip_space(text);
    if (!*p)
        return 0;
    bool negative = false;
    if (*p == '+')
        ++p;
    else if (*p == '-') {
        negative = true;
        ++p;
    }
    int word = dm_keyword_lookup(&p, k_words, 2);
    bool max_read = false;
    if (word == 0) {
        *start = -1;
    } else if (word == 1) {
        *start = -1;
        long m = 0;
        if (!number_word(&p, &m))
            return DM_BAD_ARGS;
        *maximum = static_cast<int>(m);
        // Keeps a second MAX from being read: MAX 5 MAX 6 ends in DM_KEYWORD.
        max_read = true;
    } else {
        long n = 0;
        if (!number_word(&p, &n))
            return DM_BAD_ARGS;
        /* a decimal part is dropped */
        if (*p == '.' || *p == ',') {
            // The number reader stops at the point or comma, so 2.9 has already given 2 and the
            // digits behind it are only stepped over.
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
            p = dm_skip_space(p);
        }
        *start = negative ? -static_cast<int>(n) : static_cast<int>(n);
    }
    if (!max_read && !dm_at_end(p)) {
        if (dm_keyword_lookup(&p, k_max, 1) != 0)
            return DM_KEYWORD;
        long m = 0;
        if (!number_word(&p, &m))
            return DM_BAD_ARGS;
        *maximum = static_cast<int>(m);
    }
    if (!dm_at_end(p))
        return DM_KEYWORD;
    // Covers both places where a maximum is read; zero and negative ones are refused.
    return *maximum <= 0 ? DM_BAD_ARGS : 0;
}

int dm_stmt_occur(int, const char *rest)
{
    int start = 1, maximum = INT_MAX;
    int rc = dm_occur_parse(rest, &start, &maximum);
    if (rc)
        return rc;
    DM_CURSOR *c = current_cursor();
    if (!c)
        return DM_NO_CURSOR;
    // Both values are stored together once the text has parsed, so a bad OCCUR leaves the cursor's
    // old range in force.
    c->start_occ = start;
    c->max_occ = maximum;
    return 0;
}

// With one cursor the text goes straight to the driver. With two, the driver may answer with a
// statement in arg_text, which is then run through dm_stmt_sql. UPDATE needs an earlier BROWSE on
// the connection's default cursor.
int dm_stmt_browse_update(int code, const char *rest)
{
    DM_ENGINE *e = dm_current();
    DM_CONNECTION *conn = e->cur_conn;
    int request = code == KW_BROWSE ? DM_REQ_BROWSE : DM_REQ_UPDATE;
    std::string text = dm_skip_space(rest);
    if (!(conn->flags & DM_CONN_TWO_CURSORS))
        return dm_driver_request_arg(request, text.data());
    DM_CURSOR *browsing = conn->default_cursor;
    if (code == KW_BROWSE) {
        if (browsing)
            browsing->flags3 |= BROWSE_STARTED;
    } else if (!browsing || !(browsing->flags3 & BROWSE_STARTED)) {
        return DM_BAD_ARGS;
    }
    /* UPDATE leaves the current cursor's select as it found it */
    DM_CURSOR *c = current_cursor();
    // The copy is shallow and serves only to put back the flags and store counters at the end;
    // other fields keep what the statement did to them.
    DM_CURSOR saved{};
    if (code == KW_UPDATE && c) {
        saved = *c;
        c->flags &= ~static_cast<unsigned>(DM_CUR_SELECT);
    }
    // Cleared first, so a non-null arg_text afterwards can only come from this request.
    e->arg_text = nullptr;
    e->arg_int = 0;
    int rc = dm_driver_request_arg(request, text.data());
    if (rc == 0 && e->arg_text) {
        char *statement = e->arg_text;
        // An arg_int of 1 hands the text over to this function, which must free it. The text is
        // copied before that because the statement runs later.
        bool owned = e->arg_int == 1;
        std::string copy = statement;
        if (owned)
            sm_ffree(statement);
        e->arg_text = nullptr;
        /* the driver's statement runs on the connection, whatever cursor
           the prefix chose */
        DmStmt &st = dm_stmt();
        int sel_flags = st.sel_flags;
        // Lifted only while the driver's statement runs; the old flags and the current cursor are
        // put back straight after, whether it succeeded or not.
        st.sel_flags &= ~SEL_CURSOR;
        rc = dm_stmt_sql(KW_SQL, copy.c_str());
        st.sel_flags = sel_flags;
        e->cur_cursor = c;
        // The end of a procedure is a normal finish here, not an error.
        if (rc == DM_END_OF_PROC)
            rc = 0;
    }
    if (code == KW_UPDATE && c) {
        c->flags = saved.flags;
        c->store_pos = saved.store_pos;
        c->store_count = saved.store_count;
        std::memcpy(c->store_aux, saved.store_aux, sizeof c->store_aux);
    }
    return rc;
}
