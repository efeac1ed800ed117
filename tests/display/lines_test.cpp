/*
 * Checks which cells of the display are marked for repainting and where the cursor is placed.
 * Rectangles, spans, window lines and changed fields end up as one dirty range per display line,
 * which a refresh or an explicit clean empties again. The tests read those ranges directly,
 * because the public query only says whether a line is dirty and not where. Changes to fields and
 * screens are first noted as flags and turned into ranges or a cursor position by a later call.
 */
#include "display_fixture.h"

#include "korv/display/dispcells.h"
#include "korv/display/rect.h"
#include "korv/model/objects.h"

namespace {
using Lines = DisplayTest;

struct Span {
    int first, last;
};
Span dirty(int line) { return {dlines().first_dirty[line], dlines().last_dirty[line]}; }
// A clean line is stored as an empty range, its last column lying before its first.
bool is_clean(int line) { return dlines().last_dirty[line] < dlines().first_dirty[line]; }

TEST_F(Lines, NothingIsDirtyAfterInit)
{
    EXPECT_EQ(display_status_line(), 23);
    EXPECT_EQ(display_columns(), 80);
    for (int line = 0; line <= display_lines(); ++line)
        EXPECT_EQ(sm_line_is_dirty(line), 0) << line;
    EXPECT_EQ(sm_line_is_dirty(-1), 0);
}

struct ClipCase {
    int l0, c0, l1, c1;
    int line;        /* a line to look at */
    int first, last; /* its dirty span, or -1 for clean */
};

TEST_F(Lines, RectanglesAreClippedOrIgnored)
{
    const ClipCase cases[] = {
        {-3, -5, 2, 3, 0, 0, 3},      /* above and left: clipped */
        {-3, -5, 2, 3, 2, 0, 3},
        {20, 70, 40, 200, 23, 70, 79}, /* below and right: clipped to L and N-1 */
        {0, 80, 5, 90, 0, -1, -1},     /* starts at column N: nothing */
        {24, 0, 30, 5, 23, -1, -1},    /* starts below L: nothing */
        {3, 5, 3, -1, 3, -1, -1},      /* ends left of column 0: nothing */
    };
    for (const ClipCase &c : cases) {
        // Empties the ranges left by the previous case; they only widen otherwise.
        display_init();
        sm_inval_rect(c.l0, c.c0, c.l1, c.c1);
        if (c.first < 0) {
            EXPECT_TRUE(is_clean(c.line)) << c.l0 << "," << c.c0;
        } else {
            EXPECT_EQ(dirty(c.line).first, c.first) << c.l0 << "," << c.c0;
            EXPECT_EQ(dirty(c.line).last, c.last) << c.l0 << "," << c.c0;
        }
    }
}

TEST_F(Lines, SpansWidenTheDirtyRange)
{
    sm_inval_span(4, 10, 5);
    sm_inval_span(4, 30, 2);
    // The spans cover 10 to 14, 30 to 31 and 12. A line holds a single range, so the untouched gap
    // from 15 to 29 becomes dirty as well.
    sm_inval_span(4, 12, 1);
    EXPECT_EQ(dirty(4).first, 10);
    EXPECT_EQ(dirty(4).last, 31);
    sm_line_clean(4);
    EXPECT_TRUE(is_clean(4));
}

TEST_F(Lines, WindowLinesAreShiftedAndCutAtTheViewport)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    s->vp_top = 2, s->vp_bottom = 7, s->vp_left = 5, s->vp_right = 24;
    push(s, 3, 10);
    sm_inval_window_line(s, 4, 0, 10); /* starts left of the viewport */
    EXPECT_EQ(dirty(7).first, 15);
    EXPECT_EQ(dirty(7).last, 19);
    sm_inval_window_line(s, 5, 20, 30); /* runs past its right edge */
    EXPECT_EQ(dirty(8).first, 30);
    EXPECT_EQ(dirty(8).last, 34);
    sm_inval_window_line(s, 9, 6, 3); /* below the viewport */
    EXPECT_TRUE(is_clean(12));
    s->border_style = BORDER_ON;
    // With a border, row 9 is drawn on the viewport's last row, 7, so the dirty line is 7 + 3 = 10
    // and not 12.
    sm_inval_window_line(s, 9, 6, 3); /* the bottom border row goes to the viewport's edge */
    EXPECT_EQ(dirty(10).first, 16);
    model().current_screen = nullptr;
}

TEST_F(Lines, FullRepaintIgnoresTheWidgetsOwnRegions)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    WIDGET_REC *w = b.widget(2, 5, 6);
    s->vp_top = 0, s->vp_bottom = 9, s->vp_left = 0, s->vp_right = 39;
    push(s);
    // On its own this change would dirty only the cells around the field. The full refresh
    // overrides it but must still clear the widget's and the field's marks, or they would be
    // repainted again at the next flush.
    w->change = WC_LEFT;
    field_mark_changed(&w->elements[0]);
    s->flags |= SF_FULL_REFRESH;
    EXPECT_EQ(sm_flush_changes(0), 1);
    EXPECT_EQ(dirty(2).first, 0); /* the whole window */
    EXPECT_EQ(dirty(2).last, 39);
    EXPECT_EQ(w->change & 0x3f, 0u);
    EXPECT_EQ(w->elements[0].flags[3] & FB3_REPAINT, 0);
    EXPECT_EQ(s->flags & (SF_FULL_REFRESH | SF_FIELDS_CHANGED), 0u);
    model().current_screen = nullptr;
}

