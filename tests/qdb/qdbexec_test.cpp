/* Tests of the query executors, grouping and set functions, driven through
 * the engine interface. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qdbfile.h"
#include "qdbstore.h"
#include "session.h"

using qdbtest::Bind;
using qdbtest::Cell;
using qdbtest::Row;
using qdbtest::Session;

namespace {

/* A row as text: values joined by '|', NULL as "NULL". */
std::string text(const Row &row)
{
    // An empty row gives an empty string. The row (2, NULL, 'z') becomes "2|NULL|z", so a text
    // value that itself holds '|' or spells NULL can't be told apart from the real thing.
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i)
            out += '|';
        const Cell &c = row[i];
        switch (c.kind) {
        case Cell::NUL: out += "NULL"; break;
        case Cell::INT: out += std::to_string(c.i); break;
        case Cell::REAL: {
            char b[64];
            // %g keeps six significant digits and drops trailing zeros: 1.5 prints as "1.5", but
            // 1.0 prints as "1", just like the integer 1. A test that cares about the kind has to
            // look at the Cell itself.
            std::snprintf(b, sizeof b, "%g", c.d);
            out += b;
            break;
        }
        case Cell::TEXT: out += c.s; break;
        }
    }
    return out;
}

// GoogleTest builds a new object of this class for each test, so each one gets its own Session.
// The tests reuse table names such as t, u and v, and so rely on that Session starting without the
// tables of earlier tests.
class QdbExecTest : public ::testing::Test {
  protected:
    Session db;

    // A fatal failure here keeps the test body from running, so no statement is tried on a session
    // that did not open.
    void SetUp() override { ASSERT_TRUE(db.ok()); }

    // The assertion is fatal only to this helper: it returns from run(), and the calling test goes
    // on with its next line. The SQL text is added to the message to show which statement failed.
    void run(const std::string &sql, int expect = 0) { ASSERT_EQ(db.exec(sql), expect) << sql; }

    // GoogleTest's ASSERT macros need a function returning void, so this one uses EXPECT and still
    // returns whatever rows arrived. Callers expecting an error often ignore the result and check
    // only the code.
    std::vector<std::string> rows(const std::string &sql, int expect = 0)
    {
        std::vector<Row> r;
        EXPECT_EQ(db.query(sql, r), expect) << sql;
        std::vector<std::string> out;
        for (const Row &row : r)
            out.push_back(text(row));
        return out;
    }

    // The rows are chosen for their edge cases: a = 2 occurs twice in both tables, one b is NULL,
    // and a = 3 has no partner in u. Joining on a therefore gives 1 + 2 * 2 = 5 pairs. Tests count
    // on these exact rows.
    void fixture()
    {
        run("create table t (a int, b int, c char(10))");
        run("create table u (a int, d int)");
        run("insert into t values (1, 10, 'x')");
        run("insert into t values (2, 20, 'y')");
        run("insert into t values (2, NULL, 'z')");
        run("insert into t values (3, 30, 'x')");
        run("insert into u values (1, 100)");
        run("insert into u values (2, 200)");
        run("insert into u values (2, 201)");
    }
};

using V = std::vector<std::string>;

TEST_F(QdbExecTest, StarOverTwoTablesIsQualifiedAndAmbiguityIsError7)
{
    fixture();
    EXPECT_EQ(rows("select * from t, u where t.a = u.a and u.d = 100"), V({"1|10|x|1|100"}));
    EXPECT_EQ(db.names(), std::vector<std::string>({"a", "b", "c", "a", "d"}));
    // Both tables have a column a, so the bare name is refused in the select list and, on the next
    // line, in the WHERE too. The column d does exist, but not in t, so t.d counts as unknown (8),
    // not ambiguous (7).
    rows("select a from t, u", 7);
    rows("select * from t, u where a = 1", 7);
    rows("select nosuch from t", 8);
    rows("select t.d from t, u", 8);
    // In this self join y.b = 30 picks the row with a = 3, and x.a = y.a then leaves the same row
    // for x, so its b is 30.
    EXPECT_EQ(rows("select x.b from t x, t y where x.a = y.a and y.b = 30"), V({"30"}));
}

