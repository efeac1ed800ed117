/*
 * Tests mouse input from a driver's report through to its effect on keys, fields, arrays and
 * lists. Many tests queue reports in script(), and scripted_driver hands them out one at a time
 * when the lead-in byte arrives among the typed keys or mouse_key_hook is called directly. The
 * Mouse fixture resets the global state and installs that driver; a test then builds widgets,
 * makes the screen current with use(), queues its reports and runs keys_for() or input(). Tests of
 * the terminal's own driver replace the device function instead and feed it from pending_bytes().
 */
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "entrycells.h"
#include "inputstate.h"
#include "keys_fixture.h"
#include "keystack.h"
#include "mousestate.h"
#include "korv/bitop.h"
#include "korv/devops.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/dispstart.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/menus.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/foundation/termout.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "entry_cells.h"

namespace {

/* The scripted mouse device: each report taken is the next of the script. */
std::deque<MOUSE_REPORT> &script()
{
    // One queue serves the whole test program, so reports left over by one test would reach the
    // next; SetUp clears it.
    static std::deque<MOUSE_REPORT> s;
    return s;
}

/* What the scripted device says it can do. */
int &scripted_caps()
{
    static int caps = MC_IN_KEYS;
    return caps;
}

// Stands in for a real mouse device, answering the operations the mouse layer asks of it. The
// answers come from script() and scripted_caps() because a driver is a plain function with no
// place for a test's own data.
int scripted_driver(int operation, void *data)
{
    switch (operation) {
    case MD_CAPABILITIES: return scripted_caps();
    // The literal holds three bytes, 0x1c and two zeros (the second is its terminator), so copying
    // 3 stays inside it. The byte 0x1c must agree with the one input() puts in place of M.
    case MD_LEAD_IN: std::memcpy(data, "\x1c\0", 3); return 0;
    case MD_REPORT:
        // With the script empty the caller's report is left as it was and 0 is still returned, so
        // a test that queues too few reports sees no error from here.
        if (!script().empty()) {
            *static_cast<MOUSE_REPORT *>(data) = script().front();
            script().pop_front();
        }
        return 0;
    case MD_POLL:
    case MD_READ: return -1;
    default: return 0;
    }
}

/* A report at a display cell (one unit a cell) with button 1 up or down. */
MOUSE_REPORT at(int line, int column, bool down, uint32_t time = 1000, bool shift = false)
{
    // The braces zero the rest of the report: the other buttons are up, the other modifiers are
    // off, and no screen or element is named.
    MOUSE_REPORT r{};
    r.vertical = line;
    r.horizontal = column;
    r.buttons[0] = down;
    r.modifiers[0] = shift;
    r.time = time;
    return r;
}

// Gives each test a fresh mouse layer driven by the script. The helpers below depend on what SetUp
// installs: the 0x1c lead-in for reports, the 0x1d quit key, and divisors of 1 that make report
// units equal display cells.
class Mouse : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        mouse_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        data_entry_install();
        data_cells().ref_parse = calc_reference_eval;
        model_entry_cells_fill();
        script().clear();
        // The capabilities are set before sm_mouse_init. A test that wants others changes them,
        // then resets and starts the mouse again.
        scripted_caps() = MC_IN_KEYS;
        FNC_ENTRY row{};
        row.name = const_cast<char *>("PI");
        // The install list holds functions of the general type sm_func_t, hence the cast; the
        // mouse layer has to call it again with the driver's real signature.
        row.func = reinterpret_cast<sm_func_t>(&scripted_driver);
        int n = 1;
        sm_install(LIST_MOUSE, &row, &n);
        ASSERT_EQ(sm_mouse_init(), 0);
        ASSERT_EQ(sm_mouse_divisors(1, 1), 0);
        add_key_list("quit", {{"\x1d", KEY_QUIT}});
    }
    void TearDown() override
    {
        mouse_reset();
        model().current_screen = nullptr;
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    // Makes the built screen current and builds its name index, so widgets must be added to the
    // builder before this call. The screen starts at display origin 0,0, which lets a test use a
    // widget's line and column directly as report positions.
    SCREEN_REC *use(ScreenBuilder &b)
    {
        SCREEN_REC *s = b.screen();
        s->origin_line = s->origin_column = 0;
        s->vp_top = s->vp_left = s->vp_bottom = s->vp_right = 255;
        s->screen_id = 3;
        model().current_screen = s;
        screen_name_index_build(s);
        return s;
    }
    /* The keys the translation gives for reports, one MOUS each. */
    std::vector<int> keys_for(std::initializer_list<MOUSE_REPORT> reports)
    {
        // Each report is queued and translated before the next, so key n belongs to report n.
        // Button, position and time carry over from one call to the next, and several tests rely
        // on that to continue a gesture.
        std::vector<int> keys;
        for (const MOUSE_REPORT &r : reports) {
            script().push_back(r);
            keys.push_back(mouse_key_hook(MH_TRANSLATE, MOUS));
        }
        return keys;
    }
    /* Bytes typed into the data-entry loop ("M" a mouse report), then the
       quit key that ends it. */
    void input(const std::string &typed)
    {
        // A capital M can't be typed as text here, since it becomes the lead-in byte. Queue one
        // report in script() for each M beforehand.
        std::string bytes;
        for (char c : typed)
            bytes += c == 'M' ? '\x1c' : c;
        driver.type(bytes + "\x1d");
        // Keys other than the quit key are thrown away. Tests that need the returned keys type
        // their bytes and run this loop themselves. The quit byte is appended even for an empty
        // string, so the loop ends.
        while (sm_input(0) != KEY_QUIT) {
        }
    }
};

