/*
 * bench.cpp - speed of the SQL engine beside SQLite (a file database with
 * default settings, the same tables without an index), both in this
 * process on the same data. For 1 000, 10 000 and 100 000 rows: bulk insert
 * in one transaction, single-row insert with its commit, lookup by value,
 * scan with a predicate, update of one row by value, a join with a 100-row
 * table, GROUP BY and ORDER BY; then joins of three and of eight 100-row
 * tables. Prints seconds per operation and the ratio engine/SQLite.
 * Not a test; build in Release and run qdb_bench [--max N] [--cap seconds]
 * [--only text] [--seconds S] [--engine-only] [--sqlite-rows]: to profile
 * one case, --only runs just the cases whose name holds the text, --seconds
 * times each for S seconds (default 0.3) and --engine-only leaves SQLite's
 * timing out. SQLite only steps through its rows; with --sqlite-rows it
 * reads every value of every row into the same row records as the engine's
 * side. The C library's handing back of freed memory makes that measure
 * swing (GLIBC_TUNABLES=glibc.malloc.trim_threshold=1000000000 steadies it).
 */
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "session.h"

using qdbtest::Bind;
using qdbtest::Prepared;
using qdbtest::Row;
using qdbtest::Session;

namespace {

constexpr int SMALL = 100;
double cap_seconds = 30; /* a case whose first run takes longer is not repeated at larger sizes */
std::string only;        /* run only the cases whose name holds this text */
double op_seconds = 0.3; /* how long each case is repeated */
bool engine_only = false; /* time the engine alone (SQLite still fills its tables) */
bool lite_steps = true;   /* SQLite only steps through its rows, reading no value */

bool wanted(const std::string &name) { return only.empty() || name.find(only) != std::string::npos; }

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* Seconds per call of op: repeated until 0.3 s have passed (at least once). */
double per_op(const std::function<void()> &op)
{
    double start = now(), end = start;
    long n = 0;
    do {
        op();
        ++n;
        end = now();
    } while (end - start < op_seconds);
    return (end - start) / static_cast<double>(n);
}

/* SQLite's seconds per call; 0 when the engine is timed alone. */
double lite_op(const std::function<void()> &op) { return engine_only ? 0 : per_op(op); }

/* SQLite on a file in a fresh directory. */
struct Lite {
    std::string dir;
    sqlite3 *db = nullptr;
    Lite()
    {
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/qdbbenchXXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        dir = ::mkdtemp(buf.data());
        sqlite3_open((dir + "/db").c_str(), &db);
    }
    ~Lite()
    {
        sqlite3_close(db);
        std::filesystem::remove_all(dir);
    }
    void exec(const std::string &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), error ? error : "?");
            sqlite3_free(error);
        }
    }
    /* Runs a statement with integer binds; the number of rows it answered.
     * Unless it only steps, each row is read into the same row records as
     * the engine's session makes, so that both sides take their values out. */
    long query(const std::string &sql, const std::vector<long> &binds = {})
    {
        rows.clear();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        for (size_t i = 0; i < binds.size(); ++i)
            sqlite3_bind_int64(st, static_cast<int>(i + 1), binds[i]);
        int n = sqlite3_column_count(st);
        long stepped = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (lite_steps) {
                ++stepped;
                continue;
            }
            Row row(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                qdbtest::Cell &c = row[static_cast<size_t>(i)];
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    c.kind = qdbtest::Cell::INT;
                    c.i = sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    c.kind = qdbtest::Cell::REAL;
                    c.d = sqlite3_column_double(st, i);
                    break;
                case SQLITE_TEXT:
                    c.kind = qdbtest::Cell::TEXT;
                    c.s = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
                    break;
                default:
                    break;
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return lite_steps ? stepped : static_cast<long>(rows.size());
    }
    std::vector<Row> rows; /* the last query's rows */
};

/* The rows of table t: (a, b, k, c) with a = i, b a permutation of 0..n-1,
 * k = i mod 100, c = "row<i>". */
