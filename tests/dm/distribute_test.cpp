/*
 * distribute_test.cpp - where fetched rows go: destinations chosen by
 * alias or by column name, numbers and texts written by the field's own
 * edits, the field edits that run after a select writes, and clearing.
 */
#include <cstring>

#include "namelists.h"
#include "select_fixture.h"
#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/syncgroups.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "selgroup.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "entry_cells.h"

namespace {

// Runs scripted selects and checks which variables or fields receive the rows and in what form.
// Most tests build a screen, make it the model's current screen, describe columns and rows in a
// SelectScript and hand that to run(), which declares and executes cursor k. A column finds its
// destination by its own name unless an alias sends it elsewhere, and the destination's edits then
// shape the text. The number of occurrences available decides how many rows are asked for, which
// the script records in its asked list. Values are read back through the ordinary field calls, so
// the tests see what an application would see.
constexpr int FTYPE_EDIT = 16;
/* Widget type of a check box. */
constexpr uint8_t WT_CHECK = 7;
// An entry of this kind holds a setting number and a one-character value, ended by a zero byte.
constexpr int TM_PROP_EDIT = 60;
// Each number is stored in one byte of the entry, so it must not exceed 255.
enum { SETVALID = 145, SELVALIDATE = 195 };

// Keeps the screen builder beside the engine set-up, so a test can add widgets, edits and groups
// before it publishes the screen through the model.
class Distribute : public StmtTest {
  protected:
    ScreenBuilder sb;
    void SetUp() override
    {
        StmtTest::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        DM_ENGINE *e = dm_current();
        e->max_cursors = 8;
        // One fetch may then ask for several rows, which the tests on the asked list depend on.
        e->features |= DM_FEAT_MULTI_ROW_FETCH;
    }
    void TearDown() override
    {
        // The screen was built by this fixture's sb. The model's pointer is cleared before the
        // base tears down, so that it does not outlast the screen.
        model().current_screen = nullptr;
        StmtTest::TearDown();
    }
    static std::string field(const char *name, int occ = 1)
    {
        // Starts as an empty string, so a read that writes nothing gives an empty result instead
        // of stray bytes.
        char buffer[256] = "";
        sm_i_getfield(buffer, name, occ);
        return buffer;
    }
    /* Amounts stand at the right of their field. */
    static std::string amount_field(const char *name, int occ = 1)
    {
        // Only leading blanks are removed, so "     $0.50" gives "$0.50". A text of blanks alone
        // becomes empty, which is how a null amount is recognised.
        std::string text = field(name, occ);
        return text.erase(0,
                          text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    }
    /* A currency edit: decimals, thousands separator, currency at the left. */
    void amount(WIDGET_REC *w, int decimals, const char *currency)
    {
        // The layout is positional: the decimals appear twice, then the separator and the letter
        // for the left side, and the currency text must come last because a zero byte ends it.
        // With 2 and "$", 1234.5 is written as $1,234.50.
        std::vector<unsigned char> p = {
            0,   0,  0, 0, 0, '.', '.', static_cast<unsigned char>(decimals), static_cast<unsigned char>(decimals),
            ',', 'l'};
        for (const char *c = currency; *c; ++c)
            p.push_back(static_cast<unsigned char>(*c));
        p.push_back(0);
        sb.edit_bytes(w, CURRED, p);
    }
    /* Declares and runs "k" against a scripted select; the cursor's
     * settings may be made in between. */
    int run(const SelectScript &s, void (*settings)(DM_CURSOR *) = nullptr)
    {
        // The order is fixed: DECLARE already needs the scripted driver, and the settings need the
        // cursor that DECLARE makes, but must be in place before EXECUTE distributes the first
        // rows. A failed DECLARE returns at once, so settings never gets a missing cursor. As
        // settings is a plain function pointer, the lambdas passed to it cannot capture anything.
        script_select(driver(0), s);
        int rc = dm_dbms("DECLARE k CURSOR FOR SELECT * FROM t");
        if (rc)
            return rc;
        if (settings)
            settings(dm_cursor_find("k"));
        return dm_dbms("EXECUTE k");
    }
};

TEST_F(Distribute, AliasesChooseTheDestination)
{
    for (const char *name : {"@x", "@y", "@z", "@c1", "@c3"})
        ASSERT_EQ(global_var_create(name, 8, 1), 0);
    SelectScript s;
    s.columns = {{"@c1", DM_COL_CHAR, 8}, {"@y", DM_COL_CHAR, 8}, {"@c3", DM_COL_CHAR, 8}};
    s.rows = {{"one", "two", "three"}};
    /* column 1 by number, column 3 by name; column 2 keeps its own name */
    ASSERT_EQ(run(s,
                  [](DM_CURSOR *k) {
                      // The list counts columns from 0, so 0 means the first column, @c1.
                      ASSERT_EQ(dm_name_list_add_number(&k->alias_list, 0, "@x"), 0);
                      ASSERT_EQ(dm_name_list_add_name(&k->alias_list, "@c3", "@z"), 0);
                  }),
              0)
        << retcode();
    EXPECT_EQ(global_text("@x"), "one");
    EXPECT_EQ(global_text("@y"), "two");
    EXPECT_EQ(global_text("@z"), "three");
    // An alias replaces the column's own name and does not add a second destination: @c1 and @c3
    // exist but stay empty.
    EXPECT_EQ(global_text("@c1"), "");
    EXPECT_EQ(global_text("@c3"), "");
}

TEST_F(Distribute, ProcedureBindingUsesTheColumnNames)
{
    for (const char *name : {"@x", "@c1"})
        ASSERT_EQ(global_var_create(name, 8, 1), 0);
    SelectScript s;
    s.columns = {{"@c1", DM_COL_CHAR, 8}};
    s.rows = {{"one"}};
    ASSERT_EQ(run(s,
                  [](DM_CURSOR *k) {
                      ASSERT_EQ(dm_name_list_add_number(&k->alias_list, 0, "@x"), 0);
                      // The flag switches the aliases off for this cursor. The alias to @x is
                      // still in the list, yet the value goes to @c1.
                      k->flags |= DM_CUR_PROC_BINDING;
                  }),
              0)
        << retcode();
    EXPECT_EQ(global_text("@c1"), "one");
    EXPECT_EQ(global_text("@x"), "");
}

TEST_F(Distribute, AliasListLookups)
{
    // A null handle is an empty list: lookups accept it and the first add turns it into a real
    // one.
    void *list = nullptr;
    EXPECT_EQ(dm_name_list_find_number(list, 0), nullptr);
    ASSERT_EQ(dm_name_list_add_number(&list, 2, "third"), 0);
    ASSERT_EQ(dm_name_list_add_name(&list, "cust_no", "custno"), 0);
    EXPECT_STREQ(dm_name_list_find_number(list, 2), "third");
    // Adding number 2 alone creates nothing for the numbers below it.
    EXPECT_EQ(dm_name_list_find_number(list, 0), nullptr);
    EXPECT_STREQ(dm_name_list_find_name(list, "cust_no"), "custno");
    // Names must match in full, so the beginning of cust_no does not find it.
    EXPECT_EQ(dm_name_list_find_name(list, "cust"), nullptr);
    // Takes the address of the handle so that it can set it to null, leaving an empty list again.
    dm_name_list_free(&list);
    EXPECT_EQ(list, nullptr);
}

TEST_F(Distribute, NumbersAreWrittenByTheFieldsEdits)
{
    struct Case {
        const char *name;
        int ftype;          /* FTYPE data type and precision, 0 none */
        int decimals;       /* currency edit decimals, -1 none */
        const char *format; /* FORMAT entry, or null */
        const char *value;
        const char *want;
    };
    // An integer field rounds to the nearest whole number: 2.6 gives 3 and -7.2 gives -7. Without
    // edits a number loses its trailing zeros, so 2.50 becomes 2.5 and 3.00 becomes 3. In dbl the
    // low four bits hold the type, 8, and the bits above them the precision, 2, so 2.5 is written
    // as 2.50.
    const Case cases[] = {
        {"i", 3, -1, nullptr, "2.6", "3"},
        {"neg", 3, -1, nullptr, "-7.2", "-7"},
        {"plain", 0, -1, nullptr, "2.50", "2.5"},
        {"whole", 0, -1, nullptr, "3.00", "3"},
        {"dbl", 8 | (2 << 4), -1, nullptr, "2.5", "2.50"},
        {"amt", 0, 2, nullptr, "1234.5", "$1,234.50"},
        {"fmt", 0, -1, "%.3", "2.5", "2.500"},
    };
    SelectScript s;
    int row = 1;
    for (const Case &c : cases) {
        WIDGET_REC *w = sb.widget(row++, 0, 14, c.name);
        if (c.ftype)
            sb.edit_bytes(w, FTYPE_EDIT, {static_cast<unsigned char>(c.ftype), 0});
        if (c.decimals >= 0)
            amount(w, c.decimals, "$");
        // Column and widget share a name, which is how each value finds its field without an
        // alias.
        s.columns.push_back({c.name, DM_COL_DOUBLE, 8});
    }
    model().current_screen = sb.screen();
    std::vector<ScriptValue> values;
    // Values are added in the order of the columns above; a different order would put them into
    // the wrong fields.
    for (const Case &c : cases)
        values.emplace_back(c.value);
    s.rows = {values};
    // The format list is keyed by column name, so only fmt is affected: its three decimals turn
    // 2.5 into 2.500.
    ASSERT_EQ(run(s, [](DM_CURSOR *k) { ASSERT_EQ(dm_name_list_add_name(&k->format_list, "fmt", "%.3"), 0); }), 0)
        << retcode();
    for (const Case &c : cases)
        EXPECT_EQ(amount_field(c.name), c.want) << c.name;
}

TEST_F(Distribute, TextsIntoAmountFieldsTakeTheAmountEdits)
{
    WIDGET_REC *a = sb.widget(1, 0, 14, "amt", 3);
    amount(a, 2, "$");
    sb.widget(5, 0, 14, "txt", 3);
    model().current_screen = sb.screen();
    SelectScript s;
    // Both columns are delivered as characters, so the difference between the results comes from
    // the currency edit of amt alone.
    s.columns = {{"amt", DM_COL_CHAR, 12}, {"txt", DM_COL_CHAR, 12}};
    s.rows = {{"1234.5", ""}, {"0.5", "b"}, {std::nullopt, std::nullopt}};
    ASSERT_EQ(run(s), 0) << retcode();
    EXPECT_EQ(amount_field("amt", 1), "$1,234.50");
    EXPECT_EQ(amount_field("amt", 2), "$0.50");
    // A null does not pass through the currency edit as zero: the field is empty, not $0.00.
    EXPECT_EQ(amount_field("amt", 3), "");
    // Three occurrences in each destination, so three rows are asked for in one fetch.
    EXPECT_EQ(select_script().asked.at(0), 3);
    /* an empty text is one blank, which reads back as empty */
    EXPECT_EQ(field("txt", 1), "");
    EXPECT_EQ(field("txt", 2), "b");
}

TEST_F(Distribute, SettingsMarkOrValidateWrittenOccurrences)
{
    struct Case {
        const char *name;
        int setting; /* 0 none */
        const char *value;
        bool valid;
    };
    // The first case is the baseline: a value written by a select does not by itself count as
    // validated. SETVALID acts on y and not on n, and SELVALIDATE also takes a capital Y.
    const Case cases[] = {
        {"none", 0, "y", false},
        {"mark", SETVALID, "y", true},
        {"markno", SETVALID, "n", false},
        {"check", SELVALIDATE, "Y", true},
    };
    SelectScript s;
    int row = 1;
    for (const Case &c : cases) {
        WIDGET_REC *w = sb.widget(row++, 0, 6, c.name);
        if (c.setting)
            sb.edit_bytes(w, TM_PROP_EDIT,
                          {static_cast<unsigned char>(c.setting), static_cast<unsigned char>(c.value[0]), 0});
        s.columns.push_back({c.name, DM_COL_CHAR, 6});
    }
    model().current_screen = sb.screen();
    // One value for each case, in the same order. The check below works out the expected letter
    // from the case's position, so the fourth case, check, must hold d.
    s.rows = {{"a", "b", "c", "d"}};
    ASSERT_EQ(run(s), 0) << retcode();
    for (const Case &c : cases) {
        EXPECT_EQ(sm_i_bitop(c.name, 1, BIT_TST, N_VALIDED), c.valid ? 1 : 0) << c.name;
        EXPECT_EQ(field(c.name), std::string(1, static_cast<char>('a' + (&c - cases)))) << c.name;
    }
}

TEST_F(Distribute, SubscriptedAliasTakesOneRowIntoItsOccurrence)
{
    sb.widget(1, 0, 6, "arr", 3);
    model().current_screen = sb.screen();
    // Every occurrence gets a known text first, so a write outside the chosen one would show.
    for (int occ = 1; occ <= 3; ++occ)
        ASSERT_EQ(sm_i_putfield("arr", occ, "keep"), 0);
    SelectScript s;
    s.columns = {{"c", DM_COL_CHAR, 6}};
    s.rows = {{"x"}, {"y"}};
    ASSERT_EQ(run(s, [](DM_CURSOR *k) { ASSERT_EQ(dm_name_list_add_number(&k->alias_list, 0, "arr[2]"), 0); }), 0)
        << retcode();
    // The subscript leaves one occurrence as destination, so one row is asked for although two are
    // ready and the array has three places. The row y is never written.
    EXPECT_EQ(select_script().asked.at(0), 1);
    EXPECT_EQ(field("arr", 1), "keep");
    EXPECT_EQ(field("arr", 2), "x");
    EXPECT_EQ(field("arr", 3), "keep");
}

TEST_F(Distribute, NegativeOccurStartsAtTheCurrentFieldsOccurrence)
{
    WIDGET_REC *w = sb.widget(1, 0, 6, "arr", 4);
    model().current_screen = sb.screen();
    // Elements count from 0 and occurrences from 1, so this puts the cursor on occurrence 3.
    sb.screen()->cur_field = &w->elements[2];
    SelectScript s;
    s.columns = {{"arr", DM_COL_CHAR, 6}};
    s.rows = {{"x"}, {"y"}, {"z"}};
    ASSERT_EQ(run(s, [](DM_CURSOR *k) { k->start_occ = -1; }), 0) << retcode();
    // From occurrence 3 of 4 there is room for two rows, 3 and 4. The third row, z, is left
    // unfetched and nothing is written above the start.
    EXPECT_EQ(select_script().asked.at(0), 2);
    EXPECT_EQ(field("arr", 2), "");
    EXPECT_EQ(field("arr", 3), "x");
    EXPECT_EQ(field("arr", 4), "y");
}

TEST_F(Distribute, SynchronisedArraysKeepOnlyTheRowsWithData)
{
    WIDGET_REC *a = sb.widget(1, 0, 6, "a", 2);
    WIDGET_REC *b = sb.widget(1, 10, 6, "b", 2);
    model().current_screen = sb.screen();
    // Both widgets show two elements but get scrolling data behind them, so eight occurrences can
    // be stored below.
    ARRAY_INFO *ia = array_info_attach(a, 10, 0, 1);
    ARRAY_INFO *ib = array_info_attach(b, 10, 0, 1);
    ASSERT_TRUE(ia && ib);
    ASSERT_EQ(array_scroll_init(ia), 0);
    ASSERT_EQ(array_scroll_init(ib), 0);
    SYNC_REC *g = sync_group_new_named(sb.screen(), "g");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    for (int occ = 1; occ <= 8; ++occ)
        ASSERT_EQ(sm_i_putfield("a", occ, "old"), 0);
    // Only a was written. The synchronised group makes b hold the same number of occurrences,
    // which is the state the select has to shrink.
    ASSERT_EQ(ib->held_count, 8u);
    SelectScript s;
    s.columns = {{"a", DM_COL_CHAR, 6}};
    s.rows = {{"x"}, {"y"}};
    ASSERT_EQ(run(s), 0) << retcode();
    EXPECT_EQ(field("a", 1), "x");
    EXPECT_EQ(field("a", 2), "y");
    EXPECT_EQ(field("a", 3), "");
    /* the old rows were emptied and the group no longer counts them */
    EXPECT_EQ(ia->held_count, 2u);
    // The select names only a, but b must shrink to two as well, or the rows of the two arrays
    // would no longer line up.
    EXPECT_EQ(ib->held_count, 2u);

    /* a second execution of the cursor, with the group scrolled down: the
       rows show from the first again */
    for (int occ = 1; occ <= 8; ++occ)
        ASSERT_EQ(sm_i_putfield("a", occ, "old"), 0);
    // The scroll is requested on a alone. The next check shows that b moved with it, so both
    // arrays start away from their first row.
    ASSERT_EQ(sm_ascroll(a->elements[0].field_no, 7), 7);
    ASSERT_EQ(ib->first_shown, 7);
    s.rows = {{"z"}};
    // Installs the one-row result for the same cursor; k is executed again without being declared
    // again.
    script_select(driver(0), s);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(ia->first_shown, 1);
    EXPECT_EQ(ib->first_shown, 1);
    EXPECT_EQ(field("a", 1), "z");
    // Occurrence 2 held old text before this execution, so one shorter result must still clear
    // what it does not fill.
    EXPECT_EQ(field("a", 2), "");
}

TEST_F(Distribute, GroupGetsItsDefaultSelectionBeforeTheRows)
{
    model_entry_cells_fill();
    WIDGET_REC *w = sb.widget(1, 0, 3, "c", 3);
    w->widget_type = WT_CHECK;
    // A check box group lets several members be selected at once, which is why 2 and 3 can both be
    // on before the select runs.
    sb.group("g", {w}, GP_CKBOX);
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_select("g", 2), 0);
    ASSERT_EQ(sm_select("g", 3), 0);
    SelectScript s;
    // The column names the group, not the widget c, and its value "1" is the number of the member
    // to select.
    s.columns = {{"g", DM_COL_CHAR, 3}};
    s.rows = {{"1"}};
    ASSERT_EQ(run(s), 0) << retcode();
    /* the old selections went before the row chose its member */
    EXPECT_EQ(sm_isselected("g", 1), 1);
    EXPECT_EQ(sm_isselected("g", 2), 0);
    EXPECT_EQ(sm_isselected("g", 3), 0);
}

TEST_F(Distribute, TextOfAColumnDeclaredDoubleIsReadAsANumber)
{
    WIDGET_REC *i = sb.widget(1, 0, 8, "i");
    // An integer edit on i only; t and s have none, so what differs between those two comes from
    // the column type.
    sb.edit_bytes(i, FTYPE_EDIT, {3, 0});
    sb.widget(2, 0, 8, "t");
    sb.widget(3, 0, 8, "s");
    model().current_screen = sb.screen();
    SelectScript s;
    s.columns = {{"i", DM_COL_CHAR, 8}, {"t", DM_COL_CHAR, 8}, {"s", DM_COL_CHAR, 8}};
    s.rows = {{"2.6", "2.50", "2.50"}};
    // Comes before the two actions below, which replace parts of the scripted driver; installed
    // afterwards, it could put its own answers back.
    script_select(driver(0), s);
    /* the first two are declared as doubles, delivered as their texts */
    driver(0).actions[DM_REQ_DESCRIBE] = [](DM_ENGINE *e) {
        const auto &cols = select_script().columns;
        size_t n = static_cast<size_t>(e->arg_index);
        // Columns are asked for by number from 1. A number outside the list is answered with a
        // name length of 0, which means there is no such column.
        if (n < 1 || n > cols.size()) {
            e->arg_int = 0;
            return 0;
        }
        std::strcpy(e->arg_text, cols[n - 1].name.c_str());
        e->arg_int = static_cast<int>(cols[n - 1].name.size());
        e->arg_index = e->arg_type = 8;
        // n below 3 makes columns 1 and 2 doubles, while the third stays a character column for
        // comparison.
        e->arg_flags = (n < 3 ? DM_COL_DOUBLE : DM_COL_CHAR) | DM_COL_INDICATORS;
        return 0;
    };
    driver(0).actions[DM_REQ_COLUMN_BUFFERS] = [](DM_ENGINE *e) {
        auto *c = static_cast<DM_RESULT_COLUMN *>(e->arg_ptr);
        // Only the type bits are exchanged and the other flags are kept. The values now arrive as
        // text, although the column was described as a double.
        c->bind_flags = (c->bind_flags & ~static_cast<unsigned>(DM_COL_TYPE_MASK)) | DM_COL_CHAR;
        // One more than the column width of 8, which leaves room for a terminating zero.
        c->buf_len = 9;
        return 0;
    };
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT i, t, s FROM t"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(field("i"), "3");
    // t and s received the same text, 2.50. The column described as a double was read as a number
    // and lost its last zero; the character column kept its text unchanged.
    EXPECT_EQ(field("t"), "2.5");
    EXPECT_EQ(field("s"), "2.50");
}

} // namespace
