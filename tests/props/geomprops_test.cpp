/*
 * geomprops_test.cpp - widget geometry, array and scrolling properties on
 * the fixture screen (24 x 80): the range checks before a change, the
 * changes made through the model's field settings, and the rows that
 * depend on shift blocks, array information and scales.
 */
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "props_fixture.h"

namespace {

enum {
    P_START_ROW = 100, P_START_COLUMN = 101, P_END_ROW = 102, P_END_COLUMN = 103, P_LENGTH = 104,
    P_MAX_DATA_LENGTH = 105, P_SHIFT_INCREMENT = 106, P_HOR_SCROLL_BAR = 107, P_CURRENT_OFFSET = 108,
    P_ARRAY_SIZE = 109, P_SPACING = 110, P_HORIZONTAL = 111, P_ONSCREEN_ROWS = 112, P_SCROLLING = 113,
    P_MAX_OCCURRENCES = 114, P_NUM_OCCURRENCES = 115, P_SCROLL_INCREMENT = 116, P_VERT_SCROLL_BAR = 117,
    P_CIRCULAR = 118, P_FIRST_OCCURRENCE = 120, P_SIZE_TO_CONTENTS = 127,
    P_MINIMUM_VALUE = 308, P_MAXIMUM_VALUE = 309, P_DECIMAL_PLACES = 310,
};

class GeomPropsTest : public PropsTest {
  protected:
    // Positions are checked against the screen size, so the limits worked out in these tests
    // depend on the 24 lines and 80 columns set here. The base runs first because the builder is
    // used right after it.
    void SetUp() override
    {
        PropsTest::SetUp();
        builder->screen()->lines = 24;
        builder->screen()->columns = 80;
    }
    static std::vector<std::string> &seen()
    {
        // Kept in a function static because the hook in record_ws has no captures. The list
        // outlives a test, so it has to be emptied before it is used again.
        static std::vector<std::string> notices;
        return notices;
    }
    // Starts a fresh recording. Call it after the objects are built and prepared, so that the list
    // holds just the notices of the property changes that follow. Notices are kept as text,
    // request then value, such as "3081 14".
    static void record_ws()
    {
        seen().clear();
        foundation_cells().ws_hook = [](int request, int value, void *) {
            if (request == 3081 || request == 3336 || request == 3337 || request == 1798)
                seen().push_back(std::to_string(request) + " " + std::to_string(value));
            return 0;
        };
    }
};

TEST_F(GeomPropsTest, PositionAndLengthGoThroughTheFieldSettings)
{
    WIDGET_REC *box = builder->widget(3, 10, 10, "box", 2);
    box->widget_type = 7;
    int id = id_of(box);
    // The element is 10 long but the property reads 6: for this widget type four columns of the
    // element are not counted as length.
    EXPECT_EQ(sm_prop_get_int(id, P_LENGTH), 6);
    // The model counts rows and columns from 0 and the properties count from 1, so row 3 reads as
    // 4.
    EXPECT_EQ(sm_prop_get_int(id, P_START_ROW), 4);
    /* an item is an element number, or with PROP_F_ELEMENT an occurrence */
    EXPECT_EQ(sm_prop_get_x_int(id, 2, P_START_ROW), 5);
    EXPECT_EQ(sm_prop_fetch_int(PROP_F_ELEMENT, id, 2, P_START_ROW, 0), 5);
    EXPECT_EQ(sm_prop_get_x_int(id, 3, P_START_ROW), PR_E_ITEM);
    // One element can be read by its number, but the position is set for the widget as a whole, so
    // a set with an item is refused even for an element that exists.
    EXPECT_EQ(sm_prop_set_x_int(id, 2, P_START_ROW, 9), PR_E_ITEM);
    EXPECT_EQ(sm_prop_get_x_int(id, 1, P_ARRAY_SIZE), PR_E_ITEM);

    // The refusals come first because they depend on the starting place. Start column 72 would put
    // ten columns at 71 to 80, past the last index 79. Length 67 is stored as 71 and would run
    // from 10 to 80. Once the box has moved to column 5, that same length would fit.
    const struct {
        int prop, value, result;
    } cases[] = {
        /* a vertical pair of rows needs two lines; ten plus the mark from column 10 */
        {P_START_ROW, 24, PR_E_RANGE}, {P_START_ROW, 0, PR_E_RANGE},  {P_START_COLUMN, 72, PR_E_RANGE},
        {P_LENGTH, 67, PR_E_RANGE},    {P_LENGTH, 0, PR_E_RANGE},     {P_START_ROW, 23, 0},
        {P_START_COLUMN, 5, 0},        {P_LENGTH, 12, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sm_prop_set_int(id, c.prop, c.value), c.result) << c.prop << " " << c.value;
    // Start row 23 is index 22, which leaves the last line, index 23, for the second element.
    EXPECT_EQ(box->elements[0].row, 22);
    EXPECT_EQ(box->elements[1].row, 23);
    EXPECT_EQ(box->elements[1].column, 4);
    // The four uncounted columns are added again on the way in: 12 + 4 = 16.
    EXPECT_EQ(box->elem_length, 16);
    EXPECT_EQ(sm_prop_get_int(id, P_LENGTH), 12);
}

TEST_F(GeomPropsTest, ElementCountsSpacingAndOrientation)
{
    WIDGET_REC *one = builder->widget(1, 0, 5, "one");
    WIDGET_REC *col = builder->widget(2, 60, 10, "col", 3);
    int oid = id_of(one), cid = id_of(col);
    // Spacing and orientation relate elements to each other, so a widget with one element has
    // neither, for reading or for setting.
    EXPECT_EQ(sm_prop_get_int(oid, P_SPACING), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(oid, P_SPACING, 2), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(oid, P_HORIZONTAL), PR_E_PROP);
    /* a count of 0 is taken as 1 */
    ASSERT_EQ(sm_prop_set_int(cid, P_ARRAY_SIZE, 0), 0);
    EXPECT_EQ(col->elem_count, 1);
    ASSERT_EQ(sm_prop_set_int(cid, P_ARRAY_SIZE, 3), 0);
    EXPECT_EQ(col->elem_count, 3);
    /* rows 2 to 23 hold 22 elements of spacing 1 */
    EXPECT_EQ(sm_prop_set_int(cid, P_ARRAY_SIZE, 23), PR_E_RANGE);
    // The spacing is 1 again after the count went down to 1 and back to 3, and the refused 23 did
    // not disturb it.
    EXPECT_EQ(sm_prop_get_int(cid, P_SPACING), 1);
    EXPECT_EQ(sm_prop_get_int(cid, P_HORIZONTAL), 0);
    /* 2 x 11 + 60 + 10 = 92 columns do not fit 80 */
    EXPECT_EQ(sm_prop_set_int(cid, P_HORIZONTAL, 1), PR_E_BEYOND_SCREEN);
    // Column 41 is index 40, and 40 + 2 x 11 + 10 = 72 fits in 80, so the change of direction
    // refused above now passes.
    ASSERT_EQ(sm_prop_set_int(cid, P_START_COLUMN, 41), 0);
    ASSERT_EQ(sm_prop_set_int(cid, P_HORIZONTAL, 1), 0);
    EXPECT_EQ(col->elements[2].row, 2);
    // Across, a step is the length plus the spacing, 10 + 1, so the third element stands at 40 + 2
    // x 11 = 62, on the same row as the first.
    EXPECT_EQ(col->elements[2].column, 62);
    EXPECT_EQ(sm_prop_get_int(cid, P_SPACING), 1);
    ASSERT_EQ(sm_prop_set_int(cid, P_SPACING, 3), 0);
    // The step is now 10 + 3, counted from column 40.
    EXPECT_EQ(col->elements[1].column, 53);
    /* (80 - 40 - 30) / 2 */
    EXPECT_EQ(sm_prop_set_int(cid, P_SPACING, 6), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(oid, P_ONSCREEN_ROWS, 2), PR_E_PROP);
}

TEST_F(GeomPropsTest, DataLengthAndShifting)
{
    WIDGET_REC *list = builder->widget(4, 0, 10, "list", 2);
    list->widget_type = 9;
    int id = id_of(list);
    record_ws();
    // The increment is kept in the shift block, and a widget whose data is no longer than its
    // elements has none to read.
    EXPECT_EQ(sm_prop_get_int(id, P_SHIFT_INCREMENT), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_DATA_LENGTH, 256), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(id, P_MAX_DATA_LENGTH, 30), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_MAX_DATA_LENGTH), 30);
    // Data longer than the elements gives the widget a shift block, with the scroll bar on and an
    // increment of 1, though neither was set.
    EXPECT_EQ(sm_prop_get_int(id, P_HOR_SCROLL_BAR), 1);
    EXPECT_EQ(sm_prop_get_int(id, P_SHIFT_INCREMENT), 1);
    // The scroll bar notice is the one notice recorded; the refused 256 before it told nothing.
    EXPECT_EQ(seen(), (std::vector<std::string>{"3337 1"}));
    // The increment may not pass the element length of 10. The offset may go to 30 - 10 = 20,
    // where the last ten characters fill the element, so 21 is refused.
    const struct {
        int prop, value, result;
    } cases[] = {
        {P_SHIFT_INCREMENT, 11, PR_E_RANGE}, {P_SHIFT_INCREMENT, 4, 0}, {P_CURRENT_OFFSET, 21, PR_E_RANGE},
        {P_CURRENT_OFFSET, 20, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sm_prop_set_int(id, c.prop, c.value), c.result) << c.prop << " " << c.value;
    EXPECT_EQ(widget_shift(list)->increment, 4);
    EXPECT_EQ(widget_shift(list)->offset, 20);
    EXPECT_EQ(seen().back(), "1798 0");
    /* below the element length the elements shrink (the platform's width
       goes stale) and the block goes */
    seen().clear();
    ASSERT_EQ(sm_prop_set_int(id, P_MAX_DATA_LENGTH, 6), 0);
    EXPECT_EQ(list->elem_length, 6);
    EXPECT_EQ(widget_shift(list), nullptr);
    // The order counts too: the new width is told before the scroll bar is taken away.
    EXPECT_EQ(seen(), (std::vector<std::string>{"3081 14", "3337 0"}));
}

TEST_F(GeomPropsTest, ScrollingRows)
{
    WIDGET_REC *w = builder->widget(4, 0, 8, "w", 3);
    w->widget_type = 3;
    int id = id_of(w);
    /* without array information */
    EXPECT_EQ(sm_prop_get_int(id, P_SCROLLING), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_FIRST_OCCURRENCE), 1);
    EXPECT_EQ(sm_prop_set_int(id, P_FIRST_OCCURRENCE, 2), PR_E_PROP);
    // With no array information the maximum is simply the number of elements, so it can be read
    // but not set.
    EXPECT_EQ(sm_prop_get_int(id, P_MAX_OCCURRENCES), 3);
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_OCCURRENCES, 9), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_get_int(id, P_CIRCULAR), PR_E_PROP);

    record_ws();
    ASSERT_EQ(sm_prop_set_int(id, P_SCROLLING, 1), 0);
    // Scrolling on is told first and the scroll bar second, since the bar comes on with it.
    EXPECT_EQ(seen(), (std::vector<std::string>{"3081 17", "3336 1"}));
    // The recording ends here, so the changes below are not collected.
    foundation_cells().ws_hook = nullptr;
    ASSERT_NE(widget_array(w), nullptr);
    EXPECT_EQ(sm_prop_get_int(id, P_VERT_SCROLL_BAR), 1);
    EXPECT_EQ(sm_prop_get_int(id, P_MAX_OCCURRENCES), 3);
    // The maximum may not fall below the three elements on the screen.
    EXPECT_EQ(sm_prop_set_int(id, P_MAX_OCCURRENCES, 2), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(id, P_MAX_OCCURRENCES, 0), 0);
    // A maximum of 0 asks for no limit and is stored as a marker value, not as 0.
    EXPECT_EQ(widget_array(w)->maximum, OCCUR_NO_LIMIT);
    ASSERT_EQ(sm_prop_set_int(id, P_MAX_OCCURRENCES, 12), 0);
    EXPECT_EQ(widget_array(w)->maximum, 12);
    // Three elements are shown, so the increment may be 3 but not 4.
    EXPECT_EQ(sm_prop_set_int(id, P_SCROLL_INCREMENT, 4), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(id, P_SCROLL_INCREMENT, 3), 0);
    ASSERT_EQ(sm_prop_set_int(id, P_CIRCULAR, 1), 0);
    EXPECT_TRUE(widget_array(w)->flags & AF_CIRCULAR);

    // Storing into occurrence 7 makes the count 7, although nothing was put into the six before
    // it.
    ASSERT_EQ(sm_o_putfield(widget_fldno(w), 7, "seven"), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_NUM_OCCURRENCES), 7);
    // The count follows the data and cannot be set directly.
    EXPECT_EQ(sm_prop_set_int(id, P_NUM_OCCURRENCES, 1), PR_E_NO_SET);
    /* 12 occurrences in 3 elements: the window starts at 10 at most */
    EXPECT_EQ(sm_prop_set_int(id, P_FIRST_OCCURRENCE, 11), PR_E_RANGE);
    // With the window at 6 the elements show occurrences 6, 7 and 8, so the text stored in
    // occurrence 7 is in the second element.
    ASSERT_EQ(sm_prop_set_int(id, P_FIRST_OCCURRENCE, 6), 0);
    EXPECT_EQ(std::string(w->elements[1].text, 5), "seven");

    /* a word-wrapped array keeps its scrolling */
    w->elements[0].flags[1] |= 0x40;
    EXPECT_EQ(sm_prop_set_int(id, P_SCROLLING, 0), PR_E_WW_SCROLLING);
    // The complement is computed as an int, so it is cast back to a byte. With the bit cleared,
    // the same request to stop scrolling is accepted and the array information goes.
    w->elements[0].flags[1] &= static_cast<uint8_t>(~0x40);
    ASSERT_EQ(sm_prop_set_int(id, P_SCROLLING, 0), 0);
    EXPECT_EQ(widget_array(w), nullptr);
}

