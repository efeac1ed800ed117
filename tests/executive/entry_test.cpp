/*
 * Runs the data-entry loop, sm_input, on screens built in memory and checks what keys do to field
 * text, cursor, scrolling and the entry and exit functions. A typical test builds a screen, makes
 * it current with use(), places the cursor, queues keys and lets the loop read them, then looks at
 * the element text, the cursor's field, the bell count or the recorded events. Model, options,
 * input state and key queue are shared by the whole program, so the fixture resets before and
 * after a test, and tests that loop over cases undo their own settings. Keys pushed back are read
 * last in, first out, so they are queued in reverse.
 */
#include <string>
#include <vector>

#include "entrycells.h"
#include "fieldpos.h"
#include "function_bridge.h"
#include "inputsync.h"
#include "keyedit.h"
#include "keys_fixture.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "keyinput.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/gridservices.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "navigate.h"
#include "screen_builder.h"
#include "entry_cells.h"

/* Of the message layer; its header's names clash with key input's. */
using err_print_hook_fn = int (*)(const char *text, int line_end);
// The parameter type has to be kept in step with the message layer by hand, since no shared header
// lets the compiler compare the two.
err_print_hook_fn err_print_hook_set(err_print_hook_fn fn);

namespace {

// Returns the bridge's own list by reference, so clearing it here really empties the log before
// the next move.
std::vector<std::string> &events() { return FunctionBridge::events(); }
/* The widgets the grid and card cells answer for. */
WIDGET_REC *g_column = nullptr, *g_card = nullptr;
// Held outside the fixture because the grid lookup is a lambda without captures and can reach
// nothing but globals.
BOX_REC *g_grid = nullptr;

class DataEntry : public KeysTest {
  protected:
    // Resets come before the installs, so settings left by another test cannot reach the newly
    // installed services. The widget pointers are cleared because they would otherwise point into
    // an earlier test's screen.
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        data_entry_install();
        model_entry_cells_fill();
        FunctionBridge::install();
        bell_terminal();
        g_column = g_card = nullptr;
        g_grid = nullptr;
    }
    // The base fixture goes last, as it was set up first.
    void TearDown() override
    {
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    // Has to run before calls that work on the current screen, such as sm_gofield and sm_option
    // users in the loop. Screens made current this way share the id 5; tests with a second screen
    // give that one 9.
    static SCREEN_REC *use(ScreenBuilder &b)
    {
        SCREEN_REC *s = b.screen();
        s->screen_id = 5;
        model().current_screen = s;
        return s;
    }
    /* Keys read by sm_input, then the quit key that ends it. */
    static int input(std::initializer_list<int> keys, int mode = IN_AUTO)
    {
        std::vector<int> k(keys);
        // The quit key is pushed first so that it is read last. For {'1', '2'} the pushes are
        // quit, '2', '1', and the loop reads '1', '2', quit.
        sm_ungetkey(KEY_QUIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        int key;
        // sm_input also returns for other keys, such as XMIT, so it is called again until the quit
        // key comes back.
        while ((key = sm_input(mode)) != KEY_QUIT) {
        }
        return key;
    }
    static std::string text(WIDGET_REC *w, int k = 0)
    {
        // Takes the element's full width, so expected values carry their trailing blanks.
        return std::string(w->elements[k].text, w->elem_length);
    }
    static int cursor_field()
    {
        FIELD_REC *e = model().current_screen->cur_field;
        // Field numbers start at 1, which leaves 0 free for "no field".
        return e ? e->field_no : 0;
    }
};

TEST_F(DataEntry, ExitsRunInnermostFirstAndEntriesOutermostFirst)
{
    // The column sits in a grid, the grid's card sits in a deck, and "p" lies outside them. The
    // card's own field is number 1, the column's is 2 and that of "p" is 3, so going from 2 to 3
    // leaves each level at once.
    ScreenBuilder b;
    BOX_REC *deck = b.box(0, 0, 4, 40);
    deck->box_flags = BX_CONTAINER;
    g_grid = b.box(0, 0, 1, 10);
    g_grid->box_flags = BX_GRID;
    g_card = b.widget(0, 5, 1, "card");
    g_card->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(deck, g_card, -1), 0);
    g_column = b.widget(2, 0, 4, "a");
    b.widget(4, 0, 4, "p");
    ASSERT_EQ(container_member_attach(nullptr, g_card, nullptr, g_grid), 0);
    ASSERT_EQ(container_member_attach(nullptr, g_card, nullptr, g_column), 0);
    container_layout(deck);
    FunctionBridge::grid_functions(b, g_grid);
    FunctionBridge::card_functions(b, g_card);
    b.group("g", {g_column});
    grid_services().grid_of = [](WIDGET_REC *w) { return w == g_column ? g_grid : nullptr; };
    container_cells().card_function = card_function_run;
    SCREEN_REC *s = use(b);

    sm_gofield(2);
    // sm_gofield only places the cursor; the entry functions run when the sync compares that place
    // with what was last entered. It answers 1 when it had work to do.
    EXPECT_EQ(input_position_sync(0, 0), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"card entry", "grid entry", "group entry", "row entry", "field entry 2"}));
    EXPECT_EQ(input_position_sync(0, 0), 0) << "in step: nothing more to do";

    events().clear();
    sm_gofield(3);
    EXPECT_EQ(input_position_sync(0, 0), 1);
    EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2", "row exit", "group exit", "grid exit", "card exit",
                                                  "field entry 3"}));
    // The record of what is entered must drop group, grid and card along with their exits, or the
    // next sync would run those exits again.
    CURSOR_POS entered = screen_entered(s);
    EXPECT_EQ(entered.field, 3);
    EXPECT_EQ(entered.group, 0);
    EXPECT_EQ(entered.grid, nullptr);
    EXPECT_EQ(entered.card, nullptr);
    // This cell is global and is emptied by hand at the end.
    container_cells().card_function = nullptr;
}