TEST_F(Mouse, PressesCloserThanTheIntervalAreADoubleClick)
{
    ScreenBuilder b;
    b.widget(1, 1, 10, "f");
    use(b);
    // The two presses, at 1000 and 1249, lie 249 ms apart and give MDBL. In the later group the
    // presses at 5000 and 5250 lie exactly 250 ms apart and stay two single clicks, which fixes
    // the limit as exclusive.
    EXPECT_EQ(keys_for({at(1, 2, true, 1000), at(1, 2, false, 1100), at(1, 2, true, 1249)}),
              (std::vector<int>{MOUS, MOUS, MDBL}));
    EXPECT_EQ(keys_for({at(1, 2, false, 1300)}), std::vector<int>{0}) << "the release after a double click";
    EXPECT_EQ(keys_for({at(1, 2, true, 5000), at(1, 2, false, 5100), at(1, 2, true, 5250)}),
              (std::vector<int>{MOUS, MOUS, MOUS}))
        << "250 ms apart is too slow";
    // The shifted presses come at 5350 and 5370, 20 ms apart, well inside the interval, so it is
    // the shift key alone that keeps them single.
    EXPECT_EQ(keys_for({at(1, 2, false, 5300), at(1, 2, true, 5350, true), at(1, 2, false, 5360),
                        at(1, 2, true, 5370, true)}),
              (std::vector<int>{MOUS, MOUS, MOUS, MOUS}))
        << "never with shift held";
}

TEST_F(Mouse, AMouseThatDoesNotMoveWithAButtonHeldGivesNoMoreKeys)
{
    ScreenBuilder b;
    b.widget(1, 1, 10, "f");
    use(b);
    // The first repeat of an unmoved press still gives MOUS and later ones give 0, so a held
    // button doesn't flood the key stream. The button is still down when the next call moves from
    // column 2 to column 3, which makes that report a drag step.
    EXPECT_EQ(keys_for({at(1, 2, true), at(1, 2, true), at(1, 2, true), at(1, 2, true)}),
              (std::vector<int>{MOUS, MOUS, 0, 0}))
        << "the press, the end of the press, then nothing";
    EXPECT_EQ(keys_for({at(1, 3, true)}), std::vector<int>{MOUS}) << "a drag step";
}

// The first label's key is 24837 and each further label adds 256, so label 3, counted from 0,
// gives 24837 + 768 = 25605. A column in the gap between two labels gives MOUS, an ordinary mouse
// report.
TEST_F(Mouse, SoftKeysOfTheLabelLine)
{
    for (int c = 0; c <= 7; ++c)
        EXPECT_EQ(mouse_soft_key(c, 80, 8, 8), 24837) << c;
    EXPECT_EQ(mouse_soft_key(8, 80, 8, 8), MOUS);
    EXPECT_EQ(mouse_soft_key(9, 80, 8, 8), 24837 + 256);
    EXPECT_EQ(mouse_soft_key(35, 80, 8, 8), MOUS);
    EXPECT_EQ(mouse_soft_key(36, 80, 8, 8), 24837 + 3 * 256);
    EXPECT_EQ(mouse_soft_key(7, 100, 10, 8), 24837) << "other displays: cells of columns / labels";
    EXPECT_EQ(mouse_soft_key(8, 100, 10, 8), MOUS);
    EXPECT_EQ(mouse_soft_key(12, 100, 10, 8), 24837 + 256);
}

TEST_F(Mouse, HitKindsAroundAnArray)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(3, 5, 6, "rows", 3);
    ARRAY_INFO *info = array_info_attach(w, 10, 0, 2);
    ASSERT_TRUE(info && array_scroll_init(info) == 0);
    WIDGET_REC *shifted = b.widget(10, 5, 6, "long");
    SCREEN_REC *s = use(b);
    // Six characters are shown of a length of 40, which gives the widget its shift data. This has
    // to succeed, because widget_shift(shifted) is dereferenced further down.
    ASSERT_EQ(widget_field_modify(shifted, FD_SHLENG, 40), 0);
    array_cells(info)[2] = 1 | 2;
    int kind = 0;
    EXPECT_EQ(mouse_hit_test(s, 2, 7, &kind), &w->elements[0]);
    EXPECT_EQ(kind, HIT_ARROW_UP);
    EXPECT_EQ(mouse_hit_test(s, 6, 7, &kind), &w->elements[2]);
    EXPECT_EQ(kind, HIT_ARROW_DOWN);
    mouse_hit_test(s, 2, 8, &kind);
    EXPECT_EQ(kind, HIT_NONE) << "no arrow in that column";
    EXPECT_EQ(mouse_hit_test(s, 4, 9, &kind), &w->elements[1]);
    EXPECT_EQ(kind, HIT_DATA);
    info->flags |= AF_VSCROLL_BAR;
    EXPECT_EQ(mouse_hit_test(s, 4, 11, &kind), &w->elements[1]);
    EXPECT_EQ(kind, HIT_SCROLL_BAR);
    widget_shift(shifted)->options |= 1;
    EXPECT_EQ(mouse_hit_test(s, 11, 6, &kind), &shifted->elements[0]);
    EXPECT_EQ(kind, HIT_SHIFT_BAR);
}

/* A hidden widget takes no click, also where it lies over a shown one; a
   click reaches it on a screen open for design. The hidden state is the
   widget's own (obj_hidden_state_set), not its repaint flags. */
TEST_F(Mouse, AClickOnAHiddenWidgetHitsNothing)
{
    ScreenBuilder b;
    WIDGET_REC *under = b.widget(3, 5, 6, "under");
    WIDGET_REC *over = b.widget(3, 5, 6, "over");
    WIDGET_REC *alone = b.widget(6, 5, 6, "alone");
    WIDGET_REC *flagged = b.widget(8, 5, 6, "flagged");
    SCREEN_REC *s = use(b);
    s->cur_field = nullptr; /* no widget answers before the others */
    obj_hidden_state_set(over, 1);
    obj_hidden_state_set(alone, 2);
    flagged->widget_flags |= 0x8000; /* a repaint flag bit, not hidden */
    struct Case {
        int line, column;
        bool design;
        FIELD_REC *hit;
    } cases[] = {
        {3, 7, false, &under->elements[0]},
        {6, 7, false, nullptr},
        {8, 7, false, &flagged->elements[0]},
        {6, 7, true, &alone->elements[0]},
    };
    for (const Case &c : cases) {
        s->flags = c.design ? s->flags | SF_DESIGN : s->flags & ~uint32_t{SF_DESIGN};
        // Starting from -1, which is neither expected value, proves that the hit test writes the
        // kind on a miss as well.
        int kind = -1;
        EXPECT_EQ(mouse_hit_test(s, c.line, c.column, &kind), c.hit) << c.line << "," << c.column << " design " << c.design;
        EXPECT_EQ(kind, c.hit ? HIT_DATA : HIT_NONE) << c.line << "," << c.column;
    }
    s->flags &= ~uint32_t{SF_DESIGN};
}