// Once an array belongs to a group, these settings are shared with the other arrays in it. Setting
// one through a single member would break them apart, so the member refuses.
TEST_F(GeomPropsTest, ArraysOfAGroupTakeTheGroupsSettings)
{
    WIDGET_REC *a = builder->widget(4, 0, 8, "a", 3);
    WIDGET_REC *b = builder->widget(4, 20, 8, "b", 3);
    SYNC_REC *g = sync_group_alloc(builder->screen());
    ASSERT_EQ(sync_group_add_array(g, a), 0);
    ASSERT_EQ(sync_group_add_array(g, b), 0);
    /* values that differ from the group's: rows 3, maximum 3, increment 2 */
    const struct {
        int prop, value;
    } cases[] = {{P_ARRAY_SIZE, 2}, {P_MAX_OCCURRENCES, 5}, {P_SCROLL_INCREMENT, 1}, {P_CIRCULAR, 1}};
    // The values are ones that would change something, so a refusal cannot be mistaken for a set
    // that found nothing to do.
    for (const auto &c : cases)
        EXPECT_EQ(sm_prop_set_int(id_of(a), c.prop, c.value), PR_E_PROP) << c.prop;
    // The refusals left the widget and its array information as the group has them.
    EXPECT_EQ(a->elem_count, 3);
    EXPECT_EQ(widget_array(a)->maximum, 3);
}

