/*
 * sqlitedrv.cpp - a driver library over SQLite for the tests: the second
 * real engine behind the settings file's [dbms X] section, so that the way
 * from the settings file to an engine's driver library is exercised with
 * connections, cursors, binds, fetches, commits and errors. Not shipped.
 *
 * Entry points: dm_dll_set_globals (takes the service table), dm_dllsup
 * (the driver function). Values are bound as texts, as the manager sends
 * them; integer and real columns come back as 32-bit integers and doubles.
 */
#include <sqlite3.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/dmdriver.h"

#if defined(_WIN32)
#define DRIVER_EXPORT extern "C" __declspec(dllexport)
#else
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
using engine_find_fn = DM_ENGINE *(*)(const char *);
using capability_set_fn = int (*)(int, int);
using status_record_fn = void (*)(int);

// Set by dm_dll_set_globals and read for each service call. dm_dllsup turns requests away while it
// is null, so the functions below use it without a check.
const DM_SERVICES *g_services = nullptr;
// Static because err_text keeps pointing here after failed() has returned; the next failure
// overwrites the text.
char g_error_text[512];
char g_family[] = "sqlite";
char g_quotes[] = "'";

// Lives in the connection's conn_area, whose size initialise() announces. A null db means that no
// database is open.
struct Conn {
    sqlite3 *db;
};
// The driver casts raw cursor_area memory to this struct and runs no constructor on it, so the
// vector is held by pointer: prepare() creates it and cursor_clear() deletes it.
struct Cursor {
    sqlite3_stmt *stmt;
    std::vector<DM_RESULT_COLUMN *> *columns;
    int done;
};

// A null name asks the manager for the current engine, the one whose argument fields and current
// cursor the request is about.
DM_ENGINE *engine()
{
    auto find = reinterpret_cast<engine_find_fn>(g_services->slot[DM_SVC_ENGINE_FIND]);
    return find(nullptr);
}

/* The engine's error goes into the manager's status record (service 20,
 * kind 4 an error). */
int failed(DM_ENGINE *e, sqlite3 *db)
{
    // The error fields are filled before the service is called. Without a database handle the code
    // is 1 and the text says so. The fixed return value lets callers write "return failed(...)".
    e->err_detail = 0;
    e->err_code = db ? sqlite3_errcode(db) : 1;
    std::snprintf(g_error_text, sizeof g_error_text, "sqlite: %s", db ? sqlite3_errmsg(db) : "no database");
    e->err_text = g_error_text;
    reinterpret_cast<status_record_fn>(g_services->slot[DM_SVC_STATUS_RECORD])(4);
    return DM_DRIVER_FAILED;
}

// Null without a current connection. A non-null result may still have no open db, so callers test
// both.
Conn *conn_of(DM_ENGINE *e) { return e->cur_conn ? static_cast<Conn *>(e->cur_conn->conn_area) : nullptr; }
Cursor *cursor_of(DM_ENGINE *e) { return e->cur_cursor ? static_cast<Cursor *>(e->cur_cursor->cursor_area) : nullptr; }

// Answers DM_REQ_INIT by describing the driver in the engine's fields: features, area sizes, bind
// style and quoting. It needs no connection.
int initialise()
{
    DM_ENGINE *e = engine();
    if (!e)
        return DM_DRIVER_FAILED;
    e->features = DM_FEAT_EXEC_IMMEDIATE | DM_FEAT_MULTI_LOGON | DM_FEAT_MULTI_DECLARE;
    e->conn_area_size = sizeof(Conn);
    e->cursor_area_size = sizeof(Cursor);
    // The mask has one bit per option number, and DATABASE is the single option announced.
    e->conn_opt_mask = 1 << DM_OPT_DATABASE;
    e->bind_marker = ':';
    e->named_binds = 1;
    e->max_cursors = 256;
    e->quote_char = '\'';
    e->quote_chars = g_quotes;
    e->family = g_family;
    auto set = reinterpret_cast<capability_set_fn>(g_services->slot[DM_SVC_CAPABILITY_SET]);
    const int on[] = {KW_CATQUERY, KW_CLOSE, KW_CLOSE_ALL_CONNECTIONS, KW_DECLARE_CONNECTION, KW_DECLARE_CURSOR,
                      KW_CLOSE_CONNECTION, KW_CLOSE_CURSOR, KW_COMMIT, KW_CONTINUE, KW_DECLARE, KW_EXECUTE,
                      KW_ROLLBACK, KW_ALIAS, KW_FORMAT, KW_OCCUR, KW_START, KW_STORE, KW_CONTINUE_TOP,
                      KW_CONTINUE_UP, KW_CONTINUE_DOWN, KW_CONTINUE_BOTTOM, KW_CONTINUE_BOT};
    // Switches on just the listed keywords; a code that is not listed keeps the setting the
    // manager gave it.
    for (int code : on)
        set(code, 1);
    return 0;
}

