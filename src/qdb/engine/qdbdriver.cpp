/*
 * qdbdriver.cpp - the engine interface: opening databases (and the system
 * pseudo-database "@SYSTEM"), statements from creation to free, prepare,
 * describe, execute with bind values, fetch into host buffers, commit and
 * rollback.
 */
#include "qdbdriver.h"
#include "qdbstate.h"

#include <cstring>
#include <new>

#include "qdbexec.h"
#include "qdbjournal.h"
#include "qdbslots.h"

namespace {

/* "@SYSTEM": a fixed record without a file. */
QDB_DB system_db{};

// Recognised by address. The calls below test for it before any work on files or transactions,
// since it has neither.
bool is_system(const QDB_DB *db) { return db == &system_db; }

// Clears the error and what it was about, but not the warning. Code that makes another engine call
// after a failure must therefore save the error code first.
int begin_call()
{
    qdb_set_error(0);
    qdb_error_about_clear();
    return 0;
}

/* A storage step that failed without naming why failed on its file. */
void failed_unless_reported()
{
    if (!qdb_error())
        qdb_set_error(QDB_ERR_FILE);
}

/* Makes the statement current with its context pushed, for one call. */
struct StatementScope {
    explicit StatementScope(QDB_STMT *stmt)
    {
        qdb_state().current = stmt;
        qdb_context_push(&stmt->context);
    }
    ~StatementScope()
    {
        qdb_context_pop();
        // Set to null and not to the earlier statement, so scopes must not be nested.
        qdb_state().current = nullptr;
    }
    // A copy would pop the context a second time.
    StatementScope(const StatementScope &) = delete;
    StatementScope &operator=(const StatementScope &) = delete;
};

// Creating and dropping databases work without an open one. Any other kind, and a statement
// without a tree, needs an attached database that is not the system record.
bool needs_real_database(const QDB_STMT *stmt)
{
    int kind = stmt->tree ? stmt->tree->kind : 0;
    if (kind == QDB_S_CREATE_DATABASE || kind == QDB_S_DROP_DATABASE)
        return false;
    return !stmt->db || is_system(stmt->db);
}

/* A prepared transaction holds its database: no statement reads or
 * changes it until the transaction is committed or rolled back. */
bool held(const QDB_STMT *stmt)
{
    if (!stmt->db || is_system(stmt->db) || !stmt->db->prepared[0])
        return false;
    qdb_set_error(QDB_ERR_PREPARED);
    return true;
}

/* The database's prepared transaction of that name: true, or false with
 * the error. */
bool prepared_as(QDB_DB *db, const char *xid)
{
    if (!db || is_system(db) || !db->prepared[0] || !xid || std::strcmp(db->prepared, xid) != 0) {
        qdb_set_error(QDB_ERR_NO_PREPARED);
        return false;
    }
    return true;
}

// Only text and date values own memory. Resetting each value afterwards makes a second release
// find nothing to free.
void release_binds(QDB_STMT *stmt)
{
    for (QDB_PARAM *p = stmt->binds.head; p; p = p->next) {
        if ((p->value.type == QDB_T_CHAR || p->value.type == QDB_T_DATETIME) && p->value.data.p)
            qdb_mem_free(p->value.data.p);
        p->value = {};
    }
}

// Picks the worker by the kind of statement. Failures end up in the engine error, which is what
// execute reads afterwards; an unlisted kind does nothing.
int run(QDB_STMT *stmt)
{
    QDB_TREE *tree = stmt->tree;
    switch (tree->kind) {
    case QDB_S_CREATE_DATABASE:
        return qdb_database_create(tree->database.name, "") == 0 ? 0 : qdb_error();
    case QDB_S_DROP_DATABASE:
        return qdb_database_drop(tree->database.name, "") == 0 ? 0 : qdb_error();
    case QDB_S_CREATE_TABLE:
        return qdb_table_create_statement(stmt->db, tree) == 0 ? 0 : qdb_error();
    case QDB_S_DROP_TABLE:
        return qdb_table_drop_statement(stmt->db, tree->drop_table.name) == 0 ? 0 : qdb_error();
    case QDB_S_SELECT:
        return qdb_execute_select(stmt);
    case QDB_S_INSERT:
        return qdb_execute_insert(stmt);
    case QDB_S_UPDATE:
        return qdb_execute_update(stmt);
    case QDB_S_DELETE:
        return qdb_execute_delete(stmt);
    default:
        return 0;
    }
}

// Runs a prepared statement from the start, as often as wanted. Values and scans of the previous
// run are dropped before the new one begins.
int execute(QDB_STMT *stmt, QDB_COLUMN_ARRAY *binds)
{
    StatementScope scope(stmt);
    QdbState &st = qdb_state();
    // Cleared before the first early return, so a refused statement does not report the rows of an
    // earlier one.
    st.affected = 0;
    qdb_exec_install();
    release_binds(stmt);
    // A statement with no tree has nothing to run and succeeds.
    if (!stmt->tree)
        return 0;
    int given = binds ? binds->count : 0;
    // The counts must match exactly: two parameters with one value given is an error, and a null
    // array counts as zero values.
    if (given != stmt->bind_count) {
        qdb_set_error(QDB_ERR_BIND_COUNT);
        return qdb_error();
    }
    int i = 0;
    // Values are matched by position, the first entry with the first parameter; the names in the
    // entries play no part here.
    for (QDB_PARAM *p = stmt->binds.head; p && i < given; p = p->next, ++i)
        qdb_value_from_host(&binds->entries[i], &p->value);
    if (qdb_error() || qdb_query_type_results(stmt) != 0) {
        // The code is saved around the release and set again, so the caller sees the original
        // failure.
        int error = qdb_error();
        release_binds(stmt);
        qdb_set_error(error);
        return error;
    }
    qdb_statement_close_scans(stmt);
    // Checked again although prepare did so, because closing the database since then has set the
    // statement's database to null.
    if (needs_real_database(stmt)) {
        qdb_set_error(QDB_ERR_NO_DATABASE);
        return qdb_error();
    }
    if (held(stmt))
        return qdb_error();
    run(stmt);
    return qdb_error();
}

} // namespace

