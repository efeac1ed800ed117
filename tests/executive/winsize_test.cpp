/*
 * winsize_test.cpp - one step of the window geometry by key and mode: a
 * move stops at the display's edges, a resize keeps at least one line, an
 * offset scrolls the screen inside the window, the border scrolls keep to
 * their border, and Home and End go to the corners or grow the window.
 */
#include <gtest/gtest.h>

#include <vector>

#include "korv/executive/keycodes.h"
#include "winsize.h"

namespace {

/* A 10-line, 20-column screen shown whole at line 2, column 5 of a
   display whose last usable line is 21 and last column 79. */
WS_GEOMETRY window() { return WS_GEOMETRY{{2, 11, 2, 21, 9}, {5, 24, 5, 79, 19}}; }
/* The same screen shown through a viewport of 4 lines and 8 columns, its
   lines 3-6 and columns 2-9. */
WS_GEOMETRY viewport() { return WS_GEOMETRY{{2, 5, -1, 21, 9}, {5, 12, 3, 79, 19}}; }

bool same(const WS_AXIS &a, const WS_AXIS &b)
{
    return a.first == b.first && a.last == b.last && a.origin == b.origin && a.limit == b.limit && a.size == b.size;
}

::testing::AssertionResult axis_is(const WS_AXIS &got, int first, int last, int origin)
{
    if (got.first == first && got.last == last && got.origin == origin)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "{" << got.first << "," << got.last << "," << got.origin << "} not {"
                                         << first << "," << last << "," << origin << "}";
}

TEST(WindowSize, MoveShiftsTheWholeWindowAndStopsAtTheEdges)
{
    WS_GEOMETRY g = window();
    EXPECT_EQ(winsize_step(&g, RARR, WS_MOVE, 3), 0);
    EXPECT_TRUE(axis_is(g.columns, 8, 27, 8));
    EXPECT_EQ(winsize_step(&g, UARR, WS_MOVE, 5), 0);
    EXPECT_TRUE(axis_is(g.lines, 0, 9, 0)) << "no further than line 0";
    g = window();
    g.columns = {0, 19, 0, 79, 19};
    winsize_step(&g, LARR, WS_MOVE, 1);
    EXPECT_TRUE(axis_is(g.columns, 0, 19, 0)) << "LARR at column 0 changes nothing";
    winsize_step(&g, DARR, WS_MOVE, 50);
    EXPECT_TRUE(axis_is(g.lines, 12, 21, 12)) << "the bottom stops at the last usable line";
}

TEST(WindowSize, ResizeMovesTheBottomRightCornerAndKeepsOneLine)
{
    WS_GEOMETRY g = window();
    winsize_step(&g, UARR, WS_RESIZE, 20);
    EXPECT_TRUE(axis_is(g.lines, 2, 2, 2)) << "one line high at the least";
    winsize_step(&g, RARR, WS_RESIZE, 100);
    EXPECT_TRUE(axis_is(g.columns, 5, 79, 5)) << "as far as the display";
}

TEST(WindowSize, OffsetScrollsTheScreenInsideTheWindow)
{
    WS_GEOMETRY g = viewport();
    winsize_step(&g, DARR, WS_OFFSET, 1);
    EXPECT_TRUE(axis_is(g.lines, 2, 5, -2)) << "one more hidden line above";
    winsize_step(&g, DARR, WS_OFFSET, 50);
    EXPECT_EQ(g.lines.last - g.lines.origin, g.lines.size) << "stops at the screen's last line";
    winsize_step(&g, UARR, WS_OFFSET, 50);
    EXPECT_EQ(g.lines.origin, g.lines.first) << "stops at the screen's first line";
    winsize_step(&g, EMOH, WS_OFFSET, 1);
    EXPECT_EQ(g.columns.origin, g.columns.last - g.columns.size);
    winsize_step(&g, HOME, WS_OFFSET, 1);
    EXPECT_EQ(g.columns.origin, g.columns.first);
}

TEST(WindowSize, BorderScrollsKeepToTheirBorder)
{
    WS_GEOMETRY g = viewport(), before = viewport();
    EXPECT_EQ(winsize_step(&g, LARR, WS_RIGHT_BORDER, 1), 0);
    EXPECT_EQ(winsize_step(&g, RARR, WS_RIGHT_BORDER, 1), 0);
    EXPECT_TRUE(same(g.columns, before.columns)) << "the right border scrolls lines only";
    EXPECT_EQ(winsize_step(&g, DARR, WS_RIGHT_BORDER, 1), 0);
    EXPECT_FALSE(same(g.lines, before.lines));
    g = viewport();
    EXPECT_EQ(winsize_step(&g, UARR, WS_BOTTOM_BORDER, 1), 0);
    EXPECT_TRUE(same(g.lines, before.lines)) << "the bottom border scrolls columns only";
    EXPECT_EQ(winsize_step(&g, HOME, WS_BOTTOM_BORDER, 1), -1);
    EXPECT_EQ(winsize_step(&g, EMOH, WS_RIGHT_BORDER, 1), -1);
}

TEST(WindowSize, HomeAndEndInMoveAndResize)
{
    WS_GEOMETRY g = window();
    winsize_step(&g, HOME, WS_MOVE, 1);
    EXPECT_TRUE(axis_is(g.lines, 0, 9, 0));
    EXPECT_TRUE(axis_is(g.columns, 0, 19, 0));
    winsize_step(&g, EMOH, WS_MOVE, 1);
    EXPECT_TRUE(axis_is(g.lines, 12, 21, 12));
    EXPECT_TRUE(axis_is(g.columns, 60, 79, 60));
    /* ZOOM: grown towards the limits and then line 0, never past the
       screen's own size. */
    g = viewport();
    winsize_step(&g, EMOH, WS_RESIZE, 1);
    winsize_step(&g, HOME, WS_RESIZE, 1);
    EXPECT_EQ(g.lines.last - g.lines.first, g.lines.size) << "the whole screen's height";
    EXPECT_EQ(g.columns.last - g.columns.first, g.columns.size);
    EXPECT_EQ(g.lines.origin, g.lines.first);
}

TEST(WindowSize, OtherKeysHaveNoStep)
{
    WS_GEOMETRY g = window();
    EXPECT_EQ(winsize_step(&g, TAB, WS_MOVE, 1), -1);
    EXPECT_EQ(winsize_step(&g, 'x', WS_RESIZE, 1), -1);
    EXPECT_TRUE(same(g.lines, window().lines));
}

TEST(WindowSize, MarksStandOnTheCornersAndTheHandleOnTheCellTheModeMoves)
{
    struct Case {
        int mode, border;
        std::vector<int> corners; /* line, column of each corner */
        int handle_line, handle_column;
    } cases[] = {
        {WS_MOVE, 1, {1, 4, 1, 25, 12, 4, 12, 25}, 1, 14},
        {WS_RESIZE, 1, {1, 4, 1, 25, 12, 4, 12, 25}, 12, 25},
        {WS_OFFSET, 1, {1, 4, 1, 25, 12, 4, 12, 25}, 6, 14},
        {WS_MOVE, 0, {2, 5, 2, 24, 11, 5, 11, 24}, 2, 14},
        {WS_BOTTOM_BORDER, 1, {}, -1, -1},
        {WS_RIGHT_BORDER, 1, {}, -1, -1},
    };
    for (const Case &c : cases) {
        WS_MARKS m = winsize_marks(window(), c.mode, c.border);
        std::vector<int> corners;
        for (int k = 0; k < m.count; ++k) {
            corners.push_back(m.lines[k]);
            corners.push_back(m.columns[k]);
        }
        EXPECT_EQ(corners, c.corners) << "mode " << c.mode << " border " << c.border;
        EXPECT_EQ(m.handle_line, c.handle_line) << "mode " << c.mode;
        EXPECT_EQ(m.handle_column, c.handle_column) << "mode " << c.mode;
    }
}

} // namespace