TEST_F(DataEntry, MovingInsideAWordWrappedTextRunsNoExit)
{
    for (int compatible : {0, 1}) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(2, 0, 10, "memo", 3);
        // With this bit on all three elements, a move between them counts as staying in one text,
        // unless WW_COMPATIBLE asks for an exit and entry per element.
        for (int k = 0; k < 3; ++k)
            w->elements[k].flags[1] |= 0x40;
        SCREEN_REC *s = use(b);
        sm_option(WW_COMPATIBLE, compatible);
        // Each pass builds a new screen under the same id, so the window remembered from the
        // previous pass is forgotten first.
        input_state().window_id = 0;
        sm_gofield(1);
        input_position_sync(0, 0);
        events().clear();
        sm_gofield(2);
        input_position_sync(0, 0);
        if (compatible)
            EXPECT_EQ(events(), (std::vector<std::string>{"field exit 1", "field entry 2"}));
        else
            EXPECT_TRUE(events().empty());
        // The entered field follows the cursor even in the pass that ran no functions.
        EXPECT_EQ(screen_entered(s).field, 2);
        // The builder is local to the pass, so the model must not go on pointing at its screen.
        model().current_screen = nullptr;
    }
}

TEST_F(DataEntry, TabWrapsAndStaysWhenNothingCanTakeTheCursor)
{
    ScreenBuilder b;
    b.widget(1, 0, 3, "f1");
    b.widget(2, 0, 3, "f2");
    b.widget(3, 0, 3, "f3");
    use(b);
    sm_gofield(3);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(cursor_field(), 1);
    // With all three fields protected the search finds no target; the negative answer says so and
    // the cursor keeps its place.
    for (int f = 1; f <= 3; ++f)
        sm_bitop(f, BIT_SET, N_TPROTECT);
    EXPECT_LT(sm_tab(), 0);
    EXPECT_EQ(cursor_field(), 1);
}

TEST_F(DataEntry, TabSkipsAWidgetOnACardThatIsNotOnTop)
{
    ScreenBuilder b;
    BOX_REC *deck = b.box(0, 0, 10, 40);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *cards[2];
    // card_attach answers the card's index in the deck, and the first card is the one on top here.
    for (int i = 0; i < 2; ++i) {
        cards[i] = b.widget(1, 1 + 6 * i, 5);
        cards[i]->widget_type = WT_CONTAINER;
        ASSERT_EQ(card_attach(deck, cards[i], -1), i);
    }
    WIDGET_REC *first = b.widget(3, 2, 3, "first");
    WIDGET_REC *behind = b.widget(4, 2, 3, "behind");
    WIDGET_REC *last = b.widget(5, 2, 3, "last");
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, first), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[1], nullptr, behind), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, last), 0);
    container_layout(deck);
    use(b);
    // Field numbers are read from the elements because the two cards take up the first numbers.
    sm_gofield(first->elements[0].field_no);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(cursor_field(), last->elements[0].field_no);
    EXPECT_EQ(sm_backtab(), 0);
    EXPECT_EQ(cursor_field(), first->elements[0].field_no);
}

TEST_F(DataEntry, ProtectedNextFieldTargetContinuesAfterIt)
{
    ScreenBuilder b;
    WIDGET_REC *f1 = b.widget(1, 0, 3, "f1");
    b.widget(2, 0, 3, "f2");
    b.widget(3, 0, 3, "f3");
    b.widget(4, 0, 3, "f4");
    // The edit names f3 as the field that follows f1, so a tab from f1 passes over f2.
    b.edit(f1, NEXTFLD, "f3");
    use(b);
    sm_gofield(1);
    sm_tab();
    EXPECT_EQ(cursor_field(), 3) << "an enterable target is taken";
    // Once f3 is protected the search resumes from there, not from f1: the answer is f4, although
    // f2 could take the cursor.
    sm_bitop(3, BIT_SET, N_TPROTECT);
    sm_gofield(1);
    sm_tab();
    EXPECT_EQ(cursor_field(), 4) << "the search goes on after the protected target";
    int occ = 0;
    // The search counts fields from 0 while field numbers count from 1. Starting at index 0 with
    // edits ignored, it finds index 1, which is f2.
    EXPECT_EQ(field_search_enterable(0, &occ, NV_NO_EDITS, SEARCH_FORWARD), 1) << "without edits: after the start";
}

