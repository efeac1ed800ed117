/*
 * Runs whole assignment statements through calc_assign_run and reads the results back as field
 * texts. Each test builds its own screen, with fields() or straight from sb_, and a statement can
 * reach its destination only once model().current_screen is set. Some tests add more on top: the
 * real property system, or C functions registered with sm_install. Those that install the property
 * system end with props_reset, since the fixture's TearDown does not call it.
 */
#include "calc_fixture.h"

#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/model/screenstack.h"
#include "korv/qpl.h"
#include "korv/foundation/smmem.h"
#include "props_cells.h"

namespace {
using Assign = CalcTest;
constexpr int CURRED_EDIT = 47, SDATE_EDIT = 45;

TEST_F(Assign, StatementsStoreTheirValues)
{
    fields({{"total", 12}, {"price", 10}, {"qty", 10}, {"a", 10}, {"b", 10}});
    put("price", "2.5");
    put("qty", "3");
    EXPECT_EQ(calc_assign_run(0, 0, "total = price * qty", nullptr), 0);
    EXPECT_EQ(get("total"), "7.5");
    // The %.2 prefix fixes the stored text at two decimals, so the same product, 2.5 * 3, now
    // reads 7.50 and not 7.5.
    EXPECT_EQ(calc_assign_run(0, 0, "%.2 total = price * qty", nullptr), 0);
    EXPECT_EQ(get("total"), "7.50");
    // A semicolon separates statements in one text, and ## joins strings, so b receives x and y
    // together.
    EXPECT_EQ(calc_assign_run(0, 0, "a = 1; b = 'x' ## 'y'", nullptr), 0);
    EXPECT_EQ(get("a"), "1");
    EXPECT_EQ(get("b"), "xy");
    // The hex literal is an integer, 2 * 16 = 32, and is stored as decimal text.
    EXPECT_EQ(calc_assign_run(0, 0, "a = 0x20", nullptr), 0);
    EXPECT_EQ(get("a"), "32");
    // The C literal puts a single backslash in front of the name; the statement still stores into
    // a.
    EXPECT_EQ(calc_assign_run(0, 0, "\\a = 5", nullptr), 0);
    EXPECT_EQ(get("a"), "5");
}

TEST_F(Assign, StatementErrors)
{
    fields({{"a", 10}, {"b", 10}});
    // error_at is the offset from the start of text. In "a = 1 b = 2" it is 6, the b that follows
    // a finished statement; in "a = 1 / 0" it is 6 as well, the slash and not the zero.
    struct Row {
        const char *text;
        int rc;
        long error_at;
    } rows[] = {
        {"a = 1 b = 2", SM_EXCESS, 6},
        {"a 1", SM_EQUALS, 2},
        {"1 = a", SM_DESTINATION, 0},
        {"", SM_NOARGS, 0},
        {"%t a = 1", SM_FORMAT, 0},
        {"a = 1 / 0", SM_DZERO, 6},
        {"nowhere = 1", SM_DESTINATION, 0},
    };
    for (const Row &r : rows) {
        const char *at = nullptr;
        EXPECT_EQ(calc_assign_run(0, 0, r.text, &at), r.rc) << r.text;
        // A call that leaves the position null is checked by its return code alone.
        if (at) {
            EXPECT_EQ(at - r.text, r.error_at) << r.text;
        }
    }
    EXPECT_EQ(calc_assign_run(0, -1, "a = 1", nullptr), SM_FNUM);
    /* Statements before a failing one have been stored. */
    put("a", "");
    EXPECT_EQ(calc_assign_run(0, 0, "a = 4; b = 1 +", nullptr), SM_ORAND);
    EXPECT_EQ(get("a"), "4");
    // For the empty text sm_calc answers -1, where calc_assign_run gave SM_NOARGS.
    EXPECT_EQ(sm_calc(0, 0, ""), -1);
    EXPECT_EQ(sm_calc(0, 0, "b = 3"), 0);
    EXPECT_EQ(get("b"), "3");
}

// Positions count from 1 and the field is 10 long. Without a length the store replaces the whole
// tail, so name(3) turns abcdef into abXY. With a length, a short value is padded with blanks:
// name(2, 3) = 'X' writes X and two blanks. A start past the text fills the gap with blanks, and
// what falls beyond position 10 is dropped: name(9, 5) keeps only WX, and name(11) stores nothing
// yet still returns 0.
TEST_F(Assign, SubstringStores)
{
    fields({{"name", 10}});
    struct Row {
        const char *before, *statement, *after;
    } rows[] = {
        {"abcdef", "name(3, 2) = 'XY'", "abXYef"},
        {"abcdef", "name(3) = 'XY'", "abXY"},
        {"abc", "name(8, 2) = 'XY'", "abc    XY"},
        {"abcdef", "name(3, 0) = 'XY'", "abcdef"},
        {"abcdef", "name(1) = 'XY'", "XY"},
        {"abcdef", "name(2, 3) = 'X'", "aX  ef"},
        {"abc", "name(9, 5) = 'WXYZ'", "abc     WX"},
        {"abc", "name(11) = 'Z'", "abc"},
    };
    for (const Row &r : rows) {
        // The field is refilled for each row, so no row depends on the store before it.
        put("name", r.before);
        EXPECT_EQ(calc_assign_run(0, 0, r.statement, nullptr), 0) << r.statement;
        EXPECT_EQ(get("name"), r.after) << r.statement;
    }
}

TEST_F(Assign, SumLengthAndDates)
{
    sb_.widget(0, 0, 10, "amounts", 4);
    sb_.widget(5, 0, 10, "x");
    WIDGET_REC *start = sb_.widget(6, 0, 10, "start");
    WIDGET_REC *due = sb_.widget(7, 0, 10, "due");
    sb_.edit(start, SDATE_EDIT, "n%0m/%0d/%4y");
    sb_.edit(due, SDATE_EDIT, "n%0m/%0d/%4y");
    model().current_screen = sb_.screen();
    ASSERT_EQ(sm_i_putfield("amounts", 1, "1.5"), 0);
    ASSERT_EQ(sm_i_putfield("amounts", 2, "2"), 0);
    ASSERT_EQ(sm_i_putfield("amounts", 3, "4"), 0);
    // Only three of the four occurrences are filled; the empty one adds nothing: 1.5 + 2 + 4 =
    // 7.5.
    EXPECT_EQ(calc_assign_run(0, 0, "x = @sum(amounts)", nullptr), 0);
    EXPECT_EQ(get("x"), "7.5");
    // Arrays, reals and integers mix in one sum: 7.5 + 1 + 2 = 10.5.
    EXPECT_EQ(calc_assign_run(0, 0, "x = @sum(amounts, 1, 0x2)", nullptr), 0);
    EXPECT_EQ(get("x"), "10.5");
    EXPECT_EQ(calc_assign_run(0, 0, "x = @length('ab', 'cde')", nullptr), 0);
    EXPECT_EQ(get("x"), "5");
    EXPECT_EQ(calc_assign_run(0, 0, "x = @sum(nowhere)", nullptr), SM_FNUM);
    put("start", "12/15/1999");
    // The sum is a day number that the date field's format turns back into text: 16 days reach
    // 12/31/1999 and 14 more reach 01/14/2000.
    EXPECT_EQ(calc_assign_run(0, 0, "due = @date(start) + 30", nullptr), 0);
    EXPECT_EQ(get("due"), "01/14/2000");
    // A plain number put into a date field is taken as a day number too, and this one is refused.
    EXPECT_EQ(calc_assign_run(0, 0, "due = 3012155", nullptr), SM_INVDATE);
    // @date takes a quoted text as well as a bare date, and the difference is in days.
    EXPECT_EQ(calc_assign_run(0, 0, "x = @date('12/31/1999') - @date(12/30/1999)", nullptr), 0);
    EXPECT_EQ(get("x"), "1");
}

TEST_F(Assign, ObjectsGoThroughThePropertySystem)
{
    /* The real property system over one screen "main" holding "total". */
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    sb_.widget(0, 0, 10, "total");
    // The @screen('main') lookups below find the screen by this name; an unmatched name such as
    // 'other' gives SM_PR_OBJECT.
    sb_.screen()->name = sm_strdup("main");
    model().current_screen = sb_.screen();
    window_state().display_top = sb_.screen();
    EXPECT_EQ(calc_assign_run(0, 0, "@screen('main')!@widget('total') = 'hi'", nullptr), 0);
    EXPECT_EQ(get("total"), "hi");
    Evaluated e = eval("@screen('main')!@widget('total') ## '!'");
    EXPECT_EQ(e.rc, 0);
    EXPECT_EQ(e.text, "hi!");
    EXPECT_EQ(calc_assign_run(0, 0, "@widget('total') = 'there'", nullptr), 0);
    EXPECT_EQ(get("total"), "there");
    EXPECT_EQ(eval("@screen('other')!@widget('total')").rc, SM_PR_OBJECT);
    EXPECT_EQ(eval("@screen('main')!@widget('none')").rc, SM_PR_OBJECT);
    // Without quotes main is read as a field name, and no such field exists, so the error is
    // SM_FNUM and not an object error.
    EXPECT_EQ(eval("@screen(main)").rc, SM_FNUM);
    /* An id the property system handed out names the same widget. */
    std::string by_id = "@id(" + std::to_string(sm_prop_widget_id(PROP_SPACE_API, PR_CURSCREEN, "total")) + ") = 'id'";
    EXPECT_EQ(calc_assign_run(0, 0, by_id.c_str(), nullptr), 0);
    EXPECT_EQ(get("total"), "id");
    EXPECT_EQ(calc_assign_run(0, 0, "@id(999999) = 'id'", nullptr), SM_PR_OBJECT);
    // display_top points at the screen held by sb_, and TearDown clears only current_screen by
    // name, so the pointer is dropped here.
    window_state().display_top = nullptr;
    props_reset();
}

TEST_F(Assign, TheApplicationsNumericSwitchStoresNumberTextsAsNumbers)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    fields({{"a", 10}, {"b", 10}});
    put("b", "007.50");
    EXPECT_EQ(calc_assign_run(0, 0, "a = b", nullptr), 0);
    EXPECT_EQ(get("a"), "007.50");
    // With the switch off the text 007.50 was copied unchanged; with it on the text is read as a
    // number, so leading and trailing zeros go.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, sm_prop_name_to_id("qor5_fmt_is_numeric"), 1), 0);
    EXPECT_EQ(calc_assign_run(0, 0, "a = b", nullptr), 0);
    EXPECT_EQ(get("a"), "7.5");
    props_reset();
}

