/*
 * mousesel_test.cpp - a selection made with the mouse in the layer's
 * text control, with the core reading the mouse events as the screen
 * manager does and flushing after each: a drag and a double click leave
 * their characters selected, and the focus sent again keeps them, as it
 * keeps a selection made with the selection keys.
 */
#include <string>
#include <utility>

#include "fieldcursor.h"
#include "focusmarks.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/mouse.h"
#include "korv/wsrequests.h"
#include "mtext.h"
#include "mwmouse.h"
#include "pimouse.h"
#include "widget_windows.h"

namespace {

class MouseSelection : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        mw_mouse_reset();
        sm_pi_hook(PIH_ON, nullptr);
        ScreenBuilder &b = builder(20, 60);
        text_ = b.widget(2, 1, 20, "text");
        text_->widget_type = WT_TEXT;
        screen_ = open(b);
        field_ = &text_->elements[0];
        sm_putfield(field_->field_no, "abcdefg hij");
        screen_->cur_field = field_;
        screen_->cur_field_no = field_->field_no;
        sm_pi_focus_sync_needed();
        sm_pi_flush();
        drain();
        w_ = window(text_);
    }
    void TearDown() override
    {
        mw_mouse_reset();
        WidgetWindows::TearDown();
    }
    /* The screen manager's part: every queued mouse event read, the rest
       of the words dropped; then the flush before the next wait. */
    static void drain()
    {
        while (sm_pi_queue_count() > 0) {
            int word = sm_pi_queue_pop();
            if (word == MOUS || word == MDBL) {
                MOUSE_REPORT report{};
                sm_pi_mouse_event_decode(&report);
            }
        }
        sm_pi_flush();
    }
    /* A mouse message on the field's window at a character boundary. */
    void mouse(UINT message, WPARAM keys, int column)
    {
        RECT r{};
        SendMessageA(w_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        HDC dc = GetDC(w_);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w_, WM_GETFONT, 0, 0)));
        SIZE size{};
        GetTextExtentPoint32A(dc, "abcdefg hij", column, &size);
        SelectObject(dc, old);
        ReleaseDC(w_, dc);
        SendMessageA(w_, message, keys, MAKELPARAM(r.left + size.cx, r.top + 2));
        drain();
    }
    std::pair<DWORD, DWORD> selection() const
    {
        DWORD start = 0, end = 0;
        SendMessageA(w_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    /* The focus sent again, as after a key the screen manager took. */
    static void focus_again()
    {
        sm_pi_focus_sync_needed();
        sm_pi_flush();
    }
    WIDGET_REC *text_ = nullptr;
    FIELD_REC *field_ = nullptr;
    SCREEN_REC *screen_ = nullptr;
    HWND w_ = nullptr;
};

TEST_F(MouseSelection, ADragLetGoLeavesItsCharactersSelected)
{
    ASSERT_EQ(class_of(w_), MW_MTEXT_CLASS);
    ASSERT_EQ(GetFocus(), w_);
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, 1);
    mouse(WM_MOUSEMOVE, MK_LBUTTON, 3);
    mouse(WM_MOUSEMOVE, MK_LBUTTON, 4);
    EXPECT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{4})) << "while the button is held";
    mouse(WM_LBUTTONUP, 0, 4);
    EXPECT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{4})) << "after the release";
    EXPECT_EQ(sm_pi_selection_pending(), 1) << "the next editing key replaces it";
    focus_again();
    EXPECT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{4})) << "the focus sent again";
}

TEST_F(MouseSelection, ADoubleClickSelectsTheWordAndItStays)
{
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, 9);
    mouse(WM_LBUTTONUP, 0, 9);
    mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, 9);
    mouse(WM_LBUTTONUP, 0, 9);
    EXPECT_EQ(selection(), std::make_pair(DWORD{8}, DWORD{11}));
    /* the button seen up while the engine waits */
    sm_mw_mouse_idle_check();
    drain();
    focus_again();
    EXPECT_EQ(selection(), std::make_pair(DWORD{8}, DWORD{11}));
}

TEST_F(MouseSelection, AClickAfterASelectionPutsTheCaretAtTheCursorAgain)
{
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, 1);
    mouse(WM_MOUSEMOVE, MK_LBUTTON, 4);
    mouse(WM_LBUTTONUP, 0, 4);
    ASSERT_EQ(selection(), std::make_pair(DWORD{1}, DWORD{4}));
    mouse(WM_LBUTTONDOWN, MK_LBUTTON, 6);
    mouse(WM_LBUTTONUP, 0, 6);
    EXPECT_EQ(selection().first, selection().second);
    EXPECT_EQ(sm_pi_selection_pending(), 0);
    /* the cursor's column, as the focus gives it, wins once nothing is
       selected */
    focus_again();
    int column = sm_pi_field_cursor_column(field_);
    EXPECT_EQ(selection(), std::make_pair(DWORD(column), DWORD(column)));
}

TEST_F(MouseSelection, ASelectionKeysSelectionStaysToo)
{
    EXPECT_EQ(sm_pi_window_system_hook(WSR_SELECTION_KEYS, EXTR, field_), 1);
    drain();
    focus_again();
    EXPECT_EQ(selection(), std::make_pair(DWORD{0}, DWORD{1}));
}

} // namespace
