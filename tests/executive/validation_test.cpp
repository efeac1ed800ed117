/*
 * Checks what happens when a field, group, grid or container is validated, entered or left: the
 * text checks, the functions called, the flags set and the messages shown. The fixture replaces
 * the function lookup, function call and message output with fakes that append to one shared event
 * list, so a test can compare results and their exact order. A test builds a screen, makes it
 * current with use, attaches edits and then runs the operation. Field flags and cursor position
 * are read back through the current screen, which must therefore be set at that point.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "entrycells.h"
#include "entryexit.h"
#include "fieldval.h"
#include "installint.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/optmenu.h"
#include "korv/foundation/options.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "korv/executive/execinstall.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "test_windows.h"
#include "selgroup.h"
#include "valstate.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"
#include "entry_cells.h"

/* Of the message layer. */
using err_print_hook_fn = int (*)(const char *text, int line_end);
err_print_hook_fn err_print_hook_set(err_print_hook_fn fn);

namespace {

enum { CPROG = 7, CALC = 10, CKDIGIT_EDIT = 15, FE_CPROG = 37, TABLOOK = 44, FX_CPROG = 50 };

// One list for all fakes, in order of arrival. The hooks are plain function pointers and cannot
// capture a test's own list, so they reach it through this function.
std::vector<std::string> &events()
{
    static std::vector<std::string> e;
    return e;
}

/* The text of a message while no message file is loaded. */
std::string unloaded(int msgno) { return "<" + std::to_string(msgno / 4096) + "-" + std::to_string(msgno % 4096) + ">"; }

/* Rows the fake bridge hands out, by name. */
struct Row {
    std::string name;
    FNC_ENTRY entry;
};
FNC_ENTRY &row(const char *name)
{
    // Each row sits in its own allocation, so references handed out stay valid when the vector
    // grows. Rows last for the whole run, and the same name gives the same entry.
    static std::vector<std::unique_ptr<Row>> rows;
    for (auto &r : rows)
        if (r->name == name)
            return r->entry;
    rows.push_back(std::make_unique<Row>(Row{name, {}}));
    // The name pointer is taken once the row is in its final place: a short string keeps its
    // characters inside the object, and moving it would leave the pointer behind.
    rows.back()->entry.name = rows.back()->name.data();
    return rows.back()->entry;
}

/* What the next function call does besides being recorded. */
int (*&call_action())(FNC_ENTRY *)
{
    // Null means that the call is recorded and answers 0. SetUp clears it, so an action does not
    // carry over to the next test.
    static int (*action)(FNC_ENTRY *) = nullptr;
    return action;
}

// Gives the installed default row an address to hold; the fake call records the row's name without
// running it.
int default_field_function(int, char *, int, int) { return 0; }

class Validation : public ::testing::Test {
  protected:
    // The resets come first, and the hooks and fakes are put in afterwards so that they are in
    // place when the test starts.
    void SetUp() override
    {
        model_reset();
        exec_reset();
        options_reset();
        install_reset();
        data_entry_install();
        data_cells().ref_parse = calc_reference_eval;
        model_entry_cells_fill();
        events().clear();
        call_action() = nullptr;
        err_print_hook_set([](const char *text, int) {
            // Leading blanks are dropped and lines of blanks ignored, so one message leaves one
            // event.
            while (*text == ' ')
                ++text;
            if (*text)
                events().push_back(std::string("msg ") + text);
            return 0;
        });
        ValidationCells &c = validation_state().cells;
        // Any name is found, so a test can name a function in an edit without installing it.
        c.func_lookup = [](int, const char *name) { return &row(name); };
        c.func_call = [](int type, FNC_ENTRY *entry, intptr_t, void *data) -> intptr_t {
            std::string what = entry->name ? entry->name : "default";
            // Only field calls are known to carry a FIELD_CALL, so the cast depends on the call
            // type.
            if (type == CALL_FIELD)
                what += " " + std::to_string(static_cast<FIELD_CALL *>(data)->field_number);
            events().push_back("call " + what);
            return call_action() ? call_action()(entry) : 0;
        };
    }
    void TearDown() override
    {
        // The hook goes first, so nothing shown during the resets is recorded.
        err_print_hook_set(nullptr);
        exec_reset();
        install_reset();
        options_reset();
        model_reset();
    }
    static SCREEN_REC *use(ScreenBuilder &b)
    {
        model().current_screen = b.screen();
        return b.screen();
    }
    /* The object's edit list replaced by items of (type, text), in order. */
    static void edits(void *w, std::initializer_list<std::pair<int, const char *>> items)
    {
        // An item is a length byte, a type byte and the text with its closing zero; the length
        // counts all of these, so "check" gives 6 + 2 = 8. A zero length ends the list. As the
        // length is one byte, a text may have at most 252 characters.
        std::vector<unsigned char> list;
        for (const auto &[type, text] : items) {
            size_t n = std::strlen(text) + 1;
            list.push_back(static_cast<unsigned char>(n + 2));
            list.push_back(static_cast<unsigned char>(type));
            list.insert(list.end(), text, text + n);
        }
        list.push_back(0);
        ASSERT_EQ(edit_list_set(obj_ext_chain(w), list.data(), list.size()), 0);
    }
    static bool validated(int field) { return sm_bitop(field, BIT_TST, N_VALIDED) == 1; }
};

TEST_F(Validation, CheckDigitsOfBothFamilies)
{
    // Type 10 follows the Luhn rule: doubling every second digit of 79927398713 from the right
    // gives a sum of 70, a multiple of 10, while a final 0 gives 67. Hyphens are passed over, too
    // few digits fail, and type 3 checks nothing.
    struct Case {
        const char *text;
        int type, minimum, answer;
    } cases[] = {
        {"79927398713", 10, 0, 0},  {"79927398710", 10, 0, -1}, {"7992-7398-713", 10, 0, 0},
        {"12", 10, 5, -1},          {"12345674", 11, 0, 0},     {"12345675", 11, 0, -1},
        {"0", 10, 1, 0},            {"anything", 3, 0, 0},      {"", 10, 1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_ckdigit(0, c.text, 0, c.type, c.minimum), c.answer) << c.text << " type " << c.type;
    EXPECT_TRUE(events().empty()) << "field 0 reports nothing";
}

TEST_F(Validation, CheckDigitFailureNamesTheReason)
{
    ScreenBuilder b;
    b.widget(1, 0, 12, "card");
    b.widget(2, 0, 12, "other");
    use(b);
    // The cursor starts on the other field, so the move to field 1 can be seen.
    sm_gofield(2);
    // Two digits are fewer than the minimum of 5, which is reported as its own reason and not as a
    // wrong check digit.
    EXPECT_EQ(sm_ckdigit(1, "12", 0, 10, 5), -1);
    EXPECT_EQ(sm_ckdigit(1, "79927398710", 0, 10, 0), -1);
    EXPECT_EQ(events(), (std::vector<std::string>{"msg " + unloaded(SM_TOO_FEW_DIGITS), "msg " + unloaded(SM_CKDIGIT)}));
    EXPECT_EQ(model().current_screen->cur_field->field_no, 1) << "the cursor goes to the field";
    sm_putfield(1, "79927398713");
    // A null text makes the check read the field, which now holds a valid number.
    EXPECT_EQ(sm_ckdigit(1, nullptr, 0, 10, 0), 0) << "the field's own text";
}

TEST_F(Validation, TypedComparisons)
{
    // COMPARE_DIGIT passes over punctuation and leading zeros, so "1-2" equals "12".
    // COMPARE_NUMERIC takes sign and decimals into account, so "-0" equals "0.00". Type 0 goes by
    // characters, which puts "7" above "20" and "100" below it.
    struct Case {
        const char *value, *limit;
        int type, sign;
    } cases[] = {
        {"7", "5", COMPARE_DIGIT, 1},       {"007", "7", COMPARE_DIGIT, 0},  {"1-2", "12", COMPARE_DIGIT, 0},
        {"12", "100", COMPARE_DIGIT, -1},   {"-0", "0.00", COMPARE_NUMERIC, 0}, {"-2", "-1.5", COMPARE_NUMERIC, -1},
        {"1.50", "1.5", COMPARE_NUMERIC, 0}, {"10", "9", COMPARE_NUMERIC, 1},  {"-10", "-9", COMPARE_NUMERIC, -1},
        {"+3", "-3", COMPARE_NUMERIC, 1},   {"7", "20", 0, 1},               {"100", "20", 0, -1},
    };
    for (const Case &c : cases) {
        int r = typed_compare(c.value, c.limit, c.type);
        // Only the sign of the result is compared, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.value << " vs " << c.limit << " type " << c.type;
    }
}

TEST_F(Validation, RangesFormFromNeighbouringLimits)
{
    ScreenBuilder b;
    WIDGET_REC *digits = b.widget(1, 0, 5, "d");
    WIDGET_REC *text = b.widget(2, 0, 5, "t");
    WIDGET_REC *lone = b.widget(3, 0, 5, "l");
    b.widget(4, 0, 5, "none");
    // This bit makes field 1 a digit field, whose limits are compared by value.
    digits->elements[0].flags[0] |= 1;
    use(b);
    // Limits pair up with their neighbour in either order, giving 1 to 5 and 10 to 20 here. The
    // value 7 lies in the gap between them and fails.
    edits(digits, {{RANGEL, "1"}, {RANGEH, "5"}, {RANGEH, "20"}, {RANGEL, "10"}});
    // The same ranges on a plain field go by characters: "100" sorts between "1" and "5" and
    // passes, though as a number it lies outside both.
    edits(text, {{RANGEL, "1"}, {RANGEH, "5"}, {RANGEL, "10"}, {RANGEH, "20"}});
    // A low limit without a high one beside it refuses even the value 1.
    edits(lone, {{RANGEL, "1"}});
    struct Case {
        const char *value;
        int field, answer;
    } cases[] = {
        {"7", 1, -1}, {"007", 1, -1}, {"12", 1, 0}, {"3", 1, 0},
        {"7", 2, -1}, {"100", 2, 0},  {"3", 2, 0},  {"1", 3, -1}, {"anything", 4, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(range_check(c.value, c.field, 0), c.answer) << c.value << " in field " << c.field;
    EXPECT_EQ(events().back(), "msg " + unloaded(SM_OUTRANGE));
}

TEST_F(Validation, FieldSearchAndWildcards)
{
    ScreenBuilder b;
    b.widget(1, 0, 6, "a");
    b.widget(2, 0, 6, "b");
    b.widget(3, 0, 6, "c");
    use(b);
    sm_putfield(1, "apple");
    sm_putfield(2, "pear");
    sm_putfield(3, "pear");
    sm_bitop(2, BIT_SET, N_TPROTECT);
    int occ = -1;
    EXPECT_EQ(field_search("pear", &occ, 6), 3) << "a tab-protected field is passed over";
    EXPECT_EQ(occ, 0);
    // Empty text is not searched for, and "appl" does not find "apple": the whole value must
    // agree.
    EXPECT_EQ(field_search("", &occ, 6), 0);
    EXPECT_EQ(field_search("appl", &occ, 6), 0);
    // The pattern must cover the text to its end, so "*b" fails on "abc". A star may stand for
    // nothing, while ? needs exactly one character.
    struct Case {
        const char *text, *pattern;
        int answer;
    } cases[] = {{"aba", "*a", 0}, {"abc", "a?c", 0}, {"abc", "a*", 0}, {"abc", "*b", -1},
                 {"", "*", 0},     {"ab", "a?c", -1}, {"x.mnu", "*.mnu", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(wildcard_match(c.text, c.pattern), c.answer) << c.text << " ~ " << c.pattern;
}

TEST_F(Validation, StepsRunInTheirFixedOrder)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "f");
    use(b);
    edits(w, {{CPROG, "check"}, {QPLTEXT, "proc"}, {CALC, "f = 1"}});
    static FNC_ENTRY def[] = {{const_cast<char *>("deffn"), reinterpret_cast<sm_func_t>(default_field_function), 0, 0, 0, 0}};
    int one = 1;
    sm_install(SLOT_FIELD_DEFAULT, def, &one);
    ValidationCells &c = validation_state().cells;
    c.debugger = [](int cls, int event, void *, int) {
        events().push_back("debugger " + std::to_string(cls) + "." + std::to_string(event));
    };
    // The comma expression records the event and then yields 0, which counts as success and lets
    // the next step run.
    c.java_event = [](int request, void *, int, int, int) { return events().push_back("java " + std::to_string(request)), 0; };
    c.qpl_text_run = [](void *, int, char *, int, int) { return events().push_back("qpl"), 0; };
    c.calc_assign = [](int, int, const char *text) { return events().push_back(std::string("calc ") + text), 0; };
    c.tm_field_event = [](int request, int, int, int, const char *) {
        return events().push_back("tm " + std::to_string(request)), 0;
    };
    sm_putfield(1, "abc");
    EXPECT_EQ(sm_fval(1), 0);
    // The field's own function comes before the default one. The two debugger events enclose the
    // functions and the QPL text; the calculation and the transaction event follow after them.
    EXPECT_EQ(events(), (std::vector<std::string>{"debugger 7.2", "java 4", "call check 1", "call deffn 1", "qpl",
                                                  "debugger 7.3", "calc f = 1", "tm 6"}));
    EXPECT_TRUE(validated(1));
}

/* The amount edit is a binary record: its empty-format byte is a flag,
   and the byte before it may be 0. */
TEST_F(Validation, AmountEditFormatsAnEmptyFieldOnlyWhenAsked)
{
    const struct {
        uint8_t empty_zero;
        uint8_t code;
        const char *text, *after;
    } cases[] = {
        {1, 0, "", "    0.00"},
        {0, 0, "", ""},
        {0, 0, "5", "    5.00"},
        {1, 0, "5", "    5.00"},
    };
    for (const auto &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 8, "amt");
        AMOUNT a{};
        // With a code of 0 the record holds a zero byte in its middle, so it is stored below by
        // its size and not as a string.
        a.amt_code = c.code;
        a.amt_fill = ' ';
        a.amt_empty_zero = c.empty_zero;
        a.amt_round = '.';
        a.amt_decimal = '.';
        a.amt_min_dec = 2;
        a.amt_max_dec = 2;
        a.amt_currency_pos = 'l';
        ASSERT_EQ(edit_put(obj_ext_chain(w), CURRED, &a, sizeof a), 0);
        use(b);
        sm_putfield(1, c.text);
        EXPECT_EQ(sm_fval(1), 0) << c.text;
        char out[32] = {};
        sm_getfield(out, 1);
        EXPECT_STREQ(out, c.after) << "empty format " << int(c.empty_zero) << ", text \"" << c.text << "\"";
        // The builder goes away at the end of this pass, so the model must not keep pointing at
        // its screen.
        model().current_screen = nullptr;
    }
}

TEST_F(Validation, MustFillIsCheckedOnlyOnAFieldWithData)
{
    // The field is five characters wide. Having to be full is not the same as being required: an
    // empty field passes, two characters fail and five pass.
    const struct {
        const char *text;
        int result;
    } cases[] = {
        {"", 0},
        {"ab", -1},
        {"abcde", 0},
    };
    for (const auto &c : cases) {
        ScreenBuilder b;
        b.widget(1, 0, 5, "f");
        use(b);
        sm_bitop(1, BIT_SET, N_FILLED);
        sm_putfield(1, c.text);
        events().clear();
        EXPECT_EQ(sm_fval(1), c.result) << '"' << c.text << '"';
        std::vector<std::string> shown;
        if (c.result)
            shown.push_back("msg " + unloaded(SM_MUSTFILL));
        EXPECT_EQ(events(), shown) << '"' << c.text << '"';
        model().current_screen = nullptr;
    }
}

/* Selection widgets (types 4 to 11) skip the text checks. */
TEST_F(Validation, SelectionWidgetsSkipTheTextChecks)
{
    // The field is required and left empty, so -1 shows that the text checks ran and 0 that they
    // were skipped. Types 3 and 12 lie just outside the selection range.
    const struct {
        int type;
        int result;
    } cases[] = {{3, -1}, {4, 0}, {8, 0}, {11, 0}, {12, -1}};
    for (const auto &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 5, "f");
        w->widget_type = static_cast<uint8_t>(c.type);
        use(b);
        sm_bitop(1, BIT_SET, N_REQD);
        EXPECT_EQ(sm_fval(1), c.result) << "type " << c.type;
        model().current_screen = nullptr;
    }
}

/* A grid with no_validation validates neither its members nor itself. */
TEST_F(Validation, GridWithoutValidationSkipsMembersAndItself)
{
    // Static, because the service hooks below are plain function pointers and their lambdas cannot
    // capture locals.
    static BOX_REC *grid = nullptr;
    static WIDGET_REC *member = nullptr;
    static bool no_validation = false;
    ScreenBuilder b;
    grid = b.box(0, 0, 2, 10);
    grid->box_flags = BX_GRID;
    member = b.widget(1, 0, 5, "m");
    use(b);
    edits(member, {{CPROG, "member_check"}});
    edits(grid, {{CPROG, "grid_check"}});
    grid_services().grid_of = [](WIDGET_REC *w) { return w == member ? grid : nullptr; };
    grid_services().grid_no_validation = [](BOX_REC *g) { return g == grid && no_validation ? 1 : 0; };
    int field = member->elements[0].field_no;
    sm_bitop(field, BIT_SET, N_REQD);
    // The same empty required field is used in both passes. With validation off it passes and
    // nothing is recorded. With it on, the missing entry is reported and ends the field's
    // validation before member_check is called; the grid's own function runs from the separate
    // grid_validate call.
    for (bool off : {true, false}) {
        no_validation = off;
        events().clear();
        EXPECT_EQ(sm_fval(field), off ? 0 : -1) << off;
        EXPECT_EQ(grid_validate(&member->elements[0], 0), 0) << off;
        std::vector<std::string> seen;
        if (!off)
            seen = {"msg " + unloaded(SM_RENTRY), "call grid_check"};
        EXPECT_EQ(events(), seen) << off;
    }
    // The fake services refer to objects of this test's builder, so they are taken out again.
    grid_services_reset();
}

TEST_F(Validation, RequiredFieldHoldingItsNullValueIsEmpty)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "f");
    WIDGET_REC *d = b.widget(2, 0, 5, "d");
    // The first character of the edit is not part of the null text: the value that counts as empty
    // is "none".
    b.edit(w, NULLFLD, "nnone");
    use(b);
    sm_bitop(1, BIT_SET, N_REQD);
    sm_bitop(2, BIT_SET, N_REQD);
    d->elements[0].flags[0] |= 1;
    sm_putfield(1, "none");
    sm_putfield(2, "--");
    EXPECT_EQ(sm_fval(1), -1);
    EXPECT_EQ(sm_fval(2), -1) << "a digit field of punctuation only";
    EXPECT_EQ(events(), (std::vector<std::string>{"msg " + unloaded(SM_RENTRY), "msg " + unloaded(SM_RENTRY)}));
    EXPECT_FALSE(validated(1));
    // One digit among the punctuation is enough to satisfy the required check.
    sm_putfield(2, "-4");
    EXPECT_EQ(sm_fval(2), 0);
}