TEST_F(QdbExecTest, CorrelatedSubqueryUsesOuterReference)
{
    fixture();
    // No row qualifies: for a = 2 the minimum skips the NULL and is 20, and 20 > 20 is false; the
    // row whose b is NULL compares as unknown. The groups of 1 and 3 hold a single value each.
    EXPECT_EQ(rows("select a, b from t o where b > (select min(b) from t x where x.a = o.a) order by 1"), V{});
    // For a = 2 the inner minimum is 200, so only 201 exceeds it. In the query after this one u.a
    // binds to the inner table, the condition holds for each inner row, and the minimum drops to
    // 100, letting 200 through as well.
    EXPECT_EQ(rows("select a, d from u o where d > (select min(d) from u v where v.a = o.a)"), V({"2|201"}));
    /* a qualifier matches a table's name as well as its correlation name */
    EXPECT_EQ(rows("select a, d from u o where d > (select min(d) from u v where v.a = u.a)"), V({"2|200", "2|201"}));
    EXPECT_EQ(rows("select a from t where exists (select * from u where u.a = t.a) order by a"),
              V({"1", "2", "2"}));
    // This works because u.a holds no NULL. With one in the list, NOT IN would be unknown for 3
    // and the result would be empty.
    EXPECT_EQ(rows("select a from t where a not in (select a from u)"), V({"3"}));
}

TEST_F(QdbExecTest, OrderByPositionAndErrors)
{
    fixture();
    // Position 2 means b. NULL sorts below every number, so it comes last when descending and
    // first when ascending.
    EXPECT_EQ(rows("select a, b from t order by 2 desc"), V({"3|30", "2|20", "1|10", "2|NULL"}));
    EXPECT_EQ(rows("select a, b from t order by 2"), V({"2|NULL", "1|10", "2|20", "3|30"}));
    // The desc belongs to a alone: c still ascends, and the two 'x' rows come out as 3 before 1.
    EXPECT_EQ(rows("select c, a from t order by c, a desc"), V({"x|3", "x|1", "y|2", "z|2"}));
    // Positions count from 1 to the number of selected columns, here 2, so 0 and 3 both fall
    // outside. Sorting twice by the same column gets code 7 instead.
    rows("select a, b from t order by 0", 8);
    rows("select a, b from t order by 3", 8);
    rows("select a, b from t order by d", 8);
    rows("select a, b from t order by a, a", 7);
}

TEST_F(QdbExecTest, CountOverNoRows)
{
    fixture();
    // Without GROUP BY the set functions give one row even when no row passes: counts are 0 and
    // the others NULL. With GROUP BY there is no group and hence no row, as the next query shows.
    EXPECT_EQ(rows("select count(*), count(a), sum(a), avg(a), min(a), max(a) from t where 1 = 0"),
              V({"0|0|NULL|NULL|NULL|NULL"}));
    EXPECT_EQ(rows("select a, count(*) from t where 1 = 0 group by a"), V{});
    run("create table e (a int)");
    EXPECT_EQ(rows("select count(*) from e"), V({"0"}));
    EXPECT_EQ(rows("select count(*) from e group by a"), V{});
}

TEST_F(QdbExecTest, GroupsInAscendingOrderWithHaving)
{
    fixture();
    // This row is inserted last but has the lowest a and the highest c but one after it in no
    // group order of insertion, so the expected results show that groups are sorted by value.
    run("insert into t values (0, 5, 'w')");
    EXPECT_EQ(rows("select a, count(*), sum(b) from t group by a"), V({"0|1|5", "1|1|10", "2|2|20", "3|1|30"}));
    EXPECT_EQ(rows("select a, count(*) from t group by a having count(*) > 1"), V({"2|2"}));
    EXPECT_EQ(rows("select c, max(a) from t group by c"), V({"w|0", "x|3", "y|2", "z|2"}));
    // The pairs are counted after the join: the two t rows with a = 2 each meet two u rows, giving
    // 4.
    EXPECT_EQ(rows("select t.a, count(*) from t, u where t.a = u.a group by t.a"), V({"1|1", "2|4"}));
}

