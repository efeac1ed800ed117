/*
 * Checks what reaches the terminal when windows are composed: borders and titles, scroll
 * indicators, overlapping windows, shadows, attribute maps and marks laid over them. Screens are
 * built in memory and pushed onto the window stack at a display position; line_text then
 * invalidates and repaints one line and returns the characters the capture driver received. Tests
 * that look at attributes or cursor moves clear the capture first and read its recorded calls.
 * Tests that push a screen take it off the model again while its builder is still alive.
 */
#include "display_fixture.h"

#include "korv/model/edits.h"

namespace {
using Compose = DisplayTest;

/* A bordered window of lines x columns at a display position. */
SCREEN_REC *bordered(ScreenBuilder &b, int top, int left, int bottom, int right)
{
    // The viewport edges are inclusive: top 0 and bottom 4 give a window of five lines, with the
    // border drawn on the first and last of them.
    SCREEN_REC *s = b.screen();
    s->border_style = BORDER_ON;
    s->vp_top = static_cast<uint8_t>(top), s->vp_left = static_cast<uint8_t>(left);
    s->vp_bottom = static_cast<uint8_t>(bottom), s->vp_right = static_cast<uint8_t>(right);
    s->cursor_line = 255;
    return s;
}

TEST_F(Compose, BorderTitleAndTexts)
{
    ScreenBuilder b(5, 20);
    SCREEN_REC *s = bordered(b, 0, 0, 4, 19);
    // Edit 36 supplies the border title. Between the corners lie 18 cells, so the two letters are
    // centred with 8 dashes on either side.
    b.edit(s, 36, "Hi");
    b.region(2, 3, "text");
    push(s, 1, 10);
    EXPECT_EQ(line_text(1, 10, 29), "+--------Hi--------+");
    EXPECT_EQ(line_text(3, 10, 29), "|  text            |");
    EXPECT_EQ(line_text(5, 10, 29), "+------------------+");
    EXPECT_EQ(line_text(6, 8, 12), "     "); /* below the window: blank */
    model().current_screen = nullptr;
}

TEST_F(Compose, LongTitleIsCutAndSystemMenuBoxComesFirst)
{
    ScreenBuilder b(3, 12);
    SCREEN_REC *s = bordered(b, 0, 0, 2, 11);
    s->border_style |= BORDER_SYSMENU;
    b.edit(s, 36, "A very long title");
    push(s);
    EXPECT_EQ(line_text(0, 0, 11), "[=]A very l+"); /* 8 = 11 - 0 - 3 characters */
    model().current_screen = nullptr;
}

TEST_F(Compose, ScrolledViewportKeepsItsBorderOnItsEdges)
{
    ScreenBuilder b(10, 20);
    SCREEN_REC *s = bordered(b, 3, 0, 6, 19); /* rows 3-6 of 10 */
    b.region(3, 2, "hid");                     /* row 3 shows as the top border, */
    b.region(4, 2, "shown");
    push(s, -3, 0); /* screen row 3 on display line 0 */
    EXPECT_EQ(line_text(0, 0, 19).substr(0, 10), "+-hid-----"); /* its texts over it */
    EXPECT_EQ(line_text(1, 0, 19).substr(0, 8), "| shown ");
    /* The vertical indicators sit in the right border. */
    std::string right;
    // Reads the right border column from top to bottom into one string, so both corners and the
    // indicators are compared at once.
    for (int line = 0; line <= 3; ++line)
        right += line_text(line, 19, 19);
    /* n = 2, H = 10: s = 22/20 + 1 = 2, t = 26/20 - 1 = 0 -> 1, end = min(3, 2):
       the down indicator finds the up indicator there and stays away. */
    EXPECT_EQ(right, "+|^+");
    model().current_screen = nullptr;
}

TEST_F(Compose, HorizontalBarIndicatorsFollowTheFormula)
{
    /* W 40, viewport columns 10-29: n 18, s = (360+40)/80+1 = 6,
       t = (720+40)/80-1 = 8, so "<" at offset 6 and ">" at offset 14. */
    ScreenBuilder b(10, 40);
    SCREEN_REC *s = bordered(b, 0, 10, 9, 29);
    // The origin of -10 puts viewport column 10 on display column 0, so offsets in the formula are
    // also indexes into the string.
    push(s, 0, -10);
    std::string bottom = line_text(9, 0, 19);
    EXPECT_EQ(bottom, "+-----<------->----+");
    // The setting takes effect without a new push: "<" moves onto the left corner at offset 0, and
    // ">" to offset 18, beside the right corner, which stays "+".
    sm_option(SB_OPTIONS_OPT, 2); /* corners */
    EXPECT_EQ(line_text(9, 0, 19), "<----------------->+");
    model().current_screen = nullptr;
}

TEST_F(Compose, IndicatorIsNotDrawnOverAFieldOnTheBorder)
{
    ScreenBuilder b(10, 40);
    // Column 16 less the viewport's left edge 10 is offset 6, where "<" would go. The field keeps
    // its cell, while ">" at offset 14 is drawn as usual.
    WIDGET_REC *w = b.widget(9, 16, 1);
    w->elements[0].text[0] = '#';
    SCREEN_REC *s = bordered(b, 0, 10, 9, 29);
    push(s, 0, -10);
    std::string bottom = line_text(9, 0, 19);
    EXPECT_EQ(bottom[6], '#');
    EXPECT_EQ(bottom[14], '>');
    model().current_screen = nullptr;
}

TEST_F(Compose, BlankWindowIsNeverPainted)
{
    ScreenBuilder lower(5, 20), upper(5, 20);
    lower.region(1, 0, "below");
    push(lower.screen());
    // The blank bit on the window's own attribute keeps the whole window off the display, its text
    // included, so the window beneath shows through.
    upper.screen()->attribute = 7 | A_BLANK;
    upper.region(1, 0, "above");
    push(upper.screen());
    EXPECT_EQ(line_text(1, 0, 4), "below");
    model().current_screen = nullptr;
}

TEST_F(Compose, UpperWindowWinsAndAttributeTextsComeLast)
{
    ScreenBuilder lower(5, 20), upper(2, 4);
    lower.region(1, 0, "0123456789");
    push(lower.screen());
    REGION_REC *r = upper.region(0, 1, "xy", 0x70);
    // The region lies on display columns 4 and 5. Its "xy" must not appear, but its 0x70 must
    // survive although "abcd" is added after it. Column 3, outside the region, keeps attribute 7.
    r->generated = 3; /* attribute only */
    upper.region(0, 0, "abcd");
    push(upper.screen(), 1, 3);
    sm_inval_rect(1, 0, 1, 9);
    cap.clear();
    sm_line_refresh(1);
    auto out = cap.controls(DC_LINE);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, "012abcd789");
    EXPECT_EQ(out[0].attrs[4], 0x70u);
    EXPECT_EQ(out[0].attrs[3], 7u);
    model().current_screen = nullptr;
}