TEST_F(Validation, ValidedSkipsOnlyTheTextChecks)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "f");
    use(b);
    edits(w, {{CPROG, "check"}});
    sm_bitop(1, BIT_SET, N_REQD);
    // Marking the field as validated beforehand lets the empty required field pass, yet its
    // function is still called.
    sm_bitop(1, BIT_SET, N_VALIDED);
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"call check 1"}));
    EXPECT_TRUE(validated(1));
}

TEST_F(Validation, FunctionMovingTheCursorSucceedsWithoutValided)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "f");
    b.widget(2, 0, 5, "g");
    use(b);
    edits(w, {{CPROG, "mover"}});
    sm_gofield(1);
    // The function answers 0 but leaves the cursor on another field, so validation succeeds
    // without marking field 1 as validated.
    call_action() = [](FNC_ENTRY *) { return sm_gofield(2), 0; };
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_FALSE(validated(1));
    // The cursor goes back each time, since a move is judged against where it stood before the
    // call.
    sm_gofield(1);
    EXPECT_EQ(field_function_call("mover", 1, nullptr, 0, 0), 1) << "succeeded, cursor moved";
    sm_gofield(1);
    call_action() = [](FNC_ENTRY *) { return 5; };
    // The nonzero answer 5 is not passed on; the caller sees -2 because the cursor stayed put.
    EXPECT_EQ(field_function_call("mover", 1, nullptr, 0, 0), -2) << "failed in place";
}