TEST_F(Lines, LeftBitRepaintsBothIndicatorColumns)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    WIDGET_REC *w = b.widget(2, 5, 6, nullptr, 2);
    s->vp_top = 0, s->vp_bottom = 9, s->vp_left = 0, s->vp_right = 39;
    push(s);
    // The elements cover columns 5 to 10 on rows 2 and 3. The left bit alone widens the range to
    // column 4 on one side and 11 on the other.
    w->change = WC_LEFT;
    s->flags |= SF_FIELDS_CHANGED;
    sm_flush_changes(0);
    for (int row : {2, 3}) {
        EXPECT_EQ(dirty(row).first, 4) << row;  /* left of the element */
        EXPECT_EQ(dirty(row).last, 11) << row; /* right of it */
    }
    EXPECT_TRUE(is_clean(1));
    model().current_screen = nullptr;
}

TEST_F(Lines, FieldChangeDropsOnlyAttributeTextsInsideTheField)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    WIDGET_REC *w = b.widget(2, 5, 6);
    REGION_REC *before = b.region(2, 3, "ab");
    REGION_REC *inside = b.region(2, 7, "c");
    REGION_REC *plain = b.region(2, 8, "d");
    REGION_REC *other_row = b.region(3, 6, "e");
    REGION_REC *last_column = b.region(2, 10, "f");
    REGION_REC *just_right = b.region(2, 11, "g");
    // The field covers columns 5 to 10 of row 2. Only regions with generated at 3 inside it may
    // go: the ones at 7 and 10. The one at 8 stays because it is a plain text.
    before->generated = inside->generated = other_row->generated = 3;
    last_column->generated = just_right->generated = 3;
    push(s);
    FIELD_REC *e = &w->elements[0];
    field_mark_changed(e);
    e->flags[3] |= FB3_DROP_REGIONS;
    sm_flush_changes(0);
    std::vector<REGION_REC *> left;
    for (REGION_REC *r = s->regions; r; r = r->next)
        left.push_back(r);
    // The list is in row and column order rather than the order of creation.
    EXPECT_EQ(left, (std::vector<REGION_REC *>{before, plain, just_right, other_row}));
    EXPECT_EQ(e->flags[3] & FB3_DROP_REGIONS, 0);
    model().current_screen = nullptr;
}

TEST_F(Lines, WithAWindowSystemHookWindowLinesOnlyGetCleaned)
{
    sm_inval_span(3, 0, 10);
    // With the hook set, the query answers 0 although the range is still there. That is why
    // is_clean, which reads the range itself, is used to show that the refresh emptied it.
    foundation_cells().ws_hook = [](int, int, void *) { return 0; };
    EXPECT_EQ(sm_line_is_dirty(3), 0);
    sm_line_refresh(3);
    foundation_cells().ws_hook = nullptr;
    EXPECT_TRUE(is_clean(3));
    EXPECT_TRUE(cap.controls(DC_LINE).empty());
}

TEST_F(Lines, CursorFollowsTheCurrentFieldAndItsOffset)
{
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = b.screen();
    WIDGET_REC *w = b.widget(4, 7, 6);
    s->cur_field = &w->elements[0];
    w->cursor_offset = 3;
    // The position is worked out only while this flag is set, and doing so clears it: column 7 +
    // offset 3 = 10. The second call finds no flag and leaves 10, although the offset is now 0.
    s->flags |= SF_CURSOR_MOVED;
    sm_cursor_recompute(s);
    EXPECT_EQ(s->cursor_line, 4);
    EXPECT_EQ(s->cursor_column, 10);
    EXPECT_EQ(s->flags & SF_CURSOR_MOVED, 0u);
    w->cursor_offset = 0;
    sm_cursor_recompute(s); /* no change flag: nothing */
    EXPECT_EQ(s->cursor_column, 10);
}

TEST_F(Lines, ScaleCursorAddsTheThumbToTheOffset)
{
    // The thumb position of 3 is added along the scale's direction: to the column for a horizontal
    // one, 7 + 2 + 3 = 12, and to the line for a vertical one, 4 + 3 = 7.
    const struct {
        int type;
        int line, column;
    } cases[] = {
        {WT_HSCALE, 4, 7 + 2 + 3},
        {WT_VSCALE, 4 + 3, 7 + 2},
    };
    display_cells().scale_thumb = [](FIELD_REC *) { return 3; };
    for (const auto &c : cases) {
        ScreenBuilder b(10, 40);
        SCREEN_REC *s = b.screen();
        WIDGET_REC *w = b.widget(4, 7, 10);
        w->widget_type = static_cast<uint8_t>(c.type);
        w->cursor_offset = 2;
        s->cur_field = &w->elements[0];
        s->flags |= SF_CURSOR_MOVED;
        sm_cursor_recompute(s);
        EXPECT_EQ(s->cursor_line, c.line) << c.type;
        EXPECT_EQ(s->cursor_column, c.column) << c.type;
    }
    display_cells().scale_thumb = nullptr;
}
} // namespace