TEST_F(QdbExecTest, DistinctRowsOnceInAscendingOrder)
{
    fixture();
    EXPECT_EQ(rows("select distinct c from t"), V({"x", "y", "z"}));
    EXPECT_EQ(rows("select distinct a, c from t"), V({"1|x", "2|y", "2|z", "3|x"}));
    EXPECT_EQ(rows("select distinct a from t order by a desc"), V({"3", "2", "1"}));
}

TEST_F(QdbExecTest, SetFunctions)
{
    fixture();
    EXPECT_EQ(rows("select count(b), count(*) from t"), V({"3|4"}));
    run("create table i (a int, d double)");
    run("insert into i values (1, 1.0)");
    run("insert into i values (2, 2.0)");
    // The average of an integer column is an integer: (1 + 2) / 2 gives 1, while the same values
    // in a double column give 1.5.
    EXPECT_EQ(rows("select avg(a), avg(d) from i"), V({"1|1.5"}));
    // The repeated row makes distinct and plain results differ: a now holds 1, 2, 1, so the
    // distinct sum is 3 where a plain sum would be 4, and the distinct average of d stays 1.5.
    run("insert into i values (1, 1.0)");
    EXPECT_EQ(rows("select count(distinct a), count(a), max(distinct a), max(a) from i"), V({"2|3|2|2"}));
    EXPECT_EQ(rows("select sum(distinct a) from i"), V({"3"}));
    EXPECT_EQ(rows("select avg(distinct d) from i"), V({"1.5"}));
    // A count and a sum that are both distinct are refused in one select, although count(distinct
    // a) beside max(distinct a) was accepted above.
    rows("select count(distinct a), sum(distinct a) from i", 10);
}

/* Integer sums do not wrap at 32 bits: an average is exact, a sum no
   integer holds is an error, not a wrong total. */
TEST_F(QdbExecTest, IntegerSumsAndAveragesDoNotWrap)
{
    run("create table w (a int)");
    // Three times 2000000000 is 6000000000, beyond the 32-bit maximum of 2147483647. The average
    // must come from the full total, while the sum itself has to be reported as out of range.
    for (int k = 0; k < 3; ++k)
        run("insert into w values (2000000000)");
    EXPECT_EQ(rows("select avg(a) from w"), V({"2000000000"}));
    EXPECT_EQ(rows("select sum(a) from w", QDB_ERR_SUM_RANGE), V{});
    EXPECT_EQ(rows("select count(*) from w where a > 0"), V({"3"})) << "the engine goes on after the error";
    run("create table v (a int)");
    // The first two values add up to exactly 2147483647, the largest 32-bit integer; the third
    // brings the total to 0 and the last to -1. The average, -1 / 4, is cut toward zero and gives
    // 0.
    for (const char *value : {"2147483000", "647", "-2147483647", "-1"})
        run(std::string("insert into v values (") + value + ")");
    EXPECT_EQ(rows("select sum(a), avg(a) from v"), V({"-1|0"}));
    run("insert into v values (-2)");
    EXPECT_EQ(rows("select sum(a) from v"), V({"-3"}));
}

TEST_F(QdbExecTest, DistinctSetFunctionOverJoinCountsInnerValuesOnce)
{
    fixture();
    /* every t row meets the u rows 100, 200, 201: each value counts once */
    EXPECT_EQ(rows("select count(distinct d), count(d) from t, u"), V({"3|12"}));
    // Each of the three values is added once, 100 + 200 + 201 = 501, and the average divides by 3,
    // not by the 12 joined rows.
    EXPECT_EQ(rows("select sum(distinct d) from t, u"), V({"501"}));
    EXPECT_EQ(rows("select avg(distinct d) from t, u"), V({"167"}));
    EXPECT_EQ(rows("select count(distinct t.a) from t, u where t.a = u.a"), V({"2"}));
    // The set of values already seen must start afresh for each group: a = 2 covers 2 * 3 = 6
    // joined rows, yet still counts 3 values, the same ones as the other groups.
    EXPECT_EQ(rows("select t.a, count(distinct d) from t, u group by t.a"), V({"1|3", "2|3", "3|3"}));
}

