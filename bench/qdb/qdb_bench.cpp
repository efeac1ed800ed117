/*
 * qdb_bench.cpp - speed of the SQL engine beside SQLite, both in this
 * process on the same data, each on a file database with default settings:
 * SQLite once with the same tables as the engine (no index) and once with
 * column a as INTEGER PRIMARY KEY. For 10 000, 100 000 and 1 000 000 rows:
 * bulk insert in one transaction (the tables made beforehand, untimed),
 * lookup by value, scan with a predicate, a join with a 100-row table,
 * GROUP BY, ORDER BY, update of one row by value and single-row insert with
 * its commit; on a table with a declared primary key (SQLite's INTEGER
 * PRIMARY KEY beside it) a lookup by key, one right after a write to another
 * table, and UPDATE and DELETE by key each with its commit; then joins of
 * three and of eight 100-row tables. The forced writes per commit of both
 * sides are counted (SQLite's through a VFS that counts its syncs).
 * Both sides run statements prepared once and read every value of every
 * row into the same value buffers. Each case is timed in samples (each
 * repeats the operation for at least --sample seconds), the sides taking
 * turns, and the fastest sample is reported (microseconds per operation)
 * with the ratios engine/SQLite:
 * on a machine busy with other work the fastest is the least disturbed.
 * Not a test; build in Release and run qdb_bench [--max N] [--first N]
 * [--samples K] [--sample S] [--only text] [--cap seconds]. A case whose
 * operation took longer than the cap is not run at the next size.
 * With --calls N nothing is timed: each side's operation runs N times
 * inside a function of its own (engine_calls, sqlite_calls,
 * sqlite_pk_calls), whose inclusive instruction count under
 * valgrind --tool=callgrind, divided by N, is the cost of one operation.
 */
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "qdbio.h"
#include "session.h"

using qdbtest::Bind;
using qdbtest::Cell;
using qdbtest::Prepared;
using qdbtest::PreparedQuery;
using qdbtest::Session;
using qdbtest::ValueBuffer;