/* A grid's members share their row and start column: the grid tells
   whose cell lies under a column. Here two five-character cells with a
   separator between them, from column 1. */
int two_cell_grid(FIELD_REC *e, int column)
{
    // The left widget owns fields 1 and 2, the right one 3 and 4, so the first field number tells
    // them apart. The left cell takes columns 1 to 5, column 6 is the separator, and the right
    // cell takes 7 to 11. Column 9 gives 9 - 7 = 2 for the right member and -1, not its cell, for
    // the left.
    int member = e->widget->elements[0].field_no <= 2 ? 0 : 1;
    int first = 1 + member * 6;
    return column >= first && column < first + 5 ? column - first : -1;
}

TEST_F(Mouse, AClickOnAGridCellGoesToThatCellAndCharacter)
{
    ScreenBuilder b;
    WIDGET_REC *left = b.widget(2, 1, 5, "left", 2);
    WIDGET_REC *right = b.widget(2, 1, 5, "right", 2);
    for (WIDGET_REC *w : {left, right})
        w->ext_bits |= EXT_BITS_GRID_COLUMN;
    SCREEN_REC *s = use(b);
    auto saved = display_cells().grid_column_offset;
    display_cells().grid_column_offset = two_cell_grid;
    // A failed ASSERT returns from the test at once, so the hook is put back by a destructor and
    // not by a last statement. It also undoes the nullptr set near the end of the test.
    struct Restore {
        decltype(saved) cell;
        ~Restore() { display_cells().grid_column_offset = cell; }
    } restore{saved};
    // Filling all five characters puts data under the furthest click, the one at offset 4.
    for (int n = 1; n <= 4; ++n)
        ASSERT_EQ(sm_putfield(n, "abcde"), 0);
    struct Case {
        int line, column;
        FIELD_REC *element;
        int offset;
    } cases[] = {
        {2, 9, &right->elements[0], 2},
        {3, 3, &left->elements[1], 2},
        {3, 11, &right->elements[1], 4},
        {2, 1, &left->elements[0], 0},
    };
    for (const Case &c : cases) {
        int kind = HIT_NONE;
        EXPECT_EQ(mouse_hit_test(s, c.line, c.column, &kind), c.element) << c.line << "," << c.column;
        EXPECT_EQ(kind, HIT_DATA);
        // The cursor returns to the same field before each case, so that a case can't pass on the
        // position the previous one left behind.
        sm_gofield(left->elements[0].field_no);
        script().push_back(at(c.line, c.column, true));
        script().push_back(at(c.line, c.column, false));
        input("MM");
        EXPECT_EQ(s->cur_field, c.element) << c.line << "," << c.column;
        EXPECT_EQ(c.element->widget->cursor_offset, c.offset);
    }
    int kind = HIT_DATA;
    EXPECT_EQ(mouse_hit_test(s, 2, 6, &kind), nullptr) << "the separator is nobody's cell";
    EXPECT_EQ(kind, HIT_NONE);
    EXPECT_EQ(mouse_hit_test(s, 4, 3, &kind), nullptr) << "no arrows around a grid column";
    display_cells().grid_column_offset = nullptr;
    EXPECT_EQ(mouse_hit_test(s, 2, 3, &kind), nullptr) << "no grid layer, no cell";
}

TEST_F(Mouse, AScrollBarOfThreeElementsHasNoTrackToDrag)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(3, 5, 6, "rows", 3);
    ARRAY_INFO *info = array_info_attach(w, 10, AF_VSCROLL_BAR, 2);
    ASSERT_TRUE(info && array_scroll_init(info) == 0);
    use(b);
    for (int o = 1; o <= 10; ++o)
        sm_o_putfield(1, o, "x");
    sm_gofield(1);
    script().push_back(at(4, 11, true));
    script().push_back(at(4, 11, false));
    input("MM");
    EXPECT_EQ(info->first_shown, 1);
    script().push_back(at(5, 11, true));
    script().push_back(at(5, 11, false));
    input("MM");
    EXPECT_EQ(info->first_shown, 2) << "the last cell still steps";
}

TEST_F(Mouse, AClickMovesTheCursorAndAReleaseOnAButtonPressesIt)
{
    ScreenBuilder b;
    b.widget(1, 1, 10, "first");
    b.widget(2, 1, 10, "second");
    WIDGET_REC *button = b.widget(4, 1, 6, "go");
    button->widget_type = WT_PUSH_BUTTON;
    SCREEN_REC *s = use(b);
    sm_gofield(1);
    script().push_back(at(2, 5, true));
    script().push_back(at(2, 5, false));
    input("MMz");
    EXPECT_EQ(s->cur_field->field_no, 2);
    char text[16] = {};
    sm_getfield(text, 2);
    EXPECT_STREQ(text, "z") << "typed into the field clicked";
    sm_getfield(text, 1);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(sm_putfield(3, "Go"), 0);
    script().push_back(at(4, 2, true));
    script().push_back(at(4, 2, false));
    // The bytes are typed directly because input() would discard the key the button returns. They
    // are the press, the release and the quit key.
    driver.type("\x1c\x1c\x1d");
    std::vector<int> returned; /* an activated button ends the loop with its label's letter */
    for (int key; (key = sm_input(0)) != KEY_QUIT;)
        returned.push_back(key);
    EXPECT_EQ(s->cur_field->field_no, 3);
    EXPECT_EQ(returned, std::vector<int>{'G'});
}

