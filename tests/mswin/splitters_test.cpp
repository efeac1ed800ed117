/* Splitters of screens opened through the core with the Windows layer as
   their platform: the splitter window over the host screen, screens shown
   in its panes, blank panes that hand the mouse to the host, sizes between
   the windows and the model, nested splitters, and the frameset window. */
#include "mwsplit.h"

#include <string>
#include <vector>

#include "korv/foundation/hookcells.h"
#include "korv/pi/splitter.h"
#include "screens.h"
#include "smsplitter.h"
#include "splitint.h"
#include "splitter_layouts.h"
#include "widget_windows.h"

namespace {

enum { KEY_CLWIN = 256, FIRST_PANE = 0xE900 };

class Splitters : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        ASSERT_EQ(hook_cells().splitter_hook, sm_split_win_hook) << "class registration installs the handler";
    }
    static HWND window_of(SCREEN_REC *s)
    {
        MW_SCREEN *ms = mw_screen_rec(sm_pi_screen_of_screen(s));
        return ms ? ms->window : nullptr;
    }
    static RECT rect_in(HWND w, HWND in)
    {
        RECT r;
        GetWindowRect(w, &r);
        MapWindowPoints(nullptr, in, reinterpret_cast<POINT *>(&r), 2);
        return r;
    }
    /* A screen of its own shown in the pane. */
    SCREEN_REC *open_in(PANE_REC *pane, int id, const char *field)
    {
        ScreenBuilder &b = builder(6, 20);
        b.widget(1, 1, 8, field);
        EXPECT_EQ(split_membership_set(b.screen(), pane), 0);
        pane->content = b.screen();
        return open(b, id);
    }
    static std::string edit_of(SPLITTER_REC *s, int type, int index)
    {
        char text[64];
        split_size_text(s, type, index, text, sizeof text);
        return text;
    }
};

/* A 1 x 2 splitter lies over its screen's client area; its empty cells hold
   transparent blank panes; screens opened in its panes take their cells,
   side by side, and closing one brings the blank pane back. */
