/*
 * statusline_test.cpp - the status line's parts laid out from the
 * sections, the whole line kept as the bar's text, the key lights
 * following the keyboard state, and a click answered as a column.
 */
#include "mswin_fixture.h"

#include <commctrl.h>

#include <string>

#include "dispstate.h"
#include "korv/display/status.h"
#include "mwstatusline.h"

namespace {

// Checks the status line from bare arithmetic up to a live window. The first test asks
// mw_status_parts for edges without any window; the fixture then puts a real bar in a frame that
// is never shown, and names it in the shared window state. Key lights travel from the thread's
// keyboard table through the light calls into the section texts. A click travels from the bar to
// the frame's procedure, which asks the bar for the column while the notification is still
// running.
TEST(StatusParts, TextLeftIndicatorsRightTheMessageBetweenAndTheGripFree)
{
    const int width = 600, border = 2, gap = 2, scroll = 17, cell = 8, label = 20;
    std::vector<int> e = mw_status_parts({SBS_TEXT, SBS_MSGLINE, SBS_CAPS, SBS_NUM}, {10, 0, 3, 3}, width, border,
                                         gap, true, cell, label, scroll);
    ASSERT_EQ(e.size(), 4u);
    // The values are right edges in pixels: 10 cells of 8 plus 6, less 1, gives 85. From the other
    // end NUM stops at 600 - 2 - 17 = 581, CAPS at 581 - 26 - 2 = 553 and the message at 525.
    EXPECT_EQ(e[0], 10 * cell + 6 - 1) << "the text section from the left, ten cells wide";
    EXPECT_EQ(e[3], width - border - scroll) << "the grip's width stays free: the last section is NUM";
    EXPECT_EQ(e[2], e[3] - (label + 6) - gap);
    EXPECT_EQ(e[1], e[2] - (label + 6) - gap) << "the message section takes the space between";
    std::vector<int> t = mw_status_parts({SBS_MSGLINE, SBS_TEXT}, {0, 5}, width, border, gap, true, cell, label,
                                         scroll);
    // With text last the edge is 598, not 581. The section grows by the 17 of the grip instead, so
    // the message ends at 598 - 63 - 2 = 533.
    EXPECT_EQ(t[1], width - border) << "a text section last reaches under the grip";
    EXPECT_EQ(t[0], width - border - (5 * cell + 6 + scroll) - gap) << "and is wider by the grip";
}

class StatusLine : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_statusline_reset();
        frame_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 500, 300, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(frame_, nullptr);
        bar_ = sm_mw_statusline_create(frame_, nullptr, -1, 2, 0, "SYSTEM_FIXED_FONT");
        ASSERT_NE(bar_, nullptr);
        // The window state and the display geometry outlive a test, so both are set here and put
        // back in TearDown.
        mw_state().status_window = bar_;
        /* A display of 80 columns holds the status line's sections. */
        saved_ = dgeo();
        dgeo().columns = dgeo().phys_columns = 80;
    }
    void TearDown() override
    {
        // Cleared before the frame goes, so that nothing finds a window that is being destroyed
        // through the shared state.
        mw_state().status_window = nullptr;
        DestroyWindow(frame_);
        status_reset();
        dgeo() = saved_;
        mw_statusline_reset();
        MswinTest::TearDown();
    }
    std::string text()
    {
        char t[512] = "";
        GetWindowTextA(bar_, t, sizeof t);
        return t;
    }
    // Sets the toggle bit, the low bit of a key's byte, in this thread's keyboard table. The whole
    // table is read first so that the other keys keep their state.
    static void toggled(int vk, bool on)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[vk] = static_cast<BYTE>(on ? 1 : 0);
        SetKeyboardState(keys);
    }
    HWND frame_ = nullptr, bar_ = nullptr;
    DisplayGeometry saved_{};
};

