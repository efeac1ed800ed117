/*
 * cursorctl_test.cpp - moving through a select with a scripted driver:
 * CONTINUE in each direction through the engine's positioned fetch, the
 * store file's damage checks, START, OCCUR, SET_BUFFER, BUFFER_DEFAULT,
 * CANCEL, FLUSH, BROWSE and UPDATE.
 */
#include <climits>
#include <cstdio>

#include "select_fixture.h"
#include "shapestmt.h"
#include "storefile.h"
#include "korv/model/globals.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {
// Moves one cursor, k, through seven scripted rows and reads its position from what was written.
// The destination @v has two occurrences, so each full fetch shows a pair such as 3,4 and the pair
// tells where the cursor stands. The fixture scripts the driver's execute and positioning requests
// to move the same row counter that fetches read from, which lets scrolling run without a
// database. Tests without the scroll features go through the store file instead, and the rest
// check argument parsing, buffer sizes and the statements that end or bypass a select.
enum { FEAT_SCROLL_UP = 0x8, FEAT_SCROLL_BOTTOM = 0x20, FEAT_SCROLL_TOP = 0x40 };

// Leaves k declared but not executed, so each test begins with EXECUTE or checks what happens
// without it. Settings such as START or STORE FILE can be made before the first fetch.
class CursorControl : public StmtTest {
  protected:
    void SetUp() override
    {
        StmtTest::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        DM_ENGINE *e = dm_current();
        e->max_cursors = 8;
        ASSERT_EQ(global_var_create("@v", 4, 2), 0);
        SelectScript s;
        s.columns = {{"@v", DM_COL_CHAR, 4}};
        for (int i = 1; i <= 7; ++i)
            s.rows.push_back({std::to_string(i)});
        script_select(driver(0), s);
        /* the engine's positioned fetch: 63 the lowest row, 62 the next */
        driver(0).actions[DM_REQ_FIRST_ROW] = [](DM_ENGINE *e) {
            // Engine rows count from 1, so the lowest row is 1.
            e->arg_row = 1;
            return 0;
        };
        /* an execution starts the rows afresh */
        driver(0).actions[DM_REQ_EXECUTE] = [](DM_ENGINE *) {
            // Without this a second EXECUTE would go on where the last fetch stopped instead of at
            // row 1.
            select_script().next = 0;
            return 0;
        };
        driver(0).actions[DM_REQ_FETCH_ROW] = [](DM_ENGINE *e) {
            // The script's counter starts at 0 and the engine's rows at 1: a request for row 3
            // sets next to 2, and the following fetch delivers the value 3.
            select_script().next = static_cast<size_t>(e->arg_row - 1);
            return 0;
        };
        ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT * FROM t"), 0) << retcode();
    }
    // Gives the code left in @dmretcode, because the answer of dm_dbms itself does not tell one
    // failure from another.
    static int rc(const std::string &statement)
    {
        dm_dbms(statement.c_str());
        return std::atoi(retcode().c_str());
    }
    static std::string shown() { return global_text("@v", 1) + "," + global_text("@v", 2); }
    static DM_CURSOR *k() { return dm_cursor_find("k"); }
};

TEST_F(CursorControl, EngineScrollingPositionsTheNextFetch)
{
    dm_current()->features |= FEAT_SCROLL_UP | FEAT_SCROLL_TOP | FEAT_SCROLL_BOTTOM;
    ASSERT_EQ(rc("EXECUTE k"), 0);
    /* without buffer rows the features are not used */
    EXPECT_EQ(rc("CONTINUE_UP k"), DM_BAD_CMD);
    k()->buffer_rows = 4;
    // EXECUTE already showed rows 1,2, so there is nothing above them.
    EXPECT_EQ(rc("CONTINUE_UP k"), DM_NO_MORE_ROWS);
    ASSERT_EQ(rc("CONTINUE k"), 0);
    ASSERT_EQ(rc("CONTINUE k"), 0);
    EXPECT_EQ(shown(), "5,6");
    // Up goes back one page from 5,6, so the engine must position at row 3, not at the row just
    // before the ones shown.
    ASSERT_EQ(rc("CONTINUE_UP k"), 0) << retcode();
    EXPECT_EQ(shown(), "3,4");
    // The bottom is the last full page: with seven rows and two occurrences it starts at 7 - 2 + 1
    // = 6.
    ASSERT_EQ(rc("CONTINUE_BOTTOM k"), 0) << retcode();
    EXPECT_EQ(shown(), "6,7");
    EXPECT_EQ(rc("CONTINUE k"), DM_NO_MORE_ROWS);
    ASSERT_EQ(rc("CONTINUE_TOP k"), 0) << retcode();
    EXPECT_EQ(shown(), "1,2");
    ASSERT_EQ(rc("CONTINUE k"), 0);
    EXPECT_EQ(shown(), "3,4");
    ASSERT_EQ(rc("CONTINUE_UP k"), 0) << retcode();
    EXPECT_EQ(shown(), "1,2");
    /* the start row is the top */
    ASSERT_EQ(rc("WITH CURSOR k START 3"), 0);
    // Rows 1 and 2 are skipped from this execution on. They stay out of reach: TOP returns to row
    // 3 and UP from there finds no rows.
    ASSERT_EQ(rc("EXECUTE k"), 0);
    EXPECT_EQ(shown(), "3,4");
    ASSERT_EQ(rc("CONTINUE k"), 0);
    ASSERT_EQ(rc("CONTINUE_TOP k"), 0);
    EXPECT_EQ(shown(), "3,4");
    EXPECT_EQ(rc("CONTINUE_UP k"), DM_NO_MORE_ROWS);
}