// Arguments seen by the latest two_args call; -1 means it has not run.
int last_a_null = -1;
int last_i = -1;
std::string last_s;
// s may be null, so that is recorded apart from an empty string. The answer i + 1 differs from the
// argument, which shows that x received the return value.
extern "C" int two_args(const char *s, int i)
{
    last_a_null = s == nullptr;
    last_s = s ? s : "";
    last_i = i;
    return i + 1;
}
// The static string keeps the returned pointer valid until the next call overwrites it. s must not
// be null.
extern "C" const char *shout(const char *s)
{
    static std::string out;
    out = std::string(s) + "!";
    return out.c_str();
}

TEST_F(Assign, PrototypedFunctionsFromExpressions)
{
    fields({{"x", 12}});
    char f_name[] = "f(s,i)";
    char g_name[] = "g(s)";
    FNC_ENTRY rows[] = {
        {f_name, reinterpret_cast<sm_func_t>(two_args), 0, 0x08, 0, 0},
        {g_name, reinterpret_cast<sm_func_t>(shout), 0, 0x08 | 0x04, 0, 0},
    };
    int count = 2;
    sm_install(20, rows, &count);
    // @NULL arrives as a null pointer and 2.9 is cut to 2 for the int parameter, so f returns 3.
    EXPECT_EQ(calc_assign_run(0, 0, "x = f(@NULL, 2.9)", nullptr), 0);
    EXPECT_EQ(last_a_null, 1);
    EXPECT_EQ(last_i, 2);
    EXPECT_EQ(get("x"), "3");
    // 3000000000 is above the int limit of 2147483647, and the call is refused, not wrapped.
    EXPECT_EQ(calc_assign_run(0, 0, "x = f('a', 3000000000)", nullptr), SM_SYNTAX);
    // An argument left out at the end arrives as 0 for an int parameter.
    EXPECT_EQ(calc_assign_run(0, 0, "x = f('abc')", nullptr), 0);
    EXPECT_EQ(last_s, "abc");
    EXPECT_EQ(last_i, 0);
    EXPECT_EQ(calc_assign_run(0, 0, "x = g('hi') ## '?'", nullptr), 0);
    EXPECT_EQ(get("x"), "hi!?");
    /* sm_calc is a builtin of list 20 itself. */
    EXPECT_EQ(calc_assign_run(0, 0, "x = sm_calc(0, 0, 'x = 9')", nullptr), 0);
    // The inner statement stores 9 first; the outer one then overwrites it with sm_calc's return
    // code, 0.
    EXPECT_EQ(get("x"), "0");
}

