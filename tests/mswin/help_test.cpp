/*
 * help_test.cpp - help texts turned into viewer commands, the help hook
 * without a help file, its set-up from the settings file, and the message
 * filter of menus and help mode.
 */
#include <cstdio>
#include <cstring>

#include "korv/executive/help.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "mwhelp.h"
#include "mswin_fixture.h"
#include "setup_values.h"

namespace {

// Covers three parts of the Windows help layer: turning a help text into a WinHelp command and its
// data, choosing the help file from the settings and installing the hook, and filtering messages
// for F1 and help-mode clicks. The parts meet in mw_state(), where the set-up leaves the help file
// and where the filter finds the frame window and the help-mode flag. Both fixtures undo their own
// changes before the base fixture is torn down.
TEST(HelpCommands, ContextsPartialKeysAndContents)
{
    // 99 is none of the expected results, so the check for 12 fails if the call never writes its
    // data.
    ULONG_PTR data = 99;
    EXPECT_EQ(mw_help_command("12", &data), static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(data, 12u);
    EXPECT_EQ(mw_help_command("Index", &data), static_cast<UINT>(HELP_PARTIALKEY));
    // For a key the data word carries the address of the text itself, so it has to be cast back
    // before the strings can be compared.
    EXPECT_STREQ(reinterpret_cast<const char *>(data), "Index");
    EXPECT_EQ(mw_help_command("0", &data), static_cast<UINT>(HELP_PARTIALKEY)) << "a number must not be 0";
    EXPECT_EQ(mw_help_command("  ", &data), static_cast<UINT>(HELP_CONTENTS));
    EXPECT_EQ(mw_help_command(nullptr, &data), static_cast<UINT>(HELP_CONTENTS));
    // The call for "0" left an address in data, so zero here shows that a request for the contents
    // clears it.
    EXPECT_EQ(data, 0u);
}

/* The help file of the settings, looked for along the search path, with
   the hook in its slot whatever the settings say. */
class HelpSetup : public MswinTest {
  protected:
    // Empties the slot first, so a hook found later was put there by the test's own call. The
    // process id in the directory name keeps runs at the same time apart.
    void SetUp() override
    {
        MswinTest::SetUp();
        help_reset();
        int none = 0;
        sm_install(SLOT_HELP, nullptr, &none);
        char tmp[MAX_PATH];
        GetTempPathA(sizeof tmp, tmp);
        dir_ = std::string(tmp) + "korv-help-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir_.c_str(), nullptr);
        std::FILE *f = std::fopen((dir_ + "\\orders.hlp").c_str(), "w");
        std::fputs("help", f);
        std::fclose(f);
        // SMPATH names the directory holding orders.hlp, so the bare file name in the settings can
        // be found there.
        path_.set("SMPATH", dir_);
    }
    // The file goes before its directory because RemoveDirectoryA only removes an empty one. The
    // slot is emptied again so that later tests don't meet this hook.
    void TearDown() override
    {
        DeleteFileA((dir_ + "\\orders.hlp").c_str());
        RemoveDirectoryA(dir_.c_str());
        int none = 0;
        sm_install(SLOT_HELP, nullptr, &none);
        help_reset();
        MswinTest::TearDown();
    }
    static constexpr int SLOT_HELP = 105;
    std::string dir_;
    SetupValues path_;
};

TEST_F(HelpSetup, TheHelpFileIsFoundAlongTheSearchPath)
{
    // The books directory is expected with forward slashes only, while the help file keeps the
    // search path's own backslashes and gains one slash before its name: C:\T\h gives C:/T/h for
    // the books but C:\T\h/orders.hlp for the file.
    std::string slashed = dir_;
    for (char &c : slashed)
        if (c == '\\')
            c = '/';
    // An absent entry and an empty one both leave all three values null. A file that is not on the
    // search path keeps its name as written, but yields no books directory.
    struct Case {
        const char *settings;
        std::string help_file, collection, books_dir;
    } const cases[] = {
        {"", "(none)", "(none)", "(none)"},
        {"[Korvimund Help]\nHelpFile=\n", "(none)", "(none)", "(none)"},
        {"[Korvimund Help]\nHelpFile=orders.hlp\n", dir_ + "/orders.hlp", "orders.hlp", slashed},
        {"[Korvimund Help]\nHelpFile=gone.hlp\n", "gone.hlp", "gone.hlp", "(none)"},
    };
    // Building a std::string from a null pointer is undefined, so null is turned into a visible
    // word that the table can also expect.
    auto text = [](const char *t) { return std::string(t ? t : "(none)"); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        // Without a reset in each round, values from the case before could satisfy this one.
        help_reset();
        settings(c.settings);
        sm_mw_help_setup();
        const FNC_ENTRY *hook = install_slot(SLOT_HELP);
        ASSERT_NE(hook, nullptr) << "no help hook installed";
        EXPECT_EQ(hook->func, reinterpret_cast<sm_func_t>(sm_mw_winhelp_hook));
        EXPECT_EQ(text(mw_state().help_file), c.help_file);
        EXPECT_EQ(text(dynatext_default_collection()), c.collection);
        EXPECT_EQ(text(dynatext_books_dir()), c.books_dir);
    }
}

TEST_F(HelpSetup, WithoutAHelpFileTheHookShowsNothing)
{
    // A heap copy, because this field is released with std::free and a literal could not be.
    mw_state().help_file = _strdup("old.hlp");
    settings("[Korvimund Help]\nEditorHelpPath=x\n");
    sm_mw_help_setup();
    EXPECT_EQ(mw_state().help_file, nullptr) << "a help file of an earlier start stayed";
    // The slot holds a generic function pointer, which must be cast back to the hook's real
    // signature before it is called.
    auto hook = reinterpret_cast<int (*)(const char *)>(install_slot(SLOT_HELP)->func);
    EXPECT_EQ(hook("12"), -1);
    EXPECT_EQ(hook(nullptr), -1);
}

// A STATIC popup that is never shown stands as the frame. Messages the filter posts to it wait in
// this thread's queue until posted() takes them out.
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
    // Calls the filter directly, with the message passed by address in the last parameter as
    // Windows does for a message hook. No hook is installed; a result of 1 means the message is
    // swallowed.
    LRESULT run(int code, UINT message, WPARAM wp, HWND w = nullptr)
    {
        MSG m{w ? w : frame_, message, wp, 0, 0, {0, 0}};
        return sm_mw_msgfilter_proc(code, 0, reinterpret_cast<LPARAM>(&m));
    }
    // Looks for exactly one message number and removes it, so a second call succeeds only if the
    // message was posted again.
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
    // The result is 0 although a request is posted, so the menu still gets the key.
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
    // With the flag cleared the same press passes through, which ties the swallowing to help mode
    // and not to the help file, which is still set.
    mw_state().flags &= ~MWF_HELP_MODE;
    EXPECT_EQ(run(4196, WM_LBUTTONDOWN, 0), 0);
    EXPECT_EQ(run(7, WM_LBUTTONDOWN, 0), 0) << "other loops are left alone";
}

} // namespace