TEST_F(QdbExecTest, UpdateUsesBeforeImages)
{
    fixture();
    // The right-hand sides read the row as it was: (1, 10) becomes (2, 1). If b took the new a, it
    // would be (2, 2).
    run("update t set a = a + 1, b = a");
    EXPECT_EQ(db.affected(), 4);
    EXPECT_EQ(rows("select a, b from t order by 1, 2"), V({"2|1", "3|2", "3|2", "4|3"}));
    run("update t set b = NULL where a = 4");
    EXPECT_EQ(db.affected(), 1);
    EXPECT_EQ(rows("select b from t where a = 4"), V({"NULL"}));
    run("delete from t where a = 3");
    EXPECT_EQ(db.affected(), 2);
    EXPECT_EQ(rows("select count(*) from t"), V({"2"}));
    run("update t set nosuch = 1", 8);
    // Assigning the same column twice in one UPDATE gives code 11, the code a column named twice
    // in an INSERT list gets too.
    run("update t set a = 1, a = 2", 11);
}

TEST_F(QdbExecTest, FailingInsertLeavesNoRow)
{
    run("create table n (a int, s char(4) not null, k int)");
    run("insert into n values (1, 'a', 2)");
    // A NULL written out and a not-null column left off the list, as in the next statement, fail
    // with the same code, 45.
    run("insert into n values (1, NULL, 2)", 45);
    run("insert into n (a, k) values (1, 2)", 45);
    run("insert into n values (1, 'a')", 34);
    run("insert into n (a, a) values (1, 2)", 11);
    run("insert into n (zz) values (1)", 8);
    EXPECT_EQ(rows("select count(*) from n"), V({"1"}));
    run("create table m (a int, s char(4), k int)");
    run("insert into m values (1, 'a', 1)");
    // This row has a NULL s, which m allows and n does not, so copying m into n fails after the
    // first row was accepted.
    run("insert into m values (2, NULL, 2)");
    /* the second row of the query fails: the first is undone too */
    run("insert into n select a, s, k from m", 45);
    EXPECT_EQ(rows("select count(*) from n"), V({"1"}));
    // A query with too few columns gets 35, where a VALUES list that is too short got 34.
    run("insert into n select a, s from m", 35);
    run("insert into n select a, s, k from m where s = 'a'");
    EXPECT_EQ(db.affected(), 1);
    EXPECT_EQ(rows("select count(*) from n"), V({"2"}));
}

TEST_F(QdbExecTest, BindValuesAndCounts)
{
    fixture();
    std::vector<Row> r;
    // Values are bound by position: the first goes to :x and the second to :y, which selects the
    // row (2, 20, 'y').
    EXPECT_EQ(db.query("select b from t where a = :x and c = :y", r, {Bind::integer(2), Bind::text("y")}), 0);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].i, 20);
    // Two values for a statement with one parameter are an error, not a surplus to be ignored.
    EXPECT_EQ(db.query("select b from t where a = :x", r, {Bind::integer(2), Bind::integer(3)}), 5);
    EXPECT_EQ(db.exec("insert into u values (:a, :b)", {Bind::integer(9), Bind::null()}), 0);
    EXPECT_EQ(rows("select a, d from u where a = 9"), V({"9|NULL"}));
}

TEST_F(QdbExecTest, SetOperationIsError14AndColumnCounts35)
{
    fixture();
    // Here both sides have one column, so the set operation itself is refused. In the next query
    // the unequal column counts are reported first, with 35 instead of 14.
    rows("select a from t union select a from u", 14);
    rows("select a, b from t union select a from u", 35);
}

/* A table looked up again and again by one column is read once into a kept
 * index; every change of the database (insert, update, delete, rollback)
 * makes it out of date, and lookups stay right. */
