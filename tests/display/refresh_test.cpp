/*
 * Exercises the delayed output to the terminal. A change only marks a span of columns as dirty on
 * its line, and a flush turns the marked lines into line outputs, which the capture driver
 * records. Most tests here therefore mark, flush and then read back the recorded controls,
 * clearing the capture first where earlier output would spoil a count. The same recording shows
 * when attributes, cursor controls and the bell are sent and when they are held back as unchanged
 * or unsupported.
 */
#include "display_fixture.h"

#include "korv/foundation/fcells.h"

namespace {
using Refresh = DisplayTest;

TEST_F(Refresh, OneLineOutputPerDirtyLineWithTheExactSpan)
{
    sm_inval_span(2, 10, 3);
    sm_inval_span(5, 0, 80);
    sm_inval_span(5, 4, 2);
    sm_flush();
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].record, (std::vector<int>{2, 10, 3}));
    EXPECT_EQ(lines[1].record, (std::vector<int>{5, 0, 80}));
    for (int line = 0; line <= 23; ++line)
        EXPECT_EQ(sm_line_is_dirty(line), 0);
}

TEST_F(Refresh, NothingChangedSendsNothing)
{
    sm_flush();
    EXPECT_TRUE(cap.controls(DC_LINE).empty());
    EXPECT_TRUE(cap.controls(DC_ATTR).empty());
}

TEST_F(Refresh, BottomRightCellIsNeverWrittenWithoutCapability49)
{
    sm_inval_span(23, 0, 80); /* the status line is the last physical line */
    sm_flush();
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 1u);
    // Writing the bottom right cell makes many terminals scroll, so the span is cut by one: 79
    // cells instead of 80.
    EXPECT_EQ(lines[0].record, (std::vector<int>{23, 0, 79}));

    start("video_lastcell.vid");
    sm_inval_span(23, 0, 80);
    sm_flush();
    lines = cap.controls(DC_LINE);
    // The count of one relies on start() leaving none of the earlier line output in the capture.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].record, (std::vector<int>{23, 0, 80}));
}

TEST_F(Refresh, StatusLineMovesToTheTopWithSmsgpos1)
{
    sm_option(SMSGPOS_OPT, 1);
    EXPECT_EQ(line_to_physical(23), 0);
    EXPECT_EQ(line_to_physical(0), 1);
    EXPECT_EQ(line_to_physical(22), 23);
    for (int line : {0, 5, 23})
        EXPECT_EQ(line_from_physical(line_to_physical(line)), line);
    sm_inval_span(0, 0, 80);
    sm_flush();
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].record[0], 1);
}

TEST_F(Refresh, CursorGoesOffOnlyForSpansLongerThanFive)
{
    ScreenBuilder b(5, 10);
    push(b.screen()); /* a screen with a cursor: it stays on between flushes */
    sm_inval_span(3, 0, 5);
    sm_flush();
    EXPECT_TRUE(cap.controls(DC_CURSOR_OFF).empty());
    cap.clear();
    // Five cells are still written with the cursor on. The sixth makes the flush switch it off,
    // and that control has to come before the line output or the cursor would be seen running
    // along the line.
    sm_inval_span(3, 0, 6);
    sm_flush();
    auto c = cap.controls();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[0].value, DC_CURSOR_OFF);
    EXPECT_EQ(c[1].value, DC_LINE);
    model().current_screen = nullptr;
}

TEST_F(Refresh, AttributeIsResentOnlyForBitsTheTerminalShows)
{
    sm_cur_attr_set(7 | A_BLINK); /* blink is not supported */
    EXPECT_TRUE(cap.controls(DC_ATTR).empty());
    sm_cur_attr_set(7 | A_UNDERLN);
    // Adds nothing but blink, which is left out of the comparison, so the vector sent for the
    // underline still counts as current.
    sm_cur_attr_set(7 | A_UNDERLN | A_BLINK);
    auto a = cap.controls(DC_ATTR);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].record[1], 1); /* underline slot */
    EXPECT_EQ(a[0].record[9], 7); /* white */
    sm_cur_attr_set(7 | A_UNDERLN | A_DIM); /* DIM is always compared */
    EXPECT_EQ(cap.controls(DC_ATTR).size(), 2u);
}

TEST_F(Refresh, AHighlightedBackgroundTheTerminalLacksIsShownInReverse)
{
    // On a terminal that has the highlighted background the last vector would not need to equal
    // the reverse one, so the test depends on this.
    ASSERT_FALSE(dterm().supported_mask & A_B_HILIGHT);
    sm_cur_attr_set(7 | A_REVERSE);
    // Plain white in between makes reverse no longer the current attribute; without it the third
    // call could be taken as unchanged and send nothing.
    sm_cur_attr_set(7);
    sm_cur_attr_set(7 | A_B_HILIGHT);
    auto a = cap.controls(DC_ATTR);
    ASSERT_EQ(a.size(), 3u) << "the highlight is not dropped";
    EXPECT_EQ(a[2].record, a[0].record);
}