/* A driver that names the screen and element under the mouse, as the
   window platform does for its controls, has the click act on that
   element's data, wherever the report's cell lies. */
TEST_F(Mouse, AClickOnAnElementTheDriverNamesActsOnIt)
{
    ScreenBuilder b;
    b.widget(1, 1, 10, "first");
    b.widget(2, 1, 10, "second");
    WIDGET_REC *button = b.widget(4, 1, 6, "go");
    button->widget_type = WT_PUSH_BUTTON;
    SCREEN_REC *s = use(b);
    // SetUp has already started the mouse with the plain capabilities, so it is reset and started
    // again with the new ones. The driver row from SetUp is still installed and isn't added a
    // second time, but the divisors are set anew.
    mouse_reset();
    scripted_caps() = MC_IN_KEYS | MC_SCREEN | MC_ELEMENT;
    ASSERT_EQ(sm_mouse_init(), 0);
    ASSERT_EQ(sm_mouse_divisors(1, 1), 0);
    sm_gofield(1);
    auto named = [&](int line, int column, bool down, FIELD_REC *e) {
        MOUSE_REPORT r = at(line, column, down);
        r.screen = s;
        r.element = e;
        return r;
    };
    FIELD_REC *second = s->fields[1];
    ASSERT_EQ(sm_putfield(2, "abcdef"), 0);
    script().push_back(named(2, 4, true, second));
    script().push_back(named(2, 4, false, second));
    input("MMz");
    EXPECT_EQ(s->cur_field->field_no, 2) << "the press moved the cursor to the named field";
    char text[16] = {};
    sm_getfield(text, 2);
    // The field starts in column 1, so a click in column 4 lands on offset 3, the d of abcdef, and
    // that is where z goes.
    EXPECT_EQ(text[3], 'z') << "typed at the character clicked: " << text;
    ASSERT_EQ(sm_putfield(3, "Go"), 0);
    /* The platform's report of a button has no cell on the screen. */
    script().push_back(named(0, 0, true, s->fields[2]));
    script().push_back(named(0, 0, false, s->fields[2]));
    driver.type("\x1c\x1c\x1d");
    std::vector<int> returned;
    for (int key; (key = sm_input(0)) != KEY_QUIT;)
        returned.push_back(key);
    EXPECT_EQ(s->cur_field->field_no, 3);
    EXPECT_EQ(returned, std::vector<int>{'G'}) << "the release on the named button pressed it";
}

// The press and the release together must turn the answer once. If each of them turned it, y would
// become n and then y again.
TEST_F(Mouse, AClickOnAYesNoFieldTurnsTheAnswerRound)
{
    ScreenBuilder b;
    WIDGET_REC *yn = b.widget(1, 1, 1, "yn");
    yn->elements[0].flags[0] = 2;
    SCREEN_REC *s = use(b);
    sm_gofield(1);
    sm_putfield(1, "y");
    script().push_back(at(1, 1, true));
    script().push_back(at(1, 1, false));
    input("MM");
    char text[4] = {};
    sm_getfield(text, 1);
    EXPECT_STREQ(text, "n");
    EXPECT_EQ(s->cur_field->field_no, 1);
}

// The click has two steps here: the cursor first moves to the field, then the click is pushed back
// as a MOUSE_CLICK key and read again with that field current. The second half of the test pushes
// the same key by hand while the cursor is on field 1 and the mouse still rests on field 2.
TEST_F(Mouse, AClickOnAYesNoFieldNotCurrentTurnsItOnceTheCursorIsThere)
{
    ScreenBuilder b;
    b.widget(1, 1, 5, "name");
    WIDGET_REC *yn = b.widget(3, 1, 1, "yn");
    yn->elements[0].flags[0] = 2;
    SCREEN_REC *s = use(b);
    sm_gofield(1);
    sm_putfield(2, "y");
    script().push_back(at(3, 1, true));
    script().push_back(at(3, 1, false));
    input("MM");
    char text[4] = {};
    sm_getfield(text, 2);
    EXPECT_STREQ(text, "n") << "the click pushed back reaches the field";

    /* The cursor went elsewhere before the pushed-back click was read. */
    sm_gofield(1);
    sm_ungetkey(MOUSE_CLICK);
    input("");
    sm_getfield(text, 2);
    EXPECT_STREQ(text, "n") << "a click no longer under the mouse is dropped";
    EXPECT_EQ(s->cur_field->field_no, 1);
}

