/*
 * filters_test.cpp - the two filters of the pump between the
 * accelerators and the key translation: the MDI accelerator veto for
 * Ctrl+Tab and the window-class pre-translation.
 */
#include <cstring>

#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "mswin_fixture.h"
#include "pump.h"

namespace {

// Calls the two filters directly with hand-built messages, so no pump has to run. The veto answers
// from more than the message: the thread's key state, the screen chain behind
// model().current_screen and the options of the card keys all count. A test therefore sets the
// keys with down(), hangs its own records on current_screen and asks veto(), where 1 keeps the key
// from the MDI accelerators and 0 lets it through. SetUp saves this shared state and TearDown puts
// it back.
class FiltersTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        GetKeyboardState(saved_keys_);
        saved_top_ = model().current_screen;
        model().current_screen = nullptr;
    }
    void TearDown() override
    {
        SetKeyboardState(saved_keys_);
        // By now current_screen may point at a record on the finished test's stack, so the saved
        // pointer must go back before the base class tears down.
        model().current_screen = saved_top_;
        *inquiry_int(I_INXFORM) = 0;
        if (frame_)
            DestroyWindow(frame_);
        MswinTest::TearDown();
    }
    static void down(int vk, bool on)
    {
        // SetKeyboardState replaces all 256 keys at once, so the present state is read first and
        // only one entry changes.
        BYTE keys[256];
        GetKeyboardState(keys);
        // The high bit, 0x80, is what marks a key as held down.
        keys[vk] = on ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    static int veto(UINT message, WPARAM key, LPARAM data = 0)
    {
        MSG m{};
        m.message = message;
        m.wParam = key;
        m.lParam = data;
        return sm_mw_mdi_accel_veto(&m);
    }
    HWND frame()
    {
        // Only the last handle is kept for TearDown to destroy, so a test calls this at most once.
        frame_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        mw_state().frame = frame_;
        return frame_;
    }
    BYTE saved_keys_[256]{};
    SCREEN_REC *saved_top_ = nullptr;
    HWND frame_ = nullptr;
};

TEST_F(FiltersTest, OnlyCtrlTabWithoutAltIsEverVetoed)
{
    down(VK_CONTROL, false);
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 0) << "Tab alone";
    down(VK_CONTROL, true);
    EXPECT_EQ(veto(WM_KEYDOWN, VK_F4), 0) << "Ctrl+F4 closes the MDI child";
    EXPECT_EQ(veto(WM_KEYUP, VK_TAB), 0);
    // Bit 29 of a key message's lParam is the context code, set while Alt is held.
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB, LPARAM{1} << 29), 0) << "with the Alt bit";
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 1) << "Ctrl+Tab with no screen below";
    EXPECT_EQ(sm_mw_mdi_accel_veto(nullptr), 0);
}

TEST_F(FiltersTest, CtrlTabGoesToTheMdiClientOverAMarkedScreen)
{
    SCREEN_REC top{}, below{};
    top.below = &below;
    model().current_screen = &top;
    down(VK_CONTROL, true);
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 1) << "the screen below is not marked";
    below.flags = 0x10;
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 0);
    top.flags = SF_CONTAINERS;
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 1) << "the top screen's cards take Ctrl+Tab";
    top.flags = 0;
    *inquiry_int(I_INXFORM) = 1;
    EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 0) << "while the core is in its transform state";
}

TEST_F(FiltersTest, AMovedCardKeyKeepsCtrlTabFromTheMdiClient)
{
    SCREEN_REC top{}, below{};
    top.below = &below;
    below.flags = 0x10;
    model().current_screen = &top;
    down(VK_CONTROL, true);
    // The starting answer must be 0, so that each 1 in the loop can only come from the option just
    // changed.
    ASSERT_EQ(veto(WM_KEYDOWN, VK_TAB), 0);
    struct {
        bool shift;
        int key;
    } const rows[] = {{false, NCARD}, {true, PCARD}};
    for (const auto &row : rows) {
        down(VK_SHIFT, row.shift);
        // The call hands back the previous value, which is what restores the option two lines on.
        int old = sm_keyoption(row.key, KEY_XLATE, XMIT);
        EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 1) << row.key << " translated";
        sm_keyoption(row.key, KEY_XLATE, old);
        EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 0) << row.key << " back";
        int group = sm_keyoption(row.key, KEY_GROUP, 4);
        EXPECT_EQ(veto(WM_KEYDOWN, VK_TAB), 1) << row.key << " marked";
        sm_keyoption(row.key, KEY_GROUP, group);
    }
}

TEST_F(FiltersTest, PretranslationTakesOnlyTheIdleMessage)
{
    struct {
        UINT message;
        int answer;
    } const rows[] = {{WM_KEYDOWN, 0}, {WM_CHAR, 0}, {WM_LBUTTONDOWN, 0}, {WM_PAINT, 0}, {0x36A, 1}};
    // The list is built before the first pass, so the frame already exists and is registered in
    // mw_state() even while the null window is tried.
    for (HWND w : {HWND{}, frame()})
        for (const auto &row : rows) {
            MSG m{};
            m.hwnd = w;
            m.message = row.message;
            EXPECT_EQ(sm_mw_class_pretranslate(&m), row.answer) << row.message << (w ? " on the frame" : "");
        }
    EXPECT_EQ(sm_mw_class_pretranslate(nullptr), 0);
}

} // namespace
