/*
 * select_test.cpp - declaring and executing cursors, fetching rows into
 * variables, and the SQL path.
 */
#include "select_fixture.h"

namespace {
// Runs DECLARE, EXECUTE, NEXT and the SQL statements against a mock driver whose answers are
// scripted. A typical test creates global variables, gives script_select() columns and rows,
// declares cursor k, executes it and reads the variables back with var_all(). A column reaches a
// variable by having its name. The script is one static object: delivering rows moves its next
// counter on, and asked records how many rows each fetch wanted, so rows come again only after a
// new script or with next set back to 0.
class Select : public StmtTest {
  protected:
    void SetUp() override
    {
        StmtTest::SetUp();
        // Has to follow the base SetUp, which prepares the engine dm_current() returns. With this
        // feature one fetch may ask for many rows; a test of single-row fetching clears it again.
        dm_current()->features |= DM_FEAT_MULTI_ROW_FETCH;
        dm_current()->max_cursors = 8;
    }
    static std::vector<std::string> var_all(const char *name, int count)
    {
        std::vector<std::string> out;
        // Occurrences count from 1, so element 0 of the result is occurrence 1.
        for (int occ = 1; occ <= count; ++occ)
            out.push_back(global_text(name, occ));
        return out;
    }
};

TEST_F(Select, ArrayOfTenWithOccurFourGetsSevenRows)
{
    ASSERT_EQ(global_var_create("@a", 10, 10), 0);
    SelectScript s;
    s.columns = {{"@a", DM_COL_CHAR, 10}};
    for (int i = 1; i <= 20; ++i)
        s.rows.push_back({"r" + std::to_string(i)});
    script_select(driver(0), s);
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t"), 0);
    // Filling starts at occurrence 4 of 10, which leaves 10 - 4 + 1 = 7 places. The first fetch
    // therefore asks for 7 of the 20 scripted rows, and occurrences 1 to 3 stay empty.
    dm_cursor_find("k")->start_occ = 4;
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    std::vector<std::string> want = {"", "", "", "r1", "r2", "r3", "r4", "r5", "r6", "r7"};
    EXPECT_EQ(var_all("@a", 10), want);
    EXPECT_EQ(global_text("@dmrowcount"), "7");
    ASSERT_FALSE(select_script().asked.empty());
    EXPECT_EQ(select_script().asked[0], 7);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_PREPARE).at(0).text, "SELECT a FROM t");
}

TEST_F(Select, EachExecutionEmptiesTheRowsBeforeItFills)
{
    ASSERT_EQ(global_var_create("@a", 10, 5), 0);
    SelectScript s;
    s.columns = {{"@a", DM_COL_CHAR, 10}};
    s.rows = {{"r1"}, {"r2"}, {"r3"}};
    script_select(driver(0), s);
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    s.rows = {{"s1"}};
    // script_select() took a copy the first time, so next in this s is still 0 and the single new
    // row is delivered from the start.
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    // The second execution delivers one row where the first gave three; without the emptying, r2
    // and r3 would still stand below s1.
    EXPECT_EQ(var_all("@a", 3), (std::vector<std::string>{"s1", "", ""})) << "no row of the earlier execution stays";
}

TEST_F(Select, ValuesAreConvertedForTheirFields)
{
    ASSERT_EQ(global_var_create("@d", 12, 4), 0);
    ASSERT_EQ(global_var_create("@s", 12, 4), 0);
    SelectScript s;
    s.columns = {{"@d", DM_COL_DOUBLE, 8}, {"@s", DM_COL_CHAR, 10}};
    s.rows = {{"2.50", "x"}, {"3.00", ""}, {std::nullopt, std::nullopt}, {"-0.125", "y"}};
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT d, s FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    // Doubles lose their trailing zeros, so 2.50 becomes "2.5" and 3.00 becomes "3"; a null leaves
    // the variable empty.
    std::vector<std::string> d = {"2.5", "3", "", "-0.125"};
    // An empty text that is not null is stored as one blank, which keeps it apart from the null in
    // the third row.
    std::vector<std::string> str = {"x", " ", "", "y"};
    EXPECT_EQ(var_all("@d", 4), d);
    EXPECT_EQ(var_all("@s", 4), str);
}