// The index in buttons counts from 0, so button two is index 1. sm_getkey still returns MOUS for
// the press; the menu request waits on the key stack as POPUP_MENU, with the field and cell
// recorded for whoever opens the menu.
TEST_F(Mouse, AButtonTwoPressAsksForThePopupMenuAtTheFieldUnderIt)
{
    struct Case {
        int button;
        bool popup;
    } cases[] = {{0, false}, {1, true}, {2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        ScreenBuilder b;
        b.widget(1, 1, 5, "first");
        WIDGET_REC *second = b.widget(2, 1, 5, "second");
        use(b);
        sm_gofield(1);
        // Clears the record of an earlier pass, so that a null field after button index 2 means no
        // menu was asked for.
        menu_popup_record(nullptr, 0, 0, nullptr);
        // Button 0 is left up and the case's own button is set below. Presses of successive cases
        // lie 1000 ms apart, too far for a double click.
        MOUSE_REPORT down = at(2, 3, false, 1000 + 1000 * c.button);
        down.buttons[c.button] = 1;
        script().push_back(down);
        driver.type("\x1c");
        EXPECT_EQ(sm_getkey(), MOUS);
        if (c.popup) {
            ASSERT_EQ(key_stack_count(), 1);
            EXPECT_EQ(key_stack_pop(), POPUP_MENU);
            EXPECT_EQ(menu_popup_at().field, &second->elements[0]) << "the field under the mouse";
            EXPECT_EQ(menu_popup_at().line, 2);
            EXPECT_EQ(menu_popup_at().column, 3);
        } else {
            EXPECT_EQ(key_stack_count(), 0);
            EXPECT_EQ(menu_popup_at().field, nullptr);
        }
        // The release and the emptied key stack let the next case start with no button down and no
        // menu request waiting.
        script().push_back(at(2, 3, false, 1100 + 1000 * c.button));
        driver.type("\x1c");
        sm_getkey();
        key_stack_clear();
    }
}

/* The terminal's driver reading reports that follow their lead-in. */
std::string &pending_bytes()
{
    static std::string b;
    return b;
}

TEST_F(Mouse, TheTerminalDriverReadsBothReportForms)
{
    device_driver_fn saved = term_out_state().driver;
    // A lambda without captures converts to the plain function pointer needed here, which is why
    // the bytes live in pending_bytes() and not in the test. Nothing before the restoring line may
    // leave the test early, so the checks are EXPECT and not ASSERT.
    term_out_state().driver = [](int operation, int, void *) -> int {
        if (operation != DEV_READ_KEY || pending_bytes().empty())
            return -1;
        int c = static_cast<unsigned char>(pending_bytes()[0]);
        pending_bytes().erase(0, 1);
        return c;
    };
    struct Case {
        const char *bytes;
        int line, column, button1;
    };
    tty_mouse_driver(MD_START, nullptr);
    EXPECT_EQ(tty_mouse_driver(MD_CAPABILITIES, nullptr), MC_IN_KEYS | MC_POINTER)
        << "reports come with the keys; the terminal draws the pointer";
    for (Case c : {Case{"0;18;4M", 3, 17, 1}, Case{"32;20;4M", 3, 19, 1}, Case{"0;20;4m", 3, 19, 0},
                   Case{" !!", 0, 0, 1}, Case{"#%!", 0, 4, 0}}) {
        pending_bytes() = c.bytes;
        MOUSE_REPORT r{};
        tty_mouse_driver(MD_REPORT, &r);
        EXPECT_EQ(r.vertical, c.line) << c.bytes;
        EXPECT_EQ(r.horizontal, c.column) << c.bytes;
        EXPECT_EQ(r.buttons[0], c.button1) << c.bytes;
        // The driver must take the whole report, since bytes left behind would be read as typed
        // keys.
        EXPECT_TRUE(pending_bytes().empty()) << c.bytes;
    }
    // The bytes end before the line number, and the device then answers -1. The preset 7 shows
    // that the driver writes a position only from a complete report.
    pending_bytes() = "0;1;";
    MOUSE_REPORT r{};
    r.vertical = 7;
    tty_mouse_driver(MD_REPORT, &r);
    EXPECT_EQ(r.vertical, 7) << "a cut report changes no position";
    term_out_state().driver = saved;
}

} // namespace

namespace {
/* A terminal that reports the mouse, reading the bytes of pending_bytes(). */
int wheel_terminal(int operation, int, void *)
{
    // Tells the mouse layer that this terminal reports the mouse; the lambda of the test above
    // answers -1 to the same question.
    if (operation == DEV_MOUSE)
        return 1;
    if (operation != DEV_READ_KEY || pending_bytes().empty())
        return -1;
    int c = static_cast<unsigned char>(pending_bytes()[0]);
    pending_bytes().erase(0, 1);
    return c;
}

TEST_F(Mouse, TheWheelScrollsTheArrayUnderTheMouse)
{
    device_driver_fn saved = term_out_state().driver;
    term_out_state().driver = wheel_terminal;
    mouse_reset();
    // Empties the install list, so that the scripted driver from SetUp is gone and sm_mouse_init
    // finds the terminal's driver.
    install_reset();
    tty_mouse_install();
    ASSERT_EQ(sm_mouse_init(), 0);
    struct Case {
        int elements;
        std::vector<const char *> reports; /* after the lead-in: button;column;line */
        int first_shown;                   /* starting from 1 */
    };
    /* Elements at line 3 (report line 4), column 5 (report column 6); 12
       occurrences in use. */
    for (const Case &c : {Case{5, {"65;7;5M"}, 4}, Case{5, {"65;7;5M", "65;7;5M", "64;7;5M"}, 4},
                          Case{5, {"65;7;5M", "65;7;5M", "65;7;5M"}, 8}, Case{3, {"65;7;4M"}, 3},
                          Case{2, {"65;7;4M"}, 2}, Case{5, {"65;20;5M"}, 1}, Case{5, {"65;7;11M"}, 1}}) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(3, 5, 6, "rows", c.elements);
        b.widget(10, 5, 6, "other");
        ARRAY_INFO *info = array_info_attach(w, 20, 0, 2);
        ASSERT_TRUE(info && array_scroll_init(info) == 0);
        use(b);
        // Twelve of at most twenty occurrences hold data, and the scroll limit follows the twelve.
        for (int o = 1; o <= 12; ++o)
            sm_o_putfield(1, o, "x");
        for (const char *report : c.reports) {
            pending_bytes() = report;
            EXPECT_EQ(mouse_key_hook(MH_TRANSLATE, MOUS), 0) << report << ": a notch is no key";
        }
        EXPECT_EQ(info->first_shown, c.first_shown) << c.elements << " elements, " << c.reports.back();
        model().current_screen = nullptr;
    }
    term_out_state().driver = saved;
}
} // namespace

