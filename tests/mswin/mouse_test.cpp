/*
 * mouse_test.cpp - mouse messages on controls as the core's mouse
 * records: press, move, release, double click, the held bit, and the
 * position a text or list control gives.
 */
#include <cstring>
#include <vector>

#include "korv/executive/keycodes.h"
#include "mswin_fixture.h"
#include "pistate.h"

namespace {

// Runs the layer's mouse handling on real but hidden controls and checks what lands in the core's
// mouse record. A test makes a control, hands messages to the layer through mouse(), then reads
// the shared global state back through last(), held() and counter(). Most tests call the layer
// directly, so no window procedure runs; the subclassing test sends real window messages, and the
// message line test uses a window class of its own. Messages within a test build on each other,
// because the held bit and the counter carry over from one to the next.
class MouseTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        // The tests compare the counter with absolute numbers, so it has to start from an empty
        // record.
        pi_state().mouse = PI_MOUSE{};
        pi_state().mouse.flags = PM_REPORTING;
        // The address only serves as an owner that can be recognised by comparison. No PI_SCREEN
        // lies behind it, so nothing may read its fields.
        screen_.owner = reinterpret_cast<PI_SCREEN *>(&screen_);
    }
    void TearDown() override
    {
        // The windows go before the base TearDown, which resets the subclass bookkeeping that a
        // subclassed control may still need while it is destroyed.
        for (HWND w : windows_)
            DestroyWindow(w);
        pi_state().mouse = PI_MOUSE{};
        MswinTest::TearDown();
    }
    /* A control of the class with its widget record. */
    MW_WIDGET *control(const char *cls, int kind, DWORD style = 0)
    {
        HWND w = CreateWindowExA(0, cls, "", WS_POPUP | style, 0, 0, 120, 60, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(w, nullptr);
        windows_.push_back(w);
        element_.kind = kind;
        // The one record is reused: a second control() in a test redirects the pointer returned by
        // the first to the new window.
        widget_ = MW_WIDGET{};
        widget_.element = &element_;
        widget_.window = w;
        widget_.kind = kind;
        return &widget_;
    }
    // The default point 5,5 lies inside the 120 by 60 control. A null widget passes a null window
    // as well.
    void mouse(MW_WIDGET *mw, UINT m, WPARAM keys, int x = 5, int y = 5)
    {
        sm_mw_widget_mouse(&screen_, mw, mw ? mw->window : nullptr, m, keys, x, y);
    }
    static const PI_MOUSE_REC &last() { return pi_state().mouse.record; }
    static bool held() { return (mw_state().flags & MWF_BUTTON_HELD) != 0; }
    static uint32_t counter() { return pi_state().mouse.counter; }

    MW_SCREEN screen_{};
    PI_ELEMENT element_{};
    MW_WIDGET widget_{};
    std::vector<HWND> windows_;
};

TEST_F(MouseTest, PressAndReleaseOnAButtonAreTwoChangesOfItsElement)
{
    MW_WIDGET *b = control("BUTTON", PK_PUSH_BUTTON);
    mouse(b, WM_LBUTTONDOWN, MK_LBUTTON);
    EXPECT_EQ(last().buttons[0], 1);
    EXPECT_EQ(last().element, &element_);
    EXPECT_EQ(last().screen, screen_.owner);
    EXPECT_TRUE(held());
    mouse(b, WM_LBUTTONUP, 0);
    EXPECT_EQ(last().buttons[0], 0);
    EXPECT_EQ(last().element, &element_) << "released inside: still the button's";
    EXPECT_FALSE(held());
    EXPECT_EQ(counter(), 2u);
}

TEST_F(MouseTest, AReleaseOutsideLeavesTheButtonButNotATextField)
{
    struct {
        const char *cls;
        int kind;
        bool keeps;
    } const rows[] = {{"BUTTON", PK_PUSH_BUTTON, false}, {"BUTTON", PK_CHECK_BOX, false},
                      {"EDIT", PK_SINGLE_LINE, true}, {"EDIT", PK_MULTI_LINE, true}};
    for (const auto &row : rows) {
        MW_WIDGET *c = control(row.cls, row.kind, row.kind == PK_MULTI_LINE ? ES_MULTILINE : 0);
        mouse(c, WM_LBUTTONDOWN, MK_LBUTTON);
        // 500 is far beyond the control's width of 120, so this release falls outside it.
        mouse(c, WM_LBUTTONUP, 0, 500, 5);
        EXPECT_EQ(last().element, row.keeps ? &element_ : nullptr) << "kind " << row.kind;
        EXPECT_EQ(last().buttons[0], 0);
    }
}

TEST_F(MouseTest, MovesCountOnlyWhileTheButtonIsHeld)
{
    MW_WIDGET *b = control("BUTTON", PK_PUSH_BUTTON);
    // The key flag alone is not enough: without an earlier press the held bit is clear and the
    // move is ignored. The move further down shows the converse, held but without the flag.
    mouse(b, WM_MOUSEMOVE, MK_LBUTTON);
    EXPECT_EQ(counter(), 0u) << "not held";
    mouse(b, WM_LBUTTONDOWN, MK_LBUTTON);
    mouse(b, WM_MOUSEMOVE, 0);
    EXPECT_EQ(counter(), 1u) << "held, but no button in the key flags";
    mouse(b, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, 7, 7);
    EXPECT_EQ(last().buttons[0], 1);
    EXPECT_EQ(last().modifiers[0], 1);
}