TEST_F(Select, UniqueSuppressesRepeatedValues)
{
    ASSERT_EQ(global_var_create("@u", 5, 3), 0);
    SelectScript s;
    s.columns = {{"@u", DM_COL_CHAR, 5}};
    s.rows = {{"a"}, {"a"}, {"b"}};
    script_select(driver(0), s);
    driver(0).actions[DM_REQ_COLUMN_READY] = [](DM_ENGINE *e) {
        // arg_ptr is the result column being made ready. Setting its lowest flag bit has the
        // effect UNIQUE has: a value equal to the one above it is blanked.
        static_cast<DM_RESULT_COLUMN *>(e->arg_ptr)->col_flags |= 1u;
        return 0;
    };
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT u FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    std::vector<std::string> want = {"a", "", "b"};
    EXPECT_EQ(var_all("@u", 3), want);
}

TEST_F(Select, StartSkipsRowsAndOneRowPerRequestWithoutTheFeature)
{
    // Clears the bit that SetUp switched on, so each fetch may ask for one row only.
    dm_current()->features &= ~static_cast<unsigned>(DM_FEAT_MULTI_ROW_FETCH);
    ASSERT_EQ(global_var_create("@a", 5, 2), 0);
    SelectScript s;
    s.columns = {{"@a", DM_COL_CHAR, 5}};
    s.rows = {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}};
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t"), 0);
    // Rows 1 and 2 are fetched and dropped, rows 3 and 4 fill the two occurrences, and row 5 finds
    // no place.
    dm_cursor_find("k")->start_row = 3;
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    std::vector<std::string> want = {"3", "4"};
    EXPECT_EQ(var_all("@a", 2), want);
    for (int asked : select_script().asked)
        EXPECT_EQ(asked, 1);
}

TEST_F(Select, ColumnWithoutADestinationIsNotStoredAndDoesNotLimit)
{
    ASSERT_EQ(global_var_create("@a", 5, 3), 0);
    SelectScript s;
    // The column without a variable comes first, so the test also shows that the second column's
    // values are still paired with @a.
    s.columns = {{"nowhere", DM_COL_CHAR, 5}, {"@a", DM_COL_CHAR, 5}};
    s.rows = {{"x", "1"}, {"y", "2"}};
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT nowhere, a FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    // The request is sized by the three occurrences of @a alone; the unmatched column neither
    // lowers it nor stops the fetch.
    EXPECT_EQ(select_script().asked.at(0), 3);
    std::vector<std::string> want = {"1", "2", ""};
    EXPECT_EQ(var_all("@a", 3), want);
}

TEST_F(Select, UnansweredColumnCountIsBounded)
{
    // This answer ignores the column number and so never signals an end. As no column count is
    // scripted either, only the engine's own bound of 4096 stops the asking.
    driver(0).actions[DM_REQ_DESCRIBE] = [](DM_ENGINE *e) {
        std::strcpy(e->arg_text, "c");
        e->arg_int = 1;
        return 0;
    };
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT * FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_DESCRIBE), 4096);
}

TEST_F(Select, NoRowsIsNoMoreRows)
{
    ASSERT_EQ(global_var_create("@a", 5, 3), 0);
    SelectScript s;
    s.columns = {{"@a", DM_COL_CHAR, 5}};
    // No rows are scripted, so the first fetch already answers DM_NO_MORE_ROWS.
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    // Running out of rows does not make the statement fail: dm_dbms gives 0, and the condition is
    // seen in the return code only.
    EXPECT_EQ(retcode(), "53256");
}