namespace {
/* A list box of six items on lines 1-6, column 2, in a group, with one
   plain field below it; the cursor on the first item. */
struct ListFixture {
    ScreenBuilder b;
    WIDGET_REC *list;
    explicit ListFixture(int group_flags)
    {
        list = b.widget(1, 2, 6, "items", 6);
        list->widget_type = 9;
        b.widget(9, 2, 6, "other");
        b.group("g", {list}, group_flags);
    }
    std::string selected()
    {
        // Reads the stored selection bits, one digit for each occurrence from 1 to 6. Compared
        // with painted(), it shows whether a drag has been carried out or is merely displayed.
        std::string s;
        for (int o = 1; o <= 6; ++o)
            s += sm_o_bitop(1, o, BIT_TST, N_SELECTED) == 1 ? '1' : '0';
        return s;
    }
    /* What painting shows as selected, item by item. */
    std::string painted()
    {
        std::string s;
        for (int i = 0; i < 6; ++i)
            s += drag_in_range(&list->elements[i]) ? '1' : '0';
        return s;
    }
};

MOUSE_REPORT held_at(int line, int column, uint8_t control = 0, uint8_t shift = 0)
{
    // The arguments come as control, then shift, the reverse of their places in modifiers, because
    // the callers mostly need control.
    MOUSE_REPORT r = at(line, column, true);
    r.modifiers[0] = shift;
    r.modifiers[1] = control;
    return r;
}

TEST_F(Mouse, DraggingOverAListSelectsTheRange)
{
    struct Case {
        const char *what;
        std::vector<MOUSE_REPORT> reports;
        const char *before, *after;
    };
    const std::vector<Case> cases = {
        {"press on 2, drag to 4", {held_at(2, 3), held_at(3, 3), held_at(4, 3), at(4, 3, false)}, "000001", "011100"},
        {"drag upwards", {held_at(5, 3), held_at(3, 3), at(3, 3, false)}, "100000", "001110"},
        {"a click", {held_at(6, 3), at(6, 3, false)}, "111000", "000001"},
        {"released off the list", {held_at(1, 3), held_at(3, 3), held_at(9, 3), at(9, 3, false)}, "000000", "111000"},
        {"control adds a range", {held_at(5, 3, 1), held_at(6, 3, 1), at(6, 3, false)}, "100000", "100011"},
        {"control on a selected item clears", {held_at(2, 3, 1), held_at(3, 3, 1), at(3, 3, false)}, "111100", "100100"},
    };
    for (const Case &c : cases) {
        ListFixture f(GP_CKBOX);
        use(f.b);
        sm_gofield(1);
        for (int o = 1; o <= 6; ++o) {
            sm_o_putfield(1, o, "item");
            if (c.before[o - 1] == '1')
                sm_o_bitop(1, o, BIT_SET, N_SELECTED);
        }
        std::string typed;
        for (const MOUSE_REPORT &r : c.reports) {
            script().push_back(r);
            typed += 'M';
        }
        input(typed);
        EXPECT_EQ(f.selected(), c.after) << c.what;
        EXPECT_FALSE(drag_selection_active()) << c.what;
        model().current_screen = nullptr;
    }
}

TEST_F(Mouse, WhileDraggingTheRangeIsPaintedAndExitCancelsIt)
{
    ListFixture f(GP_CKBOX);
    use(f.b);
    sm_gofield(1);
    sm_o_bitop(1, 6, BIT_SET, N_SELECTED);
    // No release is queued, so the drag is still under way when input() returns and can be
    // examined halfway.
    script().push_back(held_at(2, 3));
    script().push_back(held_at(4, 3));
    input("MM");
    ASSERT_TRUE(drag_selection_active());
    EXPECT_EQ(f.painted(), "011100") << "the new range, the old choice not";
    EXPECT_EQ(f.selected(), "000001") << "nothing changes before the release";
    // Both keys give 1, which means dropped, so the return value doesn't tell them apart. What
    // differs is the drag: x leaves it running, EXIT ends it without touching the stored bits.
    KEY_EVENT typed{'x', 0, 'x', 0};
    EXPECT_EQ(mouse_key_action(&typed), 1) << "keys are dropped while dragging";
    ASSERT_TRUE(drag_selection_active());
    KEY_EVENT exit{EXIT, 0, EXIT, 0};
    EXPECT_EQ(mouse_key_action(&exit), 1);
    EXPECT_FALSE(drag_selection_active());
    EXPECT_EQ(f.selected(), "000001");
    EXPECT_EQ(f.painted(), "000001") << "painting shows the selection again";
}

// The range never grows in a group of this kind: dragging from 2 to 5 paints item 5 alone, and the
// release stores it in place of item 1.
TEST_F(Mouse, ASingleChoiceFollowsTheMouse)
{
    ListFixture f(GP_SINGLE);
    use(f.b);
    sm_gofield(1);
    for (int o = 1; o <= 6; ++o)
        sm_o_putfield(1, o, "item");
    sm_o_bitop(1, 1, BIT_SET, N_SELECTED);
    script().push_back(held_at(2, 3));
    script().push_back(held_at(5, 3));
    input("MM");
    EXPECT_EQ(f.painted(), "000010");
    script().push_back(at(5, 3, false));
    input("M");
    EXPECT_EQ(f.selected(), "000010");
}
} // namespace


namespace {
TEST_F(Mouse, AClosedScreenTakesItsDragAlong)
{
    ListFixture f(GP_CKBOX);
    use(f.b);
    sm_gofield(1);
    script().push_back(held_at(2, 3));
    input("M");
    ASSERT_TRUE(drag_selection_active());
    // The drag keeps hold of a widget of the screen, so it has to be told when that screen goes;
    // otherwise later painting would still ask about it.
    drag_selection_screen_gone(f.b.screen());
    EXPECT_FALSE(drag_selection_active());
    EXPECT_EQ(drag_selection_widget(), nullptr);
    EXPECT_EQ(f.painted(), "000000") << "painting no longer asks the forgotten drag";
}
} // namespace

namespace {
/* What the Java hook was told of double clicks, and what it does. */
struct JavaDoubleClicks {
    static std::vector<std::string> &told()
    {
        static std::vector<std::string> t;
        return t;
    }
    static int &answer()
    {
        static int a = 0;
        return a;
    }
    static int &moves_to()
    {
        static int m = 0;
        return m;
    }
    static int hook(int request, void *object, int field, int occurrence, int)
    {
        // Each call is noted as request, element's field number, field and occurrence, so 14 1 1 1
        // is request 14 for the first occurrence of field 1.
        auto *e = static_cast<FIELD_REC *>(object);
        told().push_back(std::to_string(request) + " " + std::to_string(e->field_no) + " " + std::to_string(field) +
                         " " + std::to_string(occurrence));
        // The cursor moves before the answer is returned, as it would in a handler that goes to
        // another field.
        if (moves_to())
            sm_gofield(moves_to());
        return answer();
    }
};
} // namespace

