/*
 * Checks the characters and attributes that painting leaves on the display lines. A test builds a
 * screen with ScreenBuilder, fills element texts with set, pushes the screen and reads cells back
 * with line_text, whose column bounds are both inclusive. Where attributes matter, a span is
 * invalidated, cap is cleared and the line refreshed, so that the first captured DC_LINE is the
 * wanted one. Grids take their layout from the function in grid_view_cell, which reads the globals
 * grid_a and grid_b; both must be set before the screen is pushed. The later tests change a screen
 * after it was shown and expect the old cells to be cleared.
 */
#include "display_fixture.h"

#include <cstring>

#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/paint.h"
#include "korv/display/rect.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"

namespace {
class Paint : public DisplayTest {
  protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        grid_view_cell() = nullptr;
    }
    // Both cells are global and would otherwise carry a grid hook, or a pointer to a screen whose
    // builder is gone, into the next test.
    void TearDown() override
    {
        grid_view_cell() = nullptr;
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
    // Takes the field's width from the length of its present text, so the buffer must be filled to
    // full width and hold no zero byte before its end. Shorter text is padded with blanks and
    // longer text is cut; "abc" in a field of six becomes "abc" and three blanks. The terminator
    // is not touched.
    static void set(FIELD_REC *e, const char *text)
    {
        size_t n = std::strlen(e->text);
        std::memset(e->text, ' ', n);
        std::memcpy(e->text, text, std::min(n, std::strlen(text)));
    }
};

TEST_F(Paint, PlainBlankAndRightJustifiedFields)
{
    ScreenBuilder b(6, 30);
    WIDGET_REC *plain = b.widget(0, 0, 6);
    WIDGET_REC *pad = b.widget(1, 0, 6);
    WIDGET_REC *pad_right = b.widget(2, 0, 6);
    set(&plain->elements[0], "abc");
    set(&pad->elements[0], "ab");
    set(&pad_right->elements[0], "  ab");
    b.edit_bytes(pad, PWDCHAR, {'*'});
    b.edit_bytes(pad_right, PWDCHAR, {'*'});
    pad->elements[0].attribute = pad_right->elements[0].attribute = 7 | A_BLANK;
    pad_right->elements[0].flags[2] |= FB2_RTJUST;
    push(b.screen());
    EXPECT_EQ(line_text(0, 0, 7), "abc     ");
    EXPECT_EQ(line_text(1, 0, 7), "**      ");
    // A right-justified field drops only its leading blanks. The six cells hold two blanks, "ab"
    // and two more blanks, so the last four cells all count as text and show the pad character.
    EXPECT_EQ(line_text(2, 0, 7), "  ****  ");
    /* The pad cells lose BLANK. */
    sm_inval_span(1, 0, 1);
    // Forgets the lines captured so far; index 0 below is then the line refreshed next, starting
    // at the invalidated column.
    cap.clear();
    sm_line_refresh(1);
    // The element's attribute was 7 | A_BLANK. Keeping A_BLANK would hide the asterisks that stand
    // in for the text.
    EXPECT_EQ(cap.controls(DC_LINE)[0].attrs[0], 7u);
}

TEST_F(Paint, RadioAndCheckMarks)
{
    ScreenBuilder b(6, 30);
    WIDGET_REC *radio = b.widget(0, 0, 8);
    WIDGET_REC *check = b.widget(1, 0, 8);
    WIDGET_REC *empty = b.widget(2, 0, 8);
    radio->widget_type = WT_RADIO;
    check->widget_type = WT_CHECK;
    empty->widget_type = WT_CHECK;
    set(&radio->elements[0], "Yes");
    set(&check->elements[0], "No");
    radio->elements[0].flags[2] |= FB2_SELECTED;
    sm_option(FE_SWATTRS_OPT, 0); /* keep the selected look out of the way */
    push(b.screen());
    // The mark and its blank use four cells of the field's own eight, so the text starts at column
    // 4 and has four cells left.
    EXPECT_EQ(line_text(0, 0, 7), "(x) Yes ");
    EXPECT_EQ(line_text(1, 0, 7), "[ ] No  ");
    EXPECT_EQ(line_text(2, 0, 7), "        "); /* empty occurrence: no marks */
}

TEST_F(Paint, GroupMarksBesideMembersWithText)
{
    ScreenBuilder b(6, 30);
    WIDGET_REC *one = b.widget(0, 4, 5);
    WIDGET_REC *two = b.widget(1, 4, 5);
    WIDGET_REC *blank = b.widget(2, 4, 5);
    set(&one->elements[0], "one");
    set(&two->elements[0], "two");
    b.group("g", {one, two, blank}, 0x04);
    for (WIDGET_REC *w : {one, two, blank})
        b.edit_bytes(w, CKBOX, {2, 0, 7});
    one->elements[0].flags[2] |= FB2_SELECTED;
    sm_option(FE_SWATTRS_OPT, 0);
    push(b.screen());
    // The text starts at column 4 and the mark stands outside the field, at column 2, with a blank
    // between them.
    EXPECT_EQ(line_text(0, 0, 8), "  X one  ");
    EXPECT_EQ(line_text(1, 0, 8), "    two  "); /* unselected mark is a blank */
    EXPECT_EQ(line_text(2, 0, 8), "         "); /* blank text: no mark */
}

TEST_F(Paint, CurrentFieldIsPaintedLastAndDropDownMarker)
{
    ScreenBuilder b(6, 30);
    WIDGET_REC *under = b.widget(0, 0, 6);
    WIDGET_REC *over = b.widget(0, 3, 4);
    WIDGET_REC *menu = b.widget(1, 0, 4);
    menu->widget_type = WT_OPTION_MENU;
    set(&under->elements[0], "AAAAAA");
    set(&over->elements[0], "bbbb");
    set(&menu->elements[0], "opt");
    SCREEN_REC *s = b.screen();
    push(s);
    // under covers columns 0 to 5 and over covers 3 to 6, so they share columns 3 to 5. With no
    // current field among them, the later widget covers the earlier one.
    EXPECT_EQ(line_text(0, 0, 6), "AAAbbbb");
    s->cur_field = &under->elements[0];
    // Only column 6, which under does not reach, still shows over.
    EXPECT_EQ(line_text(0, 0, 6), "AAAAAAb"); /* the current field wins where they overlap */
    // The marker takes the cell just after the four-column field, so a drop-down needs room to its
    // right.
    EXPECT_EQ(line_text(1, 0, 5), "opt v ");
}

TEST_F(Paint, OnlyTheTopmostCardsWidgetsBoxesAndTextsArePainted)
{
    ScreenBuilder b(8, 30);
    BOX_REC *deck = b.box(0, 0, 6, 20);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *cards[2];
    for (int i = 0; i < 2; ++i) {
        cards[i] = b.widget(0, 1 + 6 * i, 5);
        cards[i]->widget_type = WT_CONTAINER;
        // Passing -1 adds the card after the present ones, and the result is its position: 0, then
        // 1.
        ASSERT_EQ(card_attach(deck, cards[i], -1), i);
    }
    // Both widgets sit on the same cells, so the text seen there tells which card was painted.
    WIDGET_REC *one = b.widget(3, 2, 5);
    WIDGET_REC *two = b.widget(3, 2, 5);
    set(&one->elements[0], "one");
    set(&two->elements[0], "two");
    REGION_REC *label = b.region(4, 2, "label");
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, one), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[1], nullptr, two), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[1], nullptr, label), 0);
    // The layout runs after all members are attached and before the screen is first shown.
    container_layout(deck);
    push(b.screen());
    /* Inside the deck's frame, columns 1 to 19. */
    auto inside = [this](int line) { return line_text(line, 0, 20).substr(1, 19); };
    EXPECT_EQ(inside(3), " one               ");
    EXPECT_EQ(inside(4), "                   ");
    ASSERT_EQ(container_set_current(cards[1]), 0);
    EXPECT_EQ(inside(3), " two               ");
    EXPECT_EQ(inside(4), " label             ");
}

