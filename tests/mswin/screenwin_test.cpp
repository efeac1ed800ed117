/*
 * screenwin_test.cpp - screen windows: styles from the style word, the
 * trimmed system menu, centring, and a dialog that disables the popups
 * and the frame under it until another window is activated; texts added
 * to an open screen placed and shown at their cells.
 */
#include "korv/executive/keycodes.h"
#include "korv/model/addin.h"
#include "korv/model/regions.h"
#include "korv/pi/groups.h"
#include "korv/pi/platform.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "pistate.h"
#include "screens.h"
#include "screenshow.h"
#include "screenwin.h"
#include "widget_windows.h"

namespace {

enum : uint32_t { SCREEN_SHOWN_AS_DIALOG = 0x20000 };
enum { ADDIN_POPUP = ADDIN_FLAG_FIRST + 15 }; /* byte 1, value 128: a popup of its own */

using ScreenWindows = WidgetWindows;

TEST_F(ScreenWindows, TheStyleWordBecomesTheWindowStyle)
{
    const DWORD base = WS_POPUP;
    // Every bit of present must be in the resulting style and no bit of absent may be; a mask of 0
    // asks for nothing. The row with a border but no title refuses WS_DLGFRAME and not WS_CAPTION,
    // because WS_CAPTION includes the border bit.
    struct Case {
        uint32_t word;
        int dialog;
        DWORD present, absent;
        const char *what;
    } const cases[] = {
        {0, 0, WS_CAPTION | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, 0,
         "nothing refused"},
        {SWS_NO_BORDER, 0, WS_BORDER | WS_CAPTION, 0, "a title implies a border"},
        {SWS_NO_TITLE | SWS_NO_BORDER, 0, 0, WS_CAPTION | WS_BORDER, "no title and no border"},
        {SWS_NO_TITLE, 0, WS_BORDER, WS_DLGFRAME, "no title, a border"},
        {0, 1, WS_CAPTION | WS_SYSMENU, WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME,
         "a dialog neither maximises, minimises nor sizes"},
        {SWS_NO_SYSMENU, 0, WS_CAPTION, WS_SYSMENU | WS_MAXIMIZEBOX | WS_MINIMIZEBOX, "no system menu, no boxes"},
        {SWS_NO_SIZING | SWS_NO_MAXIMISE, 0, WS_MINIMIZEBOX, WS_THICKFRAME | WS_MAXIMIZEBOX, "fixed size"},
    };
    for (const Case &c : cases) {
        DWORD style = sm_mw_window_style(base, c.word, c.dialog);
        // The masked style is compared with the whole mask, since a mere test for nonzero would
        // pass when only one of several bits is there.
        EXPECT_EQ(style & c.present, c.present) << c.what;
        EXPECT_EQ(style & c.absent, 0u) << c.what;
        EXPECT_TRUE(style & WS_POPUP) << c.what << ": the base stays";
    }
}

TEST_F(ScreenWindows, ClosingRefusedTakesCloseAndTheSeparatorAfterIt)
{
    HWND w = CreateWindowExA(0, "korform", "menu", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    // With FALSE this returns the window's own copy of the system menu, so the entries added below
    // do not touch the menus of other windows.
    HMENU menu = GetSystemMenu(w, FALSE);
    /* Close with a separator and an entry after it, as an MDI child has */
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 0xF040, "Next");
    int before = GetMenuItemCount(menu);
    bool moves = false;
    // Windows uses the low four bits of system command ids itself, so they are masked off before
    // comparing. The test first makes sure that Move is there, or its removal would prove nothing.
    for (int i = 0; i < before; ++i)
        moves = moves || (GetMenuItemID(menu, i) & 0xFFF0) == SC_MOVE;
    ASSERT_TRUE(moves);
    sm_mw_sysmenu_trim(w, SWS_NO_CLOSE | SWS_NO_MOVE, 0);
    int after = GetMenuItemCount(menu);
    // Three entries go: Move, Close, and the separator appended above, which would otherwise be
    // left without a group in front of it.
    EXPECT_EQ(after, before - 3) << "Move, Close and the separator that followed Close";
    for (int i = 0; i < after; ++i) {
        UINT id = GetMenuItemID(menu, i) & 0xFFF0;
        EXPECT_NE(id, static_cast<UINT>(SC_CLOSE));
        EXPECT_NE(id, static_cast<UINT>(SC_MOVE));
    }
    EXPECT_EQ(GetMenuItemID(menu, after - 1), 0xF040u) << "what followed stays";
    DestroyWindow(w);
}

TEST_F(ScreenWindows, AWindowToCentreIsCentredOnTheDisplayTheFirstTime)
{
    ScreenBuilder &b = builder(10, 30);
    b.widget(2, 1, 8, "name")->widget_type = WT_TEXT;
    // This has to come before open(). The check of sm_pi_screen_flag14 further down confirms that
    // the screen opened next carries the mark on which the centring depends.
    sm_pi_one_shot_flag2();
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = mw_screen_rec(sm_pi_screen_of_screen(s));
    ASSERT_NE(ms, nullptr);
    ASSERT_NE(ms->window, nullptr);
    ASSERT_EQ(sm_pi_screen_flag14(ms->owner), 1);
    // A known size of 300 by 200 makes the centre computable. On a display of 1024 by 768 it would
    // be (1024 - 300) / 2 = 362 and (768 - 200) / 2 = 284.
    SetWindowPos(ms->window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The flag says that the window already has its place. Clearing it makes the next move count
    // as the first one.
    ms->flags &= ~MSF_POSITION_SET;
    // The coordinates go in and come out: the 5, 5 asked for is replaced by the centred place
    // actually used.
    int16_t x = 5, y = 5;
    ASSERT_EQ(sm_mw_screen_move(ms, &x, &y), 0);
    EXPECT_EQ(x, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2);
    EXPECT_EQ(y, (GetSystemMetrics(SM_CYSCREEN) - 200) / 2);
    RECT r;
    GetWindowRect(ms->window, &r);
    EXPECT_EQ(r.left, x);
    int16_t again_x = 7, again_y = 9;
    ASSERT_EQ(sm_mw_screen_move(ms, &again_x, &again_y), 0);
    EXPECT_EQ(again_x, 7) << "placed once: later moves go where they are asked";
}

TEST_F(ScreenWindows, ADialogDisablesThePopupsUnderItUntilAnotherIsActivated)
{
    HWND frame = CreateWindowExA(0, "korform", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    // The frame is shared state of the window layer. It is set before the dialog opens, so that
    // the dialog has a frame to disable, and is taken back before the window is destroyed.
    mw_state().frame = frame;
    ScreenBuilder &first = builder(10, 30), &second = builder(10, 30), &dialog = builder(8, 20);
    for (ScreenBuilder *b : {&first, &second, &dialog})
        b->widget(2, 1, 8, "name")->widget_type = WT_TEXT;
    // Both screens become popups of their own through this property, set before they are opened.
    for (ScreenBuilder *b : {&first, &second})
        ASSERT_EQ(addin_prop_set(&b->screen()->h.extensions, ADDIN_POPUP, 1, nullptr), 0);
    // The flag must be set before opening because it decides the window class, which is checked
    // below as kordlg against korform.
    dialog.screen()->flags |= SCREEN_SHOWN_AS_DIALOG;
    SCREEN_REC *a = open(first, 5);
    SCREEN_REC *b = open(second, 6);
    SCREEN_REC *c = open(dialog, 7);
    auto window_of = [](SCREEN_REC *s) { return mw_screen_rec(sm_pi_screen_of_screen(s))->window; };
    ASSERT_STRCASEEQ(class_of(window_of(c)).c_str(), "kordlg");
    ASSERT_STRCASEEQ(class_of(window_of(a)).c_str(), "korform");
    EXPECT_FALSE(IsWindowEnabled(window_of(a)));
    EXPECT_FALSE(IsWindowEnabled(window_of(b)));
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_TRUE(IsWindowEnabled(window_of(c)));
    // Activating the second popup lifts the dialog's hold on everything under it: the first popup
    // and the frame are enabled again too, not just the activated window.
    ASSERT_EQ(sm_mw_screen_activate(mw_screen_rec(sm_pi_screen_of_screen(b))), 0);
    EXPECT_TRUE(IsWindowEnabled(window_of(b)));
    EXPECT_TRUE(IsWindowEnabled(window_of(a))) << "a popup under the activated one";
    EXPECT_TRUE(IsWindowEnabled(frame));
    // The screens are closed here, while the frame still exists. The list is then emptied so that
    // no closed screen stays in it, and the flush comes before the frame is destroyed.
    for (SCREEN_REC *s : opened_)
        sm_pi_screen_close(s, 0);
    opened_.clear();
    sm_pi_flush();
    mw_state().frame = nullptr;
    DestroyWindow(frame);
}

TEST_F(ScreenWindows, ScrollBarsAppearOnlyForContentsLargerThanTheWindow)
{
    ScreenBuilder &b = builder(10, 30);
    b.widget(2, 1, 8, "name")->widget_type = WT_TEXT;
    SCREEN_REC *s = open(b);
    MW_SCREEN *ms = mw_screen_rec(sm_pi_screen_of_screen(s));
    HWND w = ms->window;
    SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | WS_HSCROLL | WS_VSCROLL);
    // SWP_FRAMECHANGED makes Windows work out the frame again. Without it the scroll bar styles
    // set just before would not take effect on the client area.
    SetWindowPos(w, nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT client;
    GetClientRect(w, &client);
    // Both offsets start at 0, so the bars are judged for contents that have not been scrolled.
    ms->horizontal_offset = ms->vertical_offset = 0;
    sm_mw_scrollbars_set(w, 10, 10, 1);
    // GetScrollInfo needs the structure's size and the mask of wanted fields filled in beforehand.
    // The copy gives the vertical bar the same start.
    SCROLLINFO h{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0}, v = h;
    GetScrollInfo(w, SB_HORZ, &h);
    GetScrollInfo(w, SB_VERT, &v);
    EXPECT_EQ(h.nMax, 0) << "small contents: no bar";
    EXPECT_EQ(v.nMax, 0);
    sm_mw_scrollbars_set(w, 2000, 10, 1);
    GetScrollInfo(w, SB_HORZ, &h);
    EXPECT_GT(h.nMax, 0);
    EXPECT_GT(static_cast<int>(h.nPage), 0);
    // The furthest position a user can scroll to is nMax - nPage + 1. For contents 2000 wide it
    // must be 2000 - nPage, which means nMax is 1999 and the last page ends exactly at the
    // contents' edge.
    EXPECT_EQ(h.nMax - static_cast<int>(h.nPage) + 1, 2000 - static_cast<int>(h.nPage)) << "the range ends at the contents";
}

} // namespace

namespace {

TEST_F(ScreenWindows, ClicksOnTheSurfaceBecomeCellsAndARightClickThePopupKey)
{
    ScreenBuilder &b = builder(10, 30);
    b.widget(2, 1, 8, "name")->widget_type = WT_TEXT;
    SCREEN_REC *s = open(b);
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    MW_SCREEN *ms = mw_screen_rec(ps);
    ASSERT_NE(ms, nullptr);
    ASSERT_GT(ps->cell_width, 0);
    ASSERT_GT(ps->cell_height, 0);
    // A fresh mouse state puts the counter back to 0, and reporting is switched on for the clicks
    // that follow.
    pi_state().mouse = PI_MOUSE{};
    pi_state().mouse.flags = PM_REPORTING;
    // Keys left over from opening the screen are dropped, so that they cannot mix with those
    // caused by the clicks.
    while (sm_pi_queue_count() > 0)
        sm_pi_queue_pop();
    // One pixel past the cell's edge lies safely inside cell 7, 4, both counted from 0. With cells
    // of 8 by 16 the point is 57, 65, and dividing gives 7 and 4.
    const int x = ps->cell_width * 7 + 1, y = ps->cell_height * 4 + 1;
    SendMessageA(ms->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    // This is a reference and not a copy, so the later checks see what each further message wrote
    // into the record.
    const PI_MOUSE_REC &last = pi_state().mouse.record;
    EXPECT_EQ(last.screen, ps);
    EXPECT_EQ(last.element, nullptr);
    EXPECT_EQ(last.row, 4);
    EXPECT_EQ(last.column, 7);
    EXPECT_EQ(last.buttons[0], 1);
    SendMessageA(ms->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(last.buttons[0], 0);
    EXPECT_EQ(pi_state().mouse.counter, 2u) << "a press and a release";
    // The offset is in pixels and is added to the point before dividing. With cells 16 high, (65 +
    // 48) / 16 gives row 7, three more than the 4 seen on the glass.
    ms->vertical_offset = static_cast<int16_t>(ps->cell_height * 3);
    SendMessageA(ms->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(last.row, 7) << "the rows scrolled up count";
    SendMessageA(ms->window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    ms->vertical_offset = 0;

    while (sm_pi_queue_count() > 0)
        sm_pi_queue_pop();
    // The counter has gone on through the scrolled click, so the right click is measured by the
    // difference from here.
    uint32_t before = pi_state().mouse.counter;
    SendMessageA(ms->window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
    SendMessageA(ms->window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(pi_state().mouse.counter, before + 2) << "button 2 pressed and released";
    int popups = 0;
    // The whole queue is emptied and only popup keys are counted, so a second one from the
    // button's release would show as 2.
    while (sm_pi_queue_count() > 0)
        popups += sm_pi_queue_pop() == POPUP_MENU ? 1 : 0;
    EXPECT_EQ(popups, 1) << "one popup for one right click, none from its release";
    (void)s;
}

/* A report's page shown in an open window: texts added after the window
   was made are placed at their cells and shown, as those made with it. */
TEST_F(ScreenWindows, ATextAddedToAnOpenScreenIsPlacedAtItsCellAndShown)
{
    ScreenBuilder &b = builder(10, 30);
    REGION_REC *before = b.region(1, 2, "Before");
    SCREEN_REC *s = open(b);
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    ASSERT_NE(ps, nullptr);
    REGION_REC *added = region_new(s, 3, 5, 5, 7, "Added");
    ASSERT_NE(added, nullptr);
    /* its exact place in grid units, as the preview gives it */
    int id = sm_prop_objid_of(PROP_SPACE_API, added);
    sm_prop_set_dbl(id, sm_prop_name_to_id("gui_start_column"), 5.0);
    sm_prop_set_dbl(id, sm_prop_name_to_id("gui_start_row"), 3.0);
    // Pending work is flushed before the window handles are looked up below.
    sm_pi_flush();
    // A region leads to its label, and the label to its platform widget, which holds the window. A
    // missing label or widget gives null, which the assertions below catch.
    auto window_of = [](REGION_REC *r) -> HWND {
        PI_LABEL *l = sm_pi_label_of(r);
        auto *mw = l ? static_cast<MW_WIDGET *>(l->platform) : nullptr;
        return mw ? mw->window : nullptr;
    };
    HWND first = window_of(before), second = window_of(added);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsWindowVisible(first));
    EXPECT_TRUE(IsWindowVisible(second)) << "the added text is shown";
    EXPECT_EQ(text_of(second), "Added");
    // GetWindowRect answers in screen coordinates. They are turned into those of the parent's
    // client area, so the result does not depend on where the screen window stands.
    auto origin = [](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        POINT p{r.left, r.top};
        ScreenToClient(GetParent(w), &p);
        return p;
    };
    POINT a = origin(first), c = origin(second);
    // The first text stands at row 1, column 2 and the added one at row 3, column 5, so they are 5
    // - 2 = 3 cells and 3 - 1 = 2 lines apart.
    EXPECT_EQ(c.x - a.x, 3 * ps->cell_width) << "three cells right of the text made with the window";
    EXPECT_EQ(c.y - a.y, 2 * ps->cell_height) << "two lines below it";
    RECT client;
    GetClientRect(GetParent(second), &client);
    // IsWindowVisible looks only at the visible style of a window and its parents, and would be
    // true for one placed outside the parent. These two checks make sure that the text's corner is
    // not past the right or bottom edge.
    EXPECT_LT(c.x, client.right);
    EXPECT_LT(c.y, client.bottom);
}

} // namespace