TEST_F(Mouse, ADoubleClickIsOfferedToTheJavaHandlerFirst)
{
    enum { PASS = 0, DROP = 1, REPLACED = 2 };
    struct Case {
        const char *what;
        int type;
        bool java, control_string;
        int answer, moves_to;
        int action;
        const char *told;
    };
    // The order of decision shows in the results. A widget of type 4 isn't offered to Java at all;
    // an answer of 1 drops the key; an answer of 0 drops it too if the cursor has left the field;
    // otherwise the control string replaces the key, or without one the key passes.
    const std::vector<Case> cases = {
        {"no Java, no control string", 2, false, false, 0, 0, PASS, ""},
        {"no Java: the control string", 2, false, true, 0, 0, REPLACED, ""},
        {"Java leaves it to the control string", 2, true, true, 0, 0, REPLACED, "14 1 1 1"},
        {"Java leaves it, nothing bound", 3, true, false, 0, 0, PASS, "14 1 1 1"},
        {"Java takes it", 2, true, true, 1, 0, DROP, "14 1 1 1"},
        {"Java moved the cursor away", 2, true, true, 0, 2, DROP, "14 1 1 1"},
        {"a push button is no double-click kind", 4, true, true, 0, 0, PASS, ""},
    };
    for (const Case &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *w = b.widget(1, 1, 10, "f");
        w->widget_type = static_cast<uint8_t>(c.type);
        if (c.control_string)
            b.edit(w, 101, "^dbl");
        b.widget(3, 1, 10, "g");
        use(b);
        sm_gofield(1);
        JavaDoubleClicks::told().clear();
        JavaDoubleClicks::answer() = c.answer;
        JavaDoubleClicks::moves_to() = c.moves_to;
        validation_java_event() = c.java ? JavaDoubleClicks::hook : nullptr;
        // The double click comes from real reports, presses 200 ms apart, so that the mouse layer
        // knows the field before the key is handed to mouse_key_action.
        ASSERT_EQ(keys_for({at(1, 2, true, 1000), at(1, 2, false, 1100), at(1, 2, true, 1200)}).back(), MDBL)
            << c.what;
        KEY_EVENT ev{MDBL, 0, MDBL, 0};
        EXPECT_EQ(mouse_key_action(&ev), c.action) << c.what;
        std::string told;
        for (const std::string &t : JavaDoubleClicks::told())
            told += t;
        EXPECT_EQ(told, c.told) << c.what;
        validation_java_event() = nullptr;
        // The button is still down from the second press. Starting the mouse again keeps it, and
        // the click times, out of the next case.
        mouse_reset();
        ASSERT_EQ(sm_mouse_init(), 0);
        ASSERT_EQ(sm_mouse_divisors(1, 1), 0);
        model().current_screen = nullptr;
    }
}

namespace {
TEST_F(Mouse, HelpModeSaysSoOnTheMessageLineUntilAKeyEndsIt)
{
    struct Started { /* the message line takes messages while the display runs */
        Started() { display_run_start(); }
        ~Started() { display_run_stop(); }
    } started;
    bell_terminal();
    // Text and attribute 0x107 are there to be saved: help mode shows its own message with
    // attribute 7, and leaving it must bring back both values.
    sm_d_msg_line("Customer 17 found", 0x107);
    ASSERT_EQ(sm_set_help(), 1);
    int attr = 0;
    EXPECT_STREQ(msg_line_get(&attr), "HELP mode");
    EXPECT_EQ(attr, 7);
    EXPECT_EQ(mouse_key_hook(MH_TRANSLATE, 'x'), 0) << "the key that ends help mode is dropped";
    EXPECT_EQ(help_mode_get(), 0);
    EXPECT_STREQ(msg_line_get(&attr), "Customer 17 found");
    EXPECT_EQ(attr, 0x107);
    sm_d_msg_line("", 0);
    ASSERT_EQ(sm_set_help(), 1);
    help_mode_set(0);
    EXPECT_EQ(msg_line_get(&attr), nullptr) << "an empty line stays empty";
}

int app_driver(int operation, void *)
{
    return operation == MD_CAPABILITIES ? MC_POINTER : 0;
}

// Installing the terminal's driver twice must add one row, making two with the application's. The
// application's row stands first and is the one sm_mouse_init picks.
TEST_F(Mouse, TheTerminalsDriverComesAfterTheApplicationsOwn)
{
    mouse_reset();
    install_reset();
    FNC_ENTRY row{};
    row.name = const_cast<char *>("PI");
    row.func = reinterpret_cast<sm_func_t>(&app_driver);
    int n = 1;
    sm_install(LIST_MOUSE, &row, &n);
    tty_mouse_install();
    tty_mouse_install();
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_MOUSE, &count);
    ASSERT_EQ(count, 2) << "installed once";
    EXPECT_EQ(rows[0].func, reinterpret_cast<sm_func_t>(&app_driver));
    EXPECT_EQ(rows[1].func, reinterpret_cast<sm_func_t>(&tty_mouse_driver));
    ASSERT_EQ(sm_mouse_init(), 0);
    EXPECT_EQ(mouse_layer().driver.func, reinterpret_cast<sm_func_t>(&app_driver));
}

/* Reverse video of each cell of a display line as composed now. */
std::string reversed_cells(int line, int first, int last)
{
    // Marking the whole line invalid forces the refresh to compose it again. The attributes are
    // read straight afterwards, since the composed line is what they describe.
    sm_inval_rect(line, 0, line, 79);
    sm_line_refresh(line);
    std::string r;
    for (int c = first; c <= last; ++c)
        r += (display_compose_attrs()[c] & 16) ? 'R' : '.';
    return r;
}

