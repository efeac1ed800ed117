/*
 * bench.cpp - benchmark of the SQL engine, with the same statements through
 * SQLite for comparison: 10 000 rows inserted in one transaction, a scan
 * with a WHERE, a two-table join and a GROUP BY. Not a test; build in
 * Release and run qdb_bench. Rates are rows per second (items_per_second).
 */
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "session.h"

using qdbtest::Bind;
using qdbtest::Prepared;
using qdbtest::Row;
using qdbtest::Session;

namespace {

constexpr int ROWS = 10000;
// SMALL divides ROWS, so i % SMALL gives each k exactly 100 rows in t and one in s.
constexpr int SMALL = 100;

// 7919 and 10000 have no common factor, so b = i * 7919 % 10000 takes each value from 0 to 9999
// once. The scan therefore returns 5000 rows, the join 2000, as each t row meets one s row, and
// the grouping 100 rows with a count of 100.
const char *const SCAN = "select a, b from t where b < 5000";
const char *const JOIN = "select t.a, s.name from t, s where t.k = s.k and t.b < 2000";
const char *const GROUP = "select k, count(*), sum(b) from t group by k";

void qdb_fill(Session &db)
{
    db.exec("create table t (a int, b int, k int, c char(12))");
    db.exec("create table s (k int, name char(12))");
    // The statement is prepared once and only its values change per row. Both prepared statements
    // are alive together, under different names.
    Prepared ins(db.database(), "fill", "insert into t values (:a, :b, :k, :c)");
    for (int i = 0; i < ROWS; ++i)
        ins.execute({Bind::integer(i), Bind::integer((i * 7919) % ROWS), Bind::integer(i % SMALL),
                     Bind::text("row" + std::to_string(i))});
    Prepared small(db.database(), "small", "insert into s values (:k, :n)");
    for (int i = 0; i < SMALL; ++i)
        small.execute({Bind::integer(i), Bind::text("name" + std::to_string(i))});
    // One commit covers both tables.
    db.commit();
}

void BM_QdbInsert(benchmark::State &state)
{
    for (auto _ : state) {
        // Each iteration needs an empty table, so opening and closing the session and creating the
        // table are part of the measured time.
        Session db;
        db.exec("create table t (a int, b int, k int, c char(12))");
        Prepared ins(db.database(), "ins", "insert into t values (:a, :b, :k, :c)");
        for (int i = 0; i < ROWS; ++i)
            ins.execute({Bind::integer(i), Bind::integer((i * 7919) % ROWS), Bind::integer(i % SMALL),
                         Bind::text("row" + std::to_string(i))});
        db.commit();
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

// The tables are filled once, outside the timed loop. rows_read is the work credited to one
// iteration, not the size of the result.
void qdb_query(benchmark::State &state, const char *sql, long rows_read)
{
    Session db;
    qdb_fill(db);
    std::vector<Row> rows;
    for (auto _ : state) {
        if (db.query(sql, rows) != 0)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(rows.size());
    }
    // The row count of the last iteration is reported so that it can be compared with the SQLite
    // run of the same statement.
    state.counters["result_rows"] = static_cast<double>(rows.size());
    state.SetItemsProcessed(state.iterations() * rows_read);
}

void BM_QdbScanWhere(benchmark::State &state) { qdb_query(state, SCAN, ROWS); }
// The join is credited with 10000 x 100 = 1000000 row pairs per iteration, so its rate cannot be
// set beside those of the single-table queries.
void BM_QdbJoin(benchmark::State &state) { qdb_query(state, JOIN, static_cast<long>(ROWS) * SMALL); }
void BM_QdbGroupBy(benchmark::State &state) { qdb_query(state, GROUP, ROWS); }

/* SQLite on a file in a fresh directory. */
struct Lite {
    std::string dir;
    sqlite3 *db = nullptr;
    Lite()
    {
        // mkdtemp writes the name into its argument, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/qdbbenchXXXXXX";
        dir = ::mkdtemp(templ);
        sqlite3_open((dir + "/db").c_str(), &db);
    }
    ~Lite()
    {
        // The connection is closed before its directory is removed.
        sqlite3_close(db);
        std::filesystem::remove_all(dir);
    }
    void exec(const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // small alone chooses the statement and the values to bind; table has no effect.
    void fill(const char *table, int n, bool small)
    {
        // Without an explicit transaction SQLite would commit every insert by itself, which would
        // not compare with the single commit of the other engine.
        exec("begin");
        sqlite3_stmt *st;
        sqlite3_prepare_v2(db, small ? "insert into s values (?, ?)" : "insert into t values (?, ?, ?, ?)", -1, &st,
                           nullptr);
        (void)table;
        for (int i = 0; i < n; ++i) {
            std::string text = (small ? "name" : "row") + std::to_string(i);
            if (small) {
                sqlite3_bind_int(st, 1, i);
                // SQLITE_TRANSIENT makes SQLite copy the text, which is destroyed at the end of
                // each pass.
                sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int(st, 1, i);
                // These formulas must stay equal to those in qdb_fill, or the two engines would
                // answer the queries over different data.
                sqlite3_bind_int(st, 2, (i * 7919) % ROWS);
                sqlite3_bind_int(st, 3, i % SMALL);
                sqlite3_bind_text(st, 4, text.c_str(), -1, SQLITE_TRANSIENT);
            }
            sqlite3_step(st);
            // A stepped statement has to be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec("commit");
    }
    // The statement is prepared on each call, so parsing is timed as well; rows are counted
    // without reading their columns.
    long query(const char *sql)
    {
        sqlite3_stmt *st;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            ++n;
        sqlite3_finalize(st);
        return n;
    }
};

void BM_SqliteInsert(benchmark::State &state)
{
    for (auto _ : state) {
        // As in BM_QdbInsert, setup and teardown are timed, here with the creation and removal of
        // the directory.
        Lite lite;
        lite.exec("create table t (a int, b int, k int, c char(12))");
        lite.fill("t", ROWS, false);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}

void lite_query(benchmark::State &state, const char *sql, long rows_read)
{
    Lite lite;
    lite.exec("create table t (a int, b int, k int, c char(12))");
    lite.exec("create table s (k int, name char(12))");
    lite.fill("t", ROWS, false);
    lite.fill("s", SMALL, true);
    long n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = lite.query(sql));
    state.counters["result_rows"] = static_cast<double>(n);
    state.SetItemsProcessed(state.iterations() * rows_read);
}

void BM_SqliteScanWhere(benchmark::State &state) { lite_query(state, SCAN, ROWS); }
void BM_SqliteJoin(benchmark::State &state) { lite_query(state, JOIN, static_cast<long>(ROWS) * SMALL); }
void BM_SqliteGroupBy(benchmark::State &state) { lite_query(state, GROUP, ROWS); }

} // namespace

// Each engine pair is registered together, so the two results stand next to each other.
BENCHMARK(BM_QdbInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QdbScanWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteScanWhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QdbJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteJoin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QdbGroupBy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteGroupBy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