TEST_F(CursorControl, ContinueNeedsAFetchedSelectAndNothingAfterWithCursor)
{
    EXPECT_EQ(rc("CONTINUE k"), DM_BAD_CMD);
    ASSERT_EQ(rc("EXECUTE k"), 0);
    // WITH CURSOR has named the cursor already, so a second name is refused, even the same one.
    // The refused statements use up no rows, which is why the next good CONTINUE shows 3,4.
    EXPECT_EQ(rc("WITH CURSOR k CONTINUE k"), DM_BAD_ARGS);
    EXPECT_EQ(rc("CONTINUE nosuch"), DM_NO_CURSOR);
    EXPECT_EQ(rc("WITH CURSOR k CONTINUE"), 0);
    EXPECT_EQ(shown(), "3,4");
}

TEST_F(CursorControl, ADamagedStoreFileIsAFetchErrorNotARead)
{
    ASSERT_EQ(rc("WITH CURSOR k STORE FILE"), 0);
    ASSERT_EQ(rc("EXECUTE k"), 0);
    ASSERT_EQ(rc("CONTINUE k"), 0);
    ASSERT_EQ(rc("CONTINUE k"), 0);
    /* the last trailer claims more bytes than lie before it */
    FILE *f = static_cast<FILE *>(k()->store_file);
    // Read as a little-endian number these bytes are 65535, far more than three small pages of
    // rows can have stored.
    unsigned char huge[4] = {0xff, 0xff, 0, 0};
    // store_count is the used length of the file, so the last four bytes before it are the trailer
    // that moving up reads first.
    ASSERT_EQ(std::fseek(f, k()->store_count - 4, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(huge, 1, 4, f), 4u);
    // C requires a flush or a seek between writing and reading on one stream, and the engine reads
    // through this same FILE.
    std::fflush(f);
    EXPECT_EQ(rc("CONTINUE_UP k"), DM_FETCH);
    /* a record whose column length runs past the end */
    ASSERT_EQ(std::fseek(f, 0, SEEK_SET), 0);
    // The first record starts at offset 0, where CONTINUE_TOP begins reading, so its leading
    // length is the one overwritten.
    ASSERT_EQ(std::fwrite(huge, 1, 4, f), 4u);
    std::fflush(f);
    EXPECT_EQ(rc("CONTINUE_TOP k"), DM_FETCH);
}

TEST(OccurParse, StartAndMaximum)
{
    struct Case {
        const char *text;
        int rc, start, maximum;
    };
    // An empty text starts at 1, but MAX without a start means the current occurrence, given as
    // -1. Fractions are cut off, so 4.7 gives 4, and keywords may be in either case.
    const Case cases[] = {
        {"", 0, 1, INT_MAX},
        {"3", 0, 3, INT_MAX},
        {"+3", 0, 3, INT_MAX},
        {"-2", 0, -2, INT_MAX},
        {"4.7", 0, 4, INT_MAX},
        {"CURRENT", 0, -1, INT_MAX},
        {"MAX 5", 0, -1, 5},
        {"current max 5", 0, -1, 5},
        {"2 MAX 3", 0, 2, 3},
        {"3 MAX 0", DM_BAD_ARGS, 3, 0},
        {"3 MAX -1", DM_BAD_ARGS, 3, -1},
        {"3 LIMIT 2", DM_KEYWORD, 3, INT_MAX},
        {"3 MAX 2 more", DM_KEYWORD, 3, 2},
    };
    for (const Case &c : cases) {
        // Both begin at 0, a value no successful case expects, so a result the parser failed to
        // set would show.
        int start = 0, maximum = 0;
        EXPECT_EQ(dm_occur_parse(c.text, &start, &maximum), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(start, c.start) << c.text;
            EXPECT_EQ(maximum, c.maximum) << c.text;
        }
    }
}

TEST_F(CursorControl, BufferSettingsGoToTheDriver)
{
    EXPECT_EQ(rc("SET_BUFFER -1"), DM_BAD_ARGS);
    EXPECT_EQ(rc("SET_BUFFER 5 nosuch"), DM_BAD_ARGS);
    EXPECT_EQ(rc("WITH ENGINE e1 SET_BUFFER 5 k"), DM_BAD_ARGS);
    ASSERT_EQ(rc("SET_BUFFER 5 k"), 0);
    // One request in all: the three refused statements above never reached the driver.
    ASSERT_EQ(driver(0).calls_of(DM_REQ_BUFFER_SIZE).size(), 1u);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_BUFFER_SIZE)[0].text, "5");
    EXPECT_EQ(k()->buffer_rows, 5);
    // The driver's refusal becomes the statement's code, and the cursor keeps its 5 rows because
    // the new size is stored only after the driver agrees.
    driver(0).queued[DM_REQ_BUFFER_SIZE] = {DM_BAD_ARGS};
    EXPECT_EQ(rc("SET_BUFFER 9 k"), DM_BAD_ARGS);
    EXPECT_EQ(k()->buffer_rows, 5);
    EXPECT_EQ(rc("BUFFER_DEFAULT -2"), DM_BAD_ARGS);
    ASSERT_EQ(rc("BUFFER_DEFAULT 7"), 0);
    EXPECT_EQ(dm_current()->cur_conn->buffer_default, 7);
    // The default is taken when a cursor is declared, so k2 starts with 7 buffer rows.
    ASSERT_EQ(rc("DECLARE k2 CURSOR FOR SELECT * FROM t"), 0);
    EXPECT_EQ(dm_cursor_find("k2")->buffer_rows, 7);
}