QDB_DB *qdb_system_database() { return &system_db; }

// Hands out a database with a transaction already running, or the system record for "@SYSTEM" in
// any case. On failure the caller's pointer is null.
int qdb_database_open(QDB_DB **db, const char *name)
{
    begin_call();
    qdb_state().warning = 0;
    *db = nullptr;
    if (name && qdb_name_compare_nocase(name, "@SYSTEM") == 0) {
        *db = &system_db;
        return 0;
    }
    QDB_DB *opened = qdb_database_attach(name, "");
    // A failed attach that gave no reason is reported as a file error.
    if (!opened)
        return qdb_error() ? qdb_error() : QDB_ERR_FILE;
    // With a prepared transaction on it, the database opens without a new one. Committing or
    // rolling back the prepared one starts it.
    if (!opened->prepared[0] && qdb_transaction_begin(opened) != 0) {
        // Saved first because detaching may change the current error.
        int error = qdb_error();
        qdb_database_detach(opened);
        qdb_set_error(error);
        return error;
    }
    *db = opened;
    return 0;
}

// Commits the open transaction and gives up the database, even if the commit failed. The handle
// must not be used after this.
int qdb_database_close(QDB_DB *db)
{
    begin_call();
    qdb_state().warning = 0;
    if (!db || is_system(db))
        return 0;
    /* statements on it keep no scans */
    for (QDB_STMT *s = qdb_state().statements; s; s = s->next)
        if (s->db == db) {
            // The statements themselves survive, cut off from the database: executing one later
            // fails with QDB_ERR_NO_DATABASE, and its owner still has to free it.
            qdb_statement_close_scans(s);
            s->db = nullptr;
        }
    /* a prepared transaction outlives the close: the next opening finds it */
    if (!db->prepared[0])
        qdb_transaction_commit(db);
    // An error from the commit takes precedence over one from the detach.
    int error = qdb_error();
    qdb_database_detach(db);
    return error ? error : qdb_error();
}

// The database may be null here; whether the statement needs one is decided only when its text is
// known.
int qdb_statement_new(QDB_DB *db, QDB_STMT **stmt, const char *name)
{
    begin_call();
    qdb_state().warning = 0;
    *stmt = qdb_statement_record_new(name ? name : "");
    if (*stmt)
        (*stmt)->db = db;
    return qdb_error();
}

int qdb_statement_prepare(QDB_STMT *stmt, const char *text)
{
    begin_call();
    if (!stmt) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return qdb_error();
    }
    // Scans belong to the old text, so they are closed before parsing replaces it.
    qdb_statement_close_scans(stmt);
    if (held(stmt))
        return qdb_error();
    if (qdb_statement_parse(stmt, text) != 0)
        return qdb_error();
    StatementScope scope(stmt);
    if (needs_real_database(stmt))
        qdb_set_error(QDB_ERR_NO_DATABASE);
    else
        qdb_query_prepare(stmt);
    int error = qdb_error();
    // A statement that failed is cleared, so it is not left half prepared. The code was saved
    // beforehand.
    if (error)
        qdb_statement_clear(stmt);
    return error;
}

// Fills in names, types and lengths of the result columns. A statement that is not a SELECT gets a
// count of 0 and no error.
int qdb_describe_columns(QDB_STMT *stmt, QDB_COLUMN_ARRAY *columns)
{
    begin_call();
    if (!columns)
        return 0;
    QDB_QUERY_SPEC *spec = qdb_select_spec(stmt);
    if (!spec || !stmt->tree->select.describe) {
        columns->count = 0;
        return 0;
    }
    auto &sel = stmt->tree->select;
    // The full number, even when the array is smaller: three columns with capacity 0 give count 3
    // and no entries written. The driver sizes its array this way.
    columns->count = static_cast<int16_t>(sel.describe_count);
    for (int i = 0; i < sel.describe_count && i < columns->capacity; ++i) {
        const QDB_COLUMN &d = sel.describe[i];
        QDB_BINDING &e = columns->entries[i];
        qdb_name_set(e.name, d.name);
        int type = d.type, length = d.width;
        // Where the description has no definite type, the column of the query itself supplies it;
        // the width is treated the same way.
        if (type == 0 || type == QDB_T_NULL || type == QDB_T_NOVALUE || type == QDB_T_NONE)
            type = spec->columns[i].type;
        if (length == 0 && spec->columns[i].width > 0)
            length = spec->columns[i].width;
        e.type = static_cast<int16_t>(type);
        e.length = static_cast<int16_t>(length);
    }
    return 0;
}