TEST_F(DataEntry, OccurrenceStepsWalkSynchronisedArraysRowByRow)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(2, 0, 4, "a", 3);
    WIDGET_REC *bb = b.widget(2, 10, 4, "b", 3);
    WIDGET_REC *c = b.widget(2, 20, 4, "c", 3);
    b.widget(8, 0, 4, "after");
    use(b);
    ARRAY_INFO *ia = array_info_attach(a, 10, 0, 1);
    ARRAY_INFO *ib = array_info_attach(bb, 10, 0, 1);
    ARRAY_INFO *ic = array_info_attach(c, 10, 0, 1);
    for (ARRAY_INFO *i : {ia, ib, ic})
        ASSERT_EQ(array_scroll_init(i), 0);
    // The links must close into a ring, so that the row can be walked starting from whichever
    // array holds the cursor.
    ia->ring_next = ib;
    ib->ring_next = ic;
    ic->ring_next = ia;
    for (WIDGET_REC *w : {a, bb, c})
        for (int o = 1; o <= 3; ++o)
            ASSERT_EQ(sm_o_putfield(widget_fldno(w), o, "x"), 0);

    std::vector<std::string> walk;
    // Index and occurrence together are the position, and the search updates the occurrence in
    // place. The start is a1, so nine steps cover the other eight cells and then "after", which is
    // no array and gets occurrence 0.
    int index = 0, occ = 1;
    for (int step = 0; step < 9; ++step) {
        index = field_search_enterable(index, &occ, NV_OCCURRENCES, SEARCH_FORWARD);
        ASSERT_GE(index, 0);
        walk.push_back(std::string(obj_name(model().current_screen->fields[index]->widget)) + std::to_string(occ));
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"b1", "c1", "a2", "b2", "c2", "a3", "b3", "c3", "after0"}));
}

TEST_F(DataEntry, ScreenWithoutFieldsLeavesMenuModeForTheDefaultHandler)
{
    ScreenBuilder b;
    SCREEN_REC *s = use(b);
    s->flags |= SF_MENU_MODE;
    // Even with nothing but the quit key to read, starting the loop corrects the mode and the
    // handler.
    EXPECT_EQ(input({}), KEY_QUIT);
    EXPECT_FALSE(s->flags & SF_MENU_MODE);
    EXPECT_EQ(input_state().handler, WidgetKeys::defaults);
}

TEST_F(DataEntry, ScreenWithoutEnterableFieldsRunsWithoutAField)
{
    ScreenBuilder b;
    b.widget(1, 0, 3, "f1");
    b.widget(2, 0, 3, "f2");
    SCREEN_REC *s = use(b);
    sm_bitop(1, BIT_SET, N_TPROTECT);
    sm_bitop(2, BIT_SET, N_TPROTECT);
    // The loop has to keep reading keys with no current field, or the quit key would not be
    // reached.
    EXPECT_EQ(input({'x'}), KEY_QUIT);
    EXPECT_EQ(s->cur_field, nullptr);
    EXPECT_FALSE(s->flags & SF_MENU_MODE);
    EXPECT_EQ(input_state().handler, WidgetKeys::defaults);
    EXPECT_EQ(bells(), 1) << "a letter with no field to go to is refused";
}

TEST_F(DataEntry, InputModeOutsideTheFourModesAnswersMinusOne)
{
    ScreenBuilder b;
    b.widget(1, 0, 3, "f1");
    use(b);
    // One value lies above the known modes; the other is -1, whose bits are all set, form flags
    // included.
    EXPECT_EQ(sm_input(7), -1);
    EXPECT_EQ(sm_input(-1), -1);
}

TEST_F(DataEntry, OnlyReturnRoutedKeysLeaveTheLoop)
{
    ScreenBuilder b;
    WIDGET_REC *f = b.widget(1, 0, 3, "f1");
    use(b);
    sm_gofield(1);
    // Pushed in reverse: 'z' is read first and stored, then XMIT ends the call.
    sm_ungetkey(XMIT);
    sm_ungetkey('z');
    EXPECT_EQ(sm_input(IN_AUTO), XMIT) << "typed characters stay in the loop";
    EXPECT_EQ(text(f), "z  ");
}

/* A handled key repaints what it changed, not the whole window. */
TEST_F(DataEntry, TypedCharacterMarksItsFieldNotTheWholeScreen)
{
    ScreenBuilder b;
    WIDGET_REC *f = b.widget(1, 0, 3, "f1");
    b.widget(2, 0, 3, "f2");
    SCREEN_REC *s = use(b);
    sm_gofield(1);
    // This first run does the work of entering the screen, and the flag is cleared only
    // afterwards, so whatever sets it later comes from the three keys.
    input({});
    s->flags &= ~uint32_t{SF_FULL_REFRESH};
    // 'z' leaves the cursor at offset 1, the right arrow moves it to 2, and the backspace deletes
    // the blank at 1, so the text still reads "z  ".
    input({'z', RARR, BKSP});
    EXPECT_EQ(text(f), "z  ");
    EXPECT_EQ(s->flags & SF_FULL_REFRESH, 0u);
}

TEST_F(DataEntry, FullFieldTabsToTheNextOne)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 2, "a");
    b.widget(2, 0, 2, "b");
    use(b);
    sm_gofield(1);
    // The second character fills the last position, and that is what moves the cursor on.
    input({'1', '2'});
    EXPECT_EQ(text(a), "12");
    EXPECT_EQ(cursor_field(), 2);
}

/* A paste ends in the field it began in: what does not fit is dropped (the
   terminal's driver rings the bell for it), in overstrike and insert mode. */
