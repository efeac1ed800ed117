/* Tests of the equality probes of the nested-loop join: an inner table read
 * through an equality gives the rows, their order and the errors of reading
 * every row, and reads far fewer rows. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qdberror.h"
#include "qdbfile.h"
#include "session.h"

using qdbtest::Cell;
using qdbtest::Row;
using qdbtest::Session;

namespace {

std::string text(const Row &row)
{
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
        const Cell &c = row[i];
        out += i ? "|" : "";
        out += c.kind == Cell::NUL ? "NULL" : c.kind == Cell::INT ? std::to_string(c.i) : c.s;
    }
    return out;
}

class QdbProbe : public ::testing::Test {
  protected:
    Session db;

    void SetUp() override { ASSERT_TRUE(db.ok()); }
    void run(const std::string &sql) { ASSERT_EQ(db.exec(sql), 0) << sql; }

    std::vector<std::string> rows(const std::string &sql)
    {
        std::vector<Row> r;
        EXPECT_EQ(db.query(sql, r), 0) << sql;
        std::vector<std::string> out;
        for (const Row &row : r)
            out.push_back(text(row));
        return out;
    }
};

using V = std::vector<std::string>;

/* Inner rows come in copy order for every outer row; NULL keys, a key of
 * another type and a NULL outer value leave the rows as a full read would. */
TEST_F(QdbProbe, RowsAndOrderAreThoseOfTheFullRead)
{
    run("create table p (a int, c char(4))");
    run("create table q (a int, c char(4))");
    for (const char *v : {"(2, 'r')", "(1, 'q')", "(2, NULL)", "(NULL, 'p')"})
        run(std::string("insert into p values ") + v);
    for (const char *v : {"(2, 'p')", "(NULL, 'n')", "(1, 'q')", "(2, 'r')", "(3, NULL)"})
        run(std::string("insert into q values ") + v);
    struct Case {
        const char *sql;
        V want;
    } cases[] = {
        {"select p.a, q.c from p, q where p.a = q.a", {"2|p", "2|r", "1|q", "2|p", "2|r"}},
        {"select p.a, q.c from p, q where q.a = p.a and q.c > 'p'", {"2|r", "1|q", "2|r"}},
        {"select q.a, p.a from p, q where q.c = p.c", {"2|2", "1|1", "2|NULL"}},
        {"select p.c, q.a from p, q where q.c = 'q'", {"r|1", "q|1", "NULL|1", "p|1"}},
        {"select p.a, q.a from p, q where p.a = q.a and q.a = 3", {}},
        {"select p.a, q.a from p, q where p.a < 2 and p.a = q.a", {"1|1"}},
        {"select count(*) from p, q where p.a = q.a or q.a is null", {"9"}},
        {"select p.a, q.c from p, q where p.a = q.a + 0", {"2|p", "2|r", "1|q", "2|p", "2|r"}},
        {"select distinct q.c from p, q where p.c = q.c", {"p", "q", "r"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(c.sql), c.want) << c.sql;
}

/* A row whose key is NULL is still read, so an error that only its later
 * condition raises stays; a row whose key differs never reaches it, unless
 * a condition before the equality raises it first. */
TEST_F(QdbProbe, ErrorsOfRowsThatWhereMightAcceptStay)
{
    const std::string probed = "t.a = u.a and u.c > t.x", after = "u.c > t.x and t.a = u.a";
    struct Case {
        const char *outer;
        const char *inner;
        std::string where;
        int error;
    } cases[] = {
        {"(1, 0)", "(NULL, '1e999')", probed, QDB_ERR_SMALLINT_RANGE},
        {"(1, 0)", "(1, '1e999')", probed, QDB_ERR_SMALLINT_RANGE},
        {"(1, 0)", "(2, '1e999')", probed, 0},
        {"(NULL, 0)", "(5, '1e999')", probed, QDB_ERR_SMALLINT_RANGE},
        {"(1, 0)", "(2, '1e999')", after, QDB_ERR_SMALLINT_RANGE},
    };
    for (const Case &c : cases) {
        run("create table t (a int, x int)");
        run("create table u (a int, c char(8))");
        run(std::string("insert into t values ") + c.outer);
        run(std::string("insert into u values ") + c.inner);
        std::vector<Row> r;
        EXPECT_EQ(db.query("select t.a from t, u where " + c.where, r), c.error) << c.outer << " " << c.inner << " " << c.where;
        EXPECT_TRUE(r.empty());
        run("drop table t");
        run("drop table u");
    }
}

/* A chain of equalities over three tables reads each inner table once to
 * index it, then only the matching rows: not the product of the sizes. */
TEST_F(QdbProbe, ChainedEqualitiesReadNoProductOfTheTables)
{
    const int n = 40;
    for (const char *t : {"a", "b", "c"}) {
        run(std::string("create table ") + t + " (k int, v int)");
        for (int i = 0; i < n; ++i)
            run(std::string("insert into ") + t + " values (" + std::to_string(i) + ", " + std::to_string(i % 3) + ")");
    }
    long before = qdb_store().rows_read;
    EXPECT_EQ(rows("select count(*) from a, b, c where a.k = b.k and b.k = c.k and c.v = 1"), V({"13"}));
    long read = qdb_store().rows_read - before;
    /* the copies read 2n rows per table; the index n per inner table; the
     * join n outer rows and one inner row per outer row and level */
    EXPECT_LE(read, 12 * n) << read;
    EXPECT_GT(read, 0);
}

} // namespace