std::string raw_seen;
char rawc_name[] = "rawc";
char rawp_name[] = "rawp";
extern "C" int raw_call(const char *text)
{
    raw_seen = text ? text : "(null)";
    return 5;
}

TEST_F(Assign, AFunctionWithoutPrototypeGetsTheCallText)
{
    fields({{"x", 20}});
    /* A control function, and a function of list 20 without prototype
       (which the lookup marks as taking the raw text). */
    struct Case {
        int list;
        char *name;
        const char *text;
        // The function sees everything from its own name to the end of the statement, even the +
        // 2. The calculator still adds the 2 itself, so x becomes 5 + 2 = 7.
        const char *seen;
    } cases[] = {
        {17, rawc_name, "x = rawc(1, 'a b') + 2", "rawc(1, 'a b') + 2"},
        {20, rawp_name, "x = rawp(1, 'a b') + 2", "rawp(1, 'a b') + 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        FNC_ENTRY rows[] = {{c.name, reinterpret_cast<sm_func_t>(raw_call), 0, 0, 0, 0}};
        int count = 1;
        sm_install(c.list, rows, &count);
        // Emptied so that a function that was not called cannot pass on an older text.
        raw_seen.clear();
        EXPECT_EQ(calc_assign_run(0, 0, c.text, nullptr), 0);
        EXPECT_EQ(raw_seen, c.seen);
        EXPECT_EQ(get("x"), "7");
    }
}

TEST_F(Assign, AmountFieldsStoreReals)
{
    WIDGET_REC *w = sb_.widget(0, 0, 10, "amt");
    sb_.edit_bytes(w, CURRED_EDIT, {0, 0, 1, 0, 0, '.', '.', 2, 2, 0, 0, 0, 0, 0, 0, 0, 0});
    model().current_screen = sb_.screen();
    // A quoted value is a string and is stored as written, while the number 3 below takes the
    // field's amount format and gets two decimals.
    EXPECT_EQ(calc_assign_run(0, 0, "amt = '2'", nullptr), 0);
    EXPECT_EQ(get("amt"), "2");
    EXPECT_EQ(calc_assign_run(0, 0, "amt = 3", nullptr), 0);
    EXPECT_EQ(get("amt"), "3.00");
}
} // namespace