TEST_F(DataEntry, APasteStaysInTheFieldItBeganIn)
{
    for (int insert : {0, 1}) {
        ScreenBuilder b;
        WIDGET_REC *a = b.widget(1, 0, 4, "a");
        WIDGET_REC *c = b.widget(2, 0, 4, "c");
        use(b);
        *inquiry_int(I_INSMODE) = insert;
        sm_gofield(1);
        // The keys go through the terminal driver here, because it is the driver that knows a
        // paste from typing and counts what it drops.
        driver.paste("abcdefgh");
        driver.raw_at_ms(driver.now_ms(), KEY_QUIT);
        // Cleared before the loop reads, so the count covers this paste alone: eight characters
        // into four positions drop four.
        driver.paste_dropped = 0;
        while (sm_input(IN_AUTO) != KEY_QUIT) {
        }
        EXPECT_EQ(text(a), "abcd") << insert;
        EXPECT_EQ(text(c), "    ") << "the paste went on into the next field, insert " << insert;
        EXPECT_EQ(cursor_field(), 1) << insert;
        EXPECT_EQ(driver.paste_dropped, 4) << insert;
        /* Typed, the same keys go on into the next field. */
        sm_gofield(1);
        // The field is emptied first, since in insert mode a full field would refuse the typed
        // keys.
        element_putfield(&a->elements[0], "");
        driver.type("abcdef");
        driver.raw_at_ms(driver.now_ms(), KEY_QUIT);
        while (sm_input(IN_AUTO) != KEY_QUIT) {
        }
        EXPECT_EQ(text(c), "ef  ") << insert;
        *inquiry_int(I_INSMODE) = 0;
        model().current_screen = nullptr;
    }
}

TEST_F(DataEntry, NoTabFieldKeepsItsLastCharacterUnlessEndCharIsOff)
{
    for (int endchar : {1, 0}) {
        ScreenBuilder b;
        WIDGET_REC *a = b.widget(1, 0, 2, "a");
        b.widget(2, 0, 2, "b");
        // With this bit set a full field does not tab on, so the second key meets a last position
        // that already holds '2'. IN_ENDCHAR refuses the key there with a bell; switched off, the
        // key overwrites the '2'.
        a->elements[0].flags[1] |= 0x20;
        use(b);
        sm_option(IN_ENDCHAR, endchar);
        element_putfield(&a->elements[0], "12");
        bells_reset();
        input_state().window_id = 0;
        sm_gofield(1);
        input({'a', 'b'});
        EXPECT_EQ(text(a), endchar ? "a2" : "ab");
        EXPECT_EQ(bells(), endchar ? 1 : 0);
        EXPECT_EQ(cursor_field(), 1) << "no auto-tab";
        model().current_screen = nullptr;
    }
}

TEST_F(DataEntry, DeleteKeepsTheHyphenOfADigitField)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 5, "a");
    a->elements[0].flags[0] |= 1;
    use(b);
    element_putfield(&a->elements[0], "12-34");
    // The delete takes out the '2' and the digits behind it close up across the hyphen, which
    // keeps its place: "12-34" becomes "13-4 ".
    sm_off_gofield(1, 1);
    input({DELE});
    EXPECT_EQ(text(a), "13-4 ");
    sm_off_gofield(1, 2);
    bells_reset();
    input({DELE});
    EXPECT_EQ(bells(), 1) << "DELE on a literal";
    EXPECT_EQ(text(a), "13-4 ");
}

TEST_F(DataEntry, BackspaceAtTheFirstPositionDeletesNothing)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 4, "a");
    use(b);
    element_putfield(&a->elements[0], "abcd");
    sm_off_gofield(1, 0);
    input({BKSP});
    EXPECT_EQ(text(a), "abcd");
    // Pressing it at offset 0 is not treated as an error, so there is no bell.
    EXPECT_EQ(bells(), 0);
    // From offset 2 the 'b' at offset 1 goes, the rest moves left and the cursor ends where the
    // 'b' was.
    sm_off_gofield(1, 2);
    input({BKSP});
    EXPECT_EQ(text(a), "acd ");
    EXPECT_EQ(sm_disp_off(), 1);
}

TEST_F(DataEntry, YesNoFieldTakesEveryCharacterAtItsOnePosition)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 3, "a");
    b.widget(2, 0, 3, "b");
    a->elements[0].flags[0] |= 2;
    use(b);
    // The cursor starts at offset 2, yet the character is stored at offset 0.
    sm_off_gofield(1, 2);
    input({'y'});
    EXPECT_EQ(text(a), "y  ");
    EXPECT_EQ(cursor_field(), 2) << "the one position filled: auto-tab";
}

TEST_F(DataEntry, RefusedCharacterBeepsOrShowsAMessage)
{
    // CHAR_VAL_OPT chooses how a refusal is reported: 0 rings the bell, 1 sends a message. In both
    // passes the 'x' is dropped and the '7' still goes into the first position.
    for (int opt : {0, 1}) {
        ScreenBuilder b;
        WIDGET_REC *a = b.widget(1, 0, 3, "a");
        a->elements[0].flags[0] |= 1;
        use(b);
        sm_option(CHAR_VAL_OPT, opt);
        // The hook is a plain function pointer, so its lambda can reach only static data. A static
        // is initialised once, hence the separate reset for each pass.
        static int shown = 0;
        shown = 0;
        err_print_hook_set([](const char *text, int) {
            shown += *text != 0;
            return 0;
        });
        bells_reset();
        input_state().window_id = 0;
        sm_gofield(1);
        input({'x', '7'});
        EXPECT_EQ(text(a), "7  ") << opt;
        EXPECT_EQ(bells(), opt ? 0 : 1) << opt;
        EXPECT_EQ(shown, opt) << opt;
        // The hook is global and would otherwise go on counting messages after this pass.
        err_print_hook_set(nullptr);
        model().current_screen = nullptr;
    }
}

