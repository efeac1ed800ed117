/*
 * difftest.cpp - differential test of the SQL engine against SQLite: random
 * tables, and random statements inside the engine's dialect run on both;
 * results compared as multisets. Known differences are compensated in the
 * SQLite text: an average of integers truncates here (CAST(AVG(x) AS
 * INTEGER) there), and "/" gives a real here (a REAL operand there).
 *
 *   qdb_difftest [--cases N] [--seed S] [--verbose]
 * prints "N passed, N failed" and exits non-zero on a failure.
 */
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "session.h"

using qdbtest::Cell;
using qdbtest::Row;
using qdbtest::Session;

namespace {

/* One piece of SQL in both spellings. */
struct Sql {
    // Both spellings are built side by side, and the operators below append to both. They come to
    // differ only where an Sql is written out with two texts: the division in num_expr and the
    // average in aggregate.
    std::string q; /* this engine */
    std::string s; /* SQLite */
};
Sql same(const std::string &t) { return {t, t}; }
Sql operator+(const Sql &a, const Sql &b) { return {a.q + b.q, a.s + b.s}; }
Sql operator+(const Sql &a, const std::string &b) { return {a.q + b, a.s + b}; }
Sql operator+(const std::string &a, const Sql &b) { return {a + b.q, a + b.s}; }

struct Table {
    std::string name;
    // The generator picks index 0 or 1, so every table needs exactly two integer columns.
    std::vector<std::string> ints; /* integer columns */
    std::string text;              /* the character column */
    // num_expr tests for the empty name before it uses the column.
    std::string real;              /* a double column, or empty */
};

// These names must match the tables created in make_tables. Both tables have a and c, so a query
// over two of them needs aliases.
const Table T1{"t1", {"a", "b"}, "c", "d"};
const Table T2{"t2", {"a", "e"}, "c", ""};

// Builds random statements from one random sequence, top down: select() and change() set up a
// scope of visible tables, then expressions and conditions draw column names from it. Recursion is
// bounded by a depth argument, which grows by one per level and leaves only simple forms once it
// passes 1.
class Gen {
  public:
    explicit Gen(unsigned seed) : rng_(seed) {}

    // Yields 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // pick(100) yields 0 to 99, so 0 percent never holds and 100 always does.
    bool chance(int percent) { return pick(100) < percent; }

    // The same narrow range, 0 to 5, fills the tables, so comparisons often match and a divisor is
    // often 0.
    std::string int_literal() { return std::to_string(pick(6)); }
    std::string text_literal()
    {
        static const char *const texts[] = {"a", "b", "ab", "ba", "c", "abc"};
        return std::string("'") + texts[pick(6)] + "'";
    }

    /* Column references in scope: an alias and its table. */
    struct Scope {
        // An empty alias means that columns are written unqualified. The list must not be empty,
        // because the column pickers draw an index from its size.
        std::vector<std::pair<std::string, const Table *>> items;
    };

    std::string int_column(const Scope &sc)
    {
        auto &it = sc.items[static_cast<size_t>(pick(static_cast<int>(sc.items.size())))];
        return qualify(it.first, it.second->ints[static_cast<size_t>(pick(2))]);
    }
    std::string text_column(const Scope &sc)
    {
        auto &it = sc.items[static_cast<size_t>(pick(static_cast<int>(sc.items.size())))];
        return qualify(it.first, it.second->text);
    }
    static std::string qualify(const std::string &alias, const std::string &col)
    {
        return alias.empty() ? col : alias + "." + col;
    }

    // Depth 2 gives a bare column or literal, so a call at depth 0 nests at most two operators
    // deep, as in ((x.a + 1) * x.b). Division is not generated here, which keeps the result an
    // integer.
    Sql int_expr(const Scope &sc, int depth)
    {
        int k = depth > 1 ? pick(3) : pick(6);
        switch (k) {
        case 0:
        case 1:
        case 2:
            return same(chance(75) ? int_column(sc) : int_literal());
        case 3:
            return "(" + int_expr(sc, depth + 1) + " + " + int_expr(sc, depth + 1) + ")";
        case 4:
            return "(" + int_expr(sc, depth + 1) + " - " + int_expr(sc, depth + 1) + ")";
        default:
            return "(" + int_expr(sc, depth + 1) + " * " + int_expr(sc, depth + 1) + ")";
        }
    }