// The text may hold several statements. SQLite runs them in order and stops at the first that
// fails, so in "COMMIT; BEGIN" a failed COMMIT starts no new transaction.
int exec(DM_ENGINE *e, sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(e, db);
    return 0;
}

int logon(DM_ENGINE *e)
{
    Conn *c = conn_of(e);
    DM_CONNECTION *conn = e->cur_conn;
    const char *path = conn && conn->opt_values ? conn->opt_values[DM_OPT_DATABASE] : nullptr;
    // A missing or empty path is refused before SQLite is called, and no error text is recorded
    // for it.
    if (!c || !path || !*path)
        return DM_DRIVER_FAILED;
    if (sqlite3_open_v2(path, &c->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite normally hands back a handle even when opening fails. The message is read from it
        // first, then the handle is closed, and db is cleared so that later requests see no open
        // database.
        failed(e, c->db);
        sqlite3_close(c->db);
        c->db = nullptr;
        return DM_DRIVER_FAILED;
    }
    /* every statement runs in a transaction that COMMIT or ROLLBACK ends */
    return exec(e, c->db, "BEGIN");
}

int logoff(DM_ENGINE *e)
{
    Conn *c = conn_of(e);
    if (c && c->db) {
        // Work not yet committed is discarded. The result is ignored because the connection is
        // closed in either case.
        sqlite3_exec(c->db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The v2 form accepts statements that are not finalized yet: SQLite releases the database
        // when the last of them goes. Cursors may therefore be dropped after the logoff.
        sqlite3_close_v2(c->db);
        c->db = nullptr;
    }
    return 0;
}

// Frees what prepare() built and nulls both pointers, so a second call, such as a drop followed by
// a free, does nothing.
void cursor_clear(Cursor *k)
{
    if (!k)
        return;
    if (k->stmt)
        sqlite3_finalize(k->stmt);
    k->stmt = nullptr;
    delete k->columns;
    k->columns = nullptr;
}

int prepare(DM_ENGINE *e)
{
    Conn *c = conn_of(e);
    Cursor *k = cursor_of(e);
    if (!c || !c->db || !k)
        return DM_DRIVER_FAILED;
    // The old statement and vector must go first, since their pointers are overwritten below and
    // would leak.
    cursor_clear(k);
    const char *sql = static_cast<const char *>(e->arg_ptr);
    if (sqlite3_prepare_v2(c->db, sql ? sql : "", -1, &k->stmt, nullptr) != SQLITE_OK)
        return failed(e, c->db);
    // One empty slot per result column, filled later by column_ready(). It is created right after
    // the statement, so a cursor with a statement has its vector too, which fetch() relies on.
    k->columns = new std::vector<DM_RESULT_COLUMN *>(static_cast<size_t>(sqlite3_column_count(k->stmt)), nullptr);
    return 0;
}

// Binds one value; arg_index is SQLite's parameter number, counted from 1. Resetting the statement
// keeps the values bound earlier, so the binds of one execution can arrive one by one.
int bind(DM_ENGINE *e)
{
    Cursor *k = cursor_of(e);
    auto *b = static_cast<DM_BIND *>(e->arg_ptr);
    if (!k || !k->stmt || !b)
        return DM_DRIVER_FAILED;
    /* a statement stepped to its end takes no binds until it is reset */
    sqlite3_reset(k->stmt);
    // The null flag wins over any data. SQLITE_TRANSIENT makes SQLite copy the text, so the caller
    // may reuse its buffer at once.
    int rc = (b->type & DM_BIND_NULL) || !b->data
                 ? sqlite3_bind_null(k->stmt, e->arg_index)
                 : sqlite3_bind_text(k->stmt, e->arg_index, static_cast<const char *>(b->data), b->length,
                                     SQLITE_TRANSIENT);
    return rc == SQLITE_OK ? 0 : failed(e, sqlite3_db_handle(k->stmt));
}

int execute(DM_ENGINE *e)
{
    Cursor *k = cursor_of(e);
    if (!k || !k->stmt)
        return DM_DRIVER_FAILED;
    // Rewinds the statement and clears done, so that a cursor can be executed again after it was
    // fetched to its end.
    sqlite3_reset(k->stmt);
    k->done = 0;
    e->row_count = 0;
    if (sqlite3_column_count(k->stmt) > 0)
        return 0; /* the rows come with the fetches */
    int rc;
    // A statement without result columns has no fetches to drive it, so it is stepped to its end
    // here; the change count is read only after that.
    while ((rc = sqlite3_step(k->stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        return failed(e, sqlite3_db_handle(k->stmt));
    e->row_count = sqlite3_changes(sqlite3_db_handle(k->stmt));
    return 0;
}

// Answers in arg_index, 0 when nothing is prepared. A positive count also marks the cursor as a
// select.
int column_count(DM_ENGINE *e)
{
    Cursor *k = cursor_of(e);
    e->arg_index = k && k->stmt ? sqlite3_column_count(k->stmt) : 0;
    if (e->cur_cursor && e->arg_index > 0)
        e->cur_cursor->flags |= DM_CUR_SELECT;
    return 0;
}

/* The declared type's kind and length. */
int declared(const char *type, int *length)
{
    // A column without a declared type, such as an expression, gives a null type; it becomes empty
    // text and ends as characters of length 255. Upper-casing makes the match ignore case.
    std::string t = type ? type : "";
    for (char &ch : t)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The tests look for a part of the name, so BIGINT is an integer of length 4 as well. INT is
    // tried first and wins over the later tests.
    if (t.find("INT") != std::string::npos) {
        *length = 4;
        return DM_COL_LONG;
    }
    if (t.find("REAL") != std::string::npos || t.find("DOUB") != std::string::npos ||
        t.find("FLOA") != std::string::npos) {
        *length = 8;
        return DM_COL_DOUBLE;
    }
    // VARCHAR(40) gives 40 and TEXT, without a parenthesis, gives 255.
    size_t open = t.find('(');
    *length = open != std::string::npos ? std::atoi(t.c_str() + open + 1) : 255;
    // A length out of range falls back to 255 and not to the limit: VARCHAR(5000) becomes 255.
    if (*length <= 0 || *length > 4000)
        *length = 255;
    return DM_COL_CHAR;
}

// The argument fields carry both question and answer: arg_index comes in as the column number from
// 1 and leaves as the buffer length. A number out of range answers an empty name length with
// success.
int describe(DM_ENGINE *e)
{
    Cursor *k = cursor_of(e);
    int n = e->arg_index;
    if (!k || !k->stmt || n < 1 || n > sqlite3_column_count(k->stmt)) {
        e->arg_int = 0;
        return 0;
    }
    const char *name = sqlite3_column_name(k->stmt, n - 1);
    // On entry arg_int is the room for the name without its terminator, 31 if not given; arg_text
    // must hold one byte more. With 5, "customer" is cut to "custo" and arg_int returns 5.
    int keep = e->arg_int > 0 ? e->arg_int : 31;
    std::snprintf(e->arg_text, static_cast<size_t>(keep) + 1, "%s", name ? name : "");
    e->arg_int = static_cast<int>(std::strlen(e->arg_text));
    int length = 0;
    int type = declared(sqlite3_column_decltype(k->stmt, n - 1), &length);
    // Characters need a byte for the terminator: VARCHAR(40) answers 41 here and 40 in arg_type,
    // an integer column 4 and 16.
    e->arg_index = type == DM_COL_CHAR ? length + 1 : length;
    e->arg_type = type == DM_COL_CHAR ? length : 16;
    e->arg_flags = type | DM_COL_INDICATORS;
    return 0;
}

// Keeps the manager's column pointer, not a copy, so the column must stay alive while the cursor
// is fetched. A number outside the vector is ignored.
int column_ready(DM_ENGINE *e)
{
    Cursor *k = cursor_of(e);
    auto *c = static_cast<DM_RESULT_COLUMN *>(e->arg_ptr);
    size_t n = static_cast<size_t>(e->arg_index);
    if (k && k->columns && c && n >= 1 && n <= k->columns->size())
        (*k->columns)[n - 1] = c;
    return 0;
}

int fetch(DM_ENGINE *e)
{
    Cursor *k = cursor_of(e);
    e->row_count = 0;
    // Once the end was seen the statement is not stepped again, because SQLite would restart it
    // and deliver the first row anew.
    if (!k || !k->stmt || k->done)
        return DM_NO_MORE_ROWS;
    int rc = sqlite3_step(k->stmt);
    if (rc == SQLITE_DONE) {
        k->done = 1;
        return DM_NO_MORE_ROWS;
    }
    if (rc != SQLITE_ROW)
        return failed(e, sqlite3_db_handle(k->stmt));
    for (size_t i = 0; i < k->columns->size(); ++i) {
        DM_RESULT_COLUMN *c = (*k->columns)[i];
        // Columns never announced, or without a buffer, are skipped; the others still get their
        // values.
        if (!c || !c->data || c->buf_len <= 0)
            continue;
        int col = static_cast<int>(i);
        bool null = sqlite3_column_type(k->stmt, col) == SQLITE_NULL;
        // The indicator tells a null apart from a real 0 or empty text, which look the same in the
        // buffer.
        if (c->indicators)
            c->indicators[0] = null ? -1 : 0;
        // The mask strips flags such as DM_COL_INDICATORS and leaves the type that describe()
        // chose.
        switch (c->bind_flags & DM_COL_TYPE_MASK) {
        case DM_COL_LONG: {
            int32_t v = null ? 0 : sqlite3_column_int(k->stmt, col);
            std::memcpy(c->data, &v, sizeof v);
            break;
        }
        case DM_COL_DOUBLE: {
            double v = null ? 0 : sqlite3_column_double(k->stmt, col);
            std::memcpy(c->data, &v, sizeof v);
            break;
        }
        default: {
            const unsigned char *text = null ? nullptr : sqlite3_column_text(k->stmt, col);
            // Text longer than the buffer is cut to buf_len - 1 characters and is terminated in
            // any case.
            std::snprintf(static_cast<char *>(c->data), static_cast<size_t>(c->buf_len), "%s",
                          text ? reinterpret_cast<const char *>(text) : "");
            break;
        }
        }
    }
    e->row_count = 1;
    return 0;
}
} // namespace

// Nonzero refuses the table. Version and slot count are compared before the pointer is kept, since
// the slots are later called by number. The table is not copied and must outlive its use.
DRIVER_EXPORT int dm_dll_set_globals(const void *table)
{
    auto *t = static_cast<const DM_SERVICES *>(table);
    if (!t || t->version != DM_SERVICES_VERSION || t->slots != DM_SERVICES_MARK)
        return 1;
    g_services = t;
    return 0;
}

DRIVER_EXPORT int dm_dllsup(int request)
{
    if (!g_services)
        return DM_DRIVER_FAILED;
    // Handled before the connection is looked up, as initialisation is what announces the size of
    // the connection area.
    if (request == DM_REQ_INIT)
        return initialise();
    DM_ENGINE *e = engine();
    if (!e)
        return DM_DRIVER_FAILED;
    Conn *c = conn_of(e);
    switch (request) {
    case DM_REQ_LOGON: return logon(e);
    case DM_REQ_LOGOFF: return logoff(e);
    case DM_REQ_EXEC_IMMEDIATE: {
        if (!c || !c->db)
            return DM_DRIVER_FAILED;
        int rc = exec(e, c->db, static_cast<const char *>(e->arg_ptr));
        e->row_count = rc ? 0 : sqlite3_changes(c->db);
        return rc;
    }
    // BEGIN follows at once, so the next statement is again inside a transaction, as logon() left
    // it.
    case DM_REQ_COMMIT: return c && c->db ? exec(e, c->db, "COMMIT; BEGIN") : DM_DRIVER_FAILED;
    case DM_REQ_ROLLBACK: return c && c->db ? exec(e, c->db, "ROLLBACK; BEGIN") : DM_DRIVER_FAILED;
    case DM_REQ_PREPARE: return prepare(e);
    case DM_REQ_BIND: return bind(e);
    case DM_REQ_EXECUTE: return execute(e);
    case DM_REQ_CURSOR_DROP:
    case DM_REQ_CURSOR_FREE: cursor_clear(cursor_of(e)); return 0;
    case DM_REQ_COLUMN_COUNT: return column_count(e);
    case DM_REQ_DESCRIBE: return describe(e);
    case DM_REQ_COLUMN_READY: return column_ready(e);
    case DM_REQ_FETCH: return fetch(e);
    // Requests the driver has no work for count as done.
    default: return 0;
    }
}
