/* Text regions and boxes at run time: display text written with clipping,
   into regions, fields and as overlays; lookups; moving, resizing and
   copying. */
#include <cstring>
#include <string>

#include "korv/model/build.h"
#include "data_fixture.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "screen_builder.h"

namespace {
// Gives each test a blank 24 by 80 screen and makes it the current one, because sm_do_region and
// sm_putfield take no screen and work on the current one.
class Regions : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        sb = new ScreenBuilder(24, 80);
        // With the origin at zero, the lines and columns passed to sm_do_region are also screen
        // positions; the origin test sets its own values.
        sb->screen()->origin_line = 0;
        sb->screen()->origin_column = 0;
        model().current_screen = sb->screen();
    }
    void TearDown() override
    {
        // The screen goes before the base fixture is torn down, the reverse of the order in SetUp.
        delete sb;
        DataTest::TearDown();
    }
    /* Regions as "row,column:text" in list order. */
    std::string regions() const
    {
        // The text is taken by its length, not up to a NUL, so padding blanks show in the result.
        std::string out;
        for (REGION_REC *r = sb->screen()->regions; r; r = r->next)
            out += (out.empty() ? "" : "|") + std::to_string(r->row) + "," + std::to_string(r->column) + ":" +
                   std::string(r->text, r->length);
        return out;
    }
    ScreenBuilder *sb = nullptr;
};

TEST_F(Regions, ClippedAboveAndLeftOfTheScreen)
{
    // Rows run from 0 to 23, so -1 and 24 are the nearest rows outside. Text there is dropped
    // without an error.
    EXPECT_EQ(sm_do_region(-1, 5, 4, 7, "gone"), 0);
    EXPECT_EQ(sm_do_region(24, 5, 4, 7, "gone"), 0);
    EXPECT_EQ(regions(), "");
    // The first three characters would fall in columns -3 to -1, which leaves "def" from column 0.
    EXPECT_EQ(sm_do_region(2, -3, 6, 7, "abcdef"), 0);
    EXPECT_EQ(regions(), "2,0:def");
}

TEST_F(Regions, OriginShiftsAndRightEdgeCuts)
{
    sb->screen()->origin_line = 1;
    sb->screen()->origin_column = 10;
    // Row 3 - 1 = 2 and column 86 - 10 = 76. Only columns 76 to 79 are left on the screen, so four
    // of the eight characters remain.
    EXPECT_EQ(sm_do_region(3, 86, 8, 7, "abcdefgh"), 0);
    EXPECT_EQ(regions(), "2,76:abcd");
}

TEST_F(Regions, WritingOverHalfARegionChangesOnlyThoseCharacters)
{
    sb->region(4, 10, "abcdefgh");
    EXPECT_EQ(sm_do_region(4, 14, 4, 7, "WXYZ"), 0);
    EXPECT_EQ(regions(), "4,10:abcdWXYZ");
    /* running past the region's end makes a new one after it */
    EXPECT_EQ(sm_do_region(4, 16, 4, 7, "1234"), 0);
    EXPECT_EQ(regions(), "4,10:abcdWX12|4,18:34");
}

TEST_F(Regions, TextAcrossAFieldGoesIntoItAndTheRestIntoARegion)
{
    WIDGET_REC *w = sb->widget(6, 10, 4, "code");
    // The field covers columns 10 to 13, so "ab" lands at its offsets 2 and 3 and "cdef" begins at
    // column 14.
    EXPECT_EQ(sm_do_region(6, 12, 6, 7, "abcdef"), 0);
    EXPECT_STREQ(w->elements[0].text, "  ab");
    EXPECT_EQ(regions(), "6,14:cdef");
}

TEST_F(Regions, NullTextOverAFieldMakesAnOverlay)
{
    WIDGET_REC *w = sb->widget(7, 10, 4, "code");
    ASSERT_EQ(sm_putfield(widget_fldno(w), "wxyz"), 0);
    // Without text, the two characters under columns 11 and 12 are taken from the field itself,
    // here offsets 1 and 2 of "wxyz". The field keeps its text and has bit 0x80 set in flag byte
    // 3.
    EXPECT_EQ(sm_do_region(7, 11, 2, 0x100, nullptr), 0);
    REGION_REC *r = sb->screen()->regions;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->generated, REGION_OVERLAY);
    EXPECT_EQ(std::string(r->text, r->length), "xy");
    EXPECT_EQ(r->attribute, 0x100);
    EXPECT_EQ(w->elements[0].flags[3] & 0x80, 0x80);
    EXPECT_STREQ(w->elements[0].text, "wxyz");
}