TEST_F(DataEntry, InsertModeRefusesAFullField)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 3, "a");
    use(b);
    element_putfield(&a->elements[0], "abc");
    sm_off_gofield(1, 1);
    *inquiry_int(I_INSMODE) = 1;
    // Inserting would push the 'c' out of the field, so the key is refused. With "ab" the trailing
    // blank gives way instead and the result is "axb".
    input({'x'});
    EXPECT_EQ(text(a), "abc");
    EXPECT_EQ(bells(), 1);
    element_putfield(&a->elements[0], "ab");
    sm_off_gofield(1, 1);
    input({'x'});
    EXPECT_EQ(text(a), "axb");
}

TEST_F(DataEntry, AltKeyIsRoutedLikeTheKeyWithoutIt)
{
    // The modifier is a bit set on top of the key code; routing has to look past it to find the
    // plain key's setting.
    EXPECT_EQ(key_route_byte(static_cast<int>(TAB) | static_cast<int>(QK_ALT_1)), key_route_byte(TAB));
    EXPECT_EQ(key_route_byte(HARD_HELP), EXECUTE);
    EXPECT_EQ(key_route_byte(FORM_GONE), RETURN);
}

TEST_F(DataEntry, XmitLastTurnsNlOnTheLastFieldIntoXmit)
{
    ScreenBuilder b;
    b.widget(1, 0, 3, "a");
    b.widget(2, 0, 3, "b");
    use(b);
    // The value 3 sets both bits, the one for NL and the one for TAB.
    sm_option(XMIT_LAST, 3);
    sm_gofield(1);
    sm_ungetkey(NL);
    sm_ungetkey(NL);
    EXPECT_EQ(sm_input(IN_AUTO), XMIT) << "the first NL moves, the second is on the last field";
    EXPECT_EQ(cursor_field(), 2);
}

/* ALT drops SHIFT with it: the key is routed like the bare key, never
   like its shifted form. */
TEST_F(DataEntry, AltDropsShiftForRouting)
{
    const struct {
        int base, alt, shift;
    } cases[] = {
        {TAB, QK_ALT_1, QK_SHFT_1},
        {'a', QK_ALT_1, QK_SHFT_1},
    };
    for (const auto &c : cases) {
        // Splitting a key, adding modifiers and joining it again gives the code the loop would
        // receive, which for a shifted key can be a different code altogether.
        int shifted = key_modifier_join(key_modifier_split(c.base) | c.shift);
        // If shift left the code unchanged, the two routings set below would fall on one key and
        // the comparison would prove nothing.
        ASSERT_NE(shifted, c.base) << c.base;
        // The plain and shifted keys get opposite routings, so the answer shows which of the two
        // was looked up.
        sm_keyoption(c.base, KEY_ROUTING, EXECUTE);
        sm_keyoption(shifted, KEY_ROUTING, RETURN);
        int key = key_modifier_join(key_modifier_split(c.base) | c.alt | c.shift);
        EXPECT_EQ(key_route_byte(key), key_route_byte(c.base)) << c.base;
        EXPECT_NE(key_route_byte(shifted), key_route_byte(c.base)) << c.base << ": without ALT the shift stays";
    }
}

/* Each XMIT_LAST bit turns its own key into XMIT on the last field. */
TEST_F(DataEntry, XmitLastBitsEachTakeTheirOwnKey)
{
    enum { BIT_NL = 1, BIT_TAB = 2 };
    const struct {
        int bits, key;
        bool xmit;
    } cases[] = {
        {BIT_TAB, TAB, true},
        {BIT_NL, TAB, false},
        {BIT_TAB, NL, false},
        {BIT_NL, NL, true},
    };
    for (const auto &c : cases) {
        ScreenBuilder b;
        b.widget(1, 0, 3, "a");
        b.widget(2, 0, 3, "b");
        use(b);
        sm_option(XMIT_LAST, c.bits);
        sm_gofield(2);
        // The quit key waits behind the tested key, so that a case without XMIT ends as well.
        sm_ungetkey(KEY_QUIT);
        sm_ungetkey(c.key);
        int key = sm_input(IN_AUTO);
        EXPECT_EQ(key == XMIT, c.xmit) << "bits " << c.bits << ", key " << c.key;
        // After an XMIT the quit key is still queued and must be read here, or it would end the
        // next pass before its own key.
        if (key != KEY_QUIT)
            while (sm_input(IN_AUTO) != KEY_QUIT) {
            }
        model().current_screen = nullptr;
    }
}

/* IN_FORM_CHANGE answers as soon as the watched screen is not current,
   IN_FORM_GONE only once it is no longer open. */