TEST_F(QdbExecTest, RepeatedLookupsUseAKeptIndexThatChangesRetire)
{
    run("create table k (id int, name char(8))");
    // Each id from 0 to 99 is stored twice: 7 comes from i = 7 and i = 107, hence the names n7 and
    // n107.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(db.exec("insert into k values (:i, :n)", {Bind::integer(i % 100), Bind::text("n" + std::to_string(i))}), 0);
    run("insert into k values (NULL, 'none')");
    // The commit fixes the state that the rollback further down returns to; without it the
    // rollback would take these rows away as well.
    ASSERT_EQ(db.commit(), 0);
    auto lookup = [&](int id) {
        std::vector<Row> r;
        EXPECT_EQ(db.query("select name from k where id = :v", r, {Bind::integer(id)}), 0);
        std::vector<std::string> out;
        for (const Row &row : r)
            out.push_back(text(row));
        return out;
    };
    // The cost of a lookup is the growth of the store's running counter. A full scan would add
    // about 201, so a small difference shows that an index was used.
    auto rows_read = [&](int id) {
        long before = qdb_store().rows_read;
        lookup(id);
        return qdb_store().rows_read - before;
    };
    EXPECT_EQ(lookup(7), V({"n7", "n107"}));
    EXPECT_EQ(lookup(8), V({"n8", "n108"}));  /* the second lookup makes the index */
    EXPECT_LT(rows_read(9), 10);              /* the third reads only its rows */
    EXPECT_EQ(lookup(100), V());
    run("insert into k values (7, 'late')");
    EXPECT_EQ(lookup(7), V({"n7", "n107", "late"}));
    run("update k set name = 'moved' where name = 'n107'");
    // The lookup is repeated because the way it is answered changes: after a write the first ones
    // read the table and build the index again, and later ones use it. Each way must give the same
    // rows in the same order.
    EXPECT_EQ(lookup(7), V({"n7", "moved", "late"}));
    EXPECT_EQ(lookup(7), V({"n7", "moved", "late"}));
    EXPECT_EQ(lookup(7), V({"n7", "moved", "late"}));
    run("delete from k where name = 'n7'");
    EXPECT_EQ(lookup(7), V({"moved", "late"}));
    EXPECT_EQ(lookup(7), V({"moved", "late"}));
    ASSERT_EQ(db.rollback(), 0);
    EXPECT_EQ(lookup(7), V({"n7", "n107"}));
    EXPECT_EQ(lookup(7), V({"n7", "n107"}));
    /* a condition before the equality that might fail keeps every row read */
    long before = qdb_store().rows_read;
    EXPECT_EQ(rows("select name from k where id + 0 = 5 and id = 5"), V({"n5", "n105"}));
    EXPECT_GE(qdb_store().rows_read - before, 200);
}

/* A declared key is indexed at its first lookup and the index follows every
 * insert, update and delete, stays through writes to other tables, and is
 * right again after a statement's and a transaction's undo. */