TEST_F(StatusLine, TheBarKeepsTheWholeLineAsItsText)
{
    // 17 + 200 + 4 = 221 characters: the long run of blanks must survive, and the text still fits
    // the 512 bytes in text().
    std::string line = "Customer 17 saved" + std::string(200, ' ') + "tail";
    SetWindowTextA(bar_, line.c_str());
    EXPECT_EQ(text(), line) << "one text across the parts";
    EXPECT_EQ(GetWindowTextLengthA(bar_), static_cast<int>(line.size()));
    char small[6] = "";
    GetWindowTextA(bar_, small, sizeof small);
    EXPECT_STREQ(small, "Custo") << "a short buffer gets what fits";
}

TEST_F(StatusLine, CapsAndNumLightFollowTheKeyboardState)
{
    ASSERT_EQ(sb_layout_create(), 0);
    int caps = sm_sb_insert(0, SBS_CAPS, 0);
    int num = sm_sb_insert(0, SBS_NUM, 0);
    ASSERT_GE(caps, 0);
    ASSERT_GE(num, 0);
    // The light calls get only the key code, so the table has to be set before them.
    toggled(VK_CAPITAL, true);
    toggled(VK_NUMLOCK, false);
    sm_mw_key_state_lights(VK_CAPITAL);
    sm_mw_key_state_lights(VK_NUMLOCK);
    EXPECT_STREQ(sm_sb_gettext(caps), "CAP");
    EXPECT_STREQ(sm_sb_gettext(num), "");
    toggled(VK_CAPITAL, false);
    toggled(VK_NUMLOCK, true);
    sm_mw_key_state_lights(VK_CAPITAL);
    sm_mw_key_state_lights(VK_NUMLOCK);
    EXPECT_STREQ(sm_sb_gettext(caps), "");
    EXPECT_STREQ(sm_sb_gettext(num), "NUM");
    // No light call follows this change, so the empty NUM text below can only come from the
    // layout.
    toggled(VK_NUMLOCK, false);
    sm_mw_status_layout(1);
    EXPECT_STREQ(sm_sb_gettext(num), "") << "a re-layout reads the lights again";
    EXPECT_EQ(mw_statusline().right_edges.size(), 3u) << "message, CAPS and NUM parts";
    DRAWITEMSTRUCT beyond{};
    // Parts count from zero: with three of them 2 is the last index and 3 the first one outside.
    beyond.itemID = 3;
    EXPECT_EQ(sm_mw_status_drawitem(&beyond), 0) << "no part past the last";
}

/* The frame's view of a click: the column the bar answers. */
LRESULT g_column = -1;
// The frame's own procedure, kept to pass messages on and to be put back at the end of the test.
WNDPROC g_frame_proc = nullptr;
// The notification code is in the high word of wParam and the bar's handle in lParam. The column
// must be asked for here, because the bar answers 0 once the click is over.
LRESULT CALLBACK clicked(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && HIWORD(wp) == MW_SL_CLICKED)
        g_column = SendMessageA(reinterpret_cast<HWND>(lp), MW_SL_COLUMN_AT, 0, 0);
    return CallWindowProcA(g_frame_proc, w, m, wp, lp);
}

TEST_F(StatusLine, AClickIsAnsweredAsTheColumnUnderIt)
{
    ASSERT_EQ(sb_layout_create(), 0);
    SetWindowTextA(bar_, "abcdefghij");
    sm_mw_status_layout(0);
    g_column = -1;
    g_frame_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(clicked)));
    RECT part{};
    SendMessageA(bar_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    SIZE three = {0, 0};
    HDC dc = GetDC(bar_);
    // A fresh device context does not carry the window's font. Without this selection the width of
    // "abc" would be measured in another font and the click could miss its character.
    SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    GetTextExtentPoint32A(dc, "abc", 3, &three);
    ReleaseDC(bar_, dc);
    // One pixel beyond "abc" lies in the "d", which is column 3 counted from zero.
    int x = part.left + 3 + three.cx + 1;
    SendMessageA(bar_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, part.top + 2));
    EXPECT_EQ(LOWORD(g_column), 3) << "the fourth character is under the click";
    EXPECT_EQ(HIWORD(g_column), WM_LBUTTONDOWN);
    EXPECT_EQ(SendMessageA(bar_, MW_SL_COLUMN_AT, 0, 0), 0) << "outside a click nothing is remembered";
    SetWindowLongPtrA(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frame_proc));
}

} // namespace
