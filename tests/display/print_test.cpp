/*
 * Checks the printed screen by catching the print command instead of running it. The driver here
 * keeps the text of each command and hands the other operations to the capture driver; the tests
 * take the file name out of the kept command and read that file. The list of commands links
 * driver, checks and cleanup, and because it outlives the fixture it has to be emptied before a
 * test starts.
 */
#include "display_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "korv/foundation/settings.h"
#include "korv/setup.h"

namespace {
enum { SO_LPRINT_OPTION = 1, RUN_PROGRAM = 10 };

std::vector<std::string> commands;

/* The capture driver, with the commands of operation 10 kept as text. */
int print_driver(int operation, int value, void *data)
{
    if (operation == RUN_PROGRAM) {
        commands.emplace_back(static_cast<const char *>(data));
        return 0;
    }
    return capture_driver(operation, value, data);
}

std::vector<std::string> file_lines(const std::string &name)
{
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/* The marks around a quoted word: each platform's command interpreter
   quotes its own way. */
#ifdef _WIN32
const std::string QUOTE = "^\"";
#else
const std::string QUOTE = "'";
#endif

/* The file name inside a command "print '<name>'". */
std::string quoted_name(const std::string &command)
{
    size_t a = command.find(QUOTE);
    size_t b = command.rfind(QUOTE);
    // With the mark ', the command "print 'ab'" gives a = 6 and b = 9, so two characters from
    // position 7 are returned. With no mark, or just one, the result is empty.
    return a == std::string::npos || b <= a ? std::string() : command.substr(a + QUOTE.size(), b - a - QUOTE.size());
}

class Print : public DisplayTest {
  protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        commands.clear();
        term_out_state().driver = print_driver;
    }
    void TearDown() override
    {
        // The kept commands are the only record of the file names, so the files are removed while
        // the list is still filled.
        for (const std::string &c : commands)
            std::remove(quoted_name(c).c_str());
        sm_soption(SO_LPRINT_OPTION, "");
        DisplayTest::TearDown();
    }
};

TEST_F(Print, EveryLineIsScreenWideAndHiddenTextPrintsAsBlanks)
{
    sm_soption(SO_LPRINT_OPTION, "print %s");
    ScreenBuilder b(5, 30);
    b.region(1, 2, "shown");
    b.region(2, 2, "secret", 7 | A_BLANK);
    push(b.screen(), 3, 4);
    ASSERT_EQ(screen_print(), 0);
    ASSERT_EQ(commands.size(), 1u);
    // A search backwards from position 0 can match only there, which makes this a test of the
    // prefix.
    EXPECT_EQ(commands[0].rfind("print " + QUOTE, 0), 0u) << commands[0];
    std::vector<std::string> lines = file_lines(quoted_name(commands[0]));
    int columns = display_columns();
    int status = display_status_line();
    ASSERT_EQ(lines.size(), static_cast<size_t>(status + 3));
    for (const std::string &line : lines)
        EXPECT_EQ(line.size(), static_cast<size_t>(columns));
    EXPECT_EQ(lines[0], std::string(static_cast<size_t>(columns), '-'));
    EXPECT_EQ(lines[static_cast<size_t>(status) + 1], lines[0]);
    EXPECT_EQ(lines[1 + 4].substr(6, 5), "shown");
    EXPECT_EQ(lines[1 + 5].find_first_not_of(' '), std::string::npos);
    model().current_screen = nullptr;
}

/* A printer has no line-drawing set: a border drawn in lines on the
   terminal prints in the plain characters that draw it. */
TEST_F(Print, BordersInLineCharactersPrintAsPlainCharacters)
{
    start("video_lines.vid");
    // Set again after start(), so that operation 10 still reaches the list whichever driver the
    // new start left in place.
    term_out_state().driver = print_driver;
    sm_soption(SO_LPRINT_OPTION, "print %s");
    ScreenBuilder b(3, 6);
    SCREEN_REC *s = b.screen();
    s->border_style = BORDER_ON;
    push(s, 2, 10);
    ASSERT_EQ(screen_print(), 0);
    ASSERT_EQ(commands.size(), 1u);
    std::vector<std::string> lines = file_lines(quoted_name(commands[0]));
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[1 + 2].substr(10, 6), "+----+") << lines[1 + 2];
    EXPECT_EQ(lines[1 + 3].substr(10, 6), "|    |") << lines[1 + 3];
    EXPECT_EQ(lines[1 + 4].substr(10, 6), "+----+") << lines[1 + 4];
    model().current_screen = nullptr;
}

} // namespace