TEST_F(QdbExecTest, DeclaredKeysAreIndexedAndKeptUpToDate)
{
    run("create table p (id int not null, name char(8), primary key (id))");
    run("create table u (code char(6) not null, n int, unique (code))");
    run("create table other (x int)");
    run("create table q (s int not null, primary key (s))");
    run("create table src (v int)");
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(db.exec("insert into q values (:i)", {Bind::integer(i)}), 0);
    run("insert into src values (500)");
    run("insert into src values (501)");
    // The third row is the one that q rejects, since its key is not null; 500 and 501 before it
    // are accepted first and have to be undone.
    run("insert into src values (NULL)");
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(db.exec("insert into p values (:i, :n)", {Bind::integer(i), Bind::text("n" + std::to_string(i))}), 0);
        ASSERT_EQ(db.exec("insert into u values (:c, :i)", {Bind::text("c" + std::to_string(i)), Bind::integer(i)}), 0);
    }
    ASSERT_EQ(db.commit(), 0);
    auto lookup = [&](const std::string &sql, const Bind &key) {
        std::vector<Row> r;
        EXPECT_EQ(db.query(sql, r, {key}), 0) << sql;
        std::vector<std::string> out;
        for (const Row &row : r)
            out.push_back(text(row));
        return out;
    };
    auto by_id = [&](int id) { return lookup("select name from p where id = :v", Bind::integer(id)); };
    auto by_code = [&](const std::string &c) { return lookup("select n from u where code = :v", Bind::text(c)); };
    // The lambda below captures this by reference, so setting it to the current counter starts a
    // new measurement.
    long read_before = 0;
    auto reads = [&]() { return qdb_store().rows_read - read_before; };

    /* the first lookup reads the table once, the next ones only their row */
    EXPECT_EQ(by_id(7), V({"n7"}));
    EXPECT_EQ(by_code("c8"), V({"8"}));
    read_before = qdb_store().rows_read;
    EXPECT_EQ(by_id(8), V({"n8"}));
    EXPECT_EQ(by_code("c9"), V({"9"}));
    EXPECT_EQ(by_code("c10"), V({"10"}));
    EXPECT_LT(reads(), 10);
    /* a write to another table leaves them alone */
    run("insert into other values (1)");
    read_before = qdb_store().rows_read;
    EXPECT_EQ(by_id(9), V({"n9"}));
    EXPECT_LT(reads(), 5);

    /* inserts, updates of the key and of other columns, deletes */
    run("insert into p values (1000, 'late')");
    // A changed key must leave its old place in the index and appear under the new one, so both 5
    // and 2000 are looked up later. The update of name alone must leave the key findable.
    run("update p set id = 2000 where id = 5");
    run("update p set name = 'renamed' where id = 6");
    run("delete from p where id = 4");
    run("update u set code = 'moved' where code = 'c3'");
    // The new code merely extends the old one, so the lookups of 'c2' and 'c2b' also show that
    // keys are compared whole, not by prefix.
    run("update u set code = 'c2b' where code = 'c2'");
    // Nine lookups follow, some for keys that are gone. Building either index again would read
    // about 300 rows and break the limit of 20.
    read_before = qdb_store().rows_read;
    EXPECT_EQ(by_id(1000), V({"late"}));
    EXPECT_EQ(by_id(2000), V({"n5"}));
    EXPECT_EQ(by_id(5), V());
    EXPECT_EQ(by_id(6), V({"renamed"}));
    EXPECT_EQ(by_id(4), V());
    EXPECT_EQ(by_code("moved"), V({"3"}));
    EXPECT_EQ(by_code("c3"), V());
    EXPECT_EQ(by_code("c2"), V());
    EXPECT_EQ(by_code("c2b"), V({"2"}));
    EXPECT_LT(reads(), 20);
    /* UPDATE and DELETE by key read only their row */
    read_before = qdb_store().rows_read;
    ASSERT_EQ(db.exec("update p set name = 'keyed' where id = :v", {Bind::integer(200)}), 0);
    ASSERT_EQ(db.exec("delete from p where id = :v", {Bind::integer(201)}), 0);
    EXPECT_LT(reads(), 5);
    EXPECT_EQ(by_id(200), V({"keyed"}));
    EXPECT_EQ(by_id(201), V());

    /* a rollback brings the index back with the rows */
    ASSERT_EQ(db.rollback(), 0);
    EXPECT_EQ(by_id(1000), V());
    EXPECT_EQ(by_id(2000), V());
    EXPECT_EQ(by_id(5), V({"n5"}));
    EXPECT_EQ(by_id(4), V({"n4"}));
    EXPECT_EQ(by_id(201), V({"n201"}));
    EXPECT_EQ(by_code("c3"), V({"3"}));
    EXPECT_EQ(by_code("c2"), V({"2"}));
    EXPECT_EQ(by_code("c2b"), V());
    /* a join on the key finds every pair */
    EXPECT_EQ(rows("select count(*) from p, u where p.id = u.n"), V({"300"}));
    /* a statement failing on its third row is undone whole, index too */
    EXPECT_EQ(lookup("select s from q where s = :v", Bind::integer(2)), V({"2"}));
    EXPECT_NE(db.exec("insert into q select v from src"), 0);
    EXPECT_EQ(lookup("select s from q where s = :v", Bind::integer(500)), V());
    EXPECT_EQ(lookup("select s from q where s = :v", Bind::integer(2)), V({"2"}));
    run("insert into q values (500)");
    EXPECT_EQ(lookup("select s from q where s = :v", Bind::integer(500)), V({"500"}));
}