TEST_F(Paint, HighlightOfTheCurrentFieldNeedsOption3)
{
    ScreenBuilder b(6, 30);
    WIDGET_REC *w = b.widget(0, 0, 4);
    set(&w->elements[0], "abcd");
    SCREEN_REC *s = b.screen();
    s->cur_field = &w->elements[0];
    push(s);
    EXPECT_EQ(field_effective_attr(&w->elements[0]), 7u);
    sm_option(HILIGHT_CURRENT_OPT, 1);
    // The attribute was already worked out as 7 above. Clearing the valid bit makes the next call
    // work it out again, now with the option on.
    w->elements[0].flags[3] &= static_cast<uint8_t>(~FB3_ATTR_VALID);
    EXPECT_EQ(field_effective_attr(&w->elements[0]), uint32_t{7 | A_HILIGHT | A_REVERSE});
}

/* An inheriting element's background is the screen's (no box encloses
   it); its own foreground stays. */
TEST_F(Paint, AnInheritingFieldTakesItsScreensBackground)
{
    ScreenBuilder b(3, 20);
    WIDGET_REC *w = b.widget(0, 0, 4);
    set(&w->elements[0], "abcd");
    SCREEN_REC *s = b.screen();
    s->attribute = 0x0100 | 7; /* white on blue */
    w->elements[0].attribute = A_INHERITED | 2;
    push(s);
    // Screen 0x0107 and element colour 2 combine: the bits under 0x0700 come from the screen and
    // the bits under 7 from the element.
    uint32_t a = field_effective_attr(&w->elements[0]);
    EXPECT_EQ(a & 0x0700u, 0x0100u) << "the screen's background";
    EXPECT_EQ(a & 7u, 2u) << "the element's foreground";
}

