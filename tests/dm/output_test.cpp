/*
 * output_test.cpp - rows as text lines: into the cursor's output file with
 * a heading and its underline, as well as into the variables, and into the
 * occurrences of a CATQUERY variable; widths from FORMAT entries and from
 * template fields whose edits shape the text.
 */
#include <cstdio>
#include <cstring>

#include "namelists.h"
#include "select_fixture.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {

// Runs a scripted SELECT through a cursor called k and checks the text lines made from its rows,
// either in a temporary file or in the occurrences of a variable. The cursor is declared first,
// then changed by the test, then executed, because the output settings belong to the cursor. A
// column's width comes from its length, from a FORMAT entry or from a screen field used as a
// template. Columns are separated by two blanks unless the cursor has a separator of its own.
enum { OUT_HEADING = 0x1, OUT_TEE = 0x2 };

class Output : public StmtTest {
  protected:
    ScreenBuilder sb;
    FILE *file = nullptr;
    void SetUp() override
    {
        StmtTest::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        DM_ENGINE *e = dm_current();
        e->max_cursors = 8;
        e->features |= DM_FEAT_MULTI_ROW_FETCH;
        // The model now points into a member of this fixture. TearDown resets the pointer, as the
        // screen is destroyed with the fixture.
        model().current_screen = sb.screen();
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        StmtTest::TearDown();
    }
    /* Declares "k", lets the test make its settings, runs it. */
    template <typename Settings> int run(const SelectScript &s, Settings settings)
    {
        // The script is in place before the declaration, so the driver can answer from the first
        // request on.
        script_select(driver(0), s);
        int rc = dm_dbms("DECLARE k CURSOR FOR SELECT * FROM t");
        // Without a declared cursor the settings would have nothing to work on, so a failure is
        // returned before they are called.
        if (rc)
            return rc;
        settings(dm_cursor_find("k"));
        return dm_dbms("EXECUTE k");
    }
    /* Output to a fresh file with the given flags. */
    void to_file(DM_CURSOR *k, unsigned flags)
    {
        file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        // The cursor writes to the stream and later closes it; the fixture keeps its own pointer
        // just for reading the lines back.
        k->redirect_file = file;
        k->redirect_flags = flags;
    }
    /* The lines written, read back before the cursor closes the file. */
    std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        std::fflush(file);
        // A stream open for both writing and reading must be flushed or repositioned before the
        // direction changes. Going back to the start also allows lines() to be called again.
        std::rewind(file);
        // The longest line expected in these tests has 1022 characters, so one read takes in a
        // whole line with its newline.
        char buffer[2048];
        while (std::fgets(buffer, sizeof buffer, file)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(Output, FileGetsHeadingUnderlineAndOneTrimmedLinePerRow)
{
    SelectScript s;
    s.columns = {{"name", DM_COL_CHAR, 5}, {"n", DM_COL_INT32, 4}};
    s.rows = {{"ab", "7"}, {"abcdefg", "12"}, {std::nullopt, std::nullopt}, {"x", "-3"}};
    ASSERT_EQ(run(s,
                  [&](DM_CURSOR *k) {
                      to_file(k, OUT_HEADING);
                      // The entry gives column n a width of 3, so a line has 5 + 2 + 3 = 10
                      // places. A longer name is cut to 5, and a row of nulls becomes an empty
                      // line because trailing blanks are removed. The heading keeps its blanks.
                      ASSERT_EQ(dm_name_list_add_name(&k->format_list, "n", "%3.0"), 0);
                  }),
              0)
        << retcode();
    /* the print format right-aligns the numbers in their width */
    std::vector<std::string> want = {"name   n  ", "-----  ---", "ab       7", "abcde   12", "", "x       -3"};
    EXPECT_EQ(lines(), want);
    // The row of nulls counts as well.
    EXPECT_EQ(global_text("@dmrowcount"), "4");
    for (const std::string &line : lines())
        EXPECT_LE(line.size(), 10u) << line;
}

TEST_F(Output, HeadingOffAndOwnSeparator)
{
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 2}, {"b", DM_COL_CHAR, 2}};
    s.rows = {{"1", "2"}};
    ASSERT_EQ(run(s,
                  [&](DM_CURSOR *k) {
                      to_file(k, 0);
                      // The first value is filled up to its width of 2 and the separator follows,
                      // which gives "1", two blanks, the bar, a blank and "2".
                      k->catquery_text = sm_strdup(" | ");
                  }),
              0)
        << retcode();
    EXPECT_EQ(lines(), (std::vector<std::string>{"1  | 2"}));
}