namespace {

constexpr int SMALL = 100;
double cap_seconds = 20;
std::string only;
double sample_seconds = 0.05;
int samples = 5;

bool wanted(const std::string &name) { return only.empty() || name.find(only) != std::string::npos; }

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/* SQLite's default VFS with its syncs counted. */
long lite_syncs = 0;
sqlite3_vfs *real_vfs = nullptr;
struct CountedFile {
    sqlite3_file base;
    sqlite3_file *real;
};
sqlite3_file *real_of(sqlite3_file *f) { return reinterpret_cast<CountedFile *>(f)->real; }
int counted_close(sqlite3_file *f)
{
    sqlite3_file *real = real_of(f);
    int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return rc;
}
int counted_read(sqlite3_file *f, void *b, int n, sqlite3_int64 at) { return real_of(f)->pMethods->xRead(real_of(f), b, n, at); }
int counted_write(sqlite3_file *f, const void *b, int n, sqlite3_int64 at)
{
    return real_of(f)->pMethods->xWrite(real_of(f), b, n, at);
}
int counted_truncate(sqlite3_file *f, sqlite3_int64 n) { return real_of(f)->pMethods->xTruncate(real_of(f), n); }
int counted_sync(sqlite3_file *f, int flags)
{
    ++lite_syncs;
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int counted_size(sqlite3_file *f, sqlite3_int64 *n) { return real_of(f)->pMethods->xFileSize(real_of(f), n); }
int counted_lock(sqlite3_file *f, int l) { return real_of(f)->pMethods->xLock(real_of(f), l); }
int counted_unlock(sqlite3_file *f, int l) { return real_of(f)->pMethods->xUnlock(real_of(f), l); }
int counted_reserved(sqlite3_file *f, int *r) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), r); }
int counted_control(sqlite3_file *f, int op, void *arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
int counted_sector(sqlite3_file *f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int counted_device(sqlite3_file *f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
const sqlite3_io_methods counted_methods = {1, counted_close, counted_read, counted_write, counted_truncate,
                                            counted_sync, counted_size, counted_lock, counted_unlock,
                                            counted_reserved, counted_control, counted_sector, counted_device,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
int counted_open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *out)
{
    auto *c = reinterpret_cast<CountedFile *>(f);
    c->base.pMethods = nullptr;
    c->real = static_cast<sqlite3_file *>(sqlite3_malloc(real_vfs->szOsFile));
    if (!c->real)
        return SQLITE_NOMEM;
    std::memset(c->real, 0, static_cast<size_t>(real_vfs->szOsFile));
    int rc = real_vfs->xOpen(real_vfs, name, c->real, flags, out);
    if (rc != SQLITE_OK) {
        sqlite3_free(c->real);
        return rc;
    }
    c->base.pMethods = &counted_methods;
    return SQLITE_OK;
}
int counted_delete(sqlite3_vfs *, const char *name, int sync_dir)
{
    lite_syncs += sync_dir ? 1 : 0;
    return real_vfs->xDelete(real_vfs, name, sync_dir);
}
int counted_access(sqlite3_vfs *, const char *name, int flags, int *out)
{
    return real_vfs->xAccess(real_vfs, name, flags, out);
}
int counted_full(sqlite3_vfs *, const char *name, int n, char *out) { return real_vfs->xFullPathname(real_vfs, name, n, out); }
int counted_random(sqlite3_vfs *, int n, char *out) { return real_vfs->xRandomness(real_vfs, n, out); }
int counted_sleep(sqlite3_vfs *, int us) { return real_vfs->xSleep(real_vfs, us); }
int counted_time(sqlite3_vfs *, double *out) { return real_vfs->xCurrentTime(real_vfs, out); }
int counted_error(sqlite3_vfs *, int n, char *out) { return real_vfs->xGetLastError(real_vfs, n, out); }

void register_counted_vfs()
{
    static sqlite3_vfs vfs;
    real_vfs = sqlite3_vfs_find(nullptr);
    vfs.iVersion = 1;
    vfs.szOsFile = static_cast<int>(sizeof(CountedFile));
    vfs.mxPathname = real_vfs->mxPathname;
    vfs.zName = "counted";
    vfs.xOpen = counted_open;
    vfs.xDelete = counted_delete;
    vfs.xAccess = counted_access;
    vfs.xFullPathname = counted_full;
    vfs.xDlOpen = nullptr;
    vfs.xRandomness = counted_random;
    vfs.xSleep = counted_sleep;
    vfs.xCurrentTime = counted_time;
    vfs.xGetLastError = counted_error;
    sqlite3_vfs_register(&vfs, 0);
}

/* SQLite on a file in a fresh directory; statements prepared once. */
struct Lite {
    std::string dir;
    sqlite3 *db = nullptr;
    std::map<std::string, sqlite3_stmt *> prepared;
    Lite()
    {
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/qdbbenchXXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        dir = ::mkdtemp(buf.data());
        sqlite3_open_v2((dir + "/db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, "counted");
    }
    ~Lite()
    {
        for (auto &p : prepared)
            sqlite3_finalize(p.second);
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
    sqlite3_stmt *statement(const std::string &sql)
    {
        sqlite3_stmt *&st = prepared[sql];
        if (!st && sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(db));
        return st;
    }
    /* Runs a prepared statement with its binds, reading every value of
     * every row into the buffers; the number of rows. */
    long run(const std::string &sql, const std::vector<Bind> &binds, std::vector<ValueBuffer> &row)
    {
        sqlite3_stmt *st = statement(sql);
        for (size_t i = 0; i < binds.size(); ++i) {
            const Cell &v = binds[i].value;
            int at = static_cast<int>(i + 1);
            if (v.kind == Cell::INT)
                sqlite3_bind_int64(st, at, v.i);
            else if (v.kind == Cell::TEXT)
                sqlite3_bind_text(st, at, v.s.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, at);
        }
        int n = sqlite3_column_count(st);
        row.resize(static_cast<size_t>(n));
        long count = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++count;
            for (int i = 0; i < n; ++i) {
                ValueBuffer &v = row[static_cast<size_t>(i)];
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    v.kind = Cell::INT;
                    v.i = sqlite3_column_int64(st, i);
                    break;
                case SQLITE_FLOAT:
                    v.kind = Cell::REAL;
                    v.d = sqlite3_column_double(st, i);
                    break;
                case SQLITE_TEXT:
                    v.kind = Cell::TEXT;
                    std::strncpy(v.text, reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sizeof v.text - 1);
                    break;
                default:
                    v.kind = Cell::NUL;
                    break;
                }
            }
        }
        sqlite3_reset(st);
        return count;
    }
};

/* The rows of table t: (a, b, k, c) with a = i, b a permutation of 0..n-1,
 * k = i mod 100, c = "row<i>"; s: (k, "name<k>"). */
long b_of(long i, long n) { return (i * 7919) % n; }

void qdb_tables(Session &db)
{
    db.exec("create table t (a int, b int, k int, c char(12))");
    db.exec("create table s (k int, name char(12))");
    db.exec("create table w (x int)");
    db.commit();
}

/* Table u: the rows of t, with a declared primary key on a. */
void qdb_keyed_fill(Session &db, int n)
{
    db.exec("create table u (a int not null, b int, k int, c char(12), primary key (a))");
    Prepared ins(db.database(), "fill", "insert into u values (:a, :b, :k, :c)");
    for (long i = 0; i < n; ++i)
        ins.execute({Bind::integer(i), Bind::integer(b_of(i, n)), Bind::integer(i % SMALL),
                     Bind::text("row" + std::to_string(i))});
    db.commit();
}

void qdb_fill(Session &db, int n)
{
    Prepared ins(db.database(), "fill", "insert into t values (:a, :b, :k, :c)");
    for (long i = 0; i < n; ++i)
        ins.execute({Bind::integer(i), Bind::integer(b_of(i, n)), Bind::integer(i % SMALL),
                     Bind::text("row" + std::to_string(i))});
    Prepared small(db.database(), "small", "insert into s values (:k, :n)");
    for (int i = 0; i < SMALL; ++i)
        small.execute({Bind::integer(i), Bind::text("name" + std::to_string(i))});
    db.commit();
}

void lite_tables(Lite &lite, bool key)
{
    lite.exec(key ? "create table t (a integer primary key, b int, k int, c char(12))"
                  : "create table t (a int, b int, k int, c char(12))");
    lite.exec("create table s (k int, name char(12))");
    lite.exec("create table w (x int)");
}

void lite_fill(Lite &lite, int n)
{
    std::vector<ValueBuffer> none;
    lite.exec("begin");
    for (long i = 0; i < n; ++i)
        lite.run("insert into t values (?, ?, ?, ?)",
                 {Bind::integer(i), Bind::integer(b_of(i, n)), Bind::integer(i % SMALL),
                  Bind::text("row" + std::to_string(i))},
                 none);
    for (int i = 0; i < SMALL; ++i)
        lite.run("insert into s values (?, ?)", {Bind::integer(i), Bind::text("name" + std::to_string(i))}, none);
    lite.exec("commit");
}

/* The three sides of every case. */
enum { ENGINE, LITE, LITE_KEY, SIDES };
const char *const side_names[SIDES] = {"qdb", "sqlite", "sqlite+pk"};

double fastest(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

int calls = 0;
[[gnu::noinline]] void engine_calls(const std::function<void(int side)> &op)
{
    for (int i = 0; i < calls; ++i)
        op(ENGINE);
}
[[gnu::noinline]] void sqlite_calls(const std::function<void(int side)> &op)
{
    for (int i = 0; i < calls; ++i)
        op(LITE);
}
[[gnu::noinline]] void sqlite_pk_calls(const std::function<void(int side)> &op)
{
    for (int i = 0; i < calls; ++i)
        op(LITE_KEY);
}

/* Seconds per call of each side's operation: `samples` samples per side,
 * the sides taking turns, each sample repeating its operation for at least
 * sample_seconds; the fastest of each. A first call slower than the cap
 * gives one sample. */
std::vector<double> timed(const std::function<void(int side)> &op)
{
    if (calls > 0) {
        engine_calls(op);
        sqlite_calls(op);
        sqlite_pk_calls(op);
        return std::vector<double>(SIDES, 0.0);
    }
    std::vector<std::vector<double>> per(SIDES);
    int rounds = samples;
    for (int r = 0; r < rounds; ++r)
        for (int k = 0; k < SIDES; ++k) {
            int side = (k + r) % SIDES;
            double start = now(), end = start;
            long n = 0;
            do {
                op(side);
                ++n;
                end = now();
            } while (end - start < sample_seconds);
            per[static_cast<size_t>(side)].push_back((end - start) / static_cast<double>(n));
            if (r == 0 && end - start > cap_seconds / 4)
                rounds = 1;
        }
    std::vector<double> out;
    for (auto &v : per)
        out.push_back(fastest(v));
    return out;
}

void report(const std::string &name, const std::vector<double> &t)
{
    std::printf("%-32s %11.2f %11.2f %11.2f %7.2f %7.2f\n", name.c_str(), t[ENGINE] * 1e6, t[LITE] * 1e6, t[LITE_KEY] * 1e6,
                t[LITE] > 0 ? t[ENGINE] / t[LITE] : 0.0, t[LITE_KEY] > 0 ? t[ENGINE] / t[LITE_KEY] : 0.0);
    std::fflush(stdout);
}

std::vector<std::string> skipped;

void run_size(int n, std::map<std::string, bool> &slow)
{
    std::string size = std::to_string(n);
    unsigned seed = 12345;
    auto next = [&seed, n]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<long>((seed >> 8) % static_cast<unsigned>(n));
    };
    auto skip = [&](const std::string &name) {
        if (!wanted(name))
            return true;
        if (slow[name])
            skipped.push_back(name + " " + size);
        return slow[name];
    };
    auto done = [&](const std::string &name, const std::vector<double> &t) {
        slow[name] = slow[name] || t[ENGINE] > cap_seconds;
        report(name + " " + size, t);
    };

    /* bulk insert in one transaction: fresh, empty tables for each sample,
     * the fill and its commit timed */
    if (calls == 0 && !skip("bulk insert")) {
        int rounds = n >= 1000000 ? 1 : 3;
        std::vector<std::vector<double>> per(SIDES);
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < SIDES; ++k) {
                int side = (k + r) % SIDES;
                double took = 0;
                if (side == ENGINE) {
                    Session fresh;
                    qdb_tables(fresh);
                    double start = now();
                    qdb_fill(fresh, n);
                    took = now() - start;
                } else {
                    Lite fresh;
                    lite_tables(fresh, side == LITE_KEY);
                    double start = now();
                    lite_fill(fresh, n);
                    took = now() - start;
                }
                per[static_cast<size_t>(side)].push_back(took);
            }
        std::vector<double> t;
        for (auto &v : per)
            t.push_back(fastest(v));
        done("bulk insert", t);
    }

    Session db;
    qdb_tables(db);
    qdb_fill(db, n);
    qdb_keyed_fill(db, n);
    Lite lite, keyed;
    lite_tables(lite, false);
    lite_fill(lite, n);
    lite_tables(keyed, true);
    lite_fill(keyed, n);
    std::vector<ValueBuffer> row;

    struct QueryCase {
        const char *name;
        std::string sql;
        bool uses_bind;
    };
    const QueryCase cases[] = {
        {"lookup by value", "select a, b, c from t where a = :v", true},
        {"scan with a predicate", "select a, b from t where b < " + std::to_string(n / 2), false},
        {"join with a 100-row table", "select t.a, s.name from t, s where t.k = s.k and t.b < " + std::to_string(n / 5), false},
        {"group by", "select k, count(*), avg(b) from t group by k", false},
        {"order by", "select a, b from t order by b", false},
    };
    for (const QueryCase &c : cases) {
        if (skip(c.name))
            continue;
        std::string lite_sql = c.sql;
        if (c.uses_bind)
            lite_sql.replace(lite_sql.find(":v"), 2, "?");
        PreparedQuery q(db.database(), "q", c.sql);
        long counts[SIDES] = {};
        auto t = timed([&](int side) {
            std::vector<Bind> binds;
            if (c.uses_bind)
                binds.push_back(Bind::integer(next()));
            counts[side] = side == ENGINE ? q.run(binds, row) : (side == LITE ? lite : keyed).run(lite_sql, binds, row);
        });
        if (!c.uses_bind && (counts[ENGINE] != counts[LITE] || counts[LITE] != counts[LITE_KEY]))
            std::fprintf(stderr, "%s: %ld (error %d), %ld and %ld rows\n", c.name, counts[ENGINE], q.error(),
                         counts[LITE], counts[LITE_KEY]);
        done(c.name, t);
    }

    /* one row changed by value, inside a transaction on every side */
    if (!skip("update of one row")) {
        Prepared up(db.database(), "up", "update t set c = 'changed' where a = :v");
        lite.exec("begin");
        keyed.exec("begin");
        auto t = timed([&](int side) {
            if (side == ENGINE)
                up.execute({Bind::integer(next())});
            else
                (side == LITE ? lite : keyed).run("update t set c = 'changed' where a = ?", {Bind::integer(next())}, row);
        });
        lite.exec("commit");
        keyed.exec("commit");
        db.commit();
        done("update of one row", t);
    }

    /* one row inserted and committed */
    if (!skip("single-row insert + commit")) {
        long key = n;
        Prepared ins(db.database(), "one", "insert into t values (:a, 1, 1, 'one')");
        auto t = timed([&](int side) {
            long a = key++;
            if (side == ENGINE) {
                ins.execute({Bind::integer(a)});
                db.commit();
            } else {
                (side == LITE ? lite : keyed).run("insert into t values (?, 1, 1, 'one')", {Bind::integer(a)}, row);
            }
        });
        done("single-row insert + commit", t);
    }

    /* by the declared key (u on the engine, t beside it) */
    if (!skip("key lookup")) {
        PreparedQuery q(db.database(), "key", "select a, b, c from u where a = :v");
        auto t = timed([&](int side) {
            std::vector<Bind> binds{Bind::integer(next())};
            if (side == ENGINE)
                q.run(binds, row);
            else
                (side == LITE ? lite : keyed).run("select a, b, c from t where a = ?", binds, row);
        });
        done("key lookup", t);
    }
    if (!skip("key lookup after a write")) {
        Prepared write(db.database(), "w", "insert into w values (1)");
        PreparedQuery q(db.database(), "key", "select a, b, c from u where a = :v");
        for (Lite *l : {&lite, &keyed})
            l->exec("begin");
        auto t = timed([&](int side) {
            std::vector<Bind> binds{Bind::integer(next())};
            if (side == ENGINE) {
                write.execute({});
                q.run(binds, row);
            } else {
                Lite &l = side == LITE ? lite : keyed;
                l.run("insert into w values (1)", {}, row);
                l.run("select a, b, c from t where a = ?", binds, row);
            }
        });
        for (Lite *l : {&lite, &keyed})
            l->exec("commit");
        db.commit();
        done("key lookup after a write", t);
    }
    if (!skip("key update + commit")) {
        /* a new value each time: SQLite writes nothing when a row is
         * left as it was, and earlier cases set many c to 'changed' */
        Prepared up(db.database(), "kup", "update u set b = :b where a = :v");
        long value = -1;
        auto t = timed([&](int side) {
            std::vector<Bind> binds{Bind::integer(value--), Bind::integer(next())};
            if (side == ENGINE) {
                up.execute(binds);
                db.commit();
            } else {
                (side == LITE ? lite : keyed).run("update t set b = ? where a = ?", binds, row);
            }
        });
        done("key update + commit", t);
    }
    if (!skip("key delete + commit")) {
        Prepared del(db.database(), "kdel", "delete from u where a = :v");
        long gone[SIDES] = {};
        auto t = timed([&](int side) {
            std::vector<Bind> binds{Bind::integer(gone[side]++ % n)};
            if (side == ENGINE) {
                del.execute(binds);
                db.commit();
            } else {
                (side == LITE ? lite : keyed).run("delete from t where a = ?", binds, row);
            }
        });
        done("key delete + commit", t);
    }
    /* forced writes per commit of one inserted row */
    if (calls == 0 && !skip("syncs per commit")) {
        Prepared ins(db.database(), "sync", "insert into w values (2)");
        const int commits = 20;
        long engine = qdb_io().syncs, dirs = qdb_io().dir_syncs;
        for (int i = 0; i < commits; ++i) {
            ins.execute({});
            db.commit();
        }
        engine = qdb_io().syncs - engine + qdb_io().dir_syncs - dirs;
        long lite_count[2] = {};
        int at = 0;
        for (Lite *l : {&lite, &keyed}) {
            long before = lite_syncs;
            for (int i = 0; i < commits; ++i)
                l->run("insert into w values (2)", {}, row);
            lite_count[at++] = lite_syncs - before;
        }
        std::printf("%-32s %11.2f %11.2f %11.2f\n", ("syncs per commit " + size).c_str(),
                    static_cast<double>(engine) / commits, static_cast<double>(lite_count[0]) / commits,
                    static_cast<double>(lite_count[1]) / commits);
    }
}

/* A join of 100-row tables m1..mN, each joined to the next by k; named in
 * FROM as m1, m3, m5, ..., m2, m4, ... when scrambled. */
void many_tables(int tables, bool scrambled = false)
{
    std::string name = "join of " + std::to_string(tables) + " 100-row tables" + (scrambled ? ", out of order" : "");
    if (!wanted(name))
        return;
    Session db;
    Lite lite, keyed;
    std::string from, where;
    for (int t = 1; t <= tables; ++t) {
        std::string table = "m" + std::to_string(t);
        std::string create = "create table " + table + " (k int, v int)";
        db.exec(create);
        lite.exec(create);
        keyed.exec("create table " + table + " (k integer primary key, v int)");
        Prepared ins(db.database(), "m", "insert into " + table + " values (:k, :v)");
        std::vector<ValueBuffer> none;
        lite.exec("begin");
        keyed.exec("begin");
        for (int i = 0; i < SMALL; ++i) {
            ins.execute({Bind::integer(i), Bind::integer(i * t)});
            for (Lite *l : {&lite, &keyed})
                l->run("insert into " + table + " values (?, ?)", {Bind::integer(i), Bind::integer(i * t)}, none);
        }
        lite.exec("commit");
        keyed.exec("commit");
        if (!scrambled)
            from += (t > 1 ? ", " : "") + table;
        if (t > 1)
            where += std::string(t > 2 ? " and " : "") + "m" + std::to_string(t - 1) + ".k = " + table + ".k";
    }
    db.commit();
    for (int parity = 1; scrambled && parity >= 0; --parity)
        for (int t = 1; t <= tables; ++t)
            if (t % 2 == parity)
                from += (from.empty() ? "" : ", ") + std::string("m") + std::to_string(t);
    std::string sql = "select count(*) from " + from + (tables > 3 ? " where " + where : "");
    PreparedQuery q(db.database(), "q", sql);
    std::vector<ValueBuffer> row;
    auto t = timed([&](int side) {
        if (side == ENGINE)
            q.run({}, row);
        else
            (side == LITE ? lite : keyed).run(sql, {}, row);
    });
    report(name, t);
}

} // namespace

int main(int argc, char **argv)
{
    register_counted_vfs();
    int max = 1000000, first = 10000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--max") == 0)
            max = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--first") == 0)
            first = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--calls") == 0)
            calls = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--cap") == 0)
            cap_seconds = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = argv[i + 1];
        else if (std::strcmp(argv[i], "--samples") == 0)
            samples = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--sample") == 0)
            sample_seconds = std::atof(argv[i + 1]);
    }
    std::printf("%-32s %11s %11s %11s %7s %7s\n", "case (rows)", side_names[ENGINE], side_names[LITE],
                side_names[LITE_KEY], "/sqlite", "/pk");
    std::printf("%-32s %11s %11s %11s\n", "", "us/op", "us/op", "us/op");
    std::map<std::string, bool> slow;
    for (int n = first; n <= max; n *= 10)
        run_size(n, slow);
    many_tables(3);
    many_tables(8);
    many_tables(8, true);
    many_tables(30, true);
    for (const std::string &s : skipped)
        std::printf("skipped (the smaller size took over %.0f s): %s\n", cap_seconds, s.c_str());
    return 0;
}