int qdb_statement_execute(QDB_STMT *stmt, QDB_COLUMN_ARRAY *binds)
{
    begin_call();
    if (!stmt) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return qdb_error();
    }
    // Running out of memory becomes an ordinary engine error, so no exception reaches the driver.
    // The statement's scope is already undone when the handler runs.
    try {
        return execute(stmt, binds);
    } catch (const std::bad_alloc &) {
        qdb_set_error(QDB_ERR_MEMORY);
        return qdb_error();
    }
}

// Moves to the next row and converts it into the host buffers. A missing statement, or one that is
// not a SELECT, behaves like an empty result.
int qdb_fetch(QDB_STMT *stmt, QDB_COLUMN_ARRAY *columns)
{
    begin_call();
    if (!stmt || !stmt->tree || stmt->tree->kind != QDB_S_SELECT) {
        qdb_set_error(QDB_ERR_NO_MORE_ROWS);
        return qdb_error();
    }
    if (held(stmt))
        return qdb_error();
    StatementScope scope(stmt);
    try {
        if (qdb_select_next(stmt) != 0)
            return qdb_error();
    } catch (const std::bad_alloc &) {
        qdb_set_error(QDB_ERR_MEMORY);
        return qdb_error();
    }
    QDB_QUERY_SPEC *spec = qdb_select_spec(stmt);
    // Stops at the shortest of the three bounds. With a null array the row is passed over without
    // being delivered.
    for (int i = 0; columns && i < columns->count && i < columns->capacity && i < spec->column_count; ++i) {
        QDB_VALUE v{};
        qdb_value_from_slot(&spec->columns[i], &v);
        qdb_value_to_host(&columns->entries[i], &v);
    }
    // A failed conversion is reported here, after the row has been consumed.
    return qdb_error();
}

int qdb_statement_free(QDB_STMT *stmt)
{
    begin_call();
    if (!stmt)
        return 0;
    {
        // The inner block ends the scope before the record is removed, because leaving the scope
        // pops the statement's context.
        StatementScope scope(stmt);
        release_binds(stmt);
        qdb_statement_close_scans(stmt);
    }
    qdb_statement_record_remove(stmt);
    return qdb_error();
}

// A new transaction follows a successful commit at once, so an open database has one running
// unless a transaction is prepared. Null and the system record have nothing to commit and succeed.
int qdb_commit(QDB_DB *db)
{
    begin_call();
    if (!db || is_system(db))
        return 0;
    if (db->prepared[0])
        qdb_set_error(QDB_ERR_PREPARED);
    else if (qdb_transaction_commit(db) == 0)
        qdb_transaction_begin(db);
    else
        failed_unless_reported();
    return qdb_error();
}

// Same pattern as the commit, with the changes undone instead.
int qdb_rollback(QDB_DB *db)
{
    begin_call();
    if (!db || is_system(db))
        return 0;
    if (db->prepared[0])
        qdb_set_error(QDB_ERR_PREPARED);
    else if (qdb_transaction_undo(db) == 0)
        qdb_transaction_begin(db);
    else
        failed_unless_reported();
    return qdb_error();
}

// Unlike commit, this needs a real database. No new transaction starts: the database stays held
// until the prepared one is committed or rolled back by name.
int qdb_prepare(QDB_DB *db, const char *xid)
{
    begin_call();
    if (!db || is_system(db)) {
        qdb_set_error(QDB_ERR_NO_DATABASE);
        return qdb_error();
    }
    if (db->prepared[0])
        qdb_set_error(QDB_ERR_PREPARED);
    else if (qdb_transaction_prepare(db, xid) != 0)
        failed_unless_reported();
    return qdb_error();
}

int qdb_commit_prepared(QDB_DB *db, const char *xid)
{
    begin_call();
    // The name must equal the prepared one exactly, or nothing is changed.
    if (!prepared_as(db, xid))
        return qdb_error();
    if (qdb_transaction_commit_prepared(db) == 0)
        qdb_transaction_begin(db);
    else
        failed_unless_reported();
    return qdb_error();
}

int qdb_rollback_prepared(QDB_DB *db, const char *xid)
{
    begin_call();
    if (!prepared_as(db, xid))
        return qdb_error();
    if (qdb_transaction_undo_prepared(db) == 0)
        qdb_transaction_begin(db);
    else
        failed_unless_reported();
    return qdb_error();
}

// The text lies in the database record, so it must not be freed and is gone after the close. Empty
// means nothing is prepared.
const char *qdb_prepared_name(const QDB_DB *db) { return db && !is_system(db) ? db->prepared : ""; }
