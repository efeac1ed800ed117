/*
 * The pump's message callback while an ActiveX control has the focus,
 * with a fake control: a window inside a container window marked as an
 * ActiveX widget's, answering WM_GETDLGCODE as each case says and noting
 * the keys that reach it. The screen manager keeps Alt keys, Esc and the
 * function keys bound to control strings; the control gets the keys it
 * asks for; a dialog window takes every message.
 */
#include <gtest/gtest.h>
#include "korv/mswin/win.h"

#include <string>
#include <vector>

#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/integration/axwin.h"
#include "mwstate.h"

namespace {

// The answer both fake windows give to WM_GETDLGCODE. It is a global because a window procedure is
// a plain function with no fixture to reach, and SetUp does not reset it, so a test sets it before
// calling filter() with a key.
LRESULT g_wants = 0;
// Key messages in order of arrival, from either window of the fake class. SetUp empties it for
// each test, and the table test empties it again for each case.
std::vector<UINT> g_reached;

LRESULT CALLBACK fake_control(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_GETDLGCODE)
        return g_wants;
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN)
        g_reached.push_back(m);
    return DefWindowProcA(w, m, wp, lp);
}

class AxFilter : public ::testing::Test {
  protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = fake_control;
        wc.hInstance = instance;
        wc.lpszClassName = "KorvFakeControl";
        // The class outlives a test, so from the second test in the process on this call fails and
        // the first registration serves; the result is therefore not checked.
        RegisterClassA(&wc);
        container_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, instance, nullptr);
        control_ = CreateWindowExA(0, "KorvFakeControl", "", WS_CHILD, 0, 0, 90, 40, container_, nullptr, instance,
                                   nullptr);
        // Same window class as the control, but a top-level window outside the container, so a
        // message wrongly or rightly sent here shows up in g_reached as well.
        other_ = CreateWindowExA(0, "KorvFakeControl", "", WS_POPUP, 0, 0, 90, 40, nullptr, nullptr, instance,
                                 nullptr);
        element_.kind = PK_ACTIVEX;
        widget_.element = &element_;
        widget_.kind = PK_ACTIVEX;
        // The property holds the address of a fixture member. TearDown must remove it while the
        // window still exists and before the fixture goes.
        SetPropA(container_, "axwidget", &widget_);
        BYTE none[256] = {};
        // This changes only the calling thread's key table, so keys physically held during the run
        // do not decide a case.
        SetKeyboardState(none);
        g_reached.clear();
    }
    void TearDown() override
    {
        sm_putjctrl(PF(5), "", 1);
        sm_putjctrl(SPF(6), "", 1);
        BYTE none[256] = {};
        SetKeyboardState(none);
        RemovePropA(container_, "axwidget");
        /* the characters translated keys posted */
        MSG m;
        // With no window given, this takes the messages of every window of the thread, and drops
        // them undispatched.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            ;
        DestroyWindow(other_);
        // Destroying the container destroys its child control_ too, which is why that has no call
        // of its own.
        DestroyWindow(container_);
    }
    // Reads the whole table, changes one entry and writes it back, so keys held earlier stay down:
    // Shift followed by Control gives both. The high bit, 0x80, marks a key as down.
    static void hold(int key, bool down)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[key] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    // Hands the filter a message built by hand, bypassing the queue. Without a window it is
    // addressed to control_; without a dialog the ordinary key rules apply.
    int filter(UINT message, WPARAM wp, LPARAM lp = 0, HWND w = nullptr, HWND dialog = nullptr)
    {
        MSG m{w ? w : control_, message, wp, lp, 0, {0, 0}};
        return sm_ax_msg_filter(&m, dialog);
    }
    HWND container_ = nullptr, control_ = nullptr, other_ = nullptr;
    PI_ELEMENT element_{};
    MW_WIDGET widget_{};
};

// Bit 29 of a key message's lParam, set while Alt is held down.
constexpr LPARAM ALT = 1 << 29;
constexpr LRESULT ALL = DLGC_WANTALLKEYS;
constexpr LRESULT CHARS = DLGC_WANTCHARS | DLGC_WANTARROWS;

