/* The run dialog's state made into a run text, and that text read back
   by the run text parser as the same file, report and arguments. */
#include <cstring>
#include <string>
#include <vector>

#include "installint.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/qpl/qplinstall.h"
#include "model_cells.h"
#include "rundialog.h"
#include "runtext.h"
#include "rw_fixture.h"
#include "rwdriver.h"
#include "saved.h"
#include "screen_builder.h"
#include "props_cells.h"
#include "korv/qpl/modelcells.h"
#include "korv/winstack/reset.h"

namespace {

// The drivers are registered after the base class has reset the report writer, and the options are
// freed before it resets again.
class RwRunDialog : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        sm_rw_drivers_register();
    }
    void TearDown() override
    {
        sm_rw_run_options_free(&o);
        RwTest::TearDown();
    }
    // Zeroed from the start, because TearDown frees it even after a test that never reads a run
    // text.
    RW_RUN_OPTIONS o{};
};

std::string text(const char *t) { return t ? t : "(none)"; }

// The whole file and report part stands in double quotes. A name with a space or tab gets single
// quotes inside them, and an apostrophe or double quote gets a backslash. The report "(main)" is
// left out just as an empty one is. A group outside the known ones, such as 0 or 7, becomes 1 and
// gives "view".
TEST_F(RwRunDialog, RunTextFromTheDialogState)
{
    struct Case {
        const char *file;
        const char *report;
        std::vector<std::string> args;
        int no_warnings;
        int group;
        const char *expected;
        int stored_group;
    } cases[] = {
        {"sales.lib", "monthly", {}, 0, 2, "\"sales.lib!monthly\" print", 2},
        {"my sales.lib", "(main)", {}, 0, 3, "\"'my sales.lib'\" printtofile", 3},
        {"a\tb.lib", "", {}, 1, 1, "\"'a\tb.lib'\" nowarnings view", 1},
        {"r.lib", "q", {"1", "say \"hi\""}, 0, 0, "\"r.lib!q(1,say \\\"hi\\\")\" view", 1},
        {"o'neil.lib", "", {}, 0, 7, "\"o\\'neil.lib\" view", 1},
        {"it's mine.lib", "", {}, 0, 1, "\"'it\\'s mine.lib'\" view", 1},
    };
    for (const Case &c : cases) {
        RW_RUN_DIALOG &d = sm_rw_run_dialog();
        // The dialog state is one shared record, so each case clears it first; otherwise arguments
        // or flags of the case before would show up in the text.
        d = RW_RUN_DIALOG{};
        d.file = c.file;
        d.report = c.report;
        sm_rw_run_dialog_args_set(c.args);
        d.no_warnings = c.no_warnings;
        d.group = c.group;
        EXPECT_EQ(sm_rw_run_text_build(d), c.expected) << c.file;
        // Building the text also corrects the state: the group is written back, so this check has
        // to follow the build.
        EXPECT_EQ(d.group, c.stored_group) << c.file;
    }
}

TEST_F(RwRunDialog, TheParserReadsTheSameFileBack)
{
    for (const char *file : {"my sales.lib", "o'neil.lib", "it's mine.lib", "say \"x\".lib"}) {
        RW_RUN_DIALOG &d = sm_rw_run_dialog();
        d = RW_RUN_DIALOG{};
        d.file = file;
        d.report = "monthly";
        sm_rw_run_dialog_args_set({"2024"});
        d.group = RW_SEND_PRINT;
        std::string t = sm_rw_run_text_build(d);
        // Freed before the record is cleared, since clearing alone would drop the pointers to the
        // texts of the previous round.
        sm_rw_run_options_free(&o);
        o = RW_RUN_OPTIONS{};
        ASSERT_EQ(sm_rw_run_text_read(t.c_str(), 0, &o, 0), 0) << t;
        EXPECT_EQ(text(o.file), file) << t;
        EXPECT_EQ(text(o.report), "monthly") << t;
        // The arguments come back as one text with their parentheses, not as the list that was put
        // in.
        EXPECT_EQ(text(o.args), "(2024)") << t;
        EXPECT_EQ(o.print, 1) << t;
    }
}

/* The arguments screen: an "args" array, opened over nothing. */
class RwRunArguments : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        model_foundation_cells_fill();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        sm_rw_run_dialog_reset();
        ScreenBuilder sb(8, 44);
        sb.widget(2, 2, 30, "args", 4);
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        // The form is handed over at the full IMAGE_SIZE, zero-filled behind the bytes of the
        // screen; the copy relies on the screen being no larger than that. The buffer is a member
        // so that it lasts until the base TearDown has emptied the form list.
        image.assign(IMAGE_SIZE, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(formlist_add("brwargs", reinterpret_cast<const char *>(image.data()), IMAGE_SIZE), 0);
    }
    void TearDown() override
    {
        // Windows left open by a failed test are closed before the model is reset. The break keeps
        // a close that fails from looping for ever.
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        sm_rw_run_dialog_reset();
        data_cells().ref_parse = nullptr;
        model_reset();
        install_reset();
        RwTest::TearDown();
    }
    enum { IMAGE_SIZE = 65520 };
    std::vector<unsigned char> image;
};

TEST_F(RwRunArguments, SavedForTheRunAndShownAgainAsTyped)
{
    ASSERT_EQ(sm_r_window("brwargs", 0, 0), 0);
    sm_i_putfield("args", 1, "2024");
    sm_i_putfield("args", 2, "\"North\"");
    // The typed text is a\"b, with a backslash of its own. Saving puts one more before the quote
    // and does not double the existing one, which gives a\\"b.
    sm_i_putfield("args", 3, "a\\\"b");
    EXPECT_EQ(sm_rw_browse_args_save(), 0);
    EXPECT_EQ(model().current_screen, nullptr) << "the arguments screen closes";
    // This refers to the shared state, so the later saves show up in d without fetching it again.
    RW_RUN_DIALOG &d = sm_rw_run_dialog();
    EXPECT_EQ(d.args, (std::vector<std::string>{"2024", "\\\"North\\\"", "a\\\\\"b"}))
        << "quotes escaped; no empty lines after the last";
    d.file = "r.lib";
    d.report = "q";
    EXPECT_EQ(sm_rw_run_text_build(d), "\"r.lib!q(2024,\\\"North\\\",a\\\\\"b)\" view");
    /* shown again as typed, and saved again unchanged */
    ASSERT_EQ(sm_r_window("brwargs", 0, 0), 0);
    EXPECT_EQ(sm_rw_browse_args_restore(), 0);
    EXPECT_STREQ(sm_i_fptr("args", 1), "2024");
    EXPECT_STREQ(sm_i_fptr("args", 2), "\"North\"");
    EXPECT_STREQ(sm_i_fptr("args", 3), "a\\\"b");
    std::vector<std::string> before = d.args;
    // Restoring takes off exactly the backslashes that saving put on. If it did not, each round of
    // opening and saving would add more of them.
    EXPECT_EQ(sm_rw_browse_args_save(), 0);
    EXPECT_EQ(d.args, before);
    /* emptied: no arguments, no parentheses */
    ASSERT_EQ(sm_r_window("brwargs", 0, 0), 0);
    // The screen was opened anew without a restore, so its fields are empty and the save replaces
    // the earlier arguments with none.
    EXPECT_EQ(sm_rw_browse_args_save(), 0);
    EXPECT_TRUE(d.args.empty());
    EXPECT_EQ(sm_rw_run_text_build(d), "\"r.lib!q\" view");
}

} // namespace
