/*
 * qplsql_test.cpp - QPL's bound SQL statements run through the database
 * manager against the engine's own SQL database: a value reaches the
 * database as a value, whatever it holds.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dmstate.h"
#include "korv/dm.h"
#include "korv/model/dataref.h"
#include "korv/model/globals.h"
#include "korv/qdb.h"
#include "korv/qpl/sqlbound.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/qplscreen.h"
#include "korv/qpl.h"
#include "korv/model/modelstate.h"
#include "screen_builder.h"
#include "qpl_cells.h"

namespace {

std::string global_text(const char *name)
{
    DATA_REF ref{};
    if (!global_var_lookup(&ref, name, 1))
        return "<none>";
    return std::string(ref.text, strnlen(ref.text, ref.length));
}

int bound(const char *sql, std::vector<const char *> values)
{
    return qpl_sql_run_bound(QPL_BOUND_SQL, sql, values.data(), static_cast<int>(values.size()));
}

TEST(QplBoundSql, AValueNeverChangesTheStatement)
{
    ASSERT_EQ(dm_dbi_init(), 0);
    dm_dbi_init_2();
    ASSERT_EQ(dm_init("qdb", qdb_driver, 0, ""), 0);
    const char *base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qplsqlXXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    std::string dir = buf.data();
    std::string path = dir + "/app.db";
    ASSERT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@SYSTEM'"), 0);
    ASSERT_EQ(dm_dbms_noexp(("WITH CONNECTION sys SQL CREATE DATABASE '" + path + "'").c_str()), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(dm_dbms_noexp(("DECLARE c CONNECTION FOR DATABASE '" + path + "'").c_str()), 0);
    ASSERT_EQ(dm_dbms_noexp("SQL CREATE TABLE t (name CHAR(40), n INT)"), 0);
    for (const char *row : {"('ann', 1)", "('O''Brien', 2)", "('lee', 3)"})
        ASSERT_EQ(dm_dbms_noexp((std::string("SQL INSERT INTO t VALUES ") + row).c_str()), 0) << row;

    const struct {
        const char *sql;
        std::vector<const char *> values;
        const char *rows; /* rows the select found */
    } cases[] = {
        {"SELECT n FROM t WHERE name = :who", {"O'Brien"}, "1"},
        {"SELECT n FROM t WHERE name = :who", {"x' OR '1'='1"}, "0"},
        {"SELECT n FROM t WHERE name = :who OR n = :k", {"ann", "3"}, "2"},
        {"SELECT n FROM t WHERE n > :a AND name <> :b", {"1", "lee"}, "1"},
        {"SELECT n FROM t WHERE name LIKE :p", {"%\\'%"}, "0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(bound(c.sql, c.values), 0) << c.sql << " " << c.values[0];
        EXPECT_EQ(global_text("@dmrowcount"), c.rows) << c.sql << " " << c.values[0];
    }
    /* A number's place given a condition: no row has that number. */
    bound("SELECT n FROM t WHERE n = :v", {"1 or 1=1"});
    EXPECT_NE(global_text("@dmrowcount"), "3");
    /* A text that would end the statement is stored as it is. */
    const char *evil = "x'); DROP TABLE t; --";
    EXPECT_EQ(bound("UPDATE t SET name = :v WHERE n = :k", {evil, "3"}), 0);
    EXPECT_EQ(bound("SELECT n FROM t WHERE name = :v", {evil}), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "1");
    EXPECT_EQ(bound("SELECT n FROM t", {}), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "3");
    /* Quotes, backslashes, commas, joins and markers in a value reach the
       table as they are; a decimal is a number. */
    const char *odd = "a'b\"c\\d, ##e :f 'g";
    EXPECT_EQ(bound("INSERT INTO t VALUES (:v, :k)", {odd, "9"}), 0);
    EXPECT_EQ(bound("SELECT n FROM t WHERE name = :v AND n = :k", {odd, "9.0"}), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "1");
    EXPECT_EQ(bound("DELETE FROM t WHERE n = :k", {"9"}), 0);
    EXPECT_EQ(bound("SELECT n FROM t", {}), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "3");
    /* A count of values that differs from the markers is refused. */
    EXPECT_NE(bound("SELECT n FROM t WHERE n = :a AND name = :b", {"1"}), 0);


    /* Behind a selection prefix the values go to the named connection's
       database; later statements are on the default connection again. */
    std::string other = dir + "/other.db";
    ASSERT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@SYSTEM'"), 0);
    ASSERT_EQ(dm_dbms_noexp(("WITH CONNECTION sys SQL CREATE DATABASE '" + other + "'").c_str()), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(dm_dbms_noexp(("DECLARE c2 CONNECTION FOR DATABASE '" + other + "'").c_str()), 0);
    ASSERT_EQ(dm_dbms_noexp("WITH CONNECTION c2 SQL CREATE TABLE t (name CHAR(40), n INT)"), 0);
    ASSERT_EQ(dm_dbms_noexp("WITH CONNECTION c2 SQL INSERT INTO t VALUES ('ann', 7)"), 0);
    const struct {
        int kind;
        const char *text;
        std::vector<const char *> values;
        const char *rows;
    } prefixed[] = {
        {QPL_BOUND_SQL, "WITH CONNECTION c2 SELECT n FROM t WHERE name = :who OR n = :k", {"ann", "3"}, "1"},
        {QPL_BOUND_SQL, "SELECT n FROM t WHERE name = :who OR n = :k", {"ann", "3"}, "2"},
        {QPL_BOUND_DBMS, "WITH CONNECTION c2 QUERY SELECT n FROM t WHERE n = :k", {"7"}, "1"},
        {QPL_BOUND_DBMS, "CONNECTION c2 SQL SELECT n FROM t WHERE name = :who", {"x' OR '1'='1"}, "0"},
        {QPL_BOUND_DBMS, "SQL SELECT n FROM t WHERE n = :k", {"7"}, "0"},
        {QPL_BOUND_DBMS, "WITH CONNECTION c2 SQL INSERT INTO t VALUES (:a, :b)", {"O'Hara", "8"}, "1"},
        {QPL_BOUND_SQL, "CONNECTION c2 SELECT n FROM t WHERE name = :a AND n = :b", {"O'Hara", "8"}, "1"},
        {QPL_BOUND_SQL, "SELECT n FROM t WHERE name = :a", {"O'Hara"}, "0"},
    };
    for (const auto &c : prefixed) {
        int answer = qpl_sql_run_bound(c.kind, c.text, c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_EQ(answer, 0) << c.text;
        EXPECT_EQ(global_text("@dmrowcount"), c.rows) << c.text;
    }

    /* The same from a QPL procedure: the database hook reads the prefix
       first, then the values travel beside the text. */
    qpl_install();
    qpl_model_cells_fill();
    ScreenBuilder sb;
    model().current_screen = sb.screen();
    std::string module;
    const struct {
        const char *who, *k, *rows;
    } calls[] = {{"O'Hara", "7", "2"}, {"ann", "3", "1"}, {"x' OR '1'='1", "0", "0"}};
    for (const auto &c : calls)
        module += std::string("proc p") + c.k + "()\nvars who = \"" + c.who + "\", k = " + c.k +
                  "\nsql with connection c2 select n from t where name = :who or n = :k\nreturn 0\n";
    ASSERT_EQ(qpl_screen_module_set(module.c_str()), 0) << module;
    for (const auto &c : calls) {
        EXPECT_EQ(sm_qplcall((std::string("p") + c.k).c_str()), 0) << c.who;
        EXPECT_EQ(global_text("@dmrowcount"), c.rows) << c.who;
    }
    /* the next unprefixed statement is on the default connection (only its
       database has O'Brien) */
    const char *who[] = {"O'Brien"};
    EXPECT_EQ(qpl_sql_run_bound(QPL_BOUND_SQL, "SELECT n FROM t WHERE name = :who", who, 1), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "1");
    qpl_screen_module_set(nullptr);
    model().current_screen = nullptr;
    qpl_reset();
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION c2"), 0);

    EXPECT_EQ(dm_dbms("CLOSE CONNECTION c"), 0);
    /* the whole manager, status variables too: later cases start it again */
    dm_state_reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace
