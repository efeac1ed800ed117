/*
 * help_test.cpp - help texts turned into viewer commands, the help hook
 * without a help file, and the message filter of menus and help mode.
 */
#include <cstring>

#include "mwhelp.h"
#include "mswin_fixture.h"

namespace {

TEST(HelpCommands, ContextsPartialKeysAndContents)
{
    ULONG_PTR data = 99;
    EXPECT_EQ(mw_help_command("12", &data), static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(data, 12u);
    EXPECT_EQ(mw_help_command("Index", &data), static_cast<UINT>(HELP_PARTIALKEY));
    EXPECT_STREQ(reinterpret_cast<const char *>(data), "Index");
    EXPECT_EQ(mw_help_command("0", &data), static_cast<UINT>(HELP_PARTIALKEY)) << "a number must not be 0";
    EXPECT_EQ(mw_help_command("  ", &data), static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(mw_help_command(nullptr, &data), static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(data, 0u);
}

class MessageFilter : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        frame_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr);
        mw_state().frame = frame_;
    }
    void TearDown() override
    {
        std::free(mw_state().help_file);
        mw_state().help_file = nullptr;
        mw_state().frame = nullptr;
        DestroyWindow(frame_);
        MswinTest::TearDown();
    }
    LRESULT run(int code, UINT message, WPARAM wp, HWND w = nullptr)
    {
        MSG m{w ? w : frame_, message, wp, 0, 0, {0, 0}};
        return sm_mw_msgfilter_proc(code, 0, reinterpret_cast<LPARAM>(&m));
    }
    static bool posted(HWND w, UINT message, WPARAM *wp = nullptr)
    {
        MSG m;
        if (!PeekMessageA(&m, w, message, message, PM_REMOVE))
            return false;
        if (wp)
            *wp = m.wParam;
        return true;
    }
    HWND frame_ = nullptr;
};

TEST_F(MessageFilter, F1InAMenuAsksTheFrameForHelp)
{
    EXPECT_EQ(sm_mw_winhelp_hook("12"), -1) << "no help file";
    EXPECT_EQ(run(2, WM_KEYDOWN, VK_F1), 0);
    WPARAM wp = 0;
    ASSERT_TRUE(posted(frame_, MW_HELP_REQUEST, &wp));
    EXPECT_EQ(wp, static_cast<WPARAM>(MW_HELP_IN_MENU));
    EXPECT_EQ(run(0x8001, WM_KEYDOWN, VK_F1), 0) << "the DDE manager's loop is left alone";
    EXPECT_FALSE(posted(frame_, MW_HELP_REQUEST));
}

TEST_F(MessageFilter, InHelpModeAClickAsksForContextHelp)
{
    mw_state().help_file = _strdup("app.hlp");
    mw_state().flags |= MWF_HELP_MODE;
    EXPECT_EQ(run(4196, WM_LBUTTONDOWN, 0), 1) << "the press is swallowed";
    EXPECT_EQ(run(4196, WM_LBUTTONUP, 0), 0);
    EXPECT_TRUE(posted(frame_, MW_CONTEXT_HELP));
    EXPECT_EQ(run(4196, WM_NCLBUTTONDOWN, HTMENU), 0) << "the menu bar still works";
    EXPECT_EQ(run(2, WM_LBUTTONDOWN, 0), 0) << "inside a menu clicks are the menu's";
    mw_state().flags &= ~MWF_HELP_MODE;
    EXPECT_EQ(run(4196, WM_LBUTTONDOWN, 0), 0);
    EXPECT_EQ(run(7, WM_LBUTTONDOWN, 0), 0) << "other loops are left alone";
}

} // namespace
