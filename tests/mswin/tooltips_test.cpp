/*
 * tooltips_test.cpp - the layer's tool-tip window: its style read and set
 * (operations 16 and 17), tools added for a window and its children.
 */
#include "mswin_fixture.h"

#include <commctrl.h>

#include "korv/platformops.h"
#include "tooltips.h"

namespace {

// Exercises the one tool-tip window kept in the shared window state. The tests reach its style
// through the dispatcher and its tools through the add and remove calls, then question the control
// itself. TearDown destroys the window after each test, including the one that never creates it,
// so every test starts without one.
class ToolTips : public MswinTest {
  protected:
    void TearDown() override
    {
        sm_mw_tooltip_destroy();
        MswinTest::TearDown();
    }
};

TEST_F(ToolTips, WithoutATipWindowOperation16AnswersZeroAndWritesNothing)
{
    // An arbitrary value that shows whether the operation wrote to it.
    int32_t style = 12345;
    EXPECT_EQ(sm_mw_dispatch(PO_TOOLTIP_STYLE_GET, 0, &style), 0);
    EXPECT_EQ(style, 12345);
}

TEST_F(ToolTips, TheLowStyleBitsAreSetAndReadBack)
{
    sm_mw_tooltip_create();
    HWND tip = mw_state().tooltip;
    ASSERT_NE(tip, nullptr);
    sm_mw_tooltip_create();
    EXPECT_EQ(mw_state().tooltip, tip) << "one tool-tip window";
    int32_t style = 0;
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLTIP_STYLE_GET, 0, &style), 1);
    EXPECT_TRUE(style & TTS_ALWAYSTIP);
    // The new bits travel in the second argument, with no record behind them.
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLTIP_STYLE_SET, TTS_ALWAYSTIP | TTS_NOPREFIX, nullptr), 0);
    ASSERT_EQ(sm_mw_tooltip_style_get(&style), 1);
    // An exact comparison works because only the low bits are returned; WS_POPUP has to be read
    // from the window.
    EXPECT_EQ(style, TTS_ALWAYSTIP | TTS_NOPREFIX);
    EXPECT_TRUE(GetWindowLongPtrA(tip, GWL_STYLE) & WS_POPUP) << "the high bits stay";
}

TEST_F(ToolTips, AWindowAndItsChildrenBecomeToolsAndGoAgain)
{
    sm_mw_tooltip_create();
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    HWND child = CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 20, 20, parent, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
    ASSERT_NE(child, nullptr);
    sm_mw_tooltip_add(parent);
    // Two tools: the parent and its one child, both from a single call.
    EXPECT_EQ(SendMessageA(mw_state().tooltip, TTM_GETTOOLCOUNT, 0, 0), 2);
    sm_mw_tooltip_remove(parent);
    EXPECT_EQ(SendMessageA(mw_state().tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);
    // Destroys the child along with it.
    DestroyWindow(parent);
}

} // namespace