TEST_F(Select, RedeclareDropsThenPrepares)
{
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR UPDATE t SET a = ::x"), 0);
    // The ::x in the statement text counts as one bind parameter.
    EXPECT_EQ(dm_cursor_find("k")->bind_count, 1);
    // Forgets the first declaration's requests, so that only those of the second one are compared.
    driver(0).calls.clear();
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR DELETE FROM t"), 0);
    std::vector<int> want = {DM_REQ_CURSOR_DROP, DM_REQ_PREPARE};
    std::vector<int> got;
    for (int r : driver(0).requests())
        if (r == DM_REQ_CURSOR_DROP || r == DM_REQ_PREPARE)
            got.push_back(r);
    EXPECT_EQ(got, want);
    // The count must follow the new text, which has no parameter, and not keep the 1 of the old
    // one.
    EXPECT_EQ(dm_cursor_find("k")->bind_count, 0);
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR JUNK"), -1);
    EXPECT_EQ(retcode(), "53260");
    driver(0).standing[DM_REQ_PREPARE] = -1;
    EXPECT_EQ(dm_dbms("DECLARE k2 CURSOR FOR SELEKT"), -1);
    EXPECT_EQ(retcode(), "53264");
    EXPECT_FALSE(dm_is_cursor("k2")); /* a failed declaration removes it */
}

TEST_F(Select, AutocommitCommitsOnlyAfterSuccess)
{
    EXPECT_EQ(dm_dbms("AUTOCOMMIT ON"), 0);
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR UPDATE t SET a = 1"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_AUTOCOMMIT_COMMIT), 1);
    driver(0).standing[DM_REQ_EXECUTE] = -1;
    EXPECT_EQ(dm_dbms("EXECUTE k"), -1);
    // Still the one commit of the first execution: the failed one must not send another.
    EXPECT_EQ(driver(0).count(DM_REQ_AUTOCOMMIT_COMMIT), 1);
}

TEST_F(Select, ExecuteAllRunsEveryResult)
{
    ASSERT_EQ(global_var_create("@a", 5, 1), 0);
    SelectScript s;
    s.columns = {{"@a", DM_COL_CHAR, 5}};
    s.rows = {{"1"}, {"2"}};
    script_select(driver(0), s);
    static int results;
    results = 0;
    driver(0).actions[DM_REQ_EXECUTE] = [](DM_ENGINE *e) {
        ++results;
        // Results 1 and 2 announce another one, and result 3 clears the flag, which ends the run.
        if (results < 3)
            e->cur_cursor->flags |= DM_CUR_MORE_RESULTS;
        else
            e->cur_cursor->flags &= ~static_cast<unsigned>(DM_CUR_MORE_RESULTS);
        // Rewinds the script so that every result has both its rows to deliver.
        select_script().next = 0;
        return 0;
    };
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM p"), 0);
    dm_cursor_find("k")->set_mode = DM_SET_EXECUTE_ALL;
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    // @a has room for one of the two rows of each result, and execution still goes on through all
    // three.
    EXPECT_EQ(results, 3);
    results = 0;
    // In this mode EXECUTE stops at the first result that has rows to fetch, and NEXT is needed to
    // reach the second.
    dm_cursor_find("k")->set_mode = DM_SET_STOP_AT_FETCH;
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0);
    EXPECT_EQ(results, 1);
    EXPECT_EQ(dm_dbms("NEXT k"), 0);
    EXPECT_EQ(results, 2);
}

TEST_F(Select, SqlRunsImmediatelyUnlessSelect)
{
    DM_ENGINE *e = dm_current();
    e->features |= DM_FEAT_EXEC_IMMEDIATE;
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 5}};
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("AUTOCOMMIT"), 0);
    EXPECT_EQ(dm_sql("UPDATE t SET a = 1"), 0) << retcode();
    EXPECT_EQ(driver(0).count(DM_REQ_EXEC_IMMEDIATE), 1);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_EXEC_IMMEDIATE).at(0).text, "UPDATE t SET a = 1");
    // Immediate execution is followed by the automatic commit too, just as an executed cursor is.
    EXPECT_EQ(driver(0).count(DM_REQ_AUTOCOMMIT_COMMIT), 1);
    // A select needs a cursor to fetch through, so it is prepared and the immediate count stays at
    // 1.
    EXPECT_EQ(dm_dbms("SQL SELECT a FROM t"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_EXEC_IMMEDIATE), 1);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_PREPARE).back().text, "SELECT a FROM t");
    // The verb decides here, not the statement: QUERY does not run a DELETE immediately, while RUN
    // below does so even with a SELECT.
    EXPECT_EQ(dm_dbms("QUERY DELETE FROM t"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_EXEC_IMMEDIATE), 1);
    EXPECT_EQ(dm_dbms("RUN SELECT 1"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_EXEC_IMMEDIATE), 2);
    EXPECT_EQ(dm_dbms("WITH CURSOR default_cursor SQL x"), -1);
}
} // namespace