TEST_F(Validation, FunctionClosingTheScreenFails)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "f");
    use(b);
    edits(w, {{CPROG, "closer"}});
    // The function itself reports success. The failure comes from the screen being gone when it
    // returns.
    call_action() = [](FNC_ENTRY *) {
        model().current_screen = nullptr;
        return 0;
    };
    EXPECT_EQ(sm_fval(1), -1);
    // Flags are read through the current screen, so it is put back before the field is asked for
    // its state.
    model().current_screen = b.screen();
    EXPECT_FALSE(validated(1));
}

TEST_F(Validation, FvalRefusesBadArguments)
{
    ScreenBuilder b;
    b.widget(1, 0, 5, "f");
    use(b);
    // A bad occurrence, a field number beyond the last and field 0 answer -2, apart from the -1 of
    // a value that fails validation.
    EXPECT_EQ(sm_o_fval(1, -1), -2);
    EXPECT_EQ(sm_o_fval(2, 0), -2);
    EXPECT_EQ(sm_o_fval(0, 0), -2);
    sm_bitop(1, BIT_SET, N_REQD);
    sm_bitop(1, BIT_SET, N_VPROTECT);
    EXPECT_EQ(sm_fval(1), 0) << "a VPROTECT occurrence is never validated";
}

TEST_F(Validation, GroupEntryAnsweringOneFailsAndIsNotRecorded)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "f");
    GROUP_REC *g = b.group("g", {w});
    SCREEN_REC *s = use(b);
    sm_gofield(1);
    // The group entry works on the group under the cursor, so the test depends on this.
    ASSERT_EQ(s->cur_group, g);
    validation_state().cells.java_event = [](int request, void *, int, int, int) { return request == JV_GROUP_ENTRY ? 1 : 0; };
    // The refused entry leaves the recorded group at 0, which lets the second call below enter it
    // afresh.
    EXPECT_EQ(group_entry_run(K_USER), -1);
    EXPECT_EQ(screen_entered(s).group, 0);
    // With no event cell set the step is passed over, and the entry succeeds and is recorded.
    validation_state().cells.java_event = nullptr;
    EXPECT_EQ(group_entry_run(K_USER), 0);
    EXPECT_EQ(screen_entered(s).group, g->group_no);
    EXPECT_EQ(sm_n_gval("nothing"), -2);
}