TEST_F(Compose, ShadowMapsWhatLiesBeneath)
{
    sm_option(EMPHASIS_OPT, DROPSHADOW);
    ScreenBuilder lower(10, 40), upper(3, 5);
    push(lower.screen());
    SCREEN_REC *s = upper.screen();
    // Keeps the window's own cells out of the inactive map, so a change of attribute around it
    // comes from the shadow alone.
    s->flags |= SF_SHOWN_ACTIVE;
    push(s, 2, 4);
    sm_inval_rect(0, 0, 9, 39);
    cap.clear();
    sm_flush();
    /* Inactive map of the video defaults: (attr & 0x2068) | 0x1080. */
    const uint32_t shaded = (7u & 0x2068u) | 0x1080u;
    auto lines = cap.controls(DC_LINE);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[2].attrs[9], 7u);      /* first line: no shadow */
    EXPECT_EQ(lines[3].attrs[9], shaded);  /* right of the window */
    EXPECT_EQ(lines[3].attrs[10], shaded);
    EXPECT_EQ(lines[3].attrs[11], 7u);
    EXPECT_EQ(lines[5].attrs[5], 7u);      /* the line below: from 2 right of the left edge */
    EXPECT_EQ(lines[5].attrs[6], shaded);
    EXPECT_EQ(lines[5].attrs[10], shaded);
    EXPECT_EQ(lines[5].attrs[11], 7u);
    EXPECT_EQ(lines[3].attrs[4], 7u);      /* inside the active window: unchanged */
    model().current_screen = nullptr;
}

