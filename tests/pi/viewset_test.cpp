/* The viewport set from the platform side, and a scrolled window turned
   into the cells it shows. */
#include "geometry.h"
#include "pi_fixture.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "viewset.h"

namespace {

using ViewSet = PiTest;

TEST_F(ViewSet, VisibleCellsAreStoredPastTheBorderCell)
{
    ScreenBuilder b(24, 80);
    SCREEN_REC *s = b.screen();
    sm_pi_screen_set_visible_columns(s, 2, 11);
    sm_pi_screen_set_visible_lines(s, 0, 9);
    PI_SCREEN_VIEW v = pi_screen_view(s);
    EXPECT_EQ(v.first_column, 2);
    EXPECT_EQ(v.last_column, 11);
    EXPECT_EQ(v.first_line, 0);
    EXPECT_EQ(v.last_line, 9);
    EXPECT_EQ(s->vp_left, 3) << "the screen model counts a border cell before a positive first cell";
    EXPECT_EQ(s->vp_top, 0);
    sm_pi_screen_set_scroll_offsets(s, 4, 5);
    sm_pi_screen_add_scroll_offsets(s, 1, -7);
    EXPECT_EQ(s->origin_line, 5);
    EXPECT_EQ(s->origin_column, -2);
    // The line offset is 5 here, so the sum of 40005 would not fit the 16-bit field and stops at
    // its top.
    sm_pi_screen_add_scroll_offsets(s, 40000, 0);
    EXPECT_EQ(s->origin_line, 32767) << "kept to 16 bits";
    // A null screen must be ignored; these calls pass by returning.
    sm_pi_screen_set_visible_columns(nullptr, 1, 2);
    sm_pi_screen_set_scroll_offsets(nullptr, 1, 2);
}

TEST_F(ViewSet, AScrolledWindowShowsTheCellsOfItsPixelsAndStaysInPlace)
{
    ScreenBuilder b(24, 80);
    SCREEN_REC *s = b.screen();
    PI_SCREEN *ps = sm_pi_screen_new(s);
    ASSERT_NE(ps, nullptr);
    // Fixed cell sizes make the pixel sums predictable: the first cell is offset / size and the
    // last is (offset + extent - 1) / size. Offset 20 with extent 80 gives 20 / 8 = 2 and 99 / 8 =
    // 12.
    ps->cell_width = 8;
    ps->cell_height = 16;
    struct Case {
        bool rows;
        int offset, extent;
        int first, last;
    } const cases[] = {
        {false, 16, 80, 2, 11},  /* ends on a cell edge: 10 columns */
        {false, 20, 80, 2, 12},  /* a part of column 12 shows */
        {false, 0, 640, 0, 79},
        {true, 32, 160, 2, 11},
        {true, 0, 8, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        // Read afresh for each case, because the cases scroll the same screen one after another.
        PI_SCREEN_VIEW before = pi_screen_view(s);
        if (c.rows)
            sm_pi_screen_scroll_rows(ps, c.offset, c.extent);
        else
            sm_pi_screen_scroll_cols(ps, c.offset, c.extent);
        PI_SCREEN_VIEW after = pi_screen_view(s);
        EXPECT_EQ(c.rows ? after.first_line : after.first_column, c.first);
        EXPECT_EQ(c.rows ? after.last_line : after.last_column, c.last);
        EXPECT_EQ(after.display_line, before.display_line) << "the window keeps its place on the display";
        EXPECT_EQ(after.display_column, before.display_column);
    }
    ps->flags |= PS_CLOSED;
    PI_SCREEN_VIEW before = pi_screen_view(s);
    // On an open screen offset 160 would make column 20 the first one.
    sm_pi_screen_scroll_cols(ps, 160, 80);
    EXPECT_EQ(pi_screen_view(s).first_column, before.first_column) << "a closed screen is left alone";
    sm_pi_screen_free(ps);
}

} // namespace