TEST_F(DataEntry, FormChangeAndFormGoneWithTheWatchedScreenBelow)
{
    const struct {
        int mode;
        bool gone;
    } cases[] = {
        {IN_FORM_CHANGE, true},
        {IN_FORM_GONE, false},
    };
    for (const auto &c : cases) {
        ScreenBuilder b1, b2;
        b1.widget(1, 0, 3, "a");
        b2.widget(1, 0, 3, "z");
        SCREEN_REC *watched = use(b1);
        // Static because the lambda below has no captures and still has to find the screen it
        // switches to.
        static SCREEN_REC *above = nullptr;
        above = b2.screen();
        above->screen_id = 9;
        // Links the watched screen under the new one, so it is covered but remains open. This is
        // what separates the two modes.
        above->below = watched;
        sm_gofield(1);
        // The switch happens inside the field's entry function, which runs while sm_input is
        // already at work and before it has read a key.
        FunctionBridge::answer() = [](const std::string &event) -> intptr_t {
            if (event == "field entry 1")
                model().current_screen = above;
            return 0;
        };
        sm_ungetkey(KEY_QUIT);
        sm_ungetkey('q');
        int key = sm_input(static_cast<int>(IN_AUTO) | c.mode);
        if (c.gone) {
            // The loop gave up before reading, so both queued keys are still there and are taken
            // off for the next pass.
            EXPECT_EQ(key, FORM_GONE) << c.mode;
            EXPECT_EQ(sm_getkey(), 'q') << "left for the caller";
            EXPECT_EQ(sm_getkey(), KEY_QUIT);
        } else {
            EXPECT_NE(key, FORM_GONE) << c.mode;
            // The call may have come back for some other key, so reading goes on to the end of the
            // queue.
            while (key != KEY_QUIT && key != FORM_GONE)
                key = sm_input(static_cast<int>(IN_AUTO) | c.mode);
        }
        // Undone before the two builders go out of scope, so that neither screen still refers to
        // the other.
        above->below = nullptr;
        model().current_screen = nullptr;
    }
}

TEST_F(DataEntry, FormChangeAnswersFormGone)
{
    ScreenBuilder b1, b2;
    b1.widget(1, 0, 3, "a");
    b2.widget(1, 0, 3, "z");
    use(b1);
    static SCREEN_REC *other = nullptr;
    // No link to the watched screen is made here: it is neither current nor below the current one.
    other = b2.screen();
    other->screen_id = 9;
    sm_gofield(1);
    FunctionBridge::answer() = [](const std::string &event) -> intptr_t {
        if (event == "field entry 1")
            model().current_screen = other;
        return 0;
    };
    sm_ungetkey('q');
    EXPECT_EQ(sm_input(static_cast<int>(IN_AUTO) | static_cast<int>(IN_FORM_CHANGE)), FORM_GONE);
    EXPECT_EQ(sm_getkey(), 'q') << "left for the caller";
    model().current_screen = nullptr;
}

TEST_F(DataEntry, HardItemSelectionFollowsEntryUntilValidated)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 3, "a");
    b.edit(a, HARDITM, "");
    use(b);
    sm_gofield(1);
    // Entering the field queues the item selection key, which the next sm_getkey then returns.
    input_position_sync(0, 0);
    EXPECT_EQ(sm_getkey(), HARD_ITSEL);
    // A validated field must not ask for the selection again on entry.
    a->elements[0].flags[0] |= FB0_VALIDED;
    sm_gofield(1);
    // Clearing the record of what is entered makes the next sync treat field 1 as newly entered;
    // otherwise it would find itself in step and do nothing.
    screen_entered_set(model().current_screen, CURSOR_POS{});
    input_position_sync(0, 0);
    sm_ungetkey('k');
    EXPECT_EQ(sm_getkey(), 'k');
}

TEST_F(DataEntry, RadioButtonTakesTheCursorInsideItsMark)
{
    ScreenBuilder b;
    WIDGET_REC *r = b.widget(1, 0, 6, "r");
    b.widget(2, 0, 6, "t");
    r->widget_type = 6;
    use(b);
    // The requested offset 4 becomes 1 on the radio button, while the ordinary field below keeps
    // it.
    EXPECT_EQ(sm_off_gofield(1, 4), 0);
    EXPECT_EQ(sm_disp_off(), 1);
    EXPECT_EQ(sm_off_gofield(2, 4), 0);
    EXPECT_EQ(sm_disp_off(), 4);
    EXPECT_EQ(sm_off_gofield(2, 40), 0);
    EXPECT_EQ(sm_disp_off(), 5) << "clamped into the field";
    // The screen has two fields, so number 3 is refused.
    EXPECT_EQ(sm_off_gofield(3, 0), -1);
}

TEST_F(DataEntry, NlMovesToTheNextLineAndHomeFromTheLast)
{
    ScreenBuilder b(5, 40);
    b.widget(1, 10, 3, "a");
    b.widget(1, 20, 3, "b");
    b.widget(2, 0, 3, "c");
    b.widget(4, 0, 3, "d");
    use(b);
    sm_gofield(1);
    // From "a" the move passes over "b", which is on the same line, to the first field further
    // down.
    sm_nl();
    EXPECT_EQ(cursor_field(), 3) << "the first field of a later line";
    sm_gofield(4);
    sm_nl();
    EXPECT_EQ(cursor_field(), 1) << "from the last line: home";
    EXPECT_EQ(sm_home(), 1);
}

TEST_F(DataEntry, ClearOnInputOnlyFromTheFieldStart)
{
    struct Case {
        int offset;
        const char *after;
    } cases[] = {{-1, "x   "}, {2, "abxd"}};
    for (const Case &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *a = b.widget(1, 0, 4, "a");
        b.widget(2, 0, 4, "b");
        // This bit makes the first key clear the field, provided the cursor stands at the start.
        a->elements[0].flags[0] |= 0x80;
        use(b);
        element_putfield(&a->elements[0], "abcd");
        input_state().window_id = 0;
        if (c.offset < 0)
            sm_gofield(1);
        else
            sm_off_gofield(1, c.offset);
        input({'x'});
        EXPECT_EQ(text(a), c.after) << c.offset;
        model().current_screen = nullptr;
    }
}

