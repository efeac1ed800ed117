/*
 * qdbdrv.cpp - the driver "qdb" of the database manager: initialisation
 * with its settings and capability map, connections, immediate statements,
 * commit and rollback, dates, the status routine and the request switch.
 */
#include "qdbdrv.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qdbstate.h"
#include "korv/dm.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/startup.h"
#include "korv/qdb.h"

namespace {
// The one record that this file and the cursor requests share. The switch zeroes error at the
// start of a request, a worker stores its engine result there, and qdb_drv_status turns it into
// the answer and the texts of the engine record.
QdbDriverState g_state;

/* The option texts of the connection options; only DATABASE has one. */
char k_empty[] = "";
char *g_option_texts[DM_OPT_COUNT] = {nullptr, k_empty, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
char k_quote[] = "'";
char g_family[] = "qdb";

constexpr unsigned ENGINE_FLAGS = 0x7000;
/* The manager upper-cases described names in this mode. */
constexpr int CASE_MODE_UPPER = 3;
constexpr int CURSORS_MAX = 32767;
constexpr int BIND_NAME_MAX = 31;
// Nine four-byte integers, second through daylight flag: 9 * 4 = 36.
constexpr int DATE_RECORD_BYTES = 36;
// Second through year, the leading six integers, which makes 24 of the 36 bytes.
constexpr int DATE_FIELDS_STORED = 6;
// One name serves every immediate statement, since each is freed again before its request returns.
constexpr const char *IMMEDIATE_NAME = "_dm_immediate";

/* Capability bits the engine sets and clears; the rest keep the manager's. */
constexpr int k_caps_on[] = {
    KW_ALIAS, KW_CATQUERY, KW_CLOSE, KW_CLOSE_ALL_CONNECTIONS, KW_DECLARE_CONNECTION, KW_DECLARE_CURSOR,
    KW_CLOSE_CONNECTION, KW_CLOSE_CURSOR, KW_COMMIT, KW_CONNECT, KW_CONTINUE, KW_CONTINUE_BOT,
    KW_CONTINUE_BOTTOM, KW_CONTINUE_DOWN, KW_CONTINUE_TOP, KW_CONTINUE_UP, KW_COUNT, KW_DECLARE, KW_ERROR,
    KW_EXECUTE, KW_FORMAT, KW_OCCUR, KW_ONERROR, KW_PREPARE_COMMIT, KW_PRINT, KW_REDIRECT, KW_RETVAR, KW_ROLLBACK,
    KW_SET, KW_START, KW_STORE, KW_TYPE, KW_UNIQUE, KW_WARN,
};
constexpr int k_caps_off[] = {
    KW_AUTOCOMMIT, KW_BEGIN, KW_BINARY, KW_BROWSE, KW_CANCEL, KW_DECLARE_TRANSACTION, KW_CLOSE_TRANSACTION,
    KW_CREATE_PROC, KW_CREATE_TRIGGER, KW_DROP_PROC, KW_DROP_TRIGGER, KW_ERROR_CONTINUE, KW_EXEC, KW_FLUSH,
    KW_LOGOFF, KW_LOGON, KW_NEXT, KW_PROC, KW_RETURN, KW_SAVE, KW_SELECT_ALIASES, KW_SERIAL,
    KW_SET_BUFFER, KW_TRANSACTION, KW_UPDATE, KW_USE,
};

// Captures the manager's engine record and fills in what the engine can do. The strings and tables
// handed over here are static, because the record keeps only pointers to them.
int initialise()
{
    DM_ENGINE *e = dm_engine_find(nullptr);
    // Stored even when null, so after a failed initialisation the switch refuses the other
    // requests instead of using an older record.
    g_state.engine = e;
    if (!e)
        return DM_DRIVER_FAILED;
    /* The engine type: names the transaction model dm_qdb1 and tells the
       connection dialog to ask for a database file. */
    e->family = const_cast<char *>("qdb");
    e->conn_opt_mask = 1 << DM_OPT_DATABASE;
    e->conn_opt_filters = g_option_texts;
    e->case_mode = CASE_MODE_UPPER;
    e->features = ENGINE_FLAGS;
    e->features2 = 0;
    e->named_binds = 1;
    e->max_cursors = CURSORS_MAX;
    e->quote_char = '\'';
    e->quote_chars = k_quote;
    /* names its transaction model, "dm_qdb1" */
    e->family = g_family;
    e->bind_name_max = BIND_NAME_MAX;
    e->name_max2 = BIND_NAME_MAX;
    for (int code : k_caps_on)
        dm_capability_set(code, 1);
    for (int code : k_caps_off)
        dm_capability_set(code, 0);
    return 0;
}

/* Directories of the search path: the application's, then SMPATH. */
void add_dirs(std::vector<std::string> &dirs, const char *list)
{
    // Entries end at '|' or ';'. Blanks before an entry are dropped, blanks inside or after it
    // stay, and empty entries are skipped: " /a b;;/c|" gives "/a b" and "/c". path_lookup relies
    // on no entry being empty, because it looks at the last character of each.
    std::string cur;
    // The loop has no end condition of its own: the terminating zero is handled in the body, so
    // that the last entry is stored before the return.
    for (const char *p = list ? list : "";; ++p) {
        if (!*p || *p == '|' || *p == ';') {
            if (!cur.empty())
                dirs.push_back(cur);
            cur.clear();
            if (!*p)
                return;
        } else if (*p != ' ' || !cur.empty()) {
            cur += *p;
        }
    }
}

// Tests by opening the file, so one that cannot be opened counts as absent.
bool file_exists(const std::string &path)
{
    FILE *f = file_open_path(path.c_str(), FOPEN_RB);
    if (!f)
        return false;
    file_close(f);
    return true;
}

/* The name as given when that file exists, else the first directory of the
 * search path that holds it; empty when none does. */
std::string path_lookup(const char *name)
{
    // Without this an empty name would be joined to each directory and the directory itself tested
    // as a file.
    if (!*name)
        return "";
    if (file_exists(name))
        return name;
    std::vector<std::string> dirs;
    // The order decides which file wins when several directories hold the same name.
    add_dirs(dirs, app_search_path());
    add_dirs(dirs, setup_value("SMPATH"));
    for (const std::string &dir : dirs) {
        // A separator is added only where the directory lacks one: "/data" and "/data/" both give
        // "/data/db" for the name "db".
        std::string path = dir + (dir.back() == '/' || dir.back() == '\\' ? "" : "/") + name;
        if (file_exists(path))
            return path;
    }
    return "";
}

// Opens the database and hangs a driver block in the connection. conn_area is set only when both
// steps succeed, so a failed connect leaves it as it was.
int connect(DM_CONNECTION *conn)
{
    const char *given = conn && conn->database ? conn->database : "";
    // Names that start with '@' skip the file search, which is how "@SYSTEM" reaches the engine
    // unchanged.
    std::string name = given[0] == '@' ? std::string(given) : path_lookup(given);
    /* not found on the path: the error names the database as given */
    if (name.empty())
        name = given;
    char *copy = sm_strdup(name.c_str());
    if (!copy)
        return SM_MALLOC;
    QDB_DB *db = nullptr;
    g_state.error = qdb_database_open(&db, copy);
    sm_ffree(copy);
    if (g_state.error == 0) {
        auto *dconn = static_cast<QDB_DRV_CONN *>(sm_fmalloc(sizeof(QDB_DRV_CONN)));
        // Nothing else holds the new handle yet, so it has to be closed here or it would stay open
        // with no owner.
        if (!dconn) {
            qdb_database_close(db);
            return SM_MALLOC;
        }
        dconn->db = db;
        conn->conn_area = dconn;
    }
    return qdb_drv_status();
}

// The block is freed and the slot cleared even when closing reports an error, so the connection
// never keeps a pointer to freed memory. Without a block there is nothing to close and the answer
// is 0.
int disconnect(DM_CONNECTION *conn, QDB_DRV_CONN *dconn)
{
    if (dconn) {
        g_state.error = qdb_database_close(dconn->db);
        sm_ffree(dconn);
    }
    if (conn)
        conn->conn_area = nullptr;
    return qdb_drv_status();
}

// Runs a text once through a temporary statement: create, prepare, execute, free. Each step is
// skipped once an earlier one has failed, but a statement that was created is freed in every case.
int immediate(DM_ENGINE *e, QDB_DRV_CONN *dconn)
{
    QDB_STMT *stmt = nullptr;
    // Without a connection the database is null. The engine then accepts only CREATE DATABASE and
    // DROP DATABASE.
    int error = qdb_statement_new(dconn ? dconn->db : nullptr, &stmt, IMMEDIATE_NAME);
    if (error == 0)
        error = qdb_statement_prepare(stmt, static_cast<const char *>(e->arg_ptr ? e->arg_ptr : ""));
    // Stays 0 when the text could not be prepared.
    e->row_count = 0;
    if (error == 0) {
        error = qdb_statement_execute(stmt, nullptr);
        e->row_count = qdb_state().affected;
    }
    int freed = stmt ? qdb_statement_free(stmt) : 0;
    // The first error wins. Freeing starts a new engine call that clears the engine's own error,
    // so the earlier code has to be kept in the local variable.
    g_state.error = error ? error : freed;
    return qdb_drv_status();
}

/* The date record's fields: second, minute, hour, day, month 0-11, years
 * since 1900, then weekday, day of year and daylight flag. */
enum { TM_SEC, TM_MIN, TM_HOUR, TM_MDAY, TM_MON, TM_YEAR };

// Writes the record as quoted text: second 5, minute 30, hour 14, day 9, month 0, year 99 gives
// '1999/01/09 14:30:05'. arg_text must have room for DM_WORK_BUFFER_HALF bytes.
int date_literal(DM_ENGINE *e)
{
    const int *d = static_cast<const int *>(e->arg_ptr);
    if (!d || !e->arg_text)
        return DM_DRIVER_FAILED;
    std::snprintf(e->arg_text, DM_WORK_BUFFER_HALF, "'%04d/%02d/%02d %02d:%02d:%02d'", d[TM_YEAR] + 1900,
                  d[TM_MON] + 1, d[TM_MDAY], d[TM_HOUR], d[TM_MIN], d[TM_SEC]);
    return 0;
}

// Hands the whole record over in binary form, with its size in arg_int. qdb_drv_bind gives date
// parameters the same length.
int date_stored(DM_ENGINE *e)
{
    if (!e->arg_ptr || !e->arg_text)
        return DM_DRIVER_FAILED;
    std::memcpy(e->arg_text, e->arg_ptr, DATE_RECORD_BYTES);
    e->arg_int = DATE_RECORD_BYTES;
    return 0;
}

// The way back copies 24 bytes only: weekday, day of year and daylight flag of the target keep
// what they held.
int date_from_stored(DM_ENGINE *e)
{
    if (!e->arg_ptr || !e->arg_text)
        return DM_DRIVER_FAILED;
    std::memcpy(e->arg_ptr, e->arg_text, DATE_FIELDS_STORED * sizeof(int));
    return 0;
}

/* Prepare needs a driver cursor; made here so a failure leaves none. */
int prepare(DM_ENGINE *e, DM_CURSOR *cursor, QDB_DRV_CURSOR *dc)
{
    if (!cursor)
        return DM_DRIVER_FAILED;
    // A cursor prepared before keeps its block, and qdb_drv_prepare replaces the statement in it.
    if (!dc) {
        dc = static_cast<QDB_DRV_CURSOR *>(sm_fmalloc(sizeof(QDB_DRV_CURSOR)));
        if (!dc)
            return SM_MALLOC;
        *dc = QDB_DRV_CURSOR{};
        cursor->cursor_area = dc;
    }
    int answer = qdb_drv_prepare(e, dc);
    // A null statement is how qdb_drv_prepare signals failure. The block goes with its arrays, and
    // the slot is cleared so that later requests see a cursor without driver data.
    if (!dc->stmt) {
        qdb_drv_array_free(dc->columns);
        qdb_drv_array_free(dc->binds);
        sm_ffree(dc);
        cursor->cursor_area = nullptr;
    }
    return answer;
}

// Ends what prepare began: statement, both arrays, then the block that points to them. The slot is
// cleared even if freeing the statement reports an error.
int close_cursor(DM_CURSOR *cursor, QDB_DRV_CURSOR *dc)
{
    if (dc) {
        g_state.error = qdb_statement_free(dc->stmt);
        qdb_drv_array_free(dc->columns);
        qdb_drv_array_free(dc->binds);
        sm_ffree(dc);
    }
    if (cursor)
        cursor->cursor_area = nullptr;
    return qdb_drv_status();
}

// Gives up the arrays but keeps the statement and the block. The pointers must become null,
// because close_cursor frees both arrays again later.
int release_arrays(QDB_DRV_CURSOR *dc)
{
    if (dc) {
        qdb_drv_array_free(dc->columns);
        qdb_drv_array_free(dc->binds);
        dc->columns = dc->binds = nullptr;
    }
    return 0;
}
} // namespace

QdbDriverState &qdb_driver_state() { return g_state; }

void qdb_driver_state_reset() { g_state = QdbDriverState{}; }

// Ends most requests: copies the engine's error and pending warning into the engine record and
// picks the answer. Running out of rows is recorded as a code but answers 0, so qdb_drv_fetch has
// to tell it apart itself.
int qdb_drv_status()
{
    DM_ENGINE *e = g_state.engine;
    QdbState &engine = qdb_state();
    int error = g_state.error;
    // Before initialisation there is no record to report into, only an answer.
    if (!e)
        return error && error != QDB_ERR_NO_MORE_ROWS ? DM_DRIVER_FAILED : 0;
    char *buffer = dm_get_work_buffer2();
    if (error) {
        // An error first blanks the warning fields, so a warning from an earlier request does not
        // stand beside it.
        e->warn_code = 0;
        e->warn_text = k_empty;
        dm_engine_status_record(5);
        e->err_detail = 0;
        e->err_code = error;
        e->err_text = k_empty;
        // The end of the rows keeps the empty text; other errors get the engine's message if there
        // is a buffer for it.
        if (error != QDB_ERR_NO_MORE_ROWS && buffer) {
            qdb_error_text(error, buffer, DM_WORK_BUFFER_HALF);
            e->err_text = buffer;
        }
        dm_engine_status_record(4);
    }
    if (engine.warning) {
        e->warn_code = engine.warning;
        e->warn_text = k_empty;
        if (buffer) {
            qdb_error_text(engine.warning, buffer, DM_WORK_BUFFER_HALF);
            e->warn_text = buffer;
        }
        dm_engine_status_record(5);
        /* reported once */
        engine.warning = 0;
    }
    return error && error != QDB_ERR_NO_MORE_ROWS ? DM_DRIVER_FAILED : 0;
}

// The count is stored in 16 bits, so n must not exceed 32767. With n of 0 the array has no
// entries.
QDB_COLUMN_ARRAY *qdb_drv_array_new(int n)
{
    auto *array = static_cast<QDB_COLUMN_ARRAY *>(sm_fmalloc(sizeof(QDB_COLUMN_ARRAY)));
    if (!array)
        return nullptr;
    array->capacity = array->count = static_cast<int16_t>(n);
    array->entries = nullptr;
    if (n > 0) {
        array->entries = static_cast<QDB_BINDING *>(sm_fmalloc(sizeof(QDB_BINDING) * static_cast<size_t>(n)));
        if (!array->entries) {
            sm_ffree(array);
            return nullptr;
        }
        // Zeroing leaves the data and indicator pointers null until a bind or output request sets
        // them.
        std::memset(static_cast<void *>(array->entries), 0, sizeof(QDB_BINDING) * static_cast<size_t>(n));
    }
    return array;
}

void qdb_drv_array_free(QDB_COLUMN_ARRAY *array)
{
    if (!array)
        return;
    // Only the entries themselves are freed. The buffers they point at belong to whoever supplied
    // them.
    sm_ffree(array->entries);
    sm_ffree(array);
}

namespace {
/* The word after a transaction keyword; empty when there was none. */
const char *word_of(const DM_ENGINE *e)
{
    const char *word = e ? static_cast<const char *>(e->arg_ptr) : nullptr;
    return word ? word : "";
}
} // namespace

// The manager's single way in. The operands of a request come from the captured engine record: its
// current connection and cursor, and its arg fields, which also carry results back.
extern "C" int qdb_driver(int request)
{
    // A worker that never touches the error, such as a disconnect without a block, thus reports
    // success.
    g_state.error = 0;
    DM_ENGINE *e = request == DM_REQ_INIT ? nullptr : g_state.engine;
    if (request != DM_REQ_INIT && !e)
        return DM_DRIVER_FAILED;
    DM_CONNECTION *conn = e ? e->cur_conn : nullptr;
    DM_CURSOR *cursor = e ? e->cur_cursor : nullptr;
    // Either block may be null, before connect or prepare for instance, so the workers are written
    // to accept that.
    auto *dconn = conn ? static_cast<QDB_DRV_CONN *>(conn->conn_area) : nullptr;
    auto *dc = cursor ? static_cast<QDB_DRV_CURSOR *>(cursor->cursor_area) : nullptr;
    switch (request) {
    case DM_REQ_INIT: return initialise();
    case DM_REQ_LOGON: return conn ? connect(conn) : DM_DRIVER_FAILED;
    case DM_REQ_LOGOFF: return disconnect(conn, dconn);
    case DM_REQ_DATE_LITERAL: return date_literal(e);
    case DM_REQ_DATE_BIND: return date_stored(e);
    case DM_REQ_DATE_PARSE: return date_from_stored(e);
    case DM_REQ_EXEC_IMMEDIATE: return immediate(e, dconn);
    /* A failed commit or rollback is an error like any other. The word
       after COMMIT or ROLLBACK names a prepared transaction. */
    case DM_REQ_COMMIT: {
        QDB_DB *db = dconn ? dconn->db : nullptr;
        const char *xid = word_of(e);
        // Without a connection a plain commit does nothing and succeeds, while one that names a
        // transaction fails with QDB_ERR_NO_PREPARED.
        g_state.error = *xid ? qdb_commit_prepared(db, xid) : qdb_commit(db);
        return qdb_drv_status();
    }
    case DM_REQ_ROLLBACK: {
        QDB_DB *db = dconn ? dconn->db : nullptr;
        const char *xid = word_of(e);
        g_state.error = *xid ? qdb_rollback_prepared(db, xid) : qdb_rollback(db);
        return qdb_drv_status();
    }
    case DM_REQ_PREPARE_COMMIT:
        g_state.error = qdb_prepare(dconn ? dconn->db : nullptr, word_of(e));
        return qdb_drv_status();
    case DM_REQ_PREPARE: return prepare(e, cursor, dc);
    case DM_REQ_BIND: return qdb_drv_bind(e, dc);
    case DM_REQ_EXECUTE:
        // Without a driver cursor the engine gets a null statement and answers with an error.
        g_state.error = qdb_statement_execute(dc ? dc->stmt : nullptr, dc ? dc->binds : nullptr);
        e->row_count = qdb_state().affected;
        return qdb_drv_status();
    case DM_REQ_CURSOR_DROP: return release_arrays(dc);
    case DM_REQ_CURSOR_FREE: return close_cursor(cursor, dc);
    // The column requests build on one another: this one creates the array, the next three read
    // and adjust single entries, and the fetch delivers through them.
    case DM_REQ_COLUMN_COUNT: return qdb_drv_describe(e, dc);
    case DM_REQ_DESCRIBE: return qdb_drv_column_info(e, dc);
    case DM_REQ_COLUMN_BUFFERS: return qdb_drv_output_length(e, dc);
    case DM_REQ_COLUMN_READY: return qdb_drv_output_buffers(e, dc);
    case DM_REQ_FETCH: return qdb_drv_fetch(e, dc);
    case DM_REQ_BIND_VALUE: {
        auto *bind = static_cast<DM_BIND *>(e->arg_ptr);
        // A negative length becomes 0.
        if (bind && bind->length < 0)
            bind->length = 0;
        return 0;
    }
    // Requests the driver does not know count as done.
    default: return 0;
    }
}