/* Tables named in an order where neighbours share no equality are joined
 * in an order where each is probed by one: few rows are read. */
TEST_F(QdbExecTest, ManyTablesAreJoinedAlongTheirEqualities)
{
    const int tables = 8;
    for (int t = 1; t <= tables; ++t) {
        run("create table m" + std::to_string(t) + " (k int, v int)");
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(db.exec("insert into m" + std::to_string(t) + " values (:k, :v)", {Bind::integer(i), Bind::integer(t)}), 0);
    }
    // The odd tables come first, and no two of them share an equality. Joined as written, m1, m3,
    // m5 and m7 alone would form 10 * 10 * 10 * 10 = 10000 combinations before m2 could narrow
    // them.
    std::string from = "m1, m3, m5, m7, m2, m4, m6, m8", where;
    // The loop links each table to the next, from m1.k = m2.k up to m7.k = m8.k. Each k from 0 to
    // 9 thus survives once, giving 10 rows and a sum of 10 * 8 = 80.
    for (int t = 1; t < tables; ++t)
        where += std::string(t > 1 ? " and " : "") + "m" + std::to_string(t) + ".k = m" + std::to_string(t + 1) + ".k";
    long before = qdb_store().rows_read;
    EXPECT_EQ(rows("select count(*), sum(m8.v) from " + from + " where " + where), V({"10|80"}));
    EXPECT_LT(qdb_store().rows_read - before, 2000);
    /* the rows themselves, whatever the order they are read in */
    std::vector<std::string> got = rows("select m1.k, m8.k, m5.v from " + from + " where " + where + " and m4.k < 3");
    // Without ORDER BY the engine may return the rows in whatever order its join takes, so they
    // are sorted before comparing. The limit on m4.k reaches all the tables through the chain and
    // leaves 0, 1 and 2.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, V({"0|0|5", "1|1|5", "2|2|5"}));
}

/* Each comparison of a join is checked where its columns have rows; the
 * rows accepted are those of the whole WHERE, NULLs and all. */
TEST_F(QdbExecTest, JoinConditionsCheckedByLevelAcceptTheSameRows)
{
    fixture();
    run("create table v (d int, e char(4))");
    run("insert into v values (100, 'p')");
    run("insert into v values (200, 'q')");
    run("insert into v values (NULL, 'r')");
    // The wanted rows are listed in text order, as the results are sorted before comparing. Some
    // cases hinge on NULL: t.b = t.b is unknown for the NULL b, which cuts the 5 pairs to 3, and
    // t.b * 10 = v.d matches only 10 with 100 and 20 with 200.
    struct Case {
        std::string sql;
        V want;
    } cases[] = {
        {"select t.c, u.d from t, u where t.a = u.a and t.b > 5 and u.d < 201", {"x|100", "y|200"}},
        {"select count(*) from t, u where t.b > 100 and t.a = u.a", {"0"}},
        {"select count(*) from t, u where 1 = 1 and t.b = t.b and t.a = u.a", {"3"}},
        {"select count(*) from t, u where 1 = 0 and t.a = u.a", {"0"}},
        {"select t.c, v.e from t, u, v where t.a = u.a and u.d = v.d and t.c <> 'y'", {"x|p", "z|q"}},
        {"select t.b, v.e from u, v, t where u.d = v.d and t.a = u.a and v.e = 'q' and t.b < 25", {"20|q"}},
        {"select t.a, u.d from t, u where t.a = u.a and t.b > :v", {"2|200", "2|201"}},
        {"select count(*) from t, v where t.b * 10 = v.d", {"2"}},
    };
    for (const Case &c : cases) {
        std::vector<Row> r;
        // Only the statement containing :v gets a value, since a surplus one is an error. With 15
        // it keeps b = 20 and b = 30, and only the former has partners in u.
        int rc = c.sql.find(":v") != std::string::npos ? db.query(c.sql, r, {Bind::integer(15)}) : db.query(c.sql, r);
        EXPECT_EQ(rc, 0) << c.sql;
        V got;
        for (const Row &row : r)
            got.push_back(text(row));
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want) << c.sql;
    }
}