TEST_F(Validation, ExitWithValidationSkipsButtonsAndRunsTheExitFunction)
{
    ScreenBuilder b;
    WIDGET_REC *button = b.widget(1, 0, 5, "ok");
    WIDGET_REC *plain = b.widget(2, 0, 5, "p");
    // Type 4 is one of the selection widgets, so the required flag set below has no effect on it.
    button->widget_type = 4;
    use(b);
    edits(button, {{FX_CPROG, "leave_ok"}});
    edits(plain, {{FX_CPROG, "leave_p"}});
    sm_bitop(1, BIT_SET, N_REQD);
    sm_bitop(2, BIT_SET, N_REQD);
    sm_gofield(1);
    field_entry_run(K_NORMAL);
    // The second argument asks for validation. The button is left without a check, and its exit
    // function runs.
    EXPECT_EQ(field_exit_run(K_NORMAL, 1), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"call leave_ok 1"}));
    events().clear();
    sm_gofield(2);
    field_entry_run(K_NORMAL);
    EXPECT_EQ(field_exit_run(K_NORMAL, 1), -1) << "a required plain field is validated";
    // The failed validation stops the exit before leave_p is called, so only the message appears.
    EXPECT_EQ(events(), (std::vector<std::string>{"msg " + unloaded(SM_RENTRY)}));
    EXPECT_EQ(screen_entered(model().current_screen).field, 2) << "still entered";
}