TEST_F(Paint, HorizontalScaleWithItsLabel)
{
    ScreenBuilder b(6, 30);
    WIDGET_REC *w = b.widget(2, 2, 8);
    w->widget_type = WT_HSCALE;
    set(&w->elements[0], "42");
    display_cells().scale_thumb = [](FIELD_REC *) { return 3; };
    push(b.screen());
    // The track covers columns 2 to 9 with an arrow at each end. The thumb offset counts from the
    // left arrow, so 3 puts the '#' at column 2 + 3 = 5.
    EXPECT_EQ(line_text(2, 0, 11), "  <--#--->  ");
    // The value is written on the line above the track, so a horizontal scale also uses a line
    // outside its own row.
    EXPECT_EQ(line_text(1, 0, 11), "    42      ");
}

/* A vertical scale runs down its track (the scale edit's track lines), not
   down its width. */
TEST_F(Paint, VerticalScaleRunsAlongItsTrack)
{
    enum { SCALE_PARAMS = 14, TRACK = 5 };
    ScreenBuilder b(10, 30);
    WIDGET_REC *w = b.widget(2, 4, 3);
    w->widget_type = WT_VSCALE;
    b.edit_bytes(w, SCALE_PARAMS, {0, 0, 0, 0, 0, 0, 0, 0, 0, TRACK});
    push(b.screen());
    std::string column;
    for (int line = 1; line <= 2 + TRACK; ++line)
        column += line_text(line, 4, 4);
    EXPECT_EQ(column.substr(0, 1), " ") << "nothing above the track";
    EXPECT_EQ(column.back(), ' ') << "nothing below the track";
    // The search starts at index 1, past the blank above. Finding the next blank at index 6 proves
    // that the five track cells have no gap.
    EXPECT_EQ(column.find(' ', 1), static_cast<size_t>(1 + TRACK)) << column;
    FieldRect r = widget_rect(w);
    EXPECT_EQ(r.last_row - r.first_row + 1, TRACK);
}

TEST_F(Paint, BoxLabelsCentredOrAligned)
{
    ScreenBuilder b(6, 30);
    BOX_REC *centred = b.box(0, 0, 2, 9);
    b.edit(centred, 70, "ab");
    BOX_REC *left = b.box(3, 0, 5, 9);
    b.edit(left, 70, "ab");
    left->box_flags = BOX_LABEL_LEFT;
    push(b.screen());
    // Eight cells lie between the corners; the label takes two, which leaves three dashes on each
    // side.
    EXPECT_EQ(line_text(0, 0, 9), "+---ab---+");
    EXPECT_EQ(line_text(1, 0, 9), "|        |");
    EXPECT_EQ(line_text(2, 0, 9), "+--------+");
    EXPECT_EQ(line_text(3, 0, 9), "+ab------+");
}

// The grid hooks are plain functions, so the widgets of the running test reach them through these
// globals.
WIDGET_REC *grid_a, *grid_b;
/* The grid's own separator writer: after the 4-wide first column. */
void separators_fixture(BOX_REC *, int first, int last, int ch, uint32_t attr)
{
    // Column 5 is the box's left edge 0, plus one frame cell, plus the first column's width 4. The
    // fixture fits only a grid laid out like that.
    line_fill_span(first, last, 5, ch, 1, attr);
}
// Describes a grid of two columns for a box ten cells wide: frame, 4 cells, separator, 3 cells,
// frame. Rows count from 0, so current_row 1 is the second occurrence. The other grid fixtures
// call this first and then change single fields.
int grid_view_fixture(BOX_REC *, GRID_VIEW *v)
{
    v->columns = 2;
    v->width[0] = 4, v->width[1] = 3;
    v->title[0] = "Name", v->title[1] = "Quantity";
    v->member[0] = grid_a, v->member[1] = grid_b;
    v->arrow[0] = -1, v->arrow[1] = -1;
    v->column_separators = 1;
    v->row_separators = 1;
    v->titles = 1;
    v->current_row = 1;
    v->stripe = 1;
    return 1;
}