    /* A value that may be real: a division, or the double column. */
    Sql num_expr(const Scope &sc)
    {
        if (chance(20)) {
            // For 3 / 2 SQLite would divide integers and give 1; with the cast it gives 1.5. The
            // divisor may be 0, for which SQLite gives NULL, so that case is compared too.
            Sql a = int_expr(sc, 1), b = int_expr(sc, 1);
            return Sql{"(" + a.q + " / " + b.q + ")", "(CAST(" + a.s + " AS REAL) / " + b.s + ")"};
        }
        bool has_real = false;
        for (auto &it : sc.items)
            has_real = has_real || !it.second->real.empty();
        // The first table in scope with a double column is used: with t1 as both x and y this is
        // x.d.
        if (has_real && chance(25))
            for (auto &it : sc.items)
                if (!it.second->real.empty())
                    return same(qualify(it.first, it.second->real));
        return int_expr(sc, 0);
    }

    Sql comparison()
    {
        static const char *const ops[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
        return same(ops[pick(6)]);
    }

    // Beyond depth 1 only cases 0 to 6 can be drawn, none of which calls condition again.
    // sub_table fixes the table of a subquery directly in this condition and is not passed to
    // nested ones; change() relies on starting at depth 1, where nested conditions are at depth 2
    // and cannot contain a subquery.
    Sql condition(const Scope &sc, int depth, const Table *sub_table = nullptr)
    {
        int k = depth > 1 ? pick(7) : pick(12);
        switch (k) {
        case 0:
        case 1:
        case 2:
            return num_expr(sc) + comparison() + num_expr(sc);
        case 3:
            return same(text_column(sc)) + comparison() + same(text_literal());
        case 4: {
            std::string c = chance(50) ? int_column(sc) : text_column(sc);
            return same(c + (chance(50) ? " is null" : " is not null"));
        }
        case 5:
            // The bounds are drawn independently, so a reversed range such as between 4 and 1,
            // which no value satisfies, also occurs.
            return int_expr(sc, 1) + (chance(50) ? " between " : " not between ") + same(int_literal()) +
                   " and " + same(int_literal());
        case 6: {
            std::string list = int_literal() + ", " + int_literal() + (chance(30) ? ", " + int_literal() : "");
            return int_expr(sc, 1) + (chance(50) ? " in (" : " not in (") + list + ")";
        }
        case 7:
            return same(text_column(sc) + (chance(70) ? " like " : " not like ") +
                        (chance(50) ? "'a%'" : "'_b%'"));
        case 8:
            // Not over a comparison with NULL stays unknown, so such a row is rejected with and
            // without the not.
            return "not (" + condition(sc, depth + 1) + ")";
        case 9:
            return "(" + condition(sc, depth + 1) + (chance(50) ? " and " : " or ") + condition(sc, depth + 1) + ")";
        case 10:
            return subquery_condition(sc, sub_table);
        default:
            // There are no parentheses here, so inside an or of case 9 the text becomes p and q or
            // r, and both engines must bind the and tighter.
            return condition(sc, depth + 1) + " and " + condition(sc, depth + 1);
        }
    }

    /* EXISTS, IN and a scalar set function over a subquery, maybe correlated. */
    Sql subquery_condition(const Scope &sc, const Table *table)
    {
        // A table named by the caller wins over the random choice, which lets change() keep
        // subqueries off the table it modifies.
        const Table *t = table ? table : (chance(50) ? &T1 : &T2);
        Scope inner{{{"z", t}}};
        // With both scopes the condition can refer to the outer row. In change() the outer alias
        // is empty, so a bare a or c means the column of z, while a name that z lacks reaches the
        // outer table.
        Scope both = inner;
        for (auto &it : sc.items)
            both.items.push_back(it);
        // Depth 2 keeps this condition simple and prevents a subquery within the subquery.
        Sql where = chance(60) ? " where " + condition(chance(60) ? both : inner, 2, t) : same("");
        switch (pick(3)) {
        case 0:
            return (chance(50) ? "exists (select * from " : "not exists (select * from ") + same(t->name + " z") +
                   where + ")";
        case 1:
            // Column a may hold NULL, and one NULL among the selected values keeps not in from
            // ever being true.
            return int_expr(sc, 1) + (chance(50) ? " in (select " : " not in (select ") + same("z." + t->ints[0]) +
                   " from " + t->name + " z" + where + ")";
        default: {
            // A set function without grouping returns exactly one row, so the subquery is a valid
            // scalar even over no rows: count gives 0, the others NULL.
            static const char *const fns[] = {"max", "min", "count", "sum"};
            return int_expr(sc, 1) + comparison() + "(select " + fns[pick(4)] + "(z." + t->ints[1] + ") from " +
                   t->name + " z" + where + ")";
        }
        }
    }

    Sql aggregate(const Scope &sc)
    {
        switch (pick(8)) {
        case 0:
            return same("count(*)");
        case 1: {
            // Unlike count(*), this skips rows where the expression is NULL.
            Sql e = int_expr(sc, 1);
            return "count(" + e + ")";
        }
        case 2:
            return "sum(" + int_expr(sc, 1) + ")";
        case 3: {
            // For the values 1 and 2 SQLite's average is 1.5, and the cast cuts it to the 1
            // expected from this engine.
            Sql e = int_expr(sc, 1);
            return Sql{"avg(" + e.q + ")", "CAST(avg(" + e.s + ") AS INTEGER)"};
        }
        case 4:
            return "min(" + num_expr(sc) + ")";
        case 5:
            return same("max(" + text_column(sc) + ")");
        case 6:
            return "max(" + num_expr(sc) + ")";
        default: {
            std::string c = int_column(sc);
            static const char *const fns[] = {"count", "sum"};
            return same(std::string(fns[pick(2)]) + "(distinct " + c + ")");
        }
        }
    }

    // Writes the clause to from and returns the matching scope. One time in three there are two
    // tables, without a join condition, and they may be the same table under two aliases.
    Scope from_scope(Sql &from)
    {
        Scope sc;
        int n = pick(3) == 0 ? 2 : 1;
        const Table *first = chance(50) ? &T1 : &T2;
        sc.items.push_back({"x", first});
        from = same(" from " + first->name + " x");
        if (n == 2) {
            const Table *second = chance(50) ? &T1 : &T2;
            sc.items.push_back({"y", second});
            from = from + same(", " + second->name + " y");
        }
        return sc;
    }

    Sql select()
    {
        Sql from;
        // The scope has to exist first, since all column names in the statement are drawn from it.
        Scope sc = from_scope(from);
        Sql where = chance(70) ? " where " + condition(sc, 0) : same("");
        switch (pick(4)) {
        case 0: { /* plain */
            Sql list = num_expr(sc);
            // The count is drawn once, so the list has one to three items.
            for (int i = pick(3); i > 0; --i)
                list = list + ", " + (chance(30) ? same(text_column(sc)) : num_expr(sc));
            return "select " + list + from + where;
        }
        case 1: { /* DISTINCT */
            Sql list = same(chance(50) ? int_column(sc) : text_column(sc));
            if (chance(50))
                list = list + ", " + int_column(sc);
            return "select distinct " + list + from + where;
        }
        case 2: { /* set functions over everything */
            Sql list = aggregate(sc);
            for (int i = pick(3); i > 0; --i) {
                Sql a = aggregate(sc);
                // An aggregate with distinct is dropped if the list already has one, so a
                // statement holds at most one of them.
                if (a.q.find("distinct") == std::string::npos || list.q.find("distinct") == std::string::npos)
                    list = list + ", " + a;
            }
            return "select " + list + from + where;
        }
        default: { /* groups */
            std::string g1 = chance(50) ? int_column(sc) : text_column(sc);
            std::string groups = g1;
            if (chance(30)) {
                std::string g2 = int_column(sc);
                // The second grouping column is dropped when it repeats the first, so no column is
                // grouped twice.
                if (g2 != g1)
                    groups += ", " + g2;
            }
            // The grouping columns lead the list, so each result row shows which group it belongs
            // to.
            Sql list = same(groups) + ", " + aggregate(sc);
            if (chance(40)) {
                Sql a = aggregate(sc);
                if (a.q.find("distinct") == std::string::npos || list.q.find("distinct") == std::string::npos)
                    list = list + ", " + a;
            }
            Sql having = chance(30) ? same(" having count(*) > 1") : same("");
            return "select " + list + from + where + " group by " + groups + having;
        }
        }
    }

    /* A change on one table; columns unqualified (the target's own). */
    Sql change()
    {
        Scope t1{{{"", &T1}}};
        Scope t2{{{"", &T2}}};
        switch (pick(3)) {
        case 0:
            // Depth 2 makes the new value a plain column or literal. Integers in the tables thus
            // stay between 0 and 5, or NULL, however many changes run.
            return "update t1 set b = " + int_expr(t1, 2) + (chance(70) ? " where " + condition(t1, 1, &T2) : same(""));
        case 1:
            return "delete from t2" + (chance(80) ? " where " + condition(t2, 1, &T1) : same(""));
        default: {
            Scope x{{{"x", &T1}}};
            // The three columns fill a, e and c of t2 by position.
            return "insert into t2 select x.a, x.b, x.c from t1 x" + (chance(70) ? " where " + condition(x, 1) : same(""));
        }
        }
    }

    std::mt19937 rng_;
};

std::string norm_number(double d)
{
    char b[64];
    if (d == 0)
        d = 0; /* no "-0" */
    // Ten significant digits hide rounding differences in the last bits. An integer 3 and a real
    // 3.0 both become 3, so a difference in type alone does not count as a mismatch.
    std::snprintf(b, sizeof b, "%.10g", d);
    return b;
}

std::vector<std::string> qdb_rows(Session &db, const std::string &sql, int &error)
{
    std::vector<Row> rows;
    error = db.query(sql, rows);
    std::vector<std::string> out;
    for (const Row &r : rows) {
        std::string line;
        for (const Cell &c : r) {
            switch (c.kind) {
            case Cell::NUL: line += "NULL"; break;
            case Cell::INT: line += norm_number(static_cast<double>(c.i)); break;
            case Cell::REAL: line += norm_number(c.d); break;
            // The quotes keep the text NULL distinct from a null value, and the text 1 from a
            // number.
            case Cell::TEXT: line += "'" + c.s + "'"; break;
            }
            line += "|";
        }
        out.push_back(line);
    }
    // The statements have no order by, so either engine may return rows in any order; sorted lines
    // make a plain vector comparison compare multisets.
    std::sort(out.begin(), out.end());
    return out;
}

// error is written only on failure and never cleared, so a caller can pass the same string to
// several calls and check it once.
std::vector<std::string> sqlite_rows(sqlite3 *db, const std::string &sql, std::string &error)
{
    std::vector<std::string> out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: line += "NULL"; break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: line += norm_number(sqlite3_column_double(st, i)); break;
            default: line += std::string("'") + reinterpret_cast<const char *>(sqlite3_column_text(st, i)) + "'"; break;
            }
            line += "|";
        }
        out.push_back(line);
    }
    // A failure in the middle of the rows ends the loop as well; the rows read so far are still
    // returned, with the error set.
    if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    std::sort(out.begin(), out.end());
    return out;
}