/* Leaving an option menu marks its item list stale, so its next use sees
 * items changed meanwhile. */
TEST_F(Validation, LeavingAnOptionMenuBuildsItsListAgainOnTheNextUse)
{
    enum { WT_OPTION = 8, ED_ITEMS = 26, ED_DROP_DOWN = 87 };
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "terms");
    w->widget_type = WT_OPTION;
    b.edit_bytes(w, ED_DROP_DOWN, {OPT_SOURCE_ITEMS, 0, 0});
    // Stores the text as the nth item, replacing the one already there, which is how the list is
    // changed behind the menu's back.
    auto item = [w](int n, const std::string &text) {
        ASSERT_EQ(edit_put_nth(obj_ext_chain(w), ED_ITEMS, n, text.c_str(), text.size() + 1), 0);
    };
    item(1, "Cash");
    item(2, "Later");
    SCREEN_REC *s = use(b);
    // The first build keeps a copy of the item texts, which is what goes stale below.
    ASSERT_NE(optmenu_build_list(w, 0), nullptr);
    item(2, "30 days");
    EXPECT_STREQ(optmenu_item_text(optmenu_build_list(w, 0), 2), "Later") << "a built list is kept while on the field";
    sm_gofield(1);
    field_entry_run(K_NORMAL);
    // Exit without validation is enough to mark the list stale.
    ASSERT_EQ(field_exit_run(K_NORMAL, 0), 0);
    EXPECT_STREQ(optmenu_item_text(optmenu_build_list(w, 0), 2), "30 days");
    // The lists belong to the screen, so they are released while it still exists.
    optmenu_lists_free(s);
}