TEST_F(Splitters, ScreensInPanesSitSideBySide)
{
    ScreenBuilder &host = builder(12, 50);
    host.widget(1, 1, 8, "f1");
    SPLITTER_REC *s = split_add(host.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    SCREEN_REC *h = open(host, 5);
    HWND hw = window_of(h);
    ASSERT_NE(hw, nullptr);
    HWND sw = GetDlgItem(hw, FIRST_PANE);
    ASSERT_NE(sw, nullptr) << "the splitter window is the host's child";
    EXPECT_EQ(class_of(sw), SPLITTER_CLASS);
    EXPECT_TRUE(GetWindowLongA(sw, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    RECT client, area;
    GetClientRect(hw, &client);
    GetClientRect(sw, &area);
    EXPECT_EQ(area.right, client.right);
    EXPECT_EQ(area.bottom, client.bottom);
    for (int c = 0; c < 2; ++c) {
        HWND blank = GetDlgItem(sw, FIRST_PANE + c);
        ASSERT_NE(blank, nullptr) << c;
        EXPECT_EQ(class_of(blank), SPLITTER_BLANK_CLASS);
        EXPECT_TRUE(GetWindowLongA(blank, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    }
    EXPECT_EQ(GetWindowLongPtrA(hw, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(sm_split_frameset_proc));

    SCREEN_REC *right = open_in(split_pane(s, 0, 1), 7, "r1");
    SCREEN_REC *left = open_in(split_pane(s, 0, 0), 6, "l1");
    sm_pi_flush();
    HWND lw = window_of(left), rw = window_of(right);
    ASSERT_TRUE(lw && rw);
    EXPECT_EQ(GetParent(lw), sw);
    EXPECT_EQ(GetDlgCtrlID(lw), FIRST_PANE);
    EXPECT_EQ(GetDlgCtrlID(rw), FIRST_PANE + 1);
    EXPECT_EQ(class_of(lw), "korform");
    RECT l = rect_in(lw, sw), r = rect_in(rw, sw);
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(r.left, l.right + SPLITTER_BAR) << "one bar between them";
    EXPECT_EQ(r.right, area.right);
    EXPECT_EQ(l.bottom, area.bottom);
    EXPECT_EQ(r.bottom, area.bottom);
    EXPECT_LE(std::abs((l.right - l.left) - (r.right - r.left)), 1) << "without sizes the columns share evenly";

    sm_pi_screen_close(left, 0);
    opened_.erase(std::find(opened_.begin(), opened_.end(), left));
    sm_pi_flush();
    HWND back = GetDlgItem(sw, FIRST_PANE);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(class_of(back), SPLITTER_BLANK_CLASS) << "the cell shows a blank pane again";
    EXPECT_FALSE(IsWindow(lw));
    EXPECT_EQ(GetParent(rw), sw) << "the other pane's screen stays";
}

/* Row and column lengths of the model size the cells; a dragged bar is
   read back as grid units with two decimals. */
TEST_F(Splitters, PanesAreSizedByTheSplitter)
{
    ScreenBuilder &host = builder(12, 50);
    SPLITTER_REC *s = split_add(host.screen(), 2, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(split_size_put(s, SPLIT_ED_COL_WIDTH, 0, "10"), 0);
    ASSERT_EQ(split_size_put(s, SPLIT_ED_ROW_HEIGHT, 0, "3"), 0);
    SCREEN_REC *h = open(host, 5);
    HWND sw = GetDlgItem(window_of(h), FIRST_PANE);
    ASSERT_NE(sw, nullptr);
    int cw = 0, ch = 0;
    ASSERT_EQ(sm_pi_screen_cell_size(sm_pi_screen_of_screen(h), &cw, &ch), 0);
    RECT first = rect_in(GetDlgItem(sw, FIRST_PANE), sw);
    EXPECT_EQ(first.right - first.left, 10 * cw);
    EXPECT_EQ(first.bottom - first.top, 3 * ch);
    RECT below = rect_in(GetDlgItem(sw, FIRST_PANE + 16), sw);
    EXPECT_EQ(below.top, first.bottom + SPLITTER_BAR) << "row 1 column 0 is pane 0xE910";

    /* a new width through the model (code 207) */
    ASSERT_EQ(split_size_put(s, SPLIT_ED_COL_WIDTH, 0, "12"), 0);
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_SIZE_SET, s), 0);
    first = rect_in(GetDlgItem(sw, FIRST_PANE), sw);
    EXPECT_EQ(first.right - first.left, 12 * cw);

    /* the bar between the columns dragged 2 cells to the right */
    int bar_x = first.right + SPLITTER_BAR / 2, y = 5;
    SendMessageA(sw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar_x, y));
    SendMessageA(sw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bar_x + cw, y));
    SendMessageA(sw, WM_LBUTTONUP, 0, MAKELPARAM(bar_x + 2 * cw, y));
    first = rect_in(GetDlgItem(sw, FIRST_PANE), sw);
    EXPECT_EQ(first.right - first.left, 14 * cw);
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_SIZES_READ, s), 0);
    EXPECT_EQ(edit_of(s, SPLIT_ED_COL_WIDTH, 0), "14.00");
    EXPECT_EQ(edit_of(s, SPLIT_ED_ROW_HEIGHT, 0), "3") << "a size that did not change keeps its text";
}

/* An object's rectangle on the host is found among the panes: each corner
   gives its cell and its place in that cell in grid units; without a
   splitter the screen is the one cell, less its border. */
TEST_F(Splitters, AnObjectsCornersAreFoundInTheirPanes)
{
    ScreenBuilder &host = builder(12, 50);
    WIDGET_REC *f = host.widget(1, 1, 8, "f1");
    SPLITTER_REC *s = split_add(host.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(split_size_put(s, SPLIT_ED_COL_WIDTH, 0, "10"), 0);
    SCREEN_REC *h = open(host, 5);
    int cw = 0, ch = 0;
    ASSERT_EQ(sm_pi_screen_cell_size(sm_pi_screen_of_screen(h), &cw, &ch), 0);
    int second = 10 * cw + SPLITTER_BAR;
    ASSERT_EQ(layout_pixel_rect(f, cw, ch, second + 4 * cw, 2 * ch), 0);
    SPLIT_GEOMETRY g{split_platform(s), f, -1, 0, -1, 0, -1, 0, -1, 0};
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_GEOMETRY, &g), 1);
    EXPECT_EQ(g.top_row, 0);
    EXPECT_EQ(g.left_column, 0);
    EXPECT_FLOAT_EQ(g.left, 1.0f);
    EXPECT_FLOAT_EQ(g.top, 1.0f);
    EXPECT_EQ(g.bottom_row, 0);
    EXPECT_EQ(g.right_column, 1) << "the right edge lies in the second column";
    EXPECT_FLOAT_EQ(g.right, 4.0f);
    EXPECT_FLOAT_EQ(g.bottom, 2.0f);

    ASSERT_EQ(layout_pixel_rect(f, 2 + cw, 2 + 3 * ch, 2 + 5 * cw, 2 + 4 * ch), 0);
    SPLIT_GEOMETRY plain{nullptr, f, -1, 0, -1, 0, -1, 0, -1, 0};
    ASSERT_EQ(sm_split_geometry(&plain), 1);
    EXPECT_EQ(plain.right_column, 0);
    EXPECT_FLOAT_EQ(plain.left, 1.0f);
    EXPECT_FLOAT_EQ(plain.top, 3.0f);
    EXPECT_FLOAT_EQ(plain.right, 5.0f);
    EXPECT_FLOAT_EQ(plain.bottom, 4.0f);

    SPLIT_GEOMETRY none{split_platform(s), host.screen(), -1, 0, -1, 0, -1, 0, -1, 0};
    EXPECT_EQ(sm_split_geometry(&none), 0) << "an object without a rectangle";
}