TEST_F(AxFilter, KeysGoToTheControlOrStayTheEngines)
{
    // The binding stands for the whole table: plain F5 must answer 0 although the control wants
    // all keys, while Shift+F5 and the unbound F7 answer 1.
    ASSERT_EQ(sm_putjctrl(PF(5), "^bound", 1), 0);
    struct Case {
        const char *what;
        UINT message;
        WPARAM key;
        LPARAM data;
        LRESULT wants;
        bool shift;
        int answer; /* 1: the control took it */
    } const cases[] = {
        {"a character the control asks for", WM_CHAR, 'a', 0, CHARS, false, 1},
        {"a character it does not ask for", WM_CHAR, 'a', 0, 0, false, 0},
        {"Tab without asking for tabs", WM_CHAR, '\t', 0, CHARS, false, 0},
        {"Tab asked for", WM_KEYDOWN, VK_TAB, 0, DLGC_WANTTAB, false, 1},
        {"an arrow asked for", WM_KEYDOWN, VK_LEFT, 0, CHARS, false, 1},
        {"Esc, even when all keys are asked for", WM_CHAR, VK_ESCAPE, 0, ALL, false, 0},
        {"Esc down", WM_KEYDOWN, VK_ESCAPE, 0, ALL, false, 0},
        {"the Alt key", WM_SYSKEYDOWN, VK_MENU, 0, ALL, false, 0},
        {"Alt and a letter", WM_SYSKEYDOWN, 'C', ALT, ALL, false, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, ALT, ALL, false, 0},
        {"a function key with a control string", WM_KEYDOWN, VK_F5, 0, ALL, false, 0},
        {"its release too", WM_KEYUP, VK_F5, 0, ALL, false, 0},
        {"Shift and that key: another logical key", WM_KEYDOWN, VK_F5, 0, ALL, true, 1},
        {"a function key without one", WM_KEYDOWN, VK_F7, 0, ALL, false, 1},
        {"a function key the control does not ask for", WM_KEYDOWN, VK_F7, 0, CHARS, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_wants = c.wants;
        g_reached.clear();
        hold(VK_SHIFT, c.shift);
        EXPECT_EQ(filter(c.message, c.key, c.data), c.answer);
        // An answer of 1 means the filter has already delivered the message itself, exactly once.
        // A character made from a key press, as for Tab down, is only posted and so does not raise
        // the count.
        EXPECT_EQ(g_reached.size(), c.answer ? 1u : 0u) << "the control was reached, or not, against the answer";
        hold(VK_SHIFT, false);
    }
}

TEST_F(AxFilter, AShiftedFunctionKeyIsBoundByItsShiftedName)
{
    g_wants = ALL;
    ASSERT_EQ(sm_putjctrl(SPF(6), "^bound", 1), 0);
    EXPECT_EQ(filter(WM_KEYDOWN, VK_F6), 1) << "F6 itself has no control string";
    hold(VK_SHIFT, true);
    EXPECT_EQ(filter(WM_KEYDOWN, VK_F6), 0);
    // Shift is still down here, so the last call tests Ctrl+Shift+F6; TearDown clears both keys.
    hold(VK_CONTROL, true);
    EXPECT_EQ(filter(WM_KEYDOWN, VK_F6), 1) << "with Control the key is not the bound one";
}

TEST_F(AxFilter, OtherWindowsAndMessagesAreLeftToThePump)
{
    // Even other_ would ask for all keys, so the zeros below come from the window or the message,
    // not from a control declining.
    g_wants = ALL;
    EXPECT_EQ(filter(WM_CHAR, 'a', 0, other_), 0) << "a window outside the control";
    EXPECT_EQ(filter(WM_PAINT, 0), 0);
    EXPECT_EQ(filter(WM_SYSCOMMAND, SC_CLOSE, 0, container_), 0);
    EXPECT_EQ(filter(WM_SYSCOMMAND, SC_KEYMENU, 0, other_), 0);
    EXPECT_TRUE(g_reached.empty());
}

TEST_F(AxFilter, ADialogWindowTakesEveryMessage)
{
    // The control asks for nothing and Esc normally stays with the engine, so only the dialog
    // argument can turn both answers into 1.
    g_wants = 0;
    EXPECT_EQ(filter(WM_CHAR, 'a', 0, other_, container_), 1);
    EXPECT_EQ(filter(WM_KEYDOWN, VK_ESCAPE, 0, other_, container_), 1);
    EXPECT_EQ(g_reached.size(), 2u) << "outside the dialog the messages are dispatched to their window";
}

} // namespace