namespace {
TEST_F(Select, OutputValuesAreStoredAfterTheExecution)
{
    ASSERT_EQ(global_var_create("@total", 10, 1), 0);
    // Static, since the engine gets its address and reads the value through it.
    static int32_t total = 42;
    driver(0).actions[DM_REQ_OUTPUT_COUNT] = [](DM_ENGINE *e) {
        e->arg_index = 1;
        return 0;
    };
    driver(0).actions[DM_REQ_OUTPUT_DESCRIBE] = [](DM_ENGINE *e) {
        std::strcpy(e->arg_text, "@total");
        // The length of the name "@total".
        e->arg_int = 6;
        e->arg_index = sizeof total;
        e->arg_type = 0;
        e->arg_flags = DM_COL_INT32;
        e->arg_ptr = &total;
        e->arg_row = sizeof total;
        return 0;
    };
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR CALL p"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(global_text("@total"), "42");
    // The engine may ask for the count more than once, so only a minimum is checked.
    EXPECT_GE(driver(0).count(DM_REQ_OUTPUT_COUNT), 1);
}
} // namespace

namespace {
/* A procedure's output value into an array: under the procedure-binding
 * flag (an engine cursor word) the destination is emptied first. */
TEST_F(Select, ProcedureBindingClearsTheOutputDestinationFirst)
{
    static int32_t total = 42;
    driver(0).actions[DM_REQ_OUTPUT_COUNT] = [](DM_ENGINE *e) {
        e->arg_index = 1;
        return 0;
    };
    driver(0).actions[DM_REQ_OUTPUT_DESCRIBE] = [](DM_ENGINE *e) {
        std::strcpy(e->arg_text, "@out");
        e->arg_int = 4;
        e->arg_index = sizeof total;
        e->arg_flags = DM_COL_INT32;
        e->arg_ptr = &total;
        e->arg_row = sizeof total;
        return 0;
    };
    // The engine keeps a pointer to this table, which the end of the test takes back. With it, the
    // word PROC in a declaration sets the procedure-binding flag.
    static DM_WORD words[] = {{"PROC", DM_CUR_PROC_BINDING}};
    DM_ENGINE *e = dm_current();
    e->cursor_words = words;
    e->cursor_word_count = 1;
    ASSERT_EQ(global_var_create("@out", 10, 3), 0);
    for (bool proc : {false, true}) {
        for (int occ = 1; occ <= 3; ++occ) {
            DATA_REF ref{};
            ASSERT_NE(global_var_lookup(&ref, "@out", occ), nullptr);
            // Every occurrence is refilled in both passes, so leftovers of the first pass cannot
            // pass for the effect of the second.
            dataref_store(&ref, "old");
        }
        ASSERT_EQ(dm_dbms(proc ? "DECLARE k CURSOR FOR PROC CALL p" : "DECLARE k CURSOR FOR CALL p"), 0);
        EXPECT_EQ((dm_cursor_find("k")->flags & DM_CUR_PROC_BINDING) != 0, proc);
        EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
        // The output value goes to occurrence 1 in both passes. Occurrences 2 and 3 tell the
        // difference: emptied with the flag, still "old" without it.
        std::vector<std::string> want = proc ? std::vector<std::string>{"42", "", ""}
                                             : std::vector<std::string>{"42", "old", "old"};
        EXPECT_EQ(var_all("@out", 3), want) << proc;
    }
    e->cursor_words = nullptr;
    e->cursor_word_count = 0;
}
} // namespace