bool sqlite_exec(sqlite3 *db, const std::string &sql)
{
    char *msg = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    // SQLite allocates the message only on an error, and the caller must release it with
    // sqlite3_free.
    if (msg) {
        std::cerr << "sqlite: " << msg << "\n    " << sql << "\n";
        sqlite3_free(msg);
    }
    return rc == SQLITE_OK;
}

/* Both databases with the same random tables. */
bool make_tables(Gen &g, Session &q, sqlite3 *s)
{
    const char *ddl[] = {"create table t1 (a int, b int, c char(8), d double)",
                         "create table t2 (a int, e int, c char(8))"};
    for (const char *d : ddl)
        if (q.exec(d) != 0 || !sqlite_exec(s, d))
            return false;
    for (int t = 0; t < 2; ++t) {
        // Usually 3 to 16 rows; one time in ten 0 to 13, so that an empty table occurs now and
        // then.
        int n = g.pick(14) + (g.chance(10) ? 0 : 3);
        for (int i = 0; i < n; ++i) {
            // Each value is replaced by null 15 percent of the time.
            auto v = [&](const std::string &lit) { return g.chance(15) ? std::string("null") : lit; };
            std::string row = v(g.int_literal()) + ", " + v(g.int_literal()) + ", " + v(g.text_literal());
            if (t == 0) {
                // Quarters from -2 to 2, for example k = -3 gives -0.75. They are exact in binary,
                // so adding them brings in no rounding.
                int k = g.pick(17) - 8;
                row += ", " + v(norm_number(k / 4.0));
            }
            std::string sql = std::string("insert into ") + (t == 0 ? "t1" : "t2") + " values (" + row + ")";
            if (q.exec(sql) != 0 || !sqlite_exec(s, sql))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int cases = 1000;
    unsigned seed = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        // An option that lacks its value, like an unknown argument, is ignored and the default
        // stays.
        if (!std::strcmp(argv[i], "--cases") && i + 1 < argc)
            cases = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (!std::strcmp(argv[i], "--verbose"))
            verbose = true;
    }
    // One generator serves the whole run, so a case depends on all draws before it: to reach case
    // 120 again, run the same seed from the start with more than 120 cases.
    Gen g(seed);
    int passed = 0, failed = 0;
    const int per_round = 50;
    // The inner loop advances done; each outer pass starts new databases, so the effects of
    // changes last for at most 50 cases.
    for (int done = 0; done < cases;) {
        Session q;
        sqlite3 *s = nullptr;
        sqlite3_open(":memory:", &s);
        // SQLite's LIKE ignores ASCII case by default.
        sqlite_exec(s, "PRAGMA case_sensitive_like = 1");
        if (!q.ok() || !make_tables(g, q, s)) {
            std::cout << "cannot make the tables\n";
            sqlite3_close(s);
            return 1;
        }
        for (int k = 0; k < per_round && done < cases; ++k, ++done) {
            bool is_change = g.chance(15);
            Sql stmt = is_change ? g.change() : g.select();
            std::vector<std::string> a, b;
            int qerr = 0;
            std::string serr;
            if (is_change) {
                qerr = q.exec(stmt.q);
                if (!sqlite_exec(s, stmt.s))
                    serr = "failed";
                // A change returns no rows, so its effect is checked by comparing the full
                // contents of both tables, each sorted by itself and then appended.
                for (const char *t : {"select * from t1", "select * from t2"}) {
                    int e = 0;
                    auto x = qdb_rows(q, t, e);
                    // The first engine error is kept, so a later successful select does not hide a
                    // failed change.
                    qerr = qerr ? qerr : e;
                    auto y = sqlite_rows(s, t, serr);
                    a.insert(a.end(), x.begin(), x.end());
                    b.insert(b.end(), y.begin(), y.end());
                }
            } else {
                a = qdb_rows(q, stmt.q, qerr);
                b = sqlite_rows(s, stmt.s, serr);
            }
            // Both engines must succeed: a statement that both reject counts as a failure, since
            // the generator is meant to stay inside the common dialect.
            bool ok = qerr == 0 && serr.empty() && a == b;
            if (ok) {
                ++passed;
                if (verbose)
                    std::cout << "ok: " << stmt.q << "\n";
                continue;
            }
            ++failed;
            std::cout << "case " << done << " (seed " << seed << "):\n  qdb:    " << stmt.q << "\n  sqlite: " << stmt.s
                      << "\n";
            if (qerr)
                std::cout << "  engine error " << qerr << "\n";
            if (!serr.empty())
                std::cout << "  sqlite error " << serr << "\n";
            std::cout << "  engine rows:";
            for (auto &r : a)
                std::cout << " [" << r << "]";
            std::cout << "\n  sqlite rows:";
            for (auto &r : b)
                std::cout << " [" << r << "]";
            std::cout << "\n";
            // The run gives up after 20 failures. This break leaves only the inner loop, so the
            // test is repeated after the database is closed.
            if (failed >= 20)
                break;
        }
        sqlite3_close(s);
        if (failed >= 20)
            break;
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}