TEST_F(Paint, GridTitlesSeparatorsAndStripe)
{
    ScreenBuilder b(8, 30);
    grid_a = b.widget(3, 1, 4, nullptr, 2);
    grid_b = b.widget(3, 6, 3, nullptr, 2);
    set(&grid_a->elements[0], "ab");
    set(&grid_a->elements[1], "cd");
    set(&grid_b->elements[0], "1");
    set(&grid_b->elements[1], "2");
    // Marks the widgets as grid columns; a widget without this bit at the same place is painted as
    // a plain one over the grid.
    grid_a->ext_bits |= EXT_BITS_GRID_COLUMN;
    grid_b->ext_bits |= EXT_BITS_GRID_COLUMN;
    BOX_REC *g = b.box(0, 0, 5, 9);
    g->box_flags = BOX_GRID;
    grid_view_cell() = grid_view_fixture;
    display_cells().grid_paint_separators = separators_fixture;
    push(b.screen());
    EXPECT_EQ(line_text(0, 0, 9), "+----+---+");
    EXPECT_EQ(line_text(1, 0, 9), "|Name|Qua|"); /* a title longer than its column is cut */
    EXPECT_EQ(line_text(2, 0, 9), "+----+---+");
    EXPECT_EQ(line_text(3, 0, 9), "|ab  |1  |");
    EXPECT_EQ(line_text(4, 0, 9), "|cd  |2  |");
    EXPECT_EQ(line_text(5, 0, 9), "+----+---+");
    /* Row 1 is the current row: striped with the text-select look. */
    sm_inval_span(4, 1, 1);
    cap.clear();
    sm_line_refresh(4);
    // The stripe is an exclusive or on the cell's attribute: 0x07 ^ 0x90 = 0x97.
    EXPECT_EQ(cap.controls(DC_LINE)[0].attrs[0], 7u ^ 0x90u);
}
} // namespace

namespace {
int grid_cut_fixture(BOX_REC *g, GRID_VIEW *v)
{
    grid_view_fixture(g, v);
    v->first_char[0] = 1; /* the first column shown from its second character */
    return 1;
}

/* A cell that shows only part of its text marks the end that goes on. */
TEST_F(Paint, ACutGridCellShowsThatItIsCut)
{
    // The widgets are wider than their columns, 6 against 4 and 5 against 3, so the column width
    // decides what is cut.
    ScreenBuilder b(8, 30);
    grid_a = b.widget(3, 1, 6, nullptr, 2);
    grid_b = b.widget(3, 6, 5, nullptr, 2);
    set(&grid_a->elements[0], "abcdef");
    set(&grid_a->elements[1], " bcd");
    set(&grid_b->elements[0], "1150");
    set(&grid_b->elements[1], "115");
    grid_a->ext_bits |= EXT_BITS_GRID_COLUMN;
    grid_b->ext_bits |= EXT_BITS_GRID_COLUMN;
    BOX_REC *g = b.box(0, 0, 5, 9);
    g->box_flags = BOX_GRID;
    grid_view_cell() = grid_cut_fixture;
    display_cells().grid_paint_separators = separators_fixture;
    push(b.screen());
    // Column one shows "bcde" of "abcdef" and is cut at both ends, so its outer cells become
    // marks: "<cd>". Column two shows "115" of "1150" and loses its last cell to the mark: "11>".
    EXPECT_EQ(line_text(3, 0, 9), "|<cd>|11>|");
    // The character skipped at the left is a blank and "115" fills its three cells exactly, so no
    // text is hidden.
    EXPECT_EQ(line_text(4, 0, 9), "|bcd |115|") << "nothing cut: no mark";
}
} // namespace

namespace {
TEST_F(Paint, LocalDataBlockScreensKeepTheComputedAttribute)
{
    ScreenBuilder b(3, 10);
    WIDGET_REC *w = b.widget(0, 0, 4);
    w->elements[0].attribute = 0x0417;
    SCREEN_REC *s = b.screen();
    // With this flag set on the screen, the element's own 0x0417 must come back bit for bit.
    s->flags |= 0x2000;
    push(s);
    EXPECT_EQ(field_effective_attr(&w->elements[0]), 0x0417u);
}
} // namespace

