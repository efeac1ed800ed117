/* The run dialog's state made into a run text, and that text read back
   by the run text parser as the same file, report and arguments. */
#include <string>

#include "rundialog.h"
#include "runtext.h"
#include "rw_fixture.h"
#include "rwdriver.h"

namespace {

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
    RW_RUN_OPTIONS o{};
};

std::string text(const char *t) { return t ? t : "(none)"; }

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
        d = RW_RUN_DIALOG{};
        d.file = c.file;
        d.report = c.report;
        sm_rw_run_dialog_args_set(c.args);
        d.no_warnings = c.no_warnings;
        d.group = c.group;
        EXPECT_EQ(sm_rw_run_text_build(d), c.expected) << c.file;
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
        sm_rw_run_options_free(&o);
        o = RW_RUN_OPTIONS{};
        ASSERT_EQ(sm_rw_run_text_read(t.c_str(), 0, &o, 0), 0) << t;
        EXPECT_EQ(text(o.file), file) << t;
        EXPECT_EQ(text(o.report), "monthly") << t;
        EXPECT_EQ(text(o.args), "(2024)") << t;
        EXPECT_EQ(o.print, 1) << t;
    }
}

} // namespace
