/*
 * shape_test.cpp - the output-shaping statements through the interpreter
 * with a scripted driver: ALIAS and FORMAT entries, COLUMN_NAMES, UNIQUE,
 * TYPE, DESCRIBE and the statement forms of CATQUERY and REDIRECT.
 */
#include <cstring>
#include <map>

#include "namelists.h"
#include "select_fixture.h"
#include "shapelists.h"
#include "shapestmt.h"
#include "korv/model.h"
#include "korv/model/globals.h"
#include "korv/model/modelstate.h"
#include "screen_builder.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {

// Takes the shaping statements from their text down to the driver's requests and the variables
// that receive the rows. SetUp declares cursor k; a test then hangs a list or a destination on it,
// executes it against a scripted select and looks at the variables, the recorded calls or the
// cursor's own pointers. rc() runs a statement and gives its specific code, which is also set when
// the rows run out, so a select without rows yields DM_NO_MORE_ROWS though nothing failed.
// entries_of() turns a name list into maps for comparison.
class Shape : public StmtTest {
  protected:
    void SetUp() override
    {
        StmtTest::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        DM_ENGINE *e = dm_current();
        e->max_cursors = 8;
        e->features |= DM_FEAT_MULTI_ROW_FETCH;
        // Declared before any test scripts its columns, which works because the tests below set
        // their script before EXECUTE.
        ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT * FROM t"), 0) << retcode();
    }
    /* The statement's result code (0 when it succeeded). */
    static int rc(const std::string &statement)
    {
        dm_dbms(statement.c_str());
        // The code is read from here because dm_dbms itself returns only a general failure value;
        // atoi turns an empty text into 0.
        return std::atoi(retcode().c_str());
    }
    static DM_CURSOR *k() { return dm_cursor_find("k"); }
};

/* Entries by number and by name a list holds. */
struct Entries {
    // The key is the position in the list, counted from 0.
    std::map<int, std::string> numbers;
    std::map<std::string, std::string> names;
    bool operator==(const Entries &o) const { return numbers == o.numbers && names == o.names; }
};
Entries entries_of(void *list)
{
    Entries out;
    auto *l = static_cast<DM_NAME_LIST *>(list);
    // No list and an empty list compare equal, which suits parses that fail or are given an empty
    // text.
    if (!l)
        return out;
    for (DM_NAME_BY_NUMBER *n = l->numbers; n; n = n->next)
        out.numbers[n->number] = n->text;
    for (DM_NAME_BY_NAME *n = l->names; n; n = n->next)
        out.names[n->name] = n->text;
    return out;
}

TEST(NameListParse, EntriesByNumberAndByName)
{
    struct Case {
        const char *text;
        int rc;
        Entries want;
    };
    // Numbers count from 0. An empty place or a "-" uses up its number, so "a, , c" gives 0 and 2.
    // A pair of names does not, so in "a, cust_no custno, b" the b has number 1.
    const Case cases[] = {
        {"a, , c", 0, {{{0, "a"}, {2, "c"}}, {}}},
        {"cust_no custno", 0, {{}, {{"cust_no", "custno"}}}},
        {"a, cust_no custno, b", 0, {{{0, "a"}, {1, "b"}}, {{"cust_no", "custno"}}}},
        {"-, b", 0, {{{1, "b"}}, {}}},
        {"'x y', \"q\" `w`", 0, {{{0, "x y"}}, {{"q", "w"}}}},
        {"a,", 0, {{{0, "a"}}, {}}},
        {"", 0, {}},
        {"a b c", DM_BAD_ARGS, {}},
        {"'open", DM_BAD_ARGS, {}},
        {"a[2]", DM_BAD_ARGS, {}},
    };
    for (const Case &c : cases) {
        void *list = nullptr;
        // Starts each case with an entry that no expected result contains: a parse must replace
        // the old list, and a failed parse must leave it empty.
        ASSERT_EQ(dm_name_list_add_number(&list, 9, "old"), 0);
        EXPECT_EQ(dm_name_list_parse(c.text, &list), c.rc) << c.text;
        EXPECT_TRUE(entries_of(list) == c.want) << c.text;
        dm_name_list_free(&list);
    }
}

