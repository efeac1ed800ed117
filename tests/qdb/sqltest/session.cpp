/*
 * session.cpp - a test database driven through the engine interface.
 */
#include "session.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "qdbdriver.h"
#include "qdbexec.h"
#include "qdbstate.h"
#include "qdbstore.h"

namespace qdbtest {

// Runs SQL on the engine in a scratch directory and converts between its binding structures and
// typed cells. A Session query goes through new, prepare, execute, describe and a fetch loop, and
// frees its statement at the end; Prepared and PreparedQuery keep theirs for repeated runs.
// BindArray carries the bind values in and must live through the execute call. The engine state
// belongs to the process, and both making and destroying a Session reset it, so two Sessions must
// not overlap.
void engine_reset()
{
    qdb_store_reset();
    qdb_state_reset();
    qdb_exec_state_reset();
}

// Any failing step returns early with db_ still null, which is how ok() reports it; the error
// number is not kept.
Session::Session()
{
    engine_reset();
    const char *base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qdbsqlXXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable copy with its own
    // terminator.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        return;
    // Set as soon as the directory exists, so the destructor removes it even when a later step
    // fails.
    dir_ = buf.data();
    ::setenv("TMP", dir_.c_str(), 1);
    std::string path = dir_ + "/db";
    QDB_DB *sys = nullptr;
    QDB_STMT *stmt = nullptr;
    // The create statement needs a database to run on before the new one exists, hence "@SYSTEM".
    if (qdb_database_open(&sys, "@SYSTEM") != 0 || qdb_statement_new(sys, &stmt, "create") != 0)
        return;
    std::string sql = "create database '" + path + "'";
    int rc = qdb_statement_prepare(stmt, sql.c_str());
    if (rc == 0)
        rc = qdb_statement_execute(stmt, nullptr);
    qdb_statement_free(stmt);
    if (rc == 0 && qdb_database_open(&db_, path.c_str()) != 0)
        db_ = nullptr;
}

Session::~Session()
{
    // The order matters: close the database, reset the engine, and only then delete the files
    // under it.
    if (db_)
        qdb_database_close(db_);
    engine_reset();
    if (!dir_.empty()) {
        // The error_code overload reports failure without a filesystem exception, which must not
        // leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

namespace {

/* Host buffers of bind values. */
struct BindArray {
    // The entries hold raw pointers into the vectors below, so those must not grow once filled,
    // and a copied BindArray would still point into its source.
    std::vector<QDB_BINDING> entries;
    std::vector<int32_t> ints;
    std::vector<double> reals;
    std::vector<std::string> texts;
    std::vector<int16_t> indicators;
    QDB_COLUMN_ARRAY array{};

    explicit BindArray(const std::vector<Bind> &binds)
    {
        size_t n = binds.size();
        // Every vector gets its final size before the loop takes addresses; adding elements one by
        // one could move them. resize also zeroes the indicators, which marks each value as not
        // NULL until the NUL case says otherwise.
        entries.resize(n);
        ints.resize(n);
        reals.resize(n);
        texts.resize(n);
        indicators.resize(n);
        for (size_t i = 0; i < n; ++i) {
            QDB_BINDING &e = entries[i];
            e = {};
            e.indicator = &indicators[i];
            const Cell &v = binds[i].value;
            switch (v.kind) {
            case Cell::INT:
                ints[i] = static_cast<int32_t>(v.i);
                e.type = 102;
                e.length = 4;
                e.data = &ints[i];
                break;
            case Cell::REAL:
                reals[i] = v.d;
                e.type = 104;
                e.length = 8;
                e.data = &reals[i];
                break;
            case Cell::TEXT:
                texts[i] = v.s;
                e.type = 106;
                e.length = static_cast<int16_t>(texts[i].size());
                e.data = texts[i].data();
                break;
            case Cell::NUL:
                // The indicator alone carries the NULL; data stays null, and the entry still gets
                // a type.
                indicators[i] = -1;
                e.type = 102;
                break;
            }
        }
        array.capacity = array.count = static_cast<int16_t>(n);
        array.entries = entries.data();
    }
};

// Frees the statement on each of the early returns in query.
struct StatementHolder {
    QDB_STMT *stmt = nullptr;
    ~StatementHolder()
    {
        if (stmt)
            qdb_statement_free(stmt);
    }
};

} // namespace

// Result rows, if there are any, are still fetched to the end and then dropped, so fetch errors
// show up here too.
int Session::exec(const std::string &sql, const std::vector<Bind> &binds)
{
    std::vector<Row> rows;
    return query(sql, rows, binds);
}

// Names and types are cleared first, so after a failure before the describe step, or a statement
// without result columns, they are empty. If a fetch fails, the rows read before it stay in rows.
int Session::query(const std::string &sql, std::vector<Row> &rows, const std::vector<Bind> &binds)
{
    rows.clear();
    names_.clear();
    types_.clear();
    StatementHolder h;
    std::string name = "s" + std::to_string(++counter_);
    if (int rc = qdb_statement_new(db_, &h.stmt, name.c_str()))
        return rc;
    if (int rc = qdb_statement_prepare(h.stmt, sql.c_str()))
        return rc;
    BindArray ba(binds);
    if (int rc = qdb_statement_execute(h.stmt, binds.empty() ? nullptr : &ba.array))
        return rc;
    // The first describe call passes no entries and serves only to learn the column count; the
    // second fills entries of that size.
    QDB_COLUMN_ARRAY probe{};
    if (int rc = qdb_describe_columns(h.stmt, &probe))
        return rc;
    size_t n = static_cast<size_t>(probe.count);
    // A statement without result columns is complete after execute and must not reach the fetch
    // loop.
    if (n == 0)
        return 0;
    std::vector<QDB_BINDING> entries(n);
    QDB_COLUMN_ARRAY cols{static_cast<int16_t>(n), 0, entries.data()};
    if (int rc = qdb_describe_columns(h.stmt, &cols))
        return rc;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int16_t> indicators(n);
    std::vector<int> kinds(n);
    for (size_t i = 0; i < n; ++i) {
        QDB_BINDING &e = entries[i];
        // Name and type are recorded before the switch rewrites e.type, so types() gives the
        // engine's own type and not the host type asked for in the fetch.
        names_.emplace_back(e.name);
        types_.push_back(e.type);
        int length;
        // Narrow types are fetched in the wider host form: 101 as 102 in 4 bytes, 103 as 104 in 8.
        // The rest comes as text with room for at least 40 characters, so a length of 10 becomes
        // 40 and 200 stays 200.
        switch (e.type) {
        case 101:
        case 102:
            e.type = 102;
            length = 4;
            kinds[i] = Cell::INT;
            break;
        case 103:
        case 104:
            e.type = 104;
            length = 8;
            kinds[i] = Cell::REAL;
            break;
        default:
            length = e.length > 40 ? e.length : 40;
            e.type = 106;
            kinds[i] = Cell::TEXT;
            break;
        }
        // The extra zeroed byte leaves room for a terminator. Each buffer is its own heap block,
        // so e.data stays valid while the vector of buffers grows.
        buffers.emplace_back(new char[static_cast<size_t>(length) + 1]());
        e.length = static_cast<int16_t>(length);
        e.data = buffers.back().get();
        e.indicator = &indicators[i];
    }
    for (;;) {
        int rc = qdb_fetch(h.stmt, &cols);
        // Code 6 means the rows are used up, which counts as success.
        if (rc == 6)
            return 0;
        if (rc)
            return rc;
        Row row(n);
        for (size_t i = 0; i < n; ++i) {
            Cell &c = row[i];
            // A NULL cell keeps its default kind, NUL.
            if (indicators[i] == -1)
                continue;
            c.kind = static_cast<Cell::Kind>(kinds[i]);
            if (c.kind == Cell::INT) {
                int32_t v;
                std::memcpy(&v, buffers[i].get(), 4);
                c.i = v;
            } else if (c.kind == Cell::REAL) {
                std::memcpy(&c.d, buffers[i].get(), 8);
            } else {
                c.s = buffers[i].get();
            }
        }
        rows.push_back(std::move(row));
    }
}

// A constructor cannot return the engine error, so it is stored; execute then returns it without
// touching the statement.
Prepared::Prepared(QDB_DB *db, const std::string &name, const std::string &sql)
{
    error_ = qdb_statement_new(db, &stmt_, name.c_str());
    if (!error_)
        error_ = qdb_statement_prepare(stmt_, sql.c_str());
}

Prepared::~Prepared()
{
    if (stmt_)
        qdb_statement_free(stmt_);
}

int Prepared::execute(const std::vector<Bind> &binds)
{
    if (error_)
        return error_;
    BindArray ba(binds);
    return qdb_statement_execute(stmt_, binds.empty() ? nullptr : &ba.array);
}

// Kept between runs so that describing and allocating happen once. array.entries points into
// entries, and each entry into buffers and indicators, so none of these may be resized after
// setup.
struct PreparedQuery::Columns {
    std::vector<QDB_BINDING> entries;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int16_t> indicators;
    std::vector<Cell::Kind> kinds;
    QDB_COLUMN_ARRAY array{};
};

PreparedQuery::PreparedQuery(QDB_DB *db, const std::string &name, const std::string &sql)
{
    error_ = qdb_statement_new(db, &stmt_, name.c_str());
    if (!error_)
        error_ = qdb_statement_prepare(stmt_, sql.c_str());
}

PreparedQuery::~PreparedQuery()
{
    if (stmt_)
        qdb_statement_free(stmt_);
}

// An error is sticky: once error_ is set, each later run returns -1 at once. After a good run, row
// holds the values of the last row fetched.
long PreparedQuery::run(const std::vector<Bind> &binds, std::vector<ValueBuffer> &row)
{
    if (error_)
        return -1;
    BindArray ba(binds);
    if ((error_ = qdb_statement_execute(stmt_, binds.empty() ? nullptr : &ba.array)) != 0)
        return -1;
    if (!columns_) {
        /* the result columns and their host buffers, once */
        auto c = std::make_unique<Columns>();
        QDB_COLUMN_ARRAY probe{};
        if ((error_ = qdb_describe_columns(stmt_, &probe)) != 0)
            return -1;
        size_t n = static_cast<size_t>(probe.count);
        c->entries.resize(n);
        c->indicators.resize(n);
        c->kinds.resize(n);
        c->array = QDB_COLUMN_ARRAY{static_cast<int16_t>(n), 0, c->entries.data()};
        if (n && (error_ = qdb_describe_columns(stmt_, &c->array)) != 0)
            return -1;
        for (size_t i = 0; i < n; ++i) {
            QDB_BINDING &e = c->entries[i];
            int length = 4;
            if (e.type == 101 || e.type == 102) {
                e.type = 102;
                c->kinds[i] = Cell::INT;
            } else if (e.type == 103 || e.type == 104) {
                e.type = 104;
                length = 8;
                c->kinds[i] = Cell::REAL;
            } else {
                length = e.length > 40 ? e.length : 40;
                // ValueBuffer::text has 256 bytes, so 255 characters and a terminator fit; a
                // column of 300 is fetched as 255.
                if (length > 255)
                    length = 255;
                e.type = 106;
                c->kinds[i] = Cell::TEXT;
            }
            c->buffers.emplace_back(new char[static_cast<size_t>(length) + 1]());
            e.length = static_cast<int16_t>(length);
            e.data = c->buffers.back().get();
            e.indicator = &c->indicators[i];
        }
        // Stored only when complete, so a failed describe never leaves half-built columns behind.
        columns_ = std::move(c);
    }
    Columns &c = *columns_;
    size_t n = c.entries.size();
    if (n == 0)
        return 0;
    row.resize(n);
    long count = 0;
    for (;;) {
        int rc = qdb_fetch(stmt_, &c.array);
        if (rc == QDB_ERR_NO_MORE_ROWS)
            return count;
        if (rc) {
            error_ = rc;
            return -1;
        }
        ++count;
        for (size_t i = 0; i < n; ++i) {
            ValueBuffer &v = row[i];
            // Only the field that matches kind is written; the others keep values from earlier
            // rows, so readers must look at kind first.
            v.kind = c.indicators[i] == -1 ? Cell::NUL : c.kinds[i];
            if (v.kind == Cell::INT) {
                int32_t x;
                std::memcpy(&x, c.buffers[i].get(), 4);
                v.i = x;
            } else if (v.kind == Cell::REAL) {
                std::memcpy(&v.d, c.buffers[i].get(), 8);
            } else if (v.kind == Cell::TEXT) {
                // The last byte of text is never written and stays zero from its initializer, so
                // the string is terminated even at 255 characters.
                std::strncpy(v.text, c.buffers[i].get(), sizeof v.text - 1);
            }
        }
    }
}

// The count comes from the engine's process-wide state, not from this database handle.
int Session::affected() const { return qdb_state().affected; }
int Session::commit() { return qdb_commit(db_); }
int Session::rollback() { return qdb_rollback(db_); }

} // namespace qdbtest