TEST_F(QdbExecTest, RollbackUndoesAndCommitKeeps)
{
    fixture();
    // The fixture's inserts must be committed first, or the rollback would undo them together with
    // the delete.
    ASSERT_EQ(db.commit(), 0);
    run("delete from t");
    EXPECT_EQ(rows("select count(*) from t"), V({"0"}));
    ASSERT_EQ(db.rollback(), 0);
    EXPECT_EQ(rows("select count(*) from t"), V({"4"}));
}

} // namespace

#include <sstream>

#include "slt.h"

namespace {

TEST(QdbSlt, CountsPassesFailuresAndSkips)
{
    std::ostringstream log;
    // Ten records are counted. The nosort query fails because the rows come back as 2, 1, and the
    // statement expecting error 7 fails because the engine gives 8. The skipif and onlyif records
    // are skipped without running their invalid SQL, and the remaining six pass.
    qdbtest::SltCounts c = qdbtest::slt_run_text(R"(
statement ok
create table t (a int)

statement ok
insert into t values (2)

statement ok
insert into t values (1)

query I rowsort
select a from t
----
1
2

query I nosort
select a from t
----
1
2

statement error 8
select b from t

statement error 7
select b from t

skipif qdb
statement ok
this is not sql

onlyif other
statement ok
nor this

hash-threshold 1

query I valuesort
select a from t
----
2 values hashing to 6ddb4095eb719e2a9f0a3f95677d24e0
)",
                                                 "inline", log);
    EXPECT_EQ(c.passed, 6);
    EXPECT_EQ(c.failed, 2) << log.str();
    EXPECT_EQ(c.skipped, 2);
    EXPECT_NE(log.str().find("engine error 8, expected 7"), std::string::npos);
}

} // namespace

namespace {

TEST_F(QdbExecTest, DividingSmallIntegersGivesTheRealQuotient)
{
    /* no SQL type makes small integers; the storage does */
    QDB_COLUMN cols[3] = {};
    const char *names[] = {"p", "q", "r"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(cols[i].name, sizeof cols[i].name, "%s", names[i]);
        // p and q are small integers and r is a plain one, so the divisions below cover small by
        // small, plain by small, and small by a literal.
        cols[i].type = i < 2 ? QDB_T_SMALLINT : QDB_T_INTEGER;
    }
    ASSERT_EQ(qdb_table_create(db.database(), "s", 3, cols, QDB_TT_USER), 0);
    run("insert into s values (7, 2, 7)");
    std::vector<Row> check;
    ASSERT_EQ(db.query("select p, q from s", check), 0);
    // The column types are checked first; if the store had widened them, the divisions would no
    // longer test small integers.
    ASSERT_EQ(db.types(), (std::vector<int>{QDB_T_SMALLINT, QDB_T_SMALLINT}));
    std::vector<Row> r;
    ASSERT_EQ(db.query("select p / q, r / q, q / 4 from s", r), 0);
    ASSERT_EQ(r.size(), 1u);
    // 7 / 2 gives 3.5 and 2 / 4 gives 0.5, where integer division would give 3 and 0. Both are
    // exact in binary, so they can be compared with plain equality.
    const double want[] = {3.5, 3.5, 0.5};
    ASSERT_EQ(r[0].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[0][i].kind, Cell::REAL) << i;
        EXPECT_EQ(r[0][i].d, want[i]) << i;
    }
}

} // namespace
