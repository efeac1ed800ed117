/*
 * Checks how a screen is shrunk to the data it holds, and how background rectangles are laid on
 * it. The tests build a screen, store text in some of its elements, push it and call the function,
 * which works on the current screen. Rows left without data go, what stood below moves up, and
 * field numbers, buttons and viewport have to follow. The grid tests supply the layout and the
 * fitting through hooks that share one member widget, so that widget must be set before the
 * shrink. The last tests watch what the window system is told.
 */
#include "display_fixture.h"

#include <cstring>
#include <tuple>
#include <vector>

#include "korv/display/paint.h"
#include "korv/display/window.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/objects.h"

#include <algorithm>

namespace {
class Shrink : public DisplayTest {
  protected:
    void TearDown() override
    {
        // The grid hook hands out the member widget of the test that set it, so it must not stay
        // in place for the next one.
        grid_view_cell() = nullptr;
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
    // Copies the characters without a terminator and leaves the rest of the element as it was. The
    // text must not be longer than the element.
    static void set(FIELD_REC *e, const char *text) { std::memcpy(e->text, text, std::strlen(text)); }
};

TEST_F(Shrink, ArrayWithTwoDataRowsLosesThreeLines)
{
    ScreenBuilder b(8, 20);
    b.region(0, 0, "title");
    WIDGET_REC *w = b.widget(1, 2, 6, nullptr, 5);
    b.region(7, 0, "end");
    set(&w->elements[0], "one");
    set(&w->elements[1], "two");
    SCREEN_REC *s = b.screen();
    push(s);
    EXPECT_EQ(sm_shrink_to_fit(), 0);
    // The array stood on rows 1 to 5 and the last three are empty, so 8 - 3 = 5 lines stay and the
    // text of row 7 lands on row 4.
    EXPECT_EQ(s->lines, 5);
    EXPECT_EQ(w->elem_count, 2);
    EXPECT_EQ(s->field_count, 2);
    EXPECT_EQ(s->fields[1], &w->elements[1]);
    /* What stood below the array moved up with the rows. */
    REGION_REC *last = s->regions;
    while (last->next)
        last = last->next;
    EXPECT_EQ(last->row, 4);
    EXPECT_EQ(std::string(last->text), "end");
}

TEST_F(Shrink, EmptyRowsThatWereEmptyStay)
{
    ScreenBuilder b(8, 20);
    b.region(0, 0, "title");
    WIDGET_REC *w = b.widget(3, 2, 6, nullptr, 2); /* rows 1-2 empty from the start */
    set(&w->elements[0], "one");
    SCREEN_REC *s = b.screen();
    push(s);
    // Rows 1, 2, 5 and 6 are blank as well, but no element was removed from them, so they count as
    // part of the layout.
    sm_shrink_to_fit();
    EXPECT_EQ(s->lines, 7); /* only row 4 went */
    EXPECT_EQ(w->elements[0].row, 3);
}

WIDGET_REC *grid_member;
// Describes whichever box it is given as one column, 5 wide, made of the current grid member.
int one_column_grid(BOX_REC *, GRID_VIEW *v)
{
    v->columns = 1;
    v->width[0] = 5;
    v->member[0] = grid_member;
    return 1;
}

TEST_F(Shrink, EmptyGridVanishesWithItsArea)
{
    ScreenBuilder b(10, 20);
    b.region(0, 0, "top");
    grid_member = b.widget(3, 1, 5, nullptr, 3);
    grid_member->ext_bits |= EXT_BITS_GRID_COLUMN;
    // The frame lies on rows 2 and 6 around the three empty data rows. Since no data is left the
    // frame goes too, five rows in all.
    BOX_REC *g = b.box(2, 0, 6, 6);
    g->box_flags = BOX_GRID;
    b.region(9, 0, "bottom");
    grid_view_cell() = one_column_grid;
    SCREEN_REC *s = b.screen();
    push(s);
    sm_shrink_to_fit();
    EXPECT_EQ(s->boxes, nullptr);
    EXPECT_EQ(s->field_count, 0);
    EXPECT_EQ(s->lines, 5); /* rows 2-6 went */
}

TEST_F(Shrink, BackgroundRectangleIsCutAtTheScreenEdge)
{
    ScreenBuilder b(20, 60);
    WIDGET_REC *w = b.widget(2, 2, 5);
    REGION_REC *text = b.region(1, 1, "label", 0x0407);
    SCREEN_REC *s = b.screen();
    push(s);
    // Starts on the screen but reaches past 20 by 60, so it is cut and answers 1. One that fits
    // answers 0, and one that starts outside answers -1; column 60 is already outside, the last
    // one being 59.
    EXPECT_EQ(sm_bkrect(0, 0, 100, 100, 0x0107), 1);
    EXPECT_EQ(text->attribute, 0x0107u);
    EXPECT_EQ(w->elements[0].attribute, 0x0107u);
    int rects = 0;
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (r->generated == 4) {
            ++rects;
            EXPECT_EQ(r->length, 60);
        }
    EXPECT_EQ(rects, 20);
    EXPECT_EQ(sm_bkrect(0, 0, 2, 2, 7), 0);
    EXPECT_EQ(sm_bkrect(-1, 0, 2, 2, 7), -1);
    EXPECT_EQ(sm_bkrect(0, 60, 2, 2, 7), -1);
}

TEST_F(Shrink, OverlappingRectanglesKeepTheSecondInTheOverlap)
{
    ScreenBuilder b(5, 20);
    SCREEN_REC *s = b.screen();
    push(s);
    sm_bkrect(1, 0, 1, 10, 0x0107);
    // Covers columns 5 to 14 while the first covers 0 to 9, so the first is cut to its five
    // leading columns and the second stays whole.
    sm_bkrect(1, 5, 1, 10, 0x0207);
    std::vector<std::tuple<int, int, unsigned>> row1;
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (r->row == 1 && r->generated == 4)
            row1.emplace_back(r->column, r->length, r->attribute);
    EXPECT_EQ(row1, (std::vector<std::tuple<int, int, unsigned>>{{0, 5, 0x0107}, {5, 10, 0x0207}}));
    /* They paint before the fields, as blanks in their attribute. */
    sm_inval_span(1, 0, 20);
    cap.clear();
    sm_line_refresh(1);
    auto out = cap.controls(DC_LINE);
    ASSERT_EQ(out.size(), 1u);
    // The recorded attributes are indexed by column: 4 is the last cell of the first rectangle, 5
    // the first of the second, and 15 lies just past both and keeps the plain attribute.
    EXPECT_EQ(out[0].attrs[4], 0x0107u);
    EXPECT_EQ(out[0].attrs[5], 0x0207u);
    EXPECT_EQ(out[0].attrs[15], 7u);
}
} // namespace

namespace {
std::vector<std::pair<int, int>> fitted;
int fit_grid(BOX_REC *grid, int rows, int width)
{
    fitted.push_back({rows, width});
    // With top 2 and two rows this gives 5, one above the old bottom of 6.
    grid->bottom = static_cast<uint8_t>(grid->top + rows + 1); /* frame, data rows, frame */
    for (int i = rows; i < grid_member->elem_count; ++i) { /* the grid shows what it fits */
        sm_ffree(grid_member->elements[i].text);
        grid_member->elements[i].text = nullptr;
    }
    // Lowered only after the loop, which needs the old count to reach the texts it frees.
    grid_member->elem_count = static_cast<uint8_t>(rows);
    return 1;
}

TEST_F(Shrink, GridWithDataFitsItsRowsAndFreesTheRest)
{
    ScreenBuilder b(10, 20);
    b.region(0, 0, "top");
    grid_member = b.widget(3, 1, 5, nullptr, 3);
    grid_member->ext_bits |= EXT_BITS_GRID_COLUMN;
    set(&grid_member->elements[0], "a");
    set(&grid_member->elements[1], "b");
    BOX_REC *g = b.box(2, 0, 6, 6);
    g->box_flags = BOX_GRID;
    b.region(9, 0, "bottom");
    grid_view_cell() = one_column_grid;
    fitted.clear();
    display_cells().grid_fit = fit_grid;
    SCREEN_REC *s = b.screen();
    push(s);
    sm_shrink_to_fit();
    ASSERT_EQ(fitted.size(), 1u);
    // Two rows hold data, and 5 is the width given by the column description.
    EXPECT_EQ(fitted[0], std::make_pair(2, 5));
    EXPECT_EQ(g->bottom, 5); /* its old bottom row went */
    // Only one row goes from the ten, so the text below moves from 9 to 8.
    EXPECT_EQ(s->lines, 9);
    EXPECT_EQ(grid_member->elem_count, 2);
    REGION_REC *last = s->regions;
    while (last->next)
        last = last->next;
    EXPECT_EQ(last->row, 8);
}

TEST_F(Shrink, SynchronisedArraysKeepTheSameCount)
{
    ScreenBuilder b(8, 30);
    WIDGET_REC *few = b.widget(1, 0, 5, nullptr, 5);
    WIDGET_REC *more = b.widget(1, 10, 5, nullptr, 5);
    b.region(7, 0, "end");
    SCREEN_REC *s = b.screen();
    SYNC_REC sync{};
    ASSERT_NE(array_info_attach(few, 5, 0, 1), nullptr);
    ASSERT_NE(array_info_attach(more, 5, 0, 1), nullptr);
    widget_array(few)->sync_group = &sync;
    widget_array(more)->sync_group = &sync;
    push(s);
    /* stored as the application stores them: the data count reads storage */
    ASSERT_EQ(array_scroll_init(widget_array(few)), 0);
    ASSERT_EQ(array_scroll_init(widget_array(more)), 0);
    ASSERT_EQ(sm_o_putfield(few->elements[0].field_no, 1, "x"), 0);
    ASSERT_EQ(sm_o_putfield(more->elements[0].field_no, 1, "1"), 0);
    ASSERT_EQ(sm_o_putfield(more->elements[0].field_no, 2, "2"), 0);
    ASSERT_EQ(sm_o_putfield(more->elements[0].field_no, 3, "3"), 0);
    // One array holds one occurrence and the other three. The group takes the larger count, so
    // both lose two of their five rows and the screen goes from 8 lines to 6.
    sm_shrink_to_fit();
    EXPECT_EQ(few->elem_count, 3); /* the group's data count, not its own */
    EXPECT_EQ(more->elem_count, 3);
    EXPECT_EQ(sync.rows, 3);
    EXPECT_EQ(s->lines, 6);
    // The group record is a local declared after the builder and so is destroyed before it; the
    // arrays let go of it while it still exists.
    widget_array(few)->sync_group = nullptr;
    widget_array(more)->sync_group = nullptr;
}

/* Data past the onscreen rows counts: an array whose onscreen rows are
   blank but which holds an occurrence further on keeps its rows (counting
   the onscreen texts deleted it with its data). */
TEST_F(Shrink, DataPastTheOnscreenRowsKeepsTheArraysRows)
{
    ScreenBuilder b(8, 30);
    WIDGET_REC *w = b.widget(1, 0, 5, "arr", 3);
    b.region(7, 0, "end");
    ARRAY_INFO *info = array_info_attach(w, 10, 0, 1);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(array_scroll_init(info), 0);
    SCREEN_REC *s = b.screen();
    push(s);
    ASSERT_EQ(sm_o_putfield(1, 5, "x"), 0);
    sm_shrink_to_fit();
    ASSERT_EQ(s->field_count, 3) << "the array is kept";
    EXPECT_EQ(w->elem_count, 3);
    char text[8] = "";
    // Reading the occurrence back shows that the data itself survived and not just the rows.
    ASSERT_GE(sm_o_getfield(text, 1, 5), 0);
    EXPECT_STREQ(text, "x");
}

std::vector<int> ws_seen;

TEST_F(Shrink, WindowSystemIsToldWhatWentAndTheNewSize)
{
    ScreenBuilder b(8, 20);
    b.region(0, 0, "title");
    WIDGET_REC *w = b.widget(1, 2, 6, nullptr, 5);
    b.region(7, 0, "end");
    set(&w->elements[0], "one");
    SCREEN_REC *s = b.screen();
    push(s);
    ws_seen.clear();
    foundation_cells().ws_hook = [](int request, int value, void *) {
        // Request 782 is noted together with its value, so that 782 with 14 becomes 782014 and the
        // four properties can be counted one by one.
        ws_seen.push_back(request == 782 ? 782000 + value : request);
        return request == 773 ? 9 : 0;
    };
    EXPECT_EQ(sm_shrink_to_fit(), 9); /* the hook's answer to the size change */
    // Taken out before the checks, so that no later request is added and the last entry is still
    // the last one of the shrink.
    foundation_cells().ws_hook = nullptr;
    auto count = [](int r) { return std::count(ws_seen.begin(), ws_seen.end(), r); };
    EXPECT_EQ(count(3329), 1);
    for (int prop : {14, 24, 13, 25})
        EXPECT_EQ(count(782000 + prop), 1);
    // The size change is announced last, after the other notices.
    EXPECT_EQ(ws_seen.back(), 773);
}
} // namespace

namespace {
TEST_F(Shrink, ButtonsFollowTheirWidgetsAndTheViewportTheSize)
{
    ScreenBuilder b(9, 20);
    b.region(0, 0, "title");
    WIDGET_REC *w = b.widget(1, 2, 6, nullptr, 5);
    WIDGET_REC *ok = b.widget(7, 2, 4, "ok");
    WIDGET_REC *gone = b.widget(8, 2, 4, "gone", 2, 0, 5); /* two empty elements side by side */
    set(&w->elements[0], "one");
    set(&w->elements[1], "two");
    set(&ok->elements[0], "OK");
    SCREEN_REC *s = b.screen();
    // The buttons are kept as field numbers and not as pointers, so they would name the wrong
    // field if they were not adjusted when elements go.
    s->default_button = widget_fldno(ok);
    s->cancel_button = widget_fldno(gone);
    s->cursor_line = 255;
    push(s);
    viewport_set(s, 1, 0, 9, 20, 0, 0);
    sm_shrink_to_fit();
    EXPECT_EQ(s->lines, 6);
    EXPECT_EQ(s->default_button, widget_fldno(ok)); /* renumbered with it */
    // Five array elements stood before this widget, which made it field 6; two are left, so it is
    // now field 3.
    EXPECT_EQ(s->default_button, 3);
    EXPECT_EQ(s->cancel_button, 0); /* its widget went */
    EXPECT_EQ(s->vp_bottom - s->vp_top + 1, 6); /* the viewport follows the new size */
}
} // namespace
