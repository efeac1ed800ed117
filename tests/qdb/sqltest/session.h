/*
 * session.h - a database of the SQL engine in a fresh directory, driven
 * through the engine interface: run statements, read query results as
 * typed cells. Shared by the SQL test runner, the differential test, the
 * benchmark and the executor tests.
 */
#ifndef KORV_TESTS_QDB_SESSION_H
#define KORV_TESTS_QDB_SESSION_H

#include <memory>
#include <string>
#include <vector>

struct QDB_DB;
struct QDB_STMT;

namespace qdbtest {

struct Cell {
    enum Kind { NUL, INT, REAL, TEXT } kind = NUL;
    long long i = 0;
    double d = 0;
    std::string s;
};
using Row = std::vector<Cell>;

/* A bind value: an integer, a double, a text or NULL. */
struct Bind {
    Cell value;
    static Bind integer(long long v) { Bind b; b.value.kind = Cell::INT; b.value.i = v; return b; }
    static Bind real(double v) { Bind b; b.value.kind = Cell::REAL; b.value.d = v; return b; }
    static Bind text(std::string v) { Bind b; b.value.kind = Cell::TEXT; b.value.s = std::move(v); return b; }
    static Bind null() { return Bind{}; }
};

class Session {
  public:
    /* Makes a directory under TMPDIR (or /tmp), points the engine's temporary
     * files there, creates and opens the database "db" in it. */
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::string &dir() const { return dir_; }

    /* Runs one statement; the engine error number (0 for success). */
    int exec(const std::string &sql, const std::vector<Bind> &binds = {});
    /* Runs a query; its rows, and the engine error number (0 after the last
     * row was read). */
    int query(const std::string &sql, std::vector<Row> &rows, const std::vector<Bind> &binds = {});
    /* The column names and engine types of the last query. */
    const std::vector<std::string> &names() const { return names_; }
    const std::vector<int> &types() const { return types_; }
    int affected() const;
    int commit();
    int rollback();
    QDB_DB *database() const { return db_; }

  private:
    std::string dir_;
    QDB_DB *db_ = nullptr;
    int counter_ = 0;
    std::vector<std::string> names_;
    std::vector<int> types_;
};

/* A statement prepared once and executed many times (no result rows). */
class Prepared {
  public:
    Prepared(QDB_DB *db, const std::string &name, const std::string &sql);
    ~Prepared();
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    int error() const { return error_; }
    int execute(const std::vector<Bind> &binds);

  private:
    QDB_STMT *stmt_ = nullptr;
    int error_ = 0;
};

/* One value as read from a row, in fixed storage that each row read
 * overwrites: both sides of the benchmark read their values into these. */
struct ValueBuffer {
    Cell::Kind kind = Cell::NUL;
    long long i = 0;
    double d = 0;
    char text[256] = {};
};

/* A query prepared once and run many times; each run reads every value of
 * every row into the same buffers. */
class PreparedQuery {
  public:
    PreparedQuery(QDB_DB *db, const std::string &name, const std::string &sql);
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery &) = delete;
    PreparedQuery &operator=(const PreparedQuery &) = delete;
    int error() const { return error_; }
    /* The number of rows read, or -1 (error() says why). */
    long run(const std::vector<Bind> &binds, std::vector<ValueBuffer> &row);

  private:
    struct Columns;
    QDB_STMT *stmt_ = nullptr;
    int error_ = 0;
    std::unique_ptr<Columns> columns_;
};

/* Resets the engine's process-wide state (every statement, scan and open
 * database). */
void engine_reset();

} // namespace qdbtest

#endif