TEST_F(Regions, LookupsByPositionAndName)
{
    REGION_REC *a = sb->region(3, 5, "first");
    REGION_REC *b = sb->region(3, 7, "over");
    sb->edit(b, NAMED, "second");
    // Column 8 lies in both regions (5 to 9 and 7 to 10), and the one added later is found. Column
    // 11 is the first one past both.
    EXPECT_EQ(region_find_at(sb->screen(), 3, 8), b);
    EXPECT_EQ(region_find_at(sb->screen(), 3, 5), a);
    EXPECT_EQ(region_find_at(sb->screen(), 3, 11), nullptr);
    EXPECT_EQ(region_find_by_name("second", sb->screen()), b);
    BOX_REC *outer = sb->box(10, 0, 20, 40);
    BOX_REC *inner = sb->box(12, 2, 14, 10);
    EXPECT_EQ(box_find_at(sb->screen(), 13, 5), inner);
    EXPECT_EQ(box_find_at(sb->screen(), 18, 30), outer);
    // A box with this flag is passed over by the lookup, so the same position now finds the box
    // around it.
    inner->box_flags |= BX_RUNTIME;
    EXPECT_EQ(box_find_at(sb->screen(), 13, 5), outer);
    sb->edit(outer, NAMED, "frame");
    EXPECT_EQ(box_find_by_name("frame", sb->screen()), outer);
    EXPECT_EQ(box_find_by_name("nothing", sb->screen()), nullptr);
}

TEST_F(Regions, MoveKeepsPositionOrderAndResizePadsWithBlanks)
{
    REGION_REC *a = sb->region(2, 5, "one");
    sb->region(4, 5, "two");
    // The list is ordered by position, so moving from row 2 to row 5 also puts the region behind
    // "two".
    region_move(a, 5, 0);
    EXPECT_EQ(regions(), "4,5:two|5,0:one");
    region_resize(a, 6);
    EXPECT_EQ(regions(), "4,5:two|5,0:one   ");
    region_resize(a, 2);
    EXPECT_EQ(regions(), "4,5:two|5,0:on");
}

TEST_F(Regions, LineResizedToOneColumnTurnsVerticalRectanglesKeepFlags)
{
    BOX_REC *line = sb->box(3, 5, 3, 20);
    EXPECT_EQ(line->box_flags & (BX_VERTICAL | BX_BOX), 0u);
    // The sizes are rows, then columns, and count the first cell: bottom = 3 + 3 - 1 = 5 and right
    // = 5 + 1 - 1 = 5.
    EXPECT_EQ(box_resize(line, 3, 1), 0);
    EXPECT_EQ(line->box_flags & BX_VERTICAL, BX_VERTICAL);
    EXPECT_EQ(line->bottom, 5);
    EXPECT_EQ(line->right, 5);
    BOX_REC *rect = sb->box(8, 5, 10, 20);
    uint32_t flags = rect->box_flags;
    EXPECT_EQ(box_resize(rect, 1, 1), 0);
    EXPECT_EQ(rect->box_flags, flags);
    /* a line of one cell has no direction to take: it keeps its own */
    EXPECT_EQ(box_resize(line, 1, 1), 0);
    EXPECT_EQ(line->box_flags & BX_VERTICAL, BX_VERTICAL);
    BOX_REC *across = sb->box(12, 5, 12, 20);
    EXPECT_EQ(box_resize(across, 1, 1), 0);
    EXPECT_EQ(across->box_flags & BX_VERTICAL, 0u);
    EXPECT_EQ(across->right, 5);
}

TEST_F(Regions, CopiedAreaWhoseNameIsTakenIsUnnamed)
{
    ScreenBuilder other(24, 60);
    BOX_REC *area = sb->box(4, 0, 4, 79);
    area->box_flags = BX_LAYOUT;
    sb->edit(area, NAMED, "totals");
    other.widget(1, 1, 3, "totals");
    // The name is already held by a widget on the other screen, so the copy gets a label instead.
    // Its right edge is cut from 79 to 59, the last of 60 columns.
    BOX_REC *copy = box_copy(other.screen(), area);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(obj_name(copy), nullptr);
    edit_item *label = edit_find(&copy->h.extensions, BOXLABEL);
    ASSERT_NE(label, nullptr);
    // The text of an edit item starts after its length and type bytes, hence the + 2.
    EXPECT_STREQ(reinterpret_cast<const char *>(label + 2), "^ Unnamed Layout Area ^");
    EXPECT_EQ(copy->left, 0);
    EXPECT_EQ(copy->right, 59);
    EXPECT_EQ(copy->box_flags & BX_LAYOUT, BX_LAYOUT);

    REGION_REC *r = sb->region(2, 3, "Name");
    sb->edit(r, NAMED, "caption");
    // No object on the other screen is called "caption", so this copy keeps its name.
    REGION_REC *rc = region_copy(other.screen(), r);
    ASSERT_NE(rc, nullptr);
    EXPECT_STREQ(obj_name(rc), "caption");
    EXPECT_EQ(std::string(rc->text, rc->length), "Name");
}
} // namespace