TEST_F(Refresh, ReverseSwapsColoursOnColourTerminals)
{
    constexpr uint32_t BLUE = 1, WHITE = 7, BLACK = 0, B_BLUE = 0x100, B_GREEN = 0x200, B_WHITE = 0x700;
    // The foreground becomes the background, 1 turning into 0x100, and the green background given
    // is dropped. The new foreground is white, except that a white background gets black; in that
    // case the highlight bit is also flipped, as the next two checks show.
    EXPECT_EQ(attr_reverse_to_color(BLUE | A_REVERSE | B_GREEN), uint32_t{WHITE | B_BLUE});
    EXPECT_EQ(attr_reverse_to_color(WHITE | A_REVERSE), uint32_t{BLACK | A_HILIGHT | B_WHITE});
    EXPECT_EQ(attr_reverse_to_color(WHITE | A_REVERSE | A_HILIGHT), uint32_t{BLACK | B_WHITE});
    EXPECT_EQ(attr_reverse_to_color(BLUE), uint32_t{BLUE});
    /* The vector carries the swapped colours and no reverse. */
    sm_cur_attr_set(BLUE | A_REVERSE);
    auto a = cap.controls(DC_ATTR);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].record[2], 0); /* reverse slot */
    EXPECT_EQ(a[0].record[9], 7); /* white foreground */
    // Blue is 1 in an attribute but 4 in the terminal's colour numbering, while white is 7 in
    // both.
    EXPECT_EQ(a[0].record[10], 4); /* blue background in terminal order */
}

TEST_F(Refresh, ResizeRefusesSizesOutOfRange)
{
    EXPECT_EQ(sm_resize(255, 80), -1);
    EXPECT_EQ(sm_resize(0, 80), -1);
    EXPECT_EQ(sm_resize(24, 255), -1);
    // A refused size leaves the old one in force.
    EXPECT_EQ(display_lines(), 24);
    EXPECT_EQ(sm_resize(30, 100), 0);
    EXPECT_EQ(display_lines(), 30);
    EXPECT_EQ(display_status_line(), 29);
    EXPECT_EQ(display_columns(), 100);
    // The position option counts from 1, so 30 keeps the status line on the last line, which is 29
    // counted from 0.
    EXPECT_EQ(option_value(SMSGPOS_OPT), 30);
    /* Everything is repainted at the next flush. */
    EXPECT_EQ(sm_line_is_dirty(29), 1);
    cap.clear();
    sm_flush();
    EXPECT_EQ(cap.controls(DC_LINE).size(), 30u);
}

TEST_F(Refresh, LeaveAndReturnLeaveEveryLineClean)
{
    sm_inval_span(4, 0, 10);
    sm_return();
    EXPECT_EQ(display_is_active(), 1);
    sm_leave();
    EXPECT_EQ(display_is_active(), 0);
    sm_return();
    for (int line = 0; line <= 23; ++line)
        EXPECT_EQ(sm_line_is_dirty(line), 0);
    auto ops = cap.calls;
    bool closed = false, opened = false;
    for (auto &c : ops) {
        closed |= c.op == DEV_CLOSE;
        // An open counts only once a close has been seen, so one recorded before the close cannot
        // satisfy the check.
        opened |= c.op == DEV_OPEN && closed;
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(opened);
    sm_rescreen();
    EXPECT_EQ(sm_line_is_dirty(10), 1);
}

TEST_F(Refresh, BellNeedsItsCapability)
{
    sm_bel();
    EXPECT_EQ(cap.controls(DC_BELL).size(), 1u);
    start("video_lastcell.vid");
    sm_bel();
    EXPECT_TRUE(cap.controls(DC_BELL).empty());
}

TEST_F(Refresh, CursorVisibilityFollowsTheCurrentScreen)
{
    ScreenBuilder b(5, 10);
    push(b.screen());
    cursor_visibility_update(); /* no shape sent yet: the cursor goes on */
    cursor_visibility_update(); /* nothing changed: nothing sent */
    EXPECT_EQ(cap.controls(DC_CURSOR_ON).size(), 1u);
    sm_c_off();
    cursor_visibility_update();
    EXPECT_EQ(cap.controls(DC_CURSOR_OFF).size(), 1u);
    sm_c_on();
    cursor_visibility_update();
    // The capture is not cleared in this test, so the count includes the first switching on.
    EXPECT_EQ(cap.controls(DC_CURSOR_ON).size(), 2u);
    model().current_screen = nullptr;
}

TEST_F(Refresh, ExposedWindowIsClearedToLineEndsInsteadOfRepainted)
{
    start("video_test.vid");
    ScreenBuilder b(4, 40);
    SCREEN_REC *s = b.screen();
    push(s, 2, 40); /* reaches the right edge */
    sm_inval_rect(2, 0, 5, 79);
    window_exclude_dirty(s);
    EXPECT_EQ(dlines().last_dirty[3], 39);
    sm_flush();
    EXPECT_EQ(cap.controls(DC_CLEAR_EOL).size(), 4u);
    EXPECT_EQ(s->flags & SF_FULL_REFRESH, 0u);
    model().current_screen = nullptr;
}
} // namespace

#include "korv/display/display_install.h"
#include "korv/model/datacells.h"

namespace {
TEST_F(Refresh, TheKeyWaitsRefreshAndSize)
{
    display_install();
    EXPECT_EQ(term_out_state().driver, &capture_driver); /* a driver in place stays */
    sm_inval_span(6, 2, 4);
    EXPECT_EQ(display_wait_refresh(), 0);
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].record, (std::vector<int>{6, 2, 4}));
    int lines_out = 0, columns_out = 0;
    display_size_get(&lines_out, &columns_out);
    EXPECT_EQ(lines_out, 24);
    EXPECT_EQ(columns_out, 80);
    // Both sets of cells are shared beyond this test, so they go back to their defaults for the
    // tests that follow.
    data_cells() = DataCells{};
    video_cells() = VideoCells{};
}
} // namespace