TEST_F(Validation, ContainerMembersValidateInAscendingFieldOrder)
{
    ScreenBuilder b;
    BOX_REC *deck = b.box(0, 0, 8, 20);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *card = b.widget(0, 0, 5, "card");
    WIDGET_REC *members[3];
    members[0] = b.widget(3, 0, 5, "c");
    members[1] = b.widget(1, 0, 5, "a");
    members[2] = b.widget(2, 0, 5, "b", 2);
    card->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(deck, card, -1), 0);
    use(b);
    // The attach order is c, a, b, whereas the calls must come by rising field number.
    for (WIDGET_REC *w : members) {
        ASSERT_EQ(container_member_attach(nullptr, card, nullptr, w), 0);
        edits(w, {{CPROG, "check"}});
    }
    // Validating the card validates its members. The one-element members give one call each and
    // the two-element b gives two, hence four; the card has no function of its own.
    EXPECT_EQ(sm_fval(1), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"call check 2", "call check 3", "call check 4", "call check 5"}));
}

TEST_F(Validation, UngroupedRadioButtonsFormOneChoice)
{
    ScreenBuilder b;
    for (const char *name : {"r1", "r2", "r3"})
        b.widget(1, 0, 3, name)->widget_type = 6;
    b.widget(5, 0, 3, "text");
    use(b);
    EXPECT_EQ(field_select_item(1, 0), 0);
    // The buttons belong to no group, yet selecting one must clear the others as in a
    // single-choice group.
    EXPECT_EQ(field_select_item(2, 0), 0);
    EXPECT_EQ(field_selected_bit_op(1, 0, BIT_TST), 0) << "the second deselects the first";
    EXPECT_EQ(field_selected_bit_op(2, 0, BIT_TST), 1);
    // The answer 1 tells that the button was already selected, where 0 means a new selection.
    EXPECT_EQ(field_select_item(2, 0), 1) << "selecting the selected one keeps it";
    EXPECT_EQ(field_selected_bit_op(2, 0, BIT_TST), 1);
    EXPECT_EQ(field_select_item(4, 0), -1) << "a plain field takes no part";
}

