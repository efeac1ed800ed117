/*
 * mouse_border_test.cpp - a press on a window's border starts the
 * window-size mode driven by the mouse.
 */
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "keys_fixture.h"
#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/screenstack.h"
#include "korv/qpl/qplinstall.h"
#include "memory_forms.h"
#include "korv/executive/wsmode.h"
#include "inputstate.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/fcells.h"
#include "korv/wsrequests.h"
#include "cardjoin.h"
#include "entrycells.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "entry_cells.h"
#include "display_geometry.h"

namespace {

// Plays mouse actions through the ordinary keyboard input and checks what they do to windows,
// cards, buttons and menus; a few tests drive the window-size mode by keys or calls instead. Tests
// queue reports in script(), and scripted_driver, installed as the mouse driver, hands out the
// front one at each MD_REPORT. In typed input each \x1c is the lead-in announcing one report, so a
// test types as many as it queued, then \x1d, which is KEY_QUIT and ends its sm_input loop. The
// queue, model and window state are global, so they are reset between tests.
std::deque<MOUSE_REPORT> &script()
{
    static std::deque<MOUSE_REPORT> s;
    return s;
}

// MC_IN_KEYS tells the mouse code that reports arrive among the typed keys. Polling and direct
// reading therefore answer -1, and the lead-in is what makes the code ask for a report.
int scripted_driver(int operation, void *data)
{
    switch (operation) {
    case MD_CAPABILITIES: return MC_IN_KEYS;
    // The literal is three bytes long with its own terminator, so the copy of 3 stays inside it:
    // the lead-in and two zeros.
    case MD_LEAD_IN: std::memcpy(data, "\x1c\0", 3); return 0;
    case MD_REPORT:
        // With the queue empty the caller's record is left as it was and the answer is still 0.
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

// The position is the display line and column, and the first button is down. Everything else is
// zero, so no screen or element is named; a release is a copy with buttons[0] set to 0.
MOUSE_REPORT held_at(int line, int column)
{
    MOUSE_REPORT r{};
    r.vertical = line;
    r.horizontal = column;
    r.buttons[0] = 1;
    r.time = 1000;
    return r;
}

class MouseBorder : public KeysTest {
  protected:
    std::unique_ptr<DisplayGeometryScope> geometry; /* windows are placed on it */
    void SetUp() override
    {
        KeysTest::SetUp();
        // Comes after the base set-up and is dropped before the base tear-down, so the scope nests
        // inside the fixture's life.
        geometry = std::make_unique<DisplayGeometryScope>();
        exec_reset();
        options_reset();
        mouse_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        data_entry_install();
        data_cells().ref_parse = calc_reference_eval;
        model_entry_cells_fill();
        // The queue is a static that outlives the test; a report left by a test that stopped early
        // would otherwise answer the next one's first lead-in.
        script().clear();
        FNC_ENTRY row{};
        row.name = const_cast<char *>("PI");
        // The install table holds functions of one general type, so the driver's own signature is
        // cast away here.
        row.func = reinterpret_cast<sm_func_t>(&scripted_driver);
        int n = 1;
        // The driver must be in the list before sm_mouse_init, which starts the mouse with it.
        sm_install(LIST_MOUSE, &row, &n);
        ASSERT_EQ(sm_mouse_init(), 0);
        ASSERT_EQ(sm_mouse_divisors(1, 1), 0);
        add_key_list("quit", {{"\x1d", KEY_QUIT}});
    }
    void TearDown() override
    {
        mouse_reset();
        // A failed assertion can leave a test before its own reset, with current_screen pointing
        // at a screen that its builder has already taken away.
        model().current_screen = nullptr;
        exec_reset();
        options_reset();
        geometry.reset();
        KeysTest::TearDown();
    }
};
} // namespace

namespace {
/* Where a window shows on the display: line, column, lines, columns. */
std::vector<int> shown(const SCREEN_REC *s)
{
    // Both ends of the viewport are inside it, hence the + 1: a top of 0 and a bottom of 5 make 6
    // lines. Origin and viewport start are added because the window may show a part that begins
    // further into the screen.
    return {s->origin_line + s->vp_top, s->origin_column + s->vp_left, s->vp_bottom - s->vp_top + 1,
            s->vp_right - s->vp_left + 1};
}

TEST_F(MouseBorder, DraggingABorderMovesOrResizesTheWindow)
{
    bell_terminal();
    line_draw_init();
    display_init();
    // The expected places follow from the distance dragged. The top border goes from 3, 15 to 5,
    // 19, which is 2 down and 4 right, so 3, 10 becomes 5, 14. The corner goes from 8, 29 to 10,
    // 32, so 6 by 20 becomes 8 by 23.
    struct Case {
        const char *what;
        MOUSE_REPORT press, drag;
        std::vector<int> last; /* line, column, lines, columns */
    };
    /* A bordered window of 6 lines and 20 columns at line 3, column 10. */
    const Case cases[] = {
        {"the top border moves it", held_at(3, 15), held_at(5, 19), {5, 14, 6, 20}},
        {"the bottom right corner resizes it", held_at(8, 29), held_at(10, 32), {3, 10, 8, 23}},
        {"a press inside the window changes nothing", held_at(5, 15), held_at(6, 19), {3, 10, 6, 20}},
    };
    for (const Case &c : cases) {
        // The screen is larger than the window shown, which leaves room for the corner to pull it
        // out to 8 by 23.
        ScreenBuilder b(10, 30);
        b.widget(2, 2, 6, "field");
        SCREEN_REC *s = b.screen();
        s->screen_id = 3;
        model().current_screen = s;
        window_state().display_top = s;
        screen_name_index_build(s);
        s->border_style = 0x80;
        sm_viewport(3, 10, 6, 20, 0, 0);
        ASSERT_EQ(shown(s), (std::vector<int>{3, 10, 6, 20})) << c.what;
        sm_gofield(1);
        // The button is let go where the drag ended, so the release adds no movement of its own.
        MOUSE_REPORT release = c.drag;
        release.buttons[0] = 0;
        script().push_back(c.press);
        script().push_back(c.drag);
        script().push_back(release);
        // Three lead-ins for press, drag and release, then the quit key.
        driver.type("\x1c\x1c\x1c\x1d");
        while (sm_input(0) != KEY_QUIT) {
        }
        EXPECT_EQ(shown(s), c.last) << c.what;
        // Both pointers are cleared while the builder still exists; it ends with this turn of the
        // loop.
        model().current_screen = nullptr;
        window_state().display_top = nullptr;
    }
    display_reset();
}
} // namespace

namespace {
TEST_F(MouseBorder, APressOnAnotherWindowBringsItToTheTop)
{
    MemoryForms forms;
    ASSERT_TRUE(forms.add("base", 12, 40));
    ASSERT_TRUE(forms.add("win", 4, 12));
    ASSERT_EQ(sm_r_form("base"), 0);
    SCREEN_REC *base = model().current_screen;
    ASSERT_EQ(sm_r_window("win", 2, 20), 0);
    SCREEN_REC *win = model().current_screen;
    ASSERT_NE(win, base);
    MOUSE_REPORT release = held_at(2, 25);
    release.buttons[0] = 0;
    script().push_back(held_at(2, 25));
    script().push_back(release);
    driver.type("\x1c\x1c\x1d");
    while (sm_input(0) != KEY_QUIT) {
    }
    EXPECT_EQ(model().current_screen, win) << "a press inside the current window raises nothing";
    release = held_at(9, 3);
    release.buttons[0] = 0;
    script().push_back(held_at(9, 3));
    script().push_back(release);
    driver.type("\x1c\x1c\x1d");
    while (sm_input(0) != KEY_QUIT) {
    }
    EXPECT_EQ(model().current_screen, base);
    EXPECT_EQ(base->below, win) << "the window below it now";
    MemoryForms::close_all();
}

TEST_F(MouseBorder, InDesignModeAPressTakesTheCellAndADragMovesTheCursor)
{
    ScreenBuilder b(10, 30);
    b.widget(2, 2, 6, "first");
    b.widget(5, 4, 8, "second");
    SCREEN_REC *s = b.screen();
    // 255 in the viewport stands for the whole screen shown; with the origin at 0, 0 a display
    // cell and a screen cell are the same.
    s->vp_top = s->vp_left = s->vp_bottom = s->vp_right = 255;
    s->origin_line = s->origin_column = 0;
    s->screen_id = 3;
    model().current_screen = s;
    screen_name_index_build(s);
    // The cursor starts in the first field, so ending on field 2 can only come from the press.
    sm_gofield(1);
    s->flags |= SF_DESIGN_MODE;
    MOUSE_REPORT release = held_at(8, 20);
    release.buttons[0] = 0;
    script().push_back(held_at(5, 7));
    script().push_back(held_at(8, 20));
    script().push_back(release);
    driver.type("\x1c\x1c\x1c\x1d");
    while (sm_input(0) != KEY_QUIT) {
    }
    ASSERT_NE(s->cur_field, nullptr);
    EXPECT_EQ(s->cur_field->field_no, 2) << "the press took the field at its cell";
    EXPECT_EQ(s->cursor_line, 8) << "the drag moved the cursor alone";
    EXPECT_EQ(s->cursor_column, 20);
    char text[16] = "";
    sm_getfield(text, 2);
    EXPECT_STREQ(text, "") << "nothing typed";
}
} // namespace

namespace {
TEST_F(MouseBorder, APressOnACardsTabBringsTheCardUpWithTheCursorInIt)
{
    ScreenBuilder b(14, 40);
    BOX_REC *deck = b.box(2, 0, 12, 40);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *first = b.widget(3, 1, 5, "one");
    WIDGET_REC *second = b.widget(3, 8, 5, "two");
    for (WIDGET_REC *card : {first, second}) {
        card->widget_type = WT_CONTAINER;
        ASSERT_GE(card_attach(deck, card, -1), 0);
    }
    // The layout runs once both cards are attached, and it places their tabs; the press position
    // is read from the tab's element only after that.
    container_layout(deck);
    WIDGET_REC *on_first = b.widget(6, 2, 8, "a");
    WIDGET_REC *on_second = b.widget(8, 2, 8, "b");
    ASSERT_EQ(container_member_attach(nullptr, first, nullptr, on_first), 0);
    ASSERT_EQ(container_member_attach(nullptr, second, nullptr, on_second), 0);
    SCREEN_REC *s = b.screen();
    s->vp_top = s->vp_left = s->vp_bottom = s->vp_right = 255;
    s->origin_line = s->origin_column = 0;
    s->screen_id = 3;
    model().current_screen = s;
    screen_name_index_build(s);
    // The first card is raised and the cursor put in its field, so the second card and its field
    // can come up only through the press.
    card_path_raise(first);
    sm_gofield(widget_fldno(on_first));
    /* The deck lays the tabs out on its first line. */
    int line = second->elements[0].row, column = second->elements[0].column + 1;
    MOUSE_REPORT release = held_at(line, column);
    release.buttons[0] = 0;
    script().push_back(held_at(line, column));
    script().push_back(release);
    // Two reports are queued here, a press and a release without a drag, so two lead-ins are
    // typed.
    driver.type("\x1c\x1c\x1d");
    while (sm_input(0) != KEY_QUIT) {
    }
    EXPECT_EQ(container_is_current(second), 1);
    ASSERT_NE(s->cur_field, nullptr);
    EXPECT_EQ(s->cur_field->widget, on_second) << "the cursor on the card's first field";
}
} // namespace

namespace {
TEST_F(MouseBorder, AResizeFromTheKeyboardResizesTheScreenAtTheEnd)
{
    MemoryForms forms;
    ASSERT_TRUE(forms.add("win", 8, 20));
    ASSERT_EQ(sm_r_window("win", 2, 10), 0);
    SCREEN_REC *win = model().current_screen;
    ASSERT_EQ(win->lines, 8);
    // Keys pushed back are read last in, first out, so the mode sees the resize key, two up arrows
    // and then NL, which ends it. Two lines up take the 8 lines down to 6.
    for (int key : {int{NL}, int{UARR}, int{UARR}, 0x6301 /* PF3: resize */})
        sm_ungetkey(key);
    EXPECT_EQ(sm_winsize(), 0);
    EXPECT_EQ(win->lines, 6) << "two lines less";
    EXPECT_EQ(win->columns, 20);
    MemoryForms::close_all();
}
} // namespace

namespace {
TEST_F(MouseBorder, TheBottomBorderScrollsTheScreenAcross)
{
    bell_terminal();
    line_draw_init();
    // The terminal and line drawing are prepared first, as in the dragging test; display_reset at
    // the end undoes the display part.
    display_init();
    ScreenBuilder b(6, 40);
    b.widget(2, 2, 6, "field");
    SCREEN_REC *s = b.screen();
    s->vp_top = 0;
    s->vp_bottom = 5;
    s->vp_left = 0;
    s->vp_right = 19; /* twenty of the forty columns shown */
    s->screen_id = 3;
    model().current_screen = s;
    window_state().display_top = s;
    screen_name_index_build(s);
    s->border_style = 0x80;
    s->origin_line = 3;
    s->origin_column = 10;
    sm_gofield(1);
    MOUSE_REPORT release = held_at(8, 28);
    release.buttons[0] = 0;
    script().push_back(held_at(8, 20)); /* the bottom border, not its corner */
    script().push_back(held_at(8, 28));
    script().push_back(release);
    driver.type("\x1c\x1c\x1c\x1d");
    while (sm_input(0) != KEY_QUIT) {
    }
    /* Near the right end: the last twenty columns show, in the same place
       on the display. */
    EXPECT_EQ(s->vp_left, 20);
    // The place stays put because the origin moves against the viewport: with vp_left at 20, the
    // origin column has to be -10 for the window still to show at column 10.
    EXPECT_EQ(shown(s), (std::vector<int>{3, 10, 6, 20}));
    model().current_screen = nullptr;
    window_state().display_top = nullptr;
    display_reset();
}
} // namespace

namespace {
/* The requests the platform layer was sent, and whether a release counts
   as inside the pressed field. */
struct Platform {
    static std::vector<std::pair<int, int>> &sent()
    {
        static std::vector<std::pair<int, int>> s;
        return s;
    }
    // Returned by reference so that the test can change the answer between clicks.
    static int &inside()
    {
        static int i = 1;
        return i;
    }
};

TEST_F(MouseBorder, ThePlatformHearsOfPressesAndDecidesReleases)
{
    ScreenBuilder b(10, 30);
    b.widget(2, 2, 6, "first");
    // The button is the second widget, which is why the press request below carries field number
    // 2.
    WIDGET_REC *button = b.widget(5, 4, 6, "go");
    button->widget_type = WT_PUSH_BUTTON;
    SCREEN_REC *s = b.screen();
    s->vp_top = s->vp_left = s->vp_bottom = s->vp_right = 255;
    s->origin_line = s->origin_column = 0;
    s->screen_id = 3;
    model().current_screen = s;
    screen_name_index_build(s);
    sm_gofield(2);
    // The lambda captures nothing, so what it records lives in the statics of Platform. Only
    // WSR_PRESSED_IN gets a real answer; the other requests are just noted and answered 0.
    foundation_cells().ws_hook = [](int request, int value, void *) {
        Platform::sent().emplace_back(request, value);
        return request == WSR_PRESSED_IN ? Platform::inside() : 0;
    };
    /* A click on the button as the data-entry loop would route it; the
       platform's driver names the screen and the element. */
    auto click = [s, button] {
        MOUSE_REPORT press = held_at(5, 5);
        press.screen = s;
        press.element = &button->elements[0];
        MOUSE_REPORT release = press;
        release.buttons[0] = 0;
        // Each report is queued and translated before the next one is added. No lead-in is typed,
        // as the hook is called directly.
        for (const MOUSE_REPORT &r : {press, release}) {
            script().push_back(r);
            mouse_key_hook(MH_TRANSLATE, MOUS);
        }
        // The event starts as a plain MOUS; the action changes the key when the click counts as
        // pressing the button and leaves it otherwise.
        KEY_EVENT ev{};
        ev.key = MOUS;
        mouse_key_action(&ev);
        return ev.key;
    };
    Platform::inside() = 0;
    EXPECT_EQ(click(), MOUS) << "released outside what the platform saw pressed";
    ASSERT_FALSE(Platform::sent().empty());
    EXPECT_EQ(Platform::sent().front(), std::make_pair(int{WSR_PRESS_FIELD}, 2));
    Platform::inside() = 1;
    EXPECT_EQ(click(), ACTIVATE) << "the button pressed";
    sm_set_help();
    // Turning help mode on and off is told to the platform as the same request with 1 and then 0.
    EXPECT_EQ(Platform::sent().back(), std::make_pair(int{WSR_HELP_CURSOR}, 1));
    help_mode_set(0);
    EXPECT_EQ(Platform::sent().back(), std::make_pair(int{WSR_HELP_CURSOR}, 0));
    // The hook is a global cell, so it is taken out again, and the recorded list is emptied for a
    // later run.
    foundation_cells().ws_hook = nullptr;
    Platform::sent().clear();
}

TEST_F(MouseBorder, TheSystemMenuBoxOfABorderOpensTheSystemMenu)
{
    // The data_change lambda cannot capture, so the counter is static, and it is set to 0
    // separately because a static keeps its value if the test is run again.
    static int opened;
    opened = 0;
    MemoryForms forms;
    ASSERT_TRUE(forms.add("base", 12, 40));
    ASSERT_TRUE(forms.add("win", 6, 20, [](ScreenBuilder &b) { b.widget(2, 2, 6, "field"); }));
    ASSERT_TRUE(forms.add("sysmenu", 3, 10, [](ScreenBuilder &b) {
        WIDGET_REC *w = b.widget(0, 0, 8, "close");
        w->elements[0].flags[1] |= FB1_MENU;
    }));
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("win", 3, 10), 0);
    SCREEN_REC *s = model().current_screen;
    s->border_style = 0x80 | 0x10;
    // Counts the times the "sysmenu" screen is entered. Entries caused by a screen being exposed
    // again are left out, so one opening counts once.
    data_cells().data_change = [](int, int flags, int, int, FIELD_REC *) {
        const char *name = model().current_screen ? model().current_screen->name : nullptr;
        if (name && std::string(name) == "sysmenu" && (flags & K_ENTRY) && !(flags & K_EXPOSE))
            ++opened;
        return 0;
    };
    sm_gofield(1);
    // 255 means that the whole screen is shown, so the visible part then starts at 0 and not at
    // 255.
    int line = s->origin_line + (s->vp_top == 255 ? 0 : s->vp_top);
    int left = s->origin_column + (s->vp_left == 255 ? 0 : s->vp_left);
    // The box takes the cells left to left + 2. The press at left + 1 opens the menu and the one
    // at left + 3 does not, so the two together count one opening.
    for (int column : {left + 1, left + 3}) {
        MOUSE_REPORT release = held_at(line, column);
        release.buttons[0] = 0;
        script().push_back(held_at(line, column));
        script().push_back(release);
        driver.type("\x1c\x1c\x1d");
        while (sm_input(0) != KEY_QUIT) {
        }
        EXPECT_EQ(model().current_screen, s) << "the menu is closed again";
    }
    EXPECT_EQ(opened, 1) << "the first three cells of the top line, not the fourth";
    // The hook goes before the forms are closed, so closing them is not counted or seen by it.
    data_cells().data_change = nullptr;
    MemoryForms::close_all();
}
} // namespace

namespace {
TEST_F(MouseBorder, NextWindowGoesOnWithTheSiblingWindowInMoveMode)
{
    bell_terminal();
    line_draw_init();
    display_init();
    MemoryForms forms;
    ASSERT_TRUE(forms.add("a", 6, 20));
    ASSERT_TRUE(forms.add("b", 6, 20));
    ASSERT_EQ(sm_r_window("a", 2, 10), 0);
    SCREEN_REC *a = model().current_screen;
    ASSERT_EQ(sm_r_window("b", 10, 40), 0);
    SCREEN_REC *b = model().current_screen;
    b->flags |= SF_SIBLING; /* opened as a's sibling */
    /* Placed where they were asked for. */
    a->origin_line = 2, a->origin_column = 10;
    b->origin_line = 10, b->origin_column = 40;
    int a_line = a->origin_line, a_column = a->origin_column, b_line = b->origin_line, b_column = b->origin_column;
    /* b moves a column left, PF5 goes on with a, which moves a line down;
       Enter ends the mode there. */
    for (int key : {int{NL}, int{DARR}, PF(5), int{LARR}})
        sm_ungetkey(key);
    EXPECT_EQ(sm_winsize(), 0);
    EXPECT_EQ(model().current_screen, a) << "the sibling came up";
    EXPECT_EQ(shown(b), (std::vector<int>{b_line, b_column - 1, 6, 20}));
    EXPECT_EQ(shown(a), (std::vector<int>{a_line + 1, a_column, 6, 20}));
    MemoryForms::close_all();
    display_reset();
}

TEST_F(MouseBorder, WinsizeNextBringsUpTheSiblingAndStops)
{
    MemoryForms forms;
    ASSERT_TRUE(forms.add("a", 6, 20));
    ASSERT_TRUE(forms.add("b", 6, 20));
    ASSERT_EQ(sm_r_window("a", 2, 10), 0);
    SCREEN_REC *a = model().current_screen;
    ASSERT_EQ(sm_r_window("b", 10, 40), 0);
    // One window marked as a sibling is enough to link the pair: "b" is on top and "a" lies below
    // it.
    model().current_screen->flags |= SF_SIBLING;
    EXPECT_EQ(sm_winsize_next(), 0);
    EXPECT_EQ(model().current_screen, a);
    EXPECT_EQ(sm_winsize_next(), 0) << "and back";
    // With only two siblings the second step returns to "b"; the check needs only that "a" is no
    // longer current.
    EXPECT_NE(model().current_screen, a);
    /* A window without siblings stays the one worked on. */
    ASSERT_TRUE(forms.add("c", 4, 10));
    ASSERT_EQ(sm_r_window("c", 1, 1), 0);
    SCREEN_REC *c = model().current_screen;
    EXPECT_EQ(sm_winsize_next(), 0);
    EXPECT_EQ(model().current_screen, c);
    MemoryForms::close_all();
}
} // namespace