TEST_F(Shape, AliasSendsColumnsToOtherVariables)
{
    for (const char *v : {"@a", "@two", "@c"})
        ASSERT_EQ(global_var_create(v, 8, 1), 0);
    SelectScript s;
    s.columns = {{"one", DM_COL_CHAR, 4}, {"@two", DM_COL_CHAR, 4}, {"three", DM_COL_CHAR, 4}};
    s.rows = {{"x", "y", "z"}};
    script_select(driver(0), s);
    // The gap in second place leaves that column under its own name, so it still lands in @two.
    ASSERT_EQ(rc("WITH CURSOR k ALIAS @a, , @c"), 0);
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(global_text("@a"), "x");
    EXPECT_EQ(global_text("@two"), "y");
    EXPECT_EQ(global_text("@c"), "z");
    /* a bad list leaves none behind */
    EXPECT_EQ(rc("WITH CURSOR k ALIAS a b c"), DM_BAD_ARGS);
    // The failed statement also takes away the good list set earlier.
    EXPECT_EQ(k()->alias_list, nullptr);
}

/* A name that gives a screen field by number is kept as "#n"; the rows
   then go to that field. */
TEST_F(Shape, AFieldByNumberIsKeptAsItsNumber)
{
    struct Case {
        const char *text;
        int rc;
        Entries want;
    };
    // The number is read and written back in plain decimal, so "#02" becomes "#2" and "#0x3"
    // becomes "#3". It may stand only as the target: "#2 x", with the number in the column's
    // place, is refused, and so is an occurrence after it.
    const Case cases[] = {
        {"#02, b", 0, {{{0, "#2"}, {1, "b"}}, {}}},
        {"#0x3", 0, {{{0, "#3"}}, {}}},
        {"one #2", 0, {{}, {{"one", "#2"}}}},
        {"#2 x", DM_BAD_ARGS, {}},
        {"#2[1]", DM_BAD_ARGS, {}},
        {"@a[[2]]", DM_BAD_ARGS, {}},
    };
    for (const Case &c : cases) {
        void *list = nullptr;
        EXPECT_EQ(dm_name_list_parse(c.text, &list), c.rc) << c.text;
        EXPECT_TRUE(entries_of(list) == c.want) << c.text;
        dm_name_list_free(&list);
    }
    ScreenBuilder sb;
    sb.widget(1, 0, 6, "first");
    sb.widget(2, 0, 6, "second");
    model().current_screen = sb.screen();
    SelectScript s;
    s.columns = {{"one", DM_COL_CHAR, 4}, {"two", DM_COL_CHAR, 4}};
    s.rows = {{"x", "y"}};
    script_select(driver(0), s);
    // The targets are crossed, so column one has to reach field 2 and column two field 1; matching
    // by position would fail here.
    ASSERT_EQ(rc("WITH CURSOR k ALIAS #02, #1"), 0);
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    char text[16] = "";
    sm_getfield(text, 2);
    EXPECT_STREQ(text, "x");
    sm_getfield(text, 1);
    EXPECT_STREQ(text, "y");
    // The screen belongs to sb, which ends with this function, so the model must not keep pointing
    // to it.
    model().current_screen = nullptr;
}

TEST_F(Shape, ColumnNamesAreStoredWhenTheSelectIsDescribed)
{
    ASSERT_EQ(global_var_create("@n1", 10, 1), 0);
    ASSERT_EQ(global_var_create("@n2", 10, 1), 0);
    SelectScript s;
    s.columns = {{"first", DM_COL_CHAR, 4}, {"second", DM_COL_CHAR, 4}};
    script_select(driver(0), s);
    // Without the comma the two words form a pair, which this statement does not take.
    EXPECT_EQ(rc("WITH CURSOR k COLUMN_NAMES @n1 @n2"), DM_BAD_ARGS);
    // The third name has neither a column nor a variable, and the statement and the execution go
    // through all the same.
    ASSERT_EQ(rc("WITH CURSOR k COLUMN_NAMES @n1, @n2, @nowhere"), 0);
    // The select has no rows, yet both names are stored: they come from the description, not from
    // a fetch.
    ASSERT_EQ(rc("EXECUTE k"), DM_NO_MORE_ROWS);
    EXPECT_EQ(global_text("@n1"), "first");
    EXPECT_EQ(global_text("@n2"), "second");
}