TEST_F(GeomPropsTest, ScalePositions)
{
    WIDGET_REC *v = builder->widget(4, 2, 3, "v");
    WIDGET_REC *h = builder->widget(10, 10, 6, "h");
    v->widget_type = 11;
    h->widget_type = 10;
    *inquiry_int(I_MXLINES) = 24;
    *inquiry_int(I_MXCOLMS) = 80;
    int vid = id_of(v), hid = id_of(h);
    // The scale runs down from index 4 and covers one line so far, so start and end are both row
    // 5.
    EXPECT_EQ(sm_prop_get_int(vid, P_END_ROW), 5);
    // Start index 10 with a length of 6 ends on column 16, counted from 1.
    EXPECT_EQ(sm_prop_get_int(hid, P_END_COLUMN), 16);
    // A horizontal scale has an end column but no end row.
    EXPECT_EQ(sm_prop_get_int(hid, P_END_ROW), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_x_int(vid, 1, P_START_ROW), PR_E_ITEM);
    // The end may not lie before the start: row 4 is above start row 5.
    EXPECT_EQ(sm_prop_set_int(vid, P_END_ROW, 4), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(vid, P_END_ROW, 12), 0);
    // Rows 5 to 12, both counted, make a track of 8.
    EXPECT_EQ(scale_track_of(v), 8);
    /* a track of 8 lines starts on line 17 at the latest */
    EXPECT_EQ(sm_prop_set_int(vid, P_START_ROW, 18), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(hid, P_END_COLUMN, 30), 0);
    // The start stays at index 10, so the end column sets the length: 30 - 10 = 20.
    EXPECT_EQ(h->elem_length, 20);
    ASSERT_EQ(sm_prop_set_int(hid, P_START_COLUMN, 61), 0);
    EXPECT_EQ(h->elements[0].column, 60);
    // Index 60 plus 20 columns ends exactly on column 80, which is why a start at 62 is refused
    // next.
    EXPECT_EQ(sm_prop_get_int(hid, P_END_COLUMN), 80);
    EXPECT_EQ(sm_prop_set_int(hid, P_START_COLUMN, 62), PR_E_RANGE);
}