TEST_F(MouseTest, TheReleaseAfterADoubleClickIsDropped)
{
    MW_WIDGET *b = control("BUTTON", PK_PUSH_BUTTON);
    mouse(b, WM_LBUTTONDOWN, MK_LBUTTON);
    mouse(b, WM_LBUTTONUP, 0);
    // Windows reports the second press of a double click as this message in place of another
    // WM_LBUTTONDOWN, hence the order down, up, double click, up.
    mouse(b, WM_LBUTTONDBLCLK, MK_LBUTTON);
    EXPECT_EQ(last().double_click, 1);
    EXPECT_EQ(last().buttons[0], 1);
    uint32_t before = counter();
    mouse(b, WM_MOUSEMOVE, MK_LBUTTON);
    mouse(b, WM_LBUTTONUP, 0);
    EXPECT_EQ(counter(), before) << "neither the move nor the release after a double click";
    EXPECT_EQ(last().double_click, 1);
    EXPECT_TRUE(held()) << "the held button ends with the next press or the idle check";
    sm_mw_mouse_release();
    EXPECT_FALSE(held());
    EXPECT_EQ(last().buttons[0], 0);
    EXPECT_EQ(last().double_click, 0);
}

TEST_F(MouseTest, ARightPressIsButtonTwoAndThePopupKeyButTheDropListsLeaveTheCoreAlone)
{
    // Words left in the queue would be mixed with those of the right press, which are counted
    // below.
    while (sm_pi_queue_count() > 0)
        sm_pi_queue_pop();
    MW_WIDGET *b = control("BUTTON", PK_PUSH_BUTTON);
    mouse(b, WM_RBUTTONDOWN, MK_RBUTTON);
    // The one down message makes both events, so the last record already shows the button up.
    EXPECT_EQ(counter(), 2u) << "a press and a release of button 2";
    EXPECT_EQ(last().buttons[1], 0);
    EXPECT_EQ(last().element, &element_);
    EXPECT_FALSE(held()) << "the right button holds nothing";
    ASSERT_GT(sm_pi_queue_count(), 0);
    // The count is taken before the loop, since each pop shrinks the queue.
    int words = sm_pi_queue_count(), popups = 0;
    for (int i = 0; i < words; ++i)
        popups += sm_pi_queue_pop() == POPUP_MENU ? 1 : 0;
    EXPECT_EQ(popups, 1);
    MW_WIDGET *o = control("COMBOBOX", PK_OPTION_MENU, CBS_DROPDOWNLIST);
    mouse(o, WM_LBUTTONDOWN, MK_LBUTTON);
    MW_WIDGET *c = control("COMBOBOX", PK_COMBO_BOX, CBS_DROPDOWN);
    mouse(c, WM_RBUTTONDOWN, MK_RBUTTON);
    EXPECT_EQ(counter(), 2u) << "nothing more";
    EXPECT_FALSE(held());
}

TEST_F(MouseTest, ATextFieldGivesTheCaretColumnAndLineFromOne)
{
    MW_WIDGET *t = control("EDIT", PK_SINGLE_LINE);
    SetWindowTextA(t->window, "hello world");
    // Equal start and end place the caret without selecting. Offset 4 counts from zero, so the
    // column is 5.
    SendMessageA(t->window, EM_SETSEL, 4, 4);
    mouse(t, WM_LBUTTONDOWN, MK_LBUTTON);
    EXPECT_EQ(last().column, 5);
    EXPECT_EQ(last().value, 1);
    MW_WIDGET *m = control("EDIT", PK_MULTI_LINE, ES_MULTILINE);
    SetWindowTextA(m->window, "ab\r\ncdef\r\ngh");
    // The first line takes 4 characters with its line break, so offset 7 is 3 into the second
    // line, and 7 - 4 + 1 gives column 4.
    SendMessageA(m->window, EM_SETSEL, 7, 7);
    mouse(m, WM_LBUTTONDOWN, MK_LBUTTON);
    EXPECT_EQ(last().column, 4) << "the caret after cd of the second line";
    EXPECT_EQ(last().value, 2);
}

