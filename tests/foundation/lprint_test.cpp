/*
 * Checks how a print setting and a file name become a command, and what happens when it can't be
 * run. The fixture puts a recording driver and an error-output hook in place, so no program is
 * started: commands land in one list and messages in the other. Both are globals, because the two
 * callbacks are plain functions, and SetUp empties them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv/foundation/settings.h"
#include "korv/foundation/termout.h"
#include "korv/setup.h"
#include "msgstate.h"
#include "setupint.h"

namespace {
enum { SO_LPRINT_OPTION = 1, RUN_PROGRAM = 10 };

std::vector<std::string> commands;
std::vector<std::string> shown;

// Only the run operation carries a command string in data, so the others leave it alone. The
// unusual answer 7 lets a test see that the result came from the driver.
int driver(int operation, int, void *data)
{
    if (operation == RUN_PROGRAM)
        commands.emplace_back(static_cast<const char *>(data));
    return 7;
}

class LinePrint : public ::testing::Test {
  protected:
    err_print_hook_fn old_hook = nullptr;
    void SetUp() override
    {
        commands.clear();
        shown.clear();
        // The whole state is replaced first; doing it after the next line would wipe the driver
        // again.
        term_out_state() = TermOutState{};
        term_out_state().driver = driver;
        old_hook = err_print_hook_set([](const char *text, int) {
            shown.emplace_back(text);
            return 0;
        });
    }
    void TearDown() override
    {
        // The earlier hook goes back, since the test's own writes into this file's list.
        err_print_hook_set(old_hook);
        term_out_state() = TermOutState{};
        setup_reset();
    }
};

TEST_F(LinePrint, TheDriverRunsTheCommandAndItsAnswerIsTheResult)
{
    sm_soption(SO_LPRINT_OPTION, "print %s");
    EXPECT_EQ(print_command_run("/tmp/p 1"), 7);
    ASSERT_EQ(commands.size(), 1u);
#ifdef _WIN32
    EXPECT_EQ(commands[0], "print ^\"/tmp/p 1^\"");
#else
    EXPECT_EQ(commands[0], "print '/tmp/p 1'");
#endif
    EXPECT_TRUE(shown.empty());
}

TEST_F(LinePrint, WithoutACommandTheMessageNamesTheFile)
{
    EXPECT_EQ(print_command_run("/tmp/out 1"), -1);
    EXPECT_TRUE(commands.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("/tmp/out 1"), std::string::npos) << shown[0];
}

TEST_F(LinePrint, ACommandTooLongIsRefusedAndTheFileNamed)
{
    // The setting has 259 characters and grows further with the quoted name. It is refused whole,
    // not cut, so the driver never sees half a command.
    std::string setting = "print " + std::string(250, 'x') + " %s";
    sm_soption(SO_LPRINT_OPTION, setting.c_str());
    EXPECT_EQ(print_command_run("/tmp/f"), -1);
    EXPECT_TRUE(commands.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("/tmp/f"), std::string::npos);
}

TEST(PrintCommand, OnlyTheFirstPlaceholderTakesTheQuotedName)
{
    /* The name is quoted for the platform's command interpreter. */
    struct Case {
        // A single quote in a name closes the quoting, is escaped, and opens it again, while a
        // semicolon stays inside the quotes. Only the first %s is filled, %% becomes one percent
        // sign, %d stays, and a setting without a placeholder runs without the file name.
        const char *setting, *file, *command, *windows_command;
    } cases[] = {
        {"lp %s", "/tmp/a", "lp '/tmp/a'", "lp ^\"/tmp/a^\""},
        {"lp %s", "/tmp/a b;rm -rf x", "lp '/tmp/a b;rm -rf x'", "lp ^\"/tmp/a b;rm -rf x^\""},
        {"lp %s", "/tmp/it's", "lp '/tmp/it'\\''s'", "lp ^\"/tmp/it's^\""},
        {"cp %s %s", "/tmp/a", "cp '/tmp/a' %s", "cp ^\"/tmp/a^\" %s"},
        {"lp -o 100%% %s", "/tmp/a", "lp -o 100% '/tmp/a'", "lp -o 100% ^\"/tmp/a^\""},
        {"lp %d %s", "/tmp/a", "lp %d '/tmp/a'", "lp %d ^\"/tmp/a^\""},
        {"lp", "/tmp/a", "lp", "lp"},
    };
#ifdef _WIN32
    constexpr bool windows = true;
#else
    constexpr bool windows = false;
#endif
    for (const Case &c : cases)
        EXPECT_EQ(print_command_text(c.setting, c.file), windows ? c.windows_command : c.command) << c.setting;
}

} // namespace