TEST_F(DataEntry, MenuModeFindsOnlyMenuFields)
{
    ScreenBuilder b;
    WIDGET_REC *m1 = b.widget(1, 0, 3, "m1");
    b.widget(2, 0, 3, "plain");
    WIDGET_REC *m2 = b.widget(3, 0, 3, "m2");
    m1->elements[0].flags[1] |= FB1_MENU;
    m2->elements[0].flags[1] |= FB1_MENU;
    SCREEN_REC *s = use(b);
    sm_option(AUTO_TOGGLE, 0);
    s->flags |= SF_MENU_MODE;
    int occ = 0;
    // Indexes count from 0 here: from m1 at 0 the search passes the plain field at 1 and finds m2
    // at 2, then wraps back to 0.
    EXPECT_EQ(field_search_enterable(0, &occ, NV_MENU, SEARCH_FORWARD), 2);
    EXPECT_EQ(field_search_enterable(2, &occ, NV_MENU, SEARCH_FORWARD), 0) << "wraps past the plain field";
    EXPECT_EQ(field_enterable(1, 0, NV_MENU), -1);
    // Without NV_MENU the plain field counts again. The search itself changes the screen's mode
    // when it lands there, so it is more than a query.
    EXPECT_EQ(field_search_enterable(0, &occ, 0, SEARCH_FORWARD), 1) << "a field search from menu mode";
    EXPECT_FALSE(s->flags & SF_MENU_MODE) << "landing on an ordinary field leaves menu mode";
}

TEST_F(DataEntry, DeleteLineOnTheLastOccurrenceKeepsTheCursorOnTheNewLast)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(1, 0, 4, "a", 3);
    use(b);
    ASSERT_EQ(array_scroll_init(array_info_attach(a, 10, 0, 1)), 0);
    sm_o_putfield(1, 1, "one");
    sm_o_putfield(1, 2, "two");
    sm_o_putfield(1, 3, "six");
    sm_o_gofield(1, 3);
    // Deleting the third of three occurrences leaves the cursor's place without data, so the
    // cursor moves up to the second, and the entry record moves with it.
    input({DELL});
    EXPECT_EQ(sm_num_occurs(1), 2);
    EXPECT_EQ(cursor_field(), 2);
    EXPECT_EQ(screen_entered(model().current_screen).occurrence, 2);
}

} // namespace

/* An array of three elements holding eight occurrences, numbered "1".."8";
   the cursor on an element of it. */
class ArrayKeys : public DataEntry {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *a = nullptr;
    // The base setup runs first because it resets the model and options that this screen then
    // relies on.
    void SetUp() override
    {
        DataEntry::SetUp();
        a = b.widget(1, 0, 4, "a", 3);
        b.widget(6, 0, 4, "after");
        use(b);
        ASSERT_EQ(array_scroll_init(array_info_attach(a, 20, 0, 3)), 0);
        for (int o = 1; o <= 8; ++o)
            ASSERT_EQ(sm_o_putfield(1, o, std::to_string(o).c_str()), 0);
    }
    // Counted from 1: the occurrence shown in the array's first element.
    int first_shown() const { return widget_array(a)->first_shown; }
    // The occurrence under the cursor depends on the scroll position as well as on the element; 0
    // means there is no current field.
    static int cursor_occurrence()
    {
        FIELD_REC *e = model().current_screen->cur_field;
        return e ? element_occurrence(e) : 0;
    }
};

TEST_F(ArrayKeys, PageKeysMoveTheWindowByTheIncrement)
{
    sm_o_gofield(1, 1);
    // The first page goes from 1 to 4. The second would start at 7, but eight occurrences in three
    // elements leave 6 as the last full page. Going back three gives 3.
    input({SPGU});
    EXPECT_EQ(first_shown(), 4);
    input({SPGU});
    EXPECT_EQ(first_shown(), 6) << "the last page of the occurrences held";
    input({SPGD});
    EXPECT_EQ(first_shown(), 3);
}

TEST_F(ArrayKeys, NewLineOnTheLastElementScrollsToTheNextOccurrence)
{
    sm_o_gofield(1, 3);
    // The cursor stays on the third element while the window moves by one, so it now stands on
    // occurrence 4.
    EXPECT_EQ(sm_nl(), 0) << "an array that scrolled answers 0";
    EXPECT_EQ(first_shown(), 2);
    EXPECT_EQ(cursor_occurrence(), 4);
    // Six more steps lead from occurrence 4 to 10, two past the stored eight, and 10 in the last
    // element puts 8 in the first.
    input({NL, NL, NL, NL, NL, NL});
    EXPECT_EQ(cursor_occurrence(), 10) << "past the occurrences held: a new one";
    EXPECT_EQ(first_shown(), 8);
}

TEST_F(ArrayKeys, DownOnTheLastElementScrollsThroughTheData)
{
    sm_o_gofield(1, 3);
    // Two steps down take the cursor from occurrence 3 to 5 and scroll twice.
    input({DARR, DARR});
    EXPECT_EQ(first_shown(), 3);
    EXPECT_EQ(cursor_occurrence(), 5);
    // The first two steps move inside the window, from 5 to 3; the next two start on its first
    // element and scroll it back to 1.
    input({UARR, UARR, UARR, UARR});
    EXPECT_EQ(first_shown(), 1);
    EXPECT_EQ(cursor_occurrence(), 1);
}