TEST_F(MouseTest, AListGivesItsCaretRowFromOne)
{
    MW_WIDGET *l = control("LISTBOX", PK_LIST_BOX, LBS_NOTIFY);
    for (const char *row : {"a", "b", "c"})
        SendMessageA(l->window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    // Only the caret row is set and nothing is selected; index 2 counts from zero and is reported
    // as 3.
    SendMessageA(l->window, LB_SETCARETINDEX, 2, FALSE);
    mouse(l, WM_LBUTTONDOWN, MK_LBUTTON);
    EXPECT_EQ(last().value, 3);
}

TEST_F(MouseTest, WithoutAWidgetTheEventIsTheScreens)
{
    mouse(nullptr, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL);
    EXPECT_EQ(last().element, nullptr);
    EXPECT_EQ(last().screen, screen_.owner);
    EXPECT_EQ(last().modifiers[1], 1);
}

TEST_F(MouseTest, TheIdleCheckReleasesAButtonThatIsUp)
{
    MW_WIDGET *b = control("BUTTON", PK_PUSH_BUTTON);
    mouse(b, WM_LBUTTONDOWN, MK_LBUTTON);
    ASSERT_TRUE(held());
    // The press was only a function call, so the check finds the real button up and ends the hold.
    sm_mw_mouse_idle_check();
    EXPECT_FALSE(held()) << "no button is down on the display";
    EXPECT_EQ(last().buttons[0], 0);
    uint32_t before = counter();
    sm_mw_mouse_release();
    EXPECT_EQ(counter(), before) << "nothing held: nothing sent";
}

TEST_F(MouseTest, TheFirstButtonDownIsPicked)
{
    struct {
        WPARAM keys;
        // The index expected to be set, in the order left, middle, right; -1 matches no index, so
        // all three must stay 0. The right button is index 2 here, whereas a WM_RBUTTONDOWN on a
        // control fills index 1.
        int answer, button;
    } const rows[] = {{0, 0, -1},
                      {MK_SHIFT, 0, -1},
                      {MK_LBUTTON | MK_RBUTTON, 1, 0},
                      {MK_MBUTTON | MK_RBUTTON, 1, 1},
                      {MK_RBUTTON, 1, 2}};
    for (const auto &row : rows) {
        PI_MOUSE_REC r{};
        EXPECT_EQ(sm_mw_mouse_button_pick(row.keys, &r), row.answer) << row.keys;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(r.buttons[i], i == row.button ? 1 : 0) << row.keys << " button " << i;
    }
}

TEST_F(MouseTest, AClickOnASubclassedControlRunsItsOwnProcedureToo)
{
    MW_WIDGET *t = control("EDIT", PK_SINGLE_LINE);
    mw_subclass_control(t->window, t);
    SetWindowTextA(t->window, "abcdef");
    // Starting the caret at 0 proves that the column checked below comes from the click: six
    // characters put the caret at offset 6, column 7.
    SendMessageA(t->window, EM_SETSEL, 0, 0);
    /* The edit control moves the caret to the click: past the end here. */
    SendMessageA(t->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 5));
    SendMessageA(t->window, WM_LBUTTONUP, 0, MAKELPARAM(110, 5));
    EXPECT_EQ(counter(), 2u);
    EXPECT_EQ(last().column, 7) << "the caret after the last character";
    EXPECT_FALSE(held());
}

/* A message line that answers "which column" with a column and a
   message the test sets. */
DWORD g_msgline_answer = 0;
LRESULT CALLBACK msgline_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return m == WM_USER + 103 ? static_cast<LRESULT>(g_msgline_answer) : DefWindowProcA(w, m, wp, lp);
}

TEST_F(MouseTest, AClickOnTheMessageLineIsAtItsColumnOnNoRow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = msgline_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "korv-test-msgline";
    RegisterClassA(&wc);
    HWND line = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 200, 20, nullptr, nullptr, wc.hInstance,
                                nullptr);
    ASSERT_NE(line, nullptr);
    windows_.push_back(line);
    struct {
        UINT message;
        int column, answer, button, double_click;
        bool held_after;
        // A running total, not a count for the row, so the rows depend on their order. Unlike on a
        // control, the release after a double click is counted here.
        uint32_t events;
    } const rows[] = {
        {WM_LBUTTONUP, 4, 0, 0, 0, false, 0},   /* a release without a press is dropped */
        {WM_LBUTTONDOWN, 7, 1, 1, 0, true, 1},
        {WM_LBUTTONUP, 7, 1, 0, 0, false, 2},
        {WM_LBUTTONDBLCLK, 12, 1, 1, 1, true, 3},
        {WM_LBUTTONUP, 12, 1, 0, 0, false, 4},
    };
    for (const auto &row : rows) {
        // The column goes in the low word and the message in the high word: column 7 with
        // WM_LBUTTONDOWN (0x0201) gives 0x02010007.
        g_msgline_answer = MAKELONG(row.column, row.message);
        EXPECT_EQ(sm_mw_msgline_mouse(line), row.answer) << row.message;
        EXPECT_EQ(held(), row.held_after) << row.message;
        EXPECT_EQ(counter(), row.events) << row.message;
        // A dropped event leaves no new record to look at.
        if (row.answer) {
            EXPECT_EQ(last().row, 255) << row.message;
            EXPECT_EQ(last().column, row.column) << row.message;
            EXPECT_EQ(last().buttons[0], row.button) << row.message;
            EXPECT_EQ(last().double_click, row.double_click) << row.message;
            EXPECT_EQ(last().element, nullptr);
        }
    }
}

} // namespace