TEST_F(Shape, UniqueBlanksAValueEqualToTheOneAbove)
{
    ASSERT_EQ(global_var_create("@a", 4, 3), 0);
    ASSERT_EQ(global_var_create("@b", 4, 3), 0);
    SelectScript s;
    s.columns = {{"@a", DM_COL_CHAR, 4}, {"@b", DM_COL_CHAR, 4}};
    s.rows = {{"x", "1"}, {"x", "2"}, {"y", "2"}};
    script_select(driver(0), s);
    // Columns count from 1 here, so only @a is affected: its second x is blanked, while the
    // repeated 2 in @b stays.
    ASSERT_EQ(rc("WITH CURSOR k UNIQUE 1"), 0);
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(global_text("@a", 2), "");
    EXPECT_EQ(global_text("@b", 3), "2");
    // Rewinds the script, as the first execution used up its three rows.
    select_script().next = 0;
    ASSERT_EQ(rc("WITH CURSOR k UNIQUE *"), 0);
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    std::vector<std::string> a, b;
    for (int occ = 1; occ <= 3; ++occ) {
        a.push_back(global_text("@a", occ));
        b.push_back(global_text("@b", occ));
    }
    EXPECT_EQ(a, (std::vector<std::string>{"x", "", "y"}));
    // With * each column is compared on its own, so @b now loses its third value, a repeat of the
    // 2 above it.
    EXPECT_EQ(b, (std::vector<std::string>{"1", "2", ""}));
    ASSERT_EQ(rc("WITH CURSOR k UNIQUE"), 0);
    EXPECT_EQ(k()->unique_list, nullptr);
}

TEST_F(Shape, TypeHandsEachTypeToTheDriverAndKeepsTheOldListOnFailure)
{
    driver(0).actions[DM_REQ_TYPE] = [](DM_ENGINE *e) {
        // The mock answers with the length of the type's text as its code, which explains the 4
        // for CHAR and the 9 for "long text" below.
        e->arg_int = static_cast<int>(std::strlen(static_cast<const char *>(e->arg_ptr)));
        return 0;
    };
    static const char statement[] = "TYPE a char, b 'long text'";
    std::string before = statement;
    ASSERT_EQ(dm_dbms_interpret(statement), 0);
    EXPECT_EQ(before, statement); /* the text itself is not changed */
    std::vector<MockCall> calls = driver(0).calls_of(DM_REQ_TYPE);
    ASSERT_EQ(calls.size(), 2u);
    // An unquoted type is put in upper case before the driver sees it; a quoted one goes through
    // as written.
    EXPECT_EQ(calls[0].text, "CHAR");
    EXPECT_EQ(calls[1].text, "long text");
    DM_CURSOR *cursor = dm_current()->cur_cursor;
    auto *list = static_cast<DM_TYPE_ENTRY *>(cursor->type_list);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->name, "a");
    EXPECT_EQ(list->code, 4);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->code, 9);

    // The driver is set to accept one type and refuse the next. Since the statement fails, the
    // cursor must still hold the very same list, compared by address.
    driver(0).queued[DM_REQ_TYPE] = {0, DM_BAD_ARGS};
    EXPECT_EQ(dm_dbms_interpret("TYPE x int y int"), DM_BAD_ARGS);
    EXPECT_EQ(cursor->type_list, list);
    EXPECT_EQ(dm_dbms_interpret("TYPE lonely"), DM_BAD_ARGS);
    EXPECT_EQ(cursor->type_list, list);
}