TEST_F(Compose, EmphasisMapsOnlyWhenAsked)
{
    EXPECT_EQ(attr_active_map(0x17, 0, 1), 0x17u); /* EMPHASIS 0 */
    sm_option(EMPHASIS_OPT, GRAYBKGD | HIBORDER);
    EXPECT_EQ(attr_active_map(0x17, 0, 1), (0x17u & 0x2068u) | 0x1080u);
    // 0x17 & 0xEFEE leaves 0x06, and 0x0084 added makes 0x86. With the same second argument, a
    // third argument of 1 leaves the attribute alone.
    EXPECT_EQ(attr_active_map(0x17, 1, 5), (0x17u & 0xEFEEu) | 0x0084u);
    EXPECT_EQ(attr_active_map(0x17, 1, 1), 0x17u);
    // An active character menu switches the mapping off even though the option is still set.
    display_cells().char_menu_active = [] { return 1; };
    EXPECT_EQ(attr_active_map(0x17, 0, 1), 0x17u);
}

TEST_F(Compose, SubmenuOnTopKeepsTheWindowBelowActive)
{
    sm_option(EMPHASIS_OPT, GRAYBKGD);
    ScreenBuilder lower(5, 20), upper(2, 4);
    push(lower.screen());
    SCREEN_REC *top = upper.screen();
    top->flags |= SF_SUBMENU | SF_SHOWN_ACTIVE;
    push(top);
    // The lower window counts as active only through the flag on the one above it; once SF_SUBMENU
    // is removed, the same stack gives 0.
    EXPECT_EQ(window_is_active(lower.screen()), 1);
    top->flags &= ~SF_SUBMENU;
    EXPECT_EQ(window_is_active(lower.screen()), 0);
    model().current_screen = nullptr;
}
TEST_F(Compose, MarksShowOverTheWindowsAndTheCursorStandsOnTheHandle)
{
    ScreenBuilder b(5, 20);
    SCREEN_REC *s = bordered(b, 0, 0, 4, 19);
    b.region(2, 3, "text");
    push(s, 1, 10);
    const DISPLAY_MARK marks[] = {{1, 10, '*', 135}, {5, 29, '*', 135}, {3, 13, '#', 0x10}, {30, 2, '*', 135}};
    display_marks_set(marks, 4, 5, 29);
    EXPECT_EQ(line_text(1, 10, 29), "*------------------+");
    EXPECT_EQ(line_text(3, 10, 29), "|  #ext            |");
    EXPECT_EQ(line_text(5, 10, 29), "+------------------*");
    auto lines = cap.controls(DC_LINE);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().attrs.back(), 135u) << "the mark's own attribute";
    cap.clear();
    sm_flush();
    auto moves = cap.controls(DC_MOVE);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().record, (std::vector<int>{5, 29})) << "the cursor on the handle";
    display_marks_clear();
    // This must come before the next line_text calls, which invalidate their line themselves. The
    // flush above left the lines clean, so the dirt seen here comes from clearing the marks.
    EXPECT_TRUE(sm_line_is_dirty(1) && sm_line_is_dirty(3) && sm_line_is_dirty(5)) << "the marked cells repaint";
    EXPECT_EQ(line_text(1, 10, 29), "+------------------+");
    EXPECT_EQ(line_text(3, 10, 29), "|  text            |");
    model().current_screen = nullptr;
}

} // namespace