long b_of(long i, long n) { return (i * 7919) % n; }

void qdb_fill(Session &db, int n)
{
    db.exec("create table t (a int, b int, k int, c char(12))");
    db.exec("create table s (k int, name char(12))");
    Prepared ins(db.database(), "fill", "insert into t values (:a, :b, :k, :c)");
    for (long i = 0; i < n; ++i)
        ins.execute({Bind::integer(i), Bind::integer(b_of(i, n)), Bind::integer(i % SMALL),
                     Bind::text("row" + std::to_string(i))});
    Prepared small(db.database(), "small", "insert into s values (:k, :n)");
    for (int i = 0; i < SMALL; ++i)
        small.execute({Bind::integer(i), Bind::text("name" + std::to_string(i))});
    db.commit();
}

void lite_fill(Lite &lite, int n)
{
    lite.exec("create table t (a int, b int, k int, c char(12))");
    lite.exec("create table s (k int, name char(12))");
    lite.exec("begin");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(lite.db, "insert into t values (?, ?, ?, ?)", -1, &st, nullptr);
    for (long i = 0; i < n; ++i) {
        std::string text = "row" + std::to_string(i);
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_int64(st, 2, b_of(i, n));
        sqlite3_bind_int64(st, 3, i % SMALL);
        sqlite3_bind_text(st, 4, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(lite.db, "insert into s values (?, ?)", -1, &st, nullptr);
    for (int i = 0; i < SMALL; ++i) {
        std::string text = "name" + std::to_string(i);
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    lite.exec("commit");
}

struct Result {
    std::string name;
    double engine, lite;
};
std::vector<Result> results;
std::vector<std::string> skipped;

void report(const std::string &name, double engine, double lite)
{
    results.push_back({name, engine, lite});
    std::printf("%-34s %12.6f %12.6f %10.1f\n", name.c_str(), engine, lite, lite > 0 ? engine / lite : 0.0);
    std::fflush(stdout);
}

/* One query case: the same statement on both, rows fetched to the end. */
struct QueryCase {
    const char *name;
    std::string sql;
    bool uses_bind;
};

void run_size(int n, std::vector<bool> &slow)
{
    std::string size = std::to_string(n);
    unsigned seed = 12345;
    auto next = [&seed, n]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<long>((seed >> 8) % static_cast<unsigned>(n));
    };
    int slot = 0;
    auto skip = [&](const std::string &name) {
        bool s = slow[static_cast<size_t>(slot++)];
        if (!wanted(name))
            return true;
        if (s)
            skipped.push_back(name + " " + size);
        return s;
    };
    auto note_slow = [&](double seconds) { slow[static_cast<size_t>(slot - 1)] = slow[static_cast<size_t>(slot - 1)] || seconds > cap_seconds; };

    /* bulk insert in one transaction, the fill itself */
    if (!skip("bulk insert")) {
        double e0 = now();
        {
            Session db;
            qdb_fill(db, n);
        }
        double e = now() - e0, l0 = now();
        {
            Lite lite;
            lite_fill(lite, n);
        }
        double l = now() - l0;
        note_slow(e);
        report("bulk insert " + size, e, l);
    }

    Session db;
    qdb_fill(db, n);
    Lite lite;
    lite_fill(lite, n);
    std::vector<Row> rows;

    const QueryCase cases[] = {
        {"lookup by value", "select a, b, c from t where a = :v", true},
        {"scan with a predicate", "select a, b from t where b < " + std::to_string(n / 2), false},
        {"join with a 100-row table", "select t.a, s.name from t, s where t.k = s.k and t.b < " + std::to_string(n / 5), false},
        {"group by", "select k, count(*), sum(b) from t group by k", false},
        {"order by", "select a, b from t order by b", false},
    };
    for (const QueryCase &c : cases) {
        if (skip(c.name))
            continue;
        std::string lite_sql = c.sql;
        if (c.uses_bind)
            lite_sql.replace(lite_sql.find(":v"), 2, "?");
        long engine_rows = 0, lite_rows = 0;
        double e = per_op([&] {
            std::vector<Bind> binds;
            if (c.uses_bind)
                binds.push_back(Bind::integer(next()));
            db.query(c.sql, rows, binds);
            engine_rows = static_cast<long>(rows.size());
        });
        double l = lite_op([&] {
            std::vector<long> binds;
            if (c.uses_bind)
                binds.push_back(next());
            lite_rows = lite.query(lite_sql, binds);
        });
        if (engine_rows != lite_rows)
            std::fprintf(stderr, "%s: %ld rows against %ld\n", c.name, engine_rows, lite_rows);
        note_slow(e);
        report(std::string(c.name) + " " + size, e, l);
    }

    /* one row changed by value, inside a transaction on both sides */
    if (!skip("update of one row")) {
        lite.exec("begin");
        double e = per_op([&] { db.exec("update t set c = 'changed' where a = :v", {Bind::integer(next())}); });
        double l = lite_op([&] { lite.query("update t set c = 'changed' where a = ?", {next()}); });
        lite.exec("commit");
        db.commit();
        note_slow(e);
        report("update of one row " + size, e, l);
    }

    /* one row inserted and committed */
    if (!skip("single-row insert + commit")) {
        long key = n;
        double e = per_op([&] {
            db.exec("insert into t values (:a, 1, 1, 'one')", {Bind::integer(key++)});
            db.commit();
        });
        double l = lite_op([&] { lite.query("insert into t values (?, 1, 1, 'one')", {key++}); });
        note_slow(e);
        report("single-row insert + commit " + size, e, l);
    }
}

void many_tables(int tables)
{
    if (!wanted("join of " + std::to_string(tables) + " 100-row tables"))
        return;
    Session db;
    Lite lite;
    std::string from, where;
    for (int t = 1; t <= tables; ++t) {
        std::string name = "m" + std::to_string(t);
        std::string create = "create table " + name + " (k int, v int)";
        db.exec(create);
        lite.exec(create);
        lite.exec("begin");
        Prepared ins(db.database(), "m", "insert into " + name + " values (:k, :v)");
        for (int i = 0; i < SMALL; ++i) {
            ins.execute({Bind::integer(i), Bind::integer(i * t)});
            lite.exec("insert into " + name + " values (" + std::to_string(i) + ", " + std::to_string(i * t) + ")");
        }
        lite.exec("commit");
        from += (t > 1 ? ", " : "") + name;
        if (t > 1)
            where += std::string(t > 2 ? " and " : "") + "m" + std::to_string(t - 1) + ".k = " + name + ".k";
    }
    db.commit();
    std::string sql = "select count(*) from " + from + (tables > 3 ? " where " + where : "");
    std::vector<Row> rows;
    double e = per_op([&] { db.query(sql, rows); });
    double l = lite_op([&] { lite.query(sql); });
    report("join of " + std::to_string(tables) + " 100-row tables", e, l);
}

} // namespace

int main(int argc, char **argv)
{
    int max = 100000;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--engine-only") == 0)
            engine_only = true;
        else if (std::strcmp(argv[i], "--sqlite-rows") == 0)
            lite_steps = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--max") == 0)
            max = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cap") == 0)
            cap_seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
        else if (std::strcmp(argv[i], "--seconds") == 0)
            op_seconds = std::atof(argv[i + 1]);
    }
    std::printf("%-34s %12s %12s %10s\n", "case (rows)", "engine s/op", "sqlite s/op", "ratio");
    std::vector<bool> slow(16, false);
    for (int n = 1000; n <= max; n *= 10)
        run_size(n, slow);
    many_tables(3);
    many_tables(8);
    for (const std::string &s : skipped)
        std::printf("skipped (the smaller size took over %.0f s): %s\n", cap_seconds, s.c_str());
    return 0;
}