/* A press in a blank pane reaches the host screen at the same place of
   the host's client area. */
TEST_F(Splitters, ABlankPaneHandsTheMouseToItsScreen)
{
    ScreenBuilder &host = builder(12, 50);
    SPLITTER_REC *s = split_add(host.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    SCREEN_REC *h = open(host, 5);
    HWND hw = window_of(h);
    HWND sw = GetDlgItem(hw, FIRST_PANE);
    HWND blank = GetDlgItem(sw, FIRST_PANE + 1);
    ASSERT_NE(blank, nullptr);
    /* a recorder in front of the frameset procedure */
    static std::vector<POINT> pressed;
    static WNDPROC frameset;
    pressed.clear();
    frameset = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        hw, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_LBUTTONDOWN)
                pressed.push_back(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
            return CallWindowProcA(frameset, w, m, wp, lp);
        })));
    SendMessageA(blank, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
    SetWindowLongPtrA(hw, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frameset));
    ASSERT_EQ(pressed.size(), 1u);
    RECT r = rect_in(blank, hw);
    EXPECT_EQ(pressed[0].x, r.left + 5);
    EXPECT_EQ(pressed[0].y, r.top + 7);
    EXPECT_GT(r.left, 0) << "the right-hand pane lies right of the host's left edge";
}

/* A nested splitter fills its parent's pane, with that pane's id; its
   windows go before its parent's when the model lets it go. */
TEST_F(Splitters, NestedSplittersFillTheirParentsPane)
{
    ScreenBuilder &host = builder(14, 50);
    SPLITTER_REC *top = split_add(host.screen(), 2, 1);
    SPLITTER_REC *inner = split_add(host.screen(), 1, 2);
    ASSERT_TRUE(top && inner);
    ASSERT_EQ(layout_name(inner, "inner"), 0);
    ASSERT_EQ(layout_nested(split_pane(top, 1, 0), "inner"), 0);
    SPLIT_SCREEN_REQ link{0, host.screen()};
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_LINK, &link), 0);
    ASSERT_EQ(inner->parent, split_pane(top, 1, 0));
    SCREEN_REC *h = open(host, 5);
    HWND sw = GetDlgItem(window_of(h), FIRST_PANE);
    ASSERT_NE(sw, nullptr);
    HWND nested = GetDlgItem(sw, FIRST_PANE + 16);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(class_of(nested), SPLITTER_CLASS) << "pane 0xE910 holds the nested splitter";
    EXPECT_EQ(class_of(GetDlgItem(sw, FIRST_PANE)), SPLITTER_BLANK_CLASS);
    RECT cell = rect_in(nested, sw), area;
    GetClientRect(sw, &area);
    EXPECT_EQ(cell.right, area.right);
    EXPECT_EQ(cell.bottom, area.bottom);
    EXPECT_EQ(class_of(GetDlgItem(nested, FIRST_PANE + 1)), SPLITTER_BLANK_CLASS);

    /* a screen in a pane of the nested splitter */
    SCREEN_REC *in = open_in(split_pane(inner, 0, 1), 6, "n1");
    sm_pi_flush();
    EXPECT_EQ(GetParent(window_of(in)), nested);

    /* the model lets the nested splitter go: its cell is blank again */
    ASSERT_EQ(hook_cells().splitter_hook(SPLIT_CODE_WINDOWS_GO, inner), 0);
    EXPECT_FALSE(IsWindow(nested));
    EXPECT_EQ(class_of(GetDlgItem(sw, FIRST_PANE + 16)), SPLITTER_BLANK_CLASS);
    EXPECT_EQ(split_platform(inner), nullptr) << "the platform extension is dropped";
    EXPECT_NE(split_platform(top), nullptr);
}

/* Closing the frameset's window from its system menu asks the application
   to close it (CLWIN) instead of destroying it; destroying the host takes
   the splitter with it and the model's extension forgets it. */
TEST_F(Splitters, TheFramesetWindowClosesThroughTheApplication)
{
    ScreenBuilder &host = builder(12, 50);
    SPLITTER_REC *s = split_add(host.screen(), 1, 2);
    ASSERT_NE(s, nullptr);
    SCREEN_REC *h = open(host, 5);
    HWND hw = window_of(h);
    HWND sw = GetDlgItem(hw, FIRST_PANE);
    ASSERT_NE(sw, nullptr);
    sm_pi_queue_clear();
    SendMessageA(hw, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(IsWindow(hw));
    bool clwin = false;
    while (sm_pi_queue_count() > 0)
        clwin = clwin || sm_pi_queue_pop() == KEY_CLWIN;
    EXPECT_TRUE(clwin);

    sm_pi_screen_close(h, 0);
    opened_.clear();
    sm_pi_flush();
    EXPECT_FALSE(IsWindow(sw));
    ASSERT_NE(split_platform(s), nullptr);
    EXPECT_EQ(split_platform(s)->window, nullptr);
}

} // namespace