TEST_F(Output, FormatsAndTemplatesShapeTheText)
{
    WIDGET_REC *money = sb.widget(1, 0, 9, "money");
    sb.edit_bytes(money, CURRED, {0, 0, 0, 0, 0, '.', '.', 2, 2, ',', 'l', '$', 0});
    SelectScript s;
    s.columns = {{"d", DM_COL_DOUBLE, 8}, {"m", DM_COL_DOUBLE, 8}, {"money", DM_COL_CHAR, 12}};
    s.rows = {{"2.5", "1234.5", "7"}};
    ASSERT_EQ(run(s,
                  [&](DM_CURSOR *k) {
                      to_file(k, 0);
                      // Entries by number count columns from 0. Column 0 gets a print format with
                      // six places, column 1 the name of a field whose edits it borrows.
                      ASSERT_EQ(dm_name_list_add_number(&k->format_list, 0, "%6.2"), 0);
                      ASSERT_EQ(dm_name_list_add_number(&k->format_list, 1, "money"), 0);
                  }),
              0)
        << retcode();
    /* the third column has no entry: the field of its own name is its
     * template; none of them is written */
    EXPECT_EQ(lines(), (std::vector<std::string>{"  2.50  $1,234.50      $7.00"}));
    char buffer[64] = "";
    sm_n_getfield(buffer, "money");
    EXPECT_STREQ(buffer, "");
}

TEST_F(Output, TeeWritesTheFileAndTheVariables)
{
    // The variable has room for three of the four rows, and this limits the file too: the fourth
    // row is written to neither.
    ASSERT_EQ(global_var_create("@v", 4, 3), 0);
    SelectScript s;
    s.columns = {{"@v", DM_COL_CHAR, 4}};
    s.rows = {{"a"}, {"b"}, {"c"}, {"d"}};
    ASSERT_EQ(run(s, [&](DM_CURSOR *k) { to_file(k, OUT_TEE); }), 0) << retcode();
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(global_text("@v", 1), "a");
    EXPECT_EQ(global_text("@v", 3), "c");
}

TEST_F(Output, LinesEndAtTheLastWholeColumnThatFits)
{
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 4}, {"b", DM_COL_CHAR, 4}, {"c", DM_COL_CHAR, 4}};
    s.rows = {{"x", "y", "z"}};
    ASSERT_EQ(run(s,
                  [&](DM_CURSOR *k) {
                      to_file(k, OUT_HEADING);
                      // The next column would need 2 + 4 more places and bring the line to 1028,
                      // so it is left out whole and not cut.
                      ASSERT_EQ(dm_name_list_add_number(&k->format_list, 0, "%600"), 0);
                      ASSERT_EQ(dm_name_list_add_number(&k->format_list, 1, "%420"), 0);
                  }),
              0)
        << retcode();
    std::vector<std::string> got = lines();
    ASSERT_EQ(got.size(), 3u);
    /* 600 + 2 + 420 fits in 1023, the third column would not */
    EXPECT_EQ(got[0].size(), 1022u);
    EXPECT_EQ(got[1], std::string(600, '-') + "  " + std::string(420, '-'));
    // The value x is followed by 599 blanks of its own column and the 2 that separate the columns,
    // 601 together.
    EXPECT_EQ(got[2], "x" + std::string(601, ' ') + "y");
}

TEST_F(Output, CatqueryVariableTakesTheHeadingAndTheRowsThatFit)
{
    // Of the four occurrences the heading takes the first, which leaves three for the five rows,
    // and @dmrowcount reports those three. No underline is written here: occurrence 2 already
    // holds the first row.
    ASSERT_EQ(global_var_create("@lines", 12, 4), 0);
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 3}, {"b", DM_COL_CHAR, 2}};
    for (const char *v : {"1", "2", "3", "4", "5"})
        s.rows.push_back({v, "y"});
    ASSERT_EQ(run(s,
                  [](DM_CURSOR *k) {
                      k->catquery_buf = sm_strdup("@lines");
                      k->redirect_flags = OUT_HEADING;
                  }),
              0)
        << retcode();
    EXPECT_EQ(global_text("@lines", 1), "a    b");
    EXPECT_EQ(global_text("@lines", 2), "1    y");
    EXPECT_EQ(global_text("@lines", 4), "3    y");
    EXPECT_EQ(global_text("@dmrowcount"), "3");
}

TEST_F(Output, CatqueryTargetThatDoesNotResolveTakesNoRows)
{
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 3}};
    s.rows = {{"1"}};
    // A target that does not resolve is no error for EXECUTE, which still answers 0, but the
    // driver is never asked for a row.
    ASSERT_EQ(run(s, [](DM_CURSOR *k) { k->catquery_buf = sm_strdup("@nowhere"); }), 0) << retcode();
    EXPECT_EQ(driver(0).count(DM_REQ_FETCH), 0);
}

} // namespace