namespace {
int grid_bars_fixture(BOX_REC *g, GRID_VIEW *v)
{
    grid_view_fixture(g, v);
    // The bar starts at column 1 and is 8 wide, so its arrows stand at columns 1 and 8 and thumb 3
    // falls on column 1 + 3 = 4.
    v->hbar = 1, v->hbar_left = 1, v->hbar_width = 8, v->hbar_thumb = 3;
    v->vbar = 1, v->vbar_thumb = 2;
    return 1;
}

TEST_F(Paint, GridScrollBarsAndTheCurrentMemberOnTop)
{
    ScreenBuilder b(8, 30);
    grid_a = b.widget(3, 1, 4, nullptr, 2);
    grid_b = b.widget(3, 6, 3, nullptr, 2);
    WIDGET_REC *over = b.widget(3, 1, 4);
    set(&grid_a->elements[0], "ab");
    set(&grid_a->elements[1], "cd");
    set(&grid_b->elements[0], "1");
    set(&grid_b->elements[1], "2");
    set(&over->elements[0], "ZZZZ");
    grid_a->ext_bits |= EXT_BITS_GRID_COLUMN;
    grid_b->ext_bits |= EXT_BITS_GRID_COLUMN;
    BOX_REC *g = b.box(0, 0, 5, 9);
    g->box_flags = BOX_GRID;
    grid_view_cell() = grid_bars_fixture;
    display_cells().grid_paint_separators = separators_fixture;
    SCREEN_REC *s = b.screen();
    push(s);
    EXPECT_EQ(line_text(1, 0, 9), "|Name|Qua|"); /* the bar runs beside the data rows only */
    EXPECT_EQ(line_text(2, 0, 9), "+----+---+"); /* the title separator keeps its tee */
    EXPECT_EQ(line_text(3, 0, 9), "|ZZZZ|1  ^"); /* a plain widget over the grid wins ... */
    // There are just two data rows, and the arrows take both, so the vertical thumb has no cell to
    // show in.
    EXPECT_EQ(line_text(4, 0, 9), "|cd  |2  v");
    EXPECT_EQ(line_text(5, 0, 9), "+<--#--->+");
    // Making the covered member current must lift it above the plain widget, with no other change
    // to the screen.
    s->cur_field = &grid_a->elements[0];
    EXPECT_EQ(line_text(3, 0, 9), "|ab  |1  ^"); /* ... unless a member is current */
    EXPECT_EQ(grid_of_member(grid_b), g);
    // over lies inside the grid's box, but position alone does not make it a member.
    EXPECT_EQ(grid_of_member(over), nullptr);
}
} // namespace

#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"

namespace {
TEST_F(Paint, ScreenChangedAtRunTimeRepaintsWhatItNowHolds)
{
    ScreenBuilder b(6, 30), templates(6, 30);
    b.widget(0, 0, 4, "first");
    WIDGET_REC *source = templates.widget(1, 3, 5, "extra");
    push(b.screen());
    WIDGET_REC *w = widget_clone(b.screen(), source);
    ASSERT_NE(w, nullptr);
    // The clone must be in the screen's field table before widget_fldno and sm_putfield can
    // address it by number.
    screen_fields_rebuild(b.screen());
    ASSERT_EQ(sm_putfield(widget_fldno(w), "hello"), 0);
    ASSERT_EQ(sm_do_region(2, 1, 5, 7, "Total"), 0);
    EXPECT_EQ(line_text(1).substr(0, 10), "   hello  ");
    EXPECT_EQ(line_text(2).substr(0, 8), " Total  ");

    obj_move_to(OBJ_WIDGET, w, 3, 10);
    region_free(b.screen()->regions);
    // The test asks for no repaint: the move and the freed region must themselves clear the cells
    // they leave.
    EXPECT_EQ(line_text(1).substr(0, 10), "          ");
    EXPECT_EQ(line_text(2).substr(0, 8), "        ");
    EXPECT_EQ(line_text(3).substr(8, 9), "  hello  ");

    EXPECT_EQ(obj_delete_by_kind(OBJ_WIDGET, w), 1);
    screen_fields_rebuild(b.screen());
    EXPECT_EQ(line_text(3).substr(8, 9), "         ");
    // The clone is gone from the rebuilt table, and only the widget named "first" remains.
    EXPECT_EQ(b.screen()->field_count, 1);
}
} // namespace