TEST_F(Shape, DescribeEntriesAreOfferedBeforeTheDriversOwnDescription)
{
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 4}, {"b", DM_COL_CHAR, 4}};
    script_select(driver(0), s);
    // Stands for a driver that turns the declared length into its own: it is offered 2 and answers
    // 6.
    driver(0).actions[DM_REQ_DESCRIBE_SETTING] = [](DM_ENGINE *e) {
        e->arg_index = 6;
        e->arg_type = 6;
        e->arg_flags = DM_COL_CHAR;
        return 0;
    };
    EXPECT_EQ(rc("WITH CURSOR k DESCRIBE x CHAR 0"), DM_BAD_ARGS);
    // Here no entry has a type, and the list is refused; in the accepted list below b may go
    // without one.
    EXPECT_EQ(rc("WITH CURSOR k DESCRIBE x, y"), DM_BAD_ARGS);
    EXPECT_EQ(k()->describe_list, nullptr);
    ASSERT_EQ(rc("WITH CURSOR k DESCRIBE renamed CHAR 2, b"), 0);
    ASSERT_EQ(rc("EXECUTE k"), DM_NO_MORE_ROWS);
    // The list itself settles how many columns there are, so the driver is not asked.
    EXPECT_EQ(driver(0).count(DM_REQ_COLUMN_COUNT), 0);
    std::vector<MockCall> offered = driver(0).calls_of(DM_REQ_DESCRIBE_SETTING);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].arg_index, 2);
    /* the second entry has no type: the driver describes it */
    EXPECT_EQ(driver(0).calls_of(DM_REQ_DESCRIBE).size(), 1u);
    ASSERT_NE(k()->columns, nullptr);
    EXPECT_STREQ(k()->columns->name, "renamed");
    // The driver's answer of 6 wins over the 2 in the statement.
    EXPECT_EQ(k()->columns->length, 6);
}

TEST_F(Shape, CatqueryIntoAnArrayAndItsErrors)
{
    ASSERT_EQ(global_var_create("@lines", 20, 10), 0);
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 3}};
    for (int i = 1; i <= 12; ++i)
        s.rows.push_back({std::to_string(i)});
    script_select(driver(0), s);
    struct Case {
        const char *statement;
        int rc;
    };
    const Case errors[] = {
        {"CATQUERY k TO", DM_ARGS_NEEDED},
        {"CATQUERY nosuch TO @lines", DM_NO_CURSOR},
        {"CATQUERY k FOR @lines", DM_KEYWORD},
        {"WITH CURSOR k CATQUERY k TO @lines", DM_KEYWORD},
        {"CATQUERY k TO @nowhere", 32878},
        {"CATQUERY k TO @lines COLOR", DM_KEYWORD},
        {"CATQUERY k TO @lines SEPARATOR x", 32896},
        {"CATQUERY k TO @lines SEPARATOR 'x", 32896},
        {"CATQUERY k TO FILE /no/such/dir/x", 32850},
        {"REDIRECT k TO /no/such/dir/x", 32850},
    };
    // The failing statements run first on the same cursor, so the good one afterwards also shows
    // that they leave nothing behind to disturb it.
    for (const Case &c : errors)
        EXPECT_EQ(rc(c.statement), c.rc) << c.statement;
    ASSERT_EQ(rc("CATQUERY k TO @lines HEADING ON SEPARATOR '|'"), 0);
    ASSERT_EQ(rc("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(global_text("@lines", 1), "a");
    EXPECT_EQ(global_text("@lines", 2), "1");
    // Ten occurrences less one for the heading leave room for 9 of the 12 rows, so the last one
    // holds row 9 and the row count is 9, without the heading.
    EXPECT_EQ(global_text("@lines", 10), "9");
    EXPECT_EQ(global_text("@dmrowcount"), "9");
    /* CATQUERY alone ends it: the rows go to their variables again */
    ASSERT_EQ(rc("CATQUERY k"), 0);
    EXPECT_EQ(k()->catquery_buf, nullptr);
    EXPECT_EQ(k()->redirect_flags, 0u);
}

} // namespace