// The scripted driver doesn't claim MC_POINTER, so the mouse layer draws the pointer itself as a
// reversed cell, through the hook set in display_cells().
TEST_F(Mouse, ThePointerIsPaintedWhereTheDriverDrawsNone)
{
    bell_terminal();
    line_draw_init();
    display_init();
    display_cells().mouse_hook = mouse_hook;
    ScreenBuilder b;
    b.widget(3, 1, 10, "name");
    use(b);
    // The position is copied as numbers because mouse_state() is a pointer to live data; after the
    // move it would give the new cell, and the old one couldn't be checked.
    int line = mouse_state()->line, column = mouse_state()->column;
    mouse_hook(MH_SHOW, nullptr);
    EXPECT_EQ(reversed_cells(line, column - 1, column + 1), ".R.");
    keys_for({at(3, 5, false)});
    EXPECT_EQ(reversed_cells(line, column - 1, column + 1), "...") << "the old cell given back";
    EXPECT_EQ(reversed_cells(3, 4, 6), ".R.") << "the pointer follows the mouse";
    mouse_hook(MH_HIDE, nullptr);
    EXPECT_EQ(reversed_cells(3, 4, 6), "...");
    display_cells().mouse_hook = nullptr;
    display_reset();
}

int drawn_ops_driver(int operation, void *data)
{
    // Operation -1 is the test's own way to hand over the list in which operations are recorded,
    // as the driver's signature has no room for it. MD_REPORT is left out of the record.
    static std::vector<int> *ops = nullptr;
    if (operation < 0) {
        ops = static_cast<std::vector<int> *>(data);
        return 0;
    }
    if (ops && operation != MD_REPORT)
        ops->push_back(operation);
    return operation == MD_CAPABILITIES ? MC_POINTER : 0;
}

TEST_F(Mouse, ADriverThatDrawsThePointerIsToldOfWritesOverIt)
{
    mouse_reset();
    install_reset();
    std::vector<int> ops;
    drawn_ops_driver(-1, &ops);
    FNC_ENTRY row{};
    row.name = const_cast<char *>("PI");
    row.func = reinterpret_cast<sm_func_t>(&drawn_ops_driver);
    int n = 1;
    sm_install(LIST_MOUSE, &row, &n);
    ASSERT_EQ(sm_mouse_init(), 0);
    ASSERT_EQ(sm_mouse_divisors(16, 8), 0);
    // Drops what starting the mouse recorded, so the list below begins with the first hook call.
    ops.clear();
    int rect[4] = {2, 3, 2, 5};
    // The first write over the shown pointer is passed on and the second isn't. The first MH_SHOW
    // then gives MD_RESHOW and the second nothing, while after MH_HIDE it gives MD_SHOW.
    // MH_PAINT_CELL sends nothing, because this driver draws the pointer.
    mouse_hook(MH_RECT_WRITE, rect);
    mouse_hook(MH_RECT_WRITE, rect);
    mouse_hook(MH_SHOW, nullptr);
    mouse_hook(MH_SHOW, nullptr);
    mouse_hook(MH_HIDE, nullptr);
    mouse_hook(MH_SHOW, nullptr);
    int line = 5;
    mouse_hook(MH_PAINT_CELL, &line);
    EXPECT_EQ(ops, (std::vector<int>{MD_RECT_WRITE, MD_RESHOW, MD_HIDE, MD_SHOW}))
        << "one write while shown, shown again once, hidden, shown; nothing painted";
    // The record is a local of this test, so the driver's static pointer to it must be cleared
    // before the test ends.
    drawn_ops_driver(-1, nullptr);
}
} // namespace

namespace {
TEST_F(Mouse, TheListKeysSelectRangesAsADragWould)
{
    /* Bytes of the keys: 1 EXTD, 2 EXTU, 3 DARR, 4 ADDM, 5 EXTFE, 6 EXT. */
    add_key_list("ranges", {{"\x01", EXTD}, {"\x02", EXTU}, {"\x03", DARR}, {"\x04", ADDM}, {"\x05", EXTFE},
                            {"\x06", EXT}});
    struct Case {
        const char *what;
        int group;
        int start; /* occurrence the cursor starts on */
        const char *typed, *before, *after;
    };
    // Space sets the anchor from which ranges grow: from item 2, two EXTD give 011100. In add
    // mode, space on 2 keeps item 6, two DARR move to 4 without selecting, and EXT fills 2 to 4,
    // giving 011101. When adding cases, note that a hex escape in a string swallows any hex digits
    // that follow it.
    const std::vector<Case> cases = {
        {"space starts a new range", GP_CKBOX, 2, " ", "000011", "010000"},
        {"extend down twice", GP_CKBOX, 2, " \x01\x01", "000001", "011100"},
        {"extend up from the anchor", GP_CKBOX, 4, " \x02\x02", "000000", "011100"},
        {"down starts a new range on the next item", GP_CKBOX, 2, " \x03", "000001", "001000"},
        {"add mode toggles the item", GP_CKBOX, 2, "\x04 ", "000011", "010011"},
        {"add mode leaves the arrows alone", GP_CKBOX, 2, "\x04\x03", "000011", "000011"},
        {"extend to the last item with data", GP_CKBOX, 3, " \x05", "100000", "001111"},
        {"EXT extends from the anchor in add mode", GP_CKBOX, 2, "\x04 \x03\x03\x06", "000001", "011101"},
        {"down in a radio list chooses", GP_SINGLE, 2, "\x03\x03", "010000", "000100"},
    };
    for (const Case &c : cases) {
        ListFixture f(c.group);
        use(f.b);
        for (int o = 1; o <= 6; ++o) {
            sm_o_putfield(1, o, "item");
            if (c.before[o - 1] == '1')
                sm_o_bitop(1, o, BIT_SET, N_SELECTED);
        }
        sm_o_gofield(1, c.start);
        input(c.typed);
        EXPECT_EQ(f.selected(), c.after) << c.what;
        // Add mode outlives the screen and is switched by a toggle, so it is tested first;
        // toggling blindly would turn it on for the next case. The drag state is reset as well, so
        // no anchor carries over.
        if (add_mode())
            add_mode_toggle();
        drag_selection_reset();
        model().current_screen = nullptr;
    }
}
} // namespace