/* Entering a list box of a single-choice group selects the entered item;
   a list box of another kind, or one whose value was only stored, is left
   as it is. */
TEST_F(Validation, EnteringASingleChoiceListBoxSelectsTheItem)
{
    // The three cases differ in whether the list box has a group and in its flags; only GP_SINGLE
    // makes the entry itself select the item.
    struct Case {
        const char *name;
        bool grouped;
        int group_flags;
        int selected;
    } cases[] = {
        {"single choice", true, GP_SINGLE, 1},
        {"any number", true, 0, 0},
        {"no group, value stored", false, 0, 0},
    };
    for (const Case &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 5, "lb", 3);
        w->widget_type = 9;
        if (c.grouped)
            b.group("g", {w}, c.group_flags);
        use(b);
        // A value is stored in the second item without selecting anything, so entering the first
        // must leave it unselected.
        if (!c.grouped)
            element_putfield(&w->elements[1], "two");
        sm_gofield(1);
        EXPECT_EQ(field_entry_run(K_USER), 0) << c.name;
        EXPECT_EQ(field_selected_bit_op(1, 0, BIT_TST), c.selected) << c.name;
        model().current_screen = nullptr;
    }
}

TEST_F(Validation, GroupValueAndItsStoredForm)
{
    // Both kinds allow one selected member at most; they differ in whether none is allowed.
    for (int flags : {static_cast<int>(GP_SINGLE), GP_SINGLE | static_cast<int>(GP_ZERO_OR_ONE)}) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 3, "r", 12);
        w->widget_type = 6;
        b.group("g", {w}, flags);
        use(b);
        char value[32] = {};
        EXPECT_EQ(sm_select("g", 3), 0);
        ASSERT_GE(sm_n_getfield(value, "g"), 0);
        // The number is padded to the width of the highest item number: 12 has two digits, so 3
        // becomes " 3".
        EXPECT_STREQ(value, " 3") << "member 3 of 12 items";
        sm_n_putfield("g", "0");
        // Storing "0" asks for no selection. A group that must have one member selected ignores
        // this and keeps 3; a zero-or-one group clears it.
        bool one = !(flags & GP_ZERO_OR_ONE);
        EXPECT_EQ(sm_isselected("g", 3), one ? 1 : 0) << flags;
        sm_n_putfield("g", "5");
        EXPECT_EQ(sm_isselected("g", 5), 1);
        model().current_screen = nullptr;
    }
}