TEST_F(GeomPropsTest, SizeToContentsIsEdit102)
{
    WIDGET_REC *w = builder->widget(4, 0, 8, "button");
    w->widget_type = 4;
    int id = id_of(w);
    EXPECT_EQ(sm_prop_get_int(id, P_SIZE_TO_CONTENTS), 0);
    record_ws();
    ASSERT_EQ(sm_prop_set_int(id, P_SIZE_TO_CONTENTS, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_SIZE_TO_CONTENTS), 1);
    // The setting itself is told to the window system once, with value 0.
    EXPECT_EQ(seen(), (std::vector<std::string>{"3081 0"}));
    /* a length set turns it off */
    ASSERT_EQ(sm_prop_set_int(id, P_LENGTH, 5), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_SIZE_TO_CONTENTS), 0);
}

TEST_F(GeomPropsTest, ScaleLimitsAndDecimalPlaces)
{
    WIDGET_REC *h = builder->widget(10, 10, 8, "h");
    h->widget_type = 10;
    int id = id_of(h);
    // Reads a string property of the scale at hand; a null answer becomes a visible word instead
    // of an invalid std::string.
    auto text = [&](int prop) {
        char *t = sm_prop_get_str(id, prop);
        return std::string(t ? t : "<null>");
    };
    EXPECT_EQ(sm_prop_get_int(id, P_DECIMAL_PLACES), 0);
    ASSERT_EQ(sm_prop_set_str(id, P_MAXIMUM_VALUE, "100"), 0);
    ASSERT_EQ(sm_prop_set_int(id, P_DECIMAL_PLACES, 1), 0);
    // The limit was entered as 100 and is read with as many decimals as the places ask for.
    EXPECT_EQ(text(P_MAXIMUM_VALUE), "100.0");
    /* trailing zeros are dropped before the places are counted */
    const struct {
        const char *value;
        int result;
    } cases[] = {
        {"1.25", PR_E_PROP_VAL}, {"1x", PR_E_PROP_VAL}, {".", PR_E_PROP_VAL}, {"-", PR_E_PROP_VAL},
        {"100", PR_E_RANGE},     {"1.50", 0},
    };
    // One place is allowed. 1.25 needs two and is refused, while 1.50 loses its zero and passes as
    // 1.5. A minimum of 100 equals the maximum and is refused, since the two must differ.
    for (const auto &c : cases)
        EXPECT_EQ(sm_prop_set_str(id, P_MINIMUM_VALUE, c.value), c.result) << c.value;
    EXPECT_EQ(text(P_MINIMUM_VALUE), "1.5");
    // The rule holds from the other side as well: a maximum equal to the minimum is refused.
    EXPECT_EQ(sm_prop_set_str(id, P_MAXIMUM_VALUE, "1.5"), PR_E_RANGE);
    /* the value shown is kept inside the limits */
    EXPECT_EQ(std::string(h->elements[0].text, 3), "1.5");
    // With one place set, three decimals are too many; the same text passes once the places are
    // raised to 3.
    ASSERT_EQ(sm_prop_set_str(id, P_MAXIMUM_VALUE, "7.125"), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(id, P_DECIMAL_PLACES, 3), 0);
    ASSERT_EQ(sm_prop_set_str(id, P_MAXIMUM_VALUE, "7.125"), 0);
    // Fewer places do not fail because of a longer limit already stored. 7.125 then reads 7.12,
    // and 1.5 is filled up to 1.50.
    ASSERT_EQ(sm_prop_set_int(id, P_DECIMAL_PLACES, 2), 0);
    EXPECT_EQ(text(P_MAXIMUM_VALUE), "7.12");
    EXPECT_EQ(text(P_MINIMUM_VALUE), "1.50");
    /* a colon reference is kept as it is */
    ASSERT_EQ(sm_prop_set_str(id, P_MINIMUM_VALUE, ":lim"), 0);
    EXPECT_EQ(text(P_MINIMUM_VALUE), ":lim");
    EXPECT_EQ(sm_prop_set_int(id, P_DECIMAL_PLACES, 10), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_x_int(id, 1, P_DECIMAL_PLACES), PR_E_ITEM);
}

} // namespace
