/*
 * Checks the steps of the display's start: sizing the buffers, clearing the terminal and
 * repainting after it. The fixture has already run a full start, so these tests undo or repeat
 * single steps.
 */
#include "display_fixture.h"

#include "korv/display/dispstart.h"
#include "korv/display/status.h"

namespace {
using DisplayStart = DisplayTest;

TEST_F(DisplayStart, BuffersTakeTheVideoFilesSize)
{
    display_reset();
    EXPECT_EQ(display_columns(), 0);
    display_run_buffers();
    EXPECT_EQ(display_status_line(), 23);
    EXPECT_EQ(display_columns(), 80);
}

TEST_F(DisplayStart, ClearSendsTheClearAndTheNextFlushPaintsEveryLine)
{
    // Put there first, so that a blank status line afterwards shows the message was dropped.
    sm_d_msg_line("left over", 7);
    display_run_start();
    display_run_clear();
    EXPECT_EQ(cap.controls(DC_CLEAR).size(), 1u);
    for (int line = 0; line <= display_status_line(); ++line)
        EXPECT_NE(sm_line_is_dirty(line), 0) << line;
    cap.clear();
    sm_flush();
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(static_cast<int>(lines.size()), display_status_line() + 1);
    /* The status line went out blank: the old message is gone. */
    EXPECT_GE(lines.back().text.size(), 79u);
    EXPECT_EQ(lines.back().text.find_first_not_of(' '), std::string::npos) << lines.back().text;
}

TEST_F(DisplayStart, LentTerminalIsNotCleared)
{
    // While suspended, the clear neither reaches the driver nor marks lines dirty.
    display_suspend(1);
    display_run_clear();
    EXPECT_TRUE(cap.controls(DC_CLEAR).empty());
    EXPECT_EQ(sm_line_is_dirty(0), 0);
    display_suspend(0);
}

} // namespace