TEST_F(Validation, TableLookupSearchesTheLookupScreen)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 6, "fruit");
    use(b);
    // Declared after the builder and so destroyed before it, which closes the lookup windows while
    // the form still exists.
    TestWindows windows;
    // The name must be known for the form to be found; it has no key bindings.
    windows.known["fruits"] = {};
    windows.layouts["fruits"] = [](ScreenBuilder &lookup) {
        lookup.widget(1, 0, 6, "x");
        lookup.widget(2, 0, 6, "y");
    };
    // Runs each time the lookup window opens, so both lookups below search the same two values.
    windows.on_open["fruits"] = [] {
        sm_putfield(1, "apple");
        sm_putfield(2, "pear");
    };
    // Window events go to the common list, where they can be compared in order with the messages.
    windows.log_to = &events();
    SCREEN_REC *form = b.screen();
    b.edit(w, TABLOOK, "fruits");
    sm_putfield(1, "pear");
    EXPECT_EQ(sm_fval(1), 0);
    // A match in the second field is enough, and the lookup window is closed again before
    // validation returns.
    EXPECT_EQ(events(), (std::vector<std::string>{"window fruits", "close fruits"}));
    EXPECT_EQ(model().current_screen, form);
    events().clear();
    sm_putfield(1, "plum");
    EXPECT_EQ(sm_fval(1), -1);
    // The message comes after the window has closed.
    EXPECT_EQ(events(), (std::vector<std::string>{"window fruits", "close fruits", "msg " + unloaded(SM_TABLOOK)}));
    // What the closing at the end of the test logs then stays out of the shared events.
    windows.log_to = &windows.log;
    model().current_screen = nullptr;
}

} // namespace