TEST_F(DataEntry, NlGoesToTheNextRowOfATableOfColumns)
{
    /* Each column's elements are numbered together, so the field table is
       not in position order. */
    ScreenBuilder b(10, 40);
    WIDGET_REC *a = b.widget(1, 0, 4, "a", 3);
    WIDGET_REC *c = b.widget(1, 10, 4, "c", 3);
    use(b);
    sm_gofield(a->elements[0].field_no);
    sm_nl();
    EXPECT_EQ(cursor_field(), a->elements[1].field_no);
    // Column c's second element is on screen row 2; the first field of row 3 is a's third element,
    // whose field number is lower. Going by field number would miss it.
    sm_gofield(c->elements[1].field_no);
    sm_nl();
    EXPECT_EQ(cursor_field(), a->elements[2].field_no) << "the first field of the next row";
    EXPECT_EQ(field_at_position(model().current_screen, 2, 12), c->elements[1].field_no);
    // Where no field covers the position, the answer is the complement of the index, counted from
    // 0, of the field that would follow. A hit is a positive field number, so the two cannot be
    // confused.
    EXPECT_EQ(~field_at_position(model().current_screen, 2, 30), 2) << "before a's third element";
}

TEST_F(ArrayKeys, DownScrollsAColumnThroughTheRowsOfItsGroup)
{
    WIDGET_REC *c = b.widget(1, 10, 4, "c", 3);
    ASSERT_EQ(array_scroll_init(array_info_attach(c, 20, 0, 3)), 0);
    SYNC_REC *g = sync_group_new_named(model().current_screen, "rows");
    // Both arrays join one group, so they scroll together and a row exists as soon as one of them
    // holds data for it.
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, c), 0);
    sm_gofield(c->elements[2].field_no);
    // The cursor is on the empty column's last element. Array "a" has an occurrence 4, so the
    // window moves and the cursor keeps its element.
    input({DARR});
    EXPECT_EQ(first_shown(), 2) << "the column holds nothing, its row 4 does";
    EXPECT_EQ(cursor_field(), c->elements[2].field_no);
}

#include "korv/model/fieldset.h"
#include "korv/model/runtime.h"

namespace {
TEST_F(DataEntry, WidgetCopiedAtRunTimeTakesTypedKeys)
{
    ScreenBuilder b, templates;
    b.widget(1, 0, 3, "f1");
    WIDGET_REC *source = templates.widget(3, 5, 4, "extra");
    SCREEN_REC *s = use(b);
    // The source belongs to another screen; the clone is made for the current one.
    WIDGET_REC *w = widget_clone(s, source);
    ASSERT_NE(w, nullptr);
    // The rebuild has to come before the clone is used as a field, since it brings the new widget
    // into the field table and gives it number 2.
    screen_fields_rebuild(s);
    ASSERT_EQ(s->field_count, 2);
    EXPECT_EQ(widget_fldno(w), 2);
    sm_gofield(widget_fldno(w));
    sm_ungetkey(XMIT);
    sm_ungetkey('y');
    sm_ungetkey('x');
    EXPECT_EQ(sm_input(IN_AUTO), XMIT);
    EXPECT_EQ(text(w), "xy  ");
    char value[16] = {};
    // sm_getfield leaves off the trailing blanks that the element's own text keeps.
    sm_getfield(value, widget_fldno(w));
    EXPECT_STREQ(value, "xy");
}

/* A list box keeps its own selection list only with the widget option
   (tag 264); a stored value marks the widget changed, which must not make
   it one. */
TEST_F(DataEntry, ListBoxTakesSelectionKeysOnlyWithItsOwnSelectionList)
{
    // The four cases cross a stored value with the option block, to show that the handler and the
    // blank-item rule follow the block alone.
    struct Case {
        const char *name;
        bool stored, option;
        WidgetKeys handler;
        int blank_enterable;
    } cases[] = {
        {"plain", false, false, WidgetKeys::menu_mode, 1},
        {"value stored", true, false, WidgetKeys::menu_mode, 1},
        {"own selection list", false, true, WidgetKeys::toggle_list, 0},
        {"both", true, true, WidgetKeys::toggle_list, 0},
    };
    for (const Case &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 0, 5, "lb", 3);
        w->widget_type = 9;
        b.widget(5, 0, 3, "after");
        use(b);
        // Automatic toggling of menu mode is switched off, so it has no part in the choice of
        // handler.
        sm_option(AUTO_TOGGLE, 0);
        sm_option(QOR5_COMPATIBLE, 1); /* blank items are skipped only so */
        if (c.option) {
            ASSERT_NE(ext_block_attach(w, ext_block_new(EXT_WIDGET_OPTION, EXT_HEAD + sizeof(WIDGET_OPTION))), nullptr);
        }
        // Stores into the first element only, which leaves the third item blank for the check
        // below.
        if (c.stored)
            element_putfield(&w->elements[0], "one");
        sm_gofield(1);
        input_position_sync(0, 0);
        EXPECT_EQ(input_state().handler, c.handler) << c.name;
        // Index 2 is the third item. NV_BLANK_MEMBERS lifts the skipping, so the next check
        // expects 1 in each case.
        EXPECT_EQ(field_enterable(2, 0, 0), c.blank_enterable) << c.name << ": its blank third item";
        EXPECT_EQ(field_enterable(2, 0, NV_BLANK_MEMBERS), 1) << c.name;
        model().current_screen = nullptr;
    }
}
} // namespace