TEST_F(CursorControl, CancelAndFlushEndTheSelect)
{
    struct Case {
        const char *statement;
        int request;
    };
    for (const Case &c : {Case{"CANCEL k now", DM_REQ_CANCEL}, Case{"FLUSH k", DM_REQ_FLUSH}}) {
        ASSERT_EQ(rc("EXECUTE k"), 0);
        // Set by hand to show the difference between the two statements: CANCEL clears the flag,
        // FLUSH leaves it. Both end the select, so CONTINUE is refused until the next EXECUTE.
        k()->flags |= DM_CUR_MORE_RESULTS;
        ASSERT_EQ(rc(c.statement), 0) << c.statement;
        ASSERT_EQ(driver(0).calls_of(c.request).size(), 1u);
        EXPECT_EQ(rc("CONTINUE k"), DM_BAD_CMD) << c.statement;
        EXPECT_EQ((k()->flags & DM_CUR_MORE_RESULTS) != 0, c.request == DM_REQ_FLUSH);
    }
    EXPECT_EQ(driver(0).calls_of(DM_REQ_CANCEL)[0].text, "now");
    EXPECT_EQ(rc("CANCEL nosuch"), DM_NO_CURSOR);
}

TEST_F(CursorControl, UpdateOnTwoCursorsRunsTheDriversStatementAfterBrowse)
{
    DM_CONNECTION *conn = dm_current()->cur_conn;
    dm_current()->features |= DM_FEAT_EXEC_IMMEDIATE;
    /* one cursor: the request's answer is the statement's */
    driver(0).queued[DM_REQ_UPDATE] = {DM_BAD_ARGS};
    EXPECT_EQ(rc("UPDATE set x = 1"), DM_BAD_ARGS);
    // With this flag an UPDATE needs an earlier BROWSE, so the same statement is now refused
    // before one has been made.
    conn->flags |= DM_CONN_TWO_CURSORS;
    EXPECT_EQ(rc("UPDATE set x = 1"), DM_BAD_ARGS);
    ASSERT_EQ(rc("BROWSE select x from t"), 0);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_BROWSE).back().text, "select x from t");
    // Static because the lambda has no captures and because the engine uses the pointer after the
    // lambda has returned.
    static char statement[] = "DELETE FROM t WHERE CURRENT";
    driver(0).actions[DM_REQ_UPDATE] = [](DM_ENGINE *e) {
        e->arg_text = statement;
        e->arg_int = 0;
        return 0;
    };
    ASSERT_EQ(rc("EXECUTE k"), 0);
    // Flags and store position are saved to show that running the driver's statement does not
    // disturb the select k has open.
    unsigned flags = k()->flags;
    int pos = k()->store_pos;
    // Cleared after EXECUTE, so the immediate executions counted below belong to the UPDATE alone.
    driver(0).calls.clear();
    ASSERT_EQ(rc("WITH CURSOR k UPDATE set x = 1"), 0) << retcode();
    std::vector<MockCall> ran = driver(0).calls_of(DM_REQ_EXEC_IMMEDIATE);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].text, statement);
    EXPECT_EQ(k()->flags, flags);
    EXPECT_EQ(k()->store_pos, pos);
}

} // namespace
