/*
 * gridprops_test.cpp - grid settings on the fixture screen (24 x 80): the
 * record made from the corners or the stored settings, the range and fit
 * checks that leave the grid as it was, the frame following rows and
 * width, and the layout of member columns into the screen-column maps.
 */
#include <cstring>
#include <vector>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/grid.h"
#include "props_fixture.h"

namespace {

enum {
    P_FOCUS_PROTECTION = 53, P_LENGTH = 104, P_HOR_SCROLL_BAR = 107, P_ONSCREEN_ROWS = 112,
    P_MAX_OCCURRENCES = 114, P_NUM_OCCURRENCES = 115, P_SCROLL_INCREMENT = 116, P_VERT_SCROLL_BAR = 117,
    P_CIRCULAR = 118, P_ONSCREEN_COLUMNS = 121, P_ROW_SEPARATORS = 135, P_ROW_TITLES = 137,
    P_COLUMN_TITLES = 138, P_FROZEN_COLUMNS = 139, P_STRIPE_CURRENT_ROW = 140, P_GRID_CURRENT_OCC = 142,
    P_MEMBER = 128, P_SYNC_GROUP = 324, P_GRID_COLUMN = 132, P_GRID = 329,
};
/* Edit type of an entry function. */
enum { ED_ENTRY = 37 };

// Offers two ways to give a grid its columns. Tests of the layout alone link nodes with columns(),
// and the others use the grid's member calls, which also move and reshape the widgets and put them
// in a group.
class GridPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        /* members share a group whose rows reshape them */
    }
    // The nodes linked by columns() are elements of a vector in this fixture. They must be out of
    // the grid records before the base takes the screen down, so the base call comes last.
    void TearDown() override
    {
        /* columns put in by hand are the test's own */
        for (BOX_REC *b : hand_made)
            grid_ext_of(b)->columns = nullptr;
        PropsTest::TearDown();
    }
    /* A grid with its record made from the corners. */
    BOX_REC *grid(int top, int left, int bottom, int right)
    {
        // The corners are those of the frame, counted from 0. Rows and width are what lies between
        // them: corners 1 and 11 leave 9 rows, 4 and 30 leave a width of 25.
        BOX_REC *b = builder->box(top, left, bottom, right);
        b->box_flags = BX_GRID;
        // An ASSERT cannot stand here, because it returns without a value and this helper returns
        // the box.
        EXPECT_EQ(grid_ext_create(b), 0);
        return b;
    }
    /* Member columns linked in order, for the layout alone. */
    void columns(BOX_REC *b, std::vector<WIDGET_REC *> widgets)
    {
        // Sized once before any address is taken, because growing the vector later would move the
        // nodes and leave the links dangling. For the same reason a test should call this for a
        // single grid.
        nodes.resize(widgets.size());
        for (size_t i = 0; i < widgets.size(); ++i)
            nodes[i] = GRID_COLUMN{i + 1 < widgets.size() ? &nodes[i + 1] : nullptr, widgets[i], 0, 0};
        // An empty vector has no first element to point at, so no widgets means a null list.
        grid_ext_of(b)->columns = nodes.empty() ? nullptr : &nodes[0];
        hand_made.push_back(b);
        // Linking by hand skips the member calls, so the widths and maps must be worked out here.
        grid_layout_columns(b);
    }
    int get(BOX_REC *b, int prop) { return sm_prop_get_int(id_of(b), prop); }

    std::vector<BOX_REC *> hand_made;
    std::vector<GRID_COLUMN> nodes;
};

TEST_F(GridPropsTest, ARecordWithoutStoredSettingsTakesTheCorners)
{
    // Between the corners lie 11 - 1 - 1 = 9 rows and 30 - 4 - 1 = 25 columns. The scroll
    // increment starts at one less than the rows, which gives the 8 expected below.
    BOX_REC *b = grid(1, 4, 11, 30); /* screen rows 2 to 12 */
    struct Case {
        int prop, value;
    } cases[] = {
        {P_ONSCREEN_ROWS, 9}, {P_LENGTH, 25},       {P_MAX_OCCURRENCES, 999}, {P_SCROLL_INCREMENT, 8},
        {P_HOR_SCROLL_BAR, 1}, {P_VERT_SCROLL_BAR, 1}, {P_CIRCULAR, 0},        {P_GRID_CURRENT_OCC, 1},
        {P_ROW_TITLES, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(get(b, c.prop), c.value) << c.prop;
    /* a flat box still gets one row */
    BOX_REC *flat = grid(5, 40, 6, 41);
    // The corners 5 and 6 leave 6 - 5 - 1 = 0 rows. The count is raised to 1, and the increment,
    // which would be one less, is held at 1 too.
    EXPECT_EQ(get(flat, P_ONSCREEN_ROWS), 1);
    EXPECT_EQ(get(flat, P_SCROLL_INCREMENT), 1);
}

TEST_F(GridPropsTest, StoredSettingsAreTakenAndAnUnboundedMaximumIsWrittenCapped)
{
    BOX_REC *source = grid(1, 4, 11, 30);
    ASSERT_EQ(sm_prop_set_int(id_of(source), P_MAX_OCCURRENCES, 0), 0);
    // Setting 0 asks for no limit, and it reads back as the marker for unbounded, not as 0.
    EXPECT_EQ(get(source, P_MAX_OCCURRENCES), GRID_UNBOUNDED);
    ASSERT_EQ(sm_prop_set_int(id_of(source), P_ROW_TITLES, 2), 0);
    ASSERT_EQ(sm_prop_set_int(id_of(source), P_FOCUS_PROTECTION, 1), 0);
    unsigned char item[GRID_EDIT_LENGTH];
    // Packs the settings as one edit item: its length, its type, then the values. The buffer must
    // hold GRID_EDIT_LENGTH bytes.
    grid_settings_encode(grid_ext_of(source), item);
    EXPECT_EQ(item[0], GRID_EDIT_LENGTH);
    EXPECT_EQ(item[1], GRID_PROP);
    // The maximum takes two bytes, high byte first. An unbounded maximum is written as 32767.
    EXPECT_EQ((item[5] << 8) | item[6], 32767);

    /* a box read with the item gets these settings, and the item goes */
    BOX_REC *b = builder->box(3, 0, 5, 10);
    // The corners 3 and 5 would give one row and a width of 9, so the 9 rows and width 25 read
    // below can only have come from the item.
    b->box_flags = BX_GRID;
    builder->edit_bytes(b, GRID_PROP, std::vector<unsigned char>(item + 2, item + GRID_EDIT_LENGTH));
    ASSERT_EQ(grid_ext_create(b), 0);
    // The settings now live in the record; an item left in the chain would be a second copy of
    // them.
    EXPECT_EQ(edit_find(&b->h.extensions, GRID_PROP), nullptr);
    EXPECT_EQ(get(b, P_ONSCREEN_ROWS), 9);
    EXPECT_EQ(get(b, P_LENGTH), 25);
    EXPECT_EQ(get(b, P_MAX_OCCURRENCES), GRID_UNBOUNDED);
    EXPECT_EQ(get(b, P_ROW_TITLES), 2);
    EXPECT_EQ(get(b, P_FOCUS_PROTECTION), 1);
}

// The checks must be made before anything is stored. The value is read before and after each
// refusal, and the corners are compared at the end.
TEST_F(GridPropsTest, RefusedValuesLeaveTheGridAsItWas)
{
    BOX_REC *b = grid(1, 4, 11, 30);
    int id = id_of(b);
    struct Case {
        int prop, value, rc;
    } cases[] = {
        {P_ROW_TITLES, 3, PR_E_RANGE},
        {P_COLUMN_TITLES, 4, PR_E_RANGE},
        {P_FROZEN_COLUMNS, 1, PR_E_RANGE},     /* no data columns */
        {P_ONSCREEN_COLUMNS, 1, PR_E_RANGE},   /* no columns */
        {P_LENGTH, 0, PR_E_RANGE},
        {P_LENGTH, 75, PR_E_RANGE},            /* columns 80 - start 4 - 2 */
        {P_ONSCREEN_ROWS, 22, PR_E_RANGE},     /* lines 24 - start 1 - 2 */
        {P_MAX_OCCURRENCES, 8, PR_E_RANGE},    /* below the rows */
        {P_SCROLL_INCREMENT, 999, PR_E_RANGE}, /* the maximum less 1 at most */
        {P_SCROLL_INCREMENT, 0, PR_E_RANGE},
    };
    for (const Case &c : cases) {
        // Taken from the grid itself, so a row of the table need not state the old value.
        int before = get(b, c.prop);
        EXPECT_EQ(sm_prop_set_int(id, c.prop, c.value), c.rc) << c.prop << " " << c.value;
        EXPECT_EQ(get(b, c.prop), before) << c.prop;
    }
    EXPECT_EQ(b->bottom, 11);
    EXPECT_EQ(b->right, 30);
    /* the widest and tallest values pass */
    EXPECT_EQ(sm_prop_set_int(id, P_LENGTH, 74), 0);
    // 21 rows from top 1 put the bottom edge on index 23, the last line of the screen.
    EXPECT_EQ(sm_prop_set_int(id, P_ONSCREEN_ROWS, 21), 0);
    // The maximum is 999, so 998 is the largest increment it allows.
    EXPECT_EQ(sm_prop_set_int(id, P_SCROLL_INCREMENT, 998), 0);
}

// A setting that makes the frame taller is tried against the screen. If it does not fit, both the
// setting and the corner go back to what they were.
TEST_F(GridPropsTest, AFrameThatNoLongerFitsIsRestoredWhole)
{
    BOX_REC *b = grid(1, 4, 11, 30);
    int id = id_of(b);
    ASSERT_EQ(sm_prop_set_int(id, P_ONSCREEN_ROWS, 21), 0);
    // The bottom edge is on the last line, 1 + 21 + 1 = 23, so nothing that needs another row can
    // fit.
    ASSERT_EQ(b->bottom, 23);
    /* titles need one more row than the screen has */
    EXPECT_EQ(sm_prop_set_int(id, P_COLUMN_TITLES, 1), PR_E_BEYOND_SCREEN);
    EXPECT_EQ(get(b, P_COLUMN_TITLES), 0);
    EXPECT_EQ(b->bottom, 23);
    /* with room left, titles move the last row down by one, and separators
       by one more */
    ASSERT_EQ(sm_prop_set_int(id, P_ONSCREEN_ROWS, 5), 0);
    EXPECT_EQ(b->bottom, 1 + 5 + 1);
    ASSERT_EQ(sm_prop_set_int(id, P_COLUMN_TITLES, 1), 0);
    EXPECT_EQ(b->bottom, 1 + 5 + 2);
    ASSERT_EQ(sm_prop_set_int(id, P_ROW_SEPARATORS, 1), 0);
    EXPECT_EQ(b->bottom, 1 + 5 + 3);
    int rows = 0, width = 0;
    // The reverse of the sizing: the corners now hold 9 - 1 - 1 = 7 rows, and taking off one for
    // titles and one for separators gives back the 5 that were set.
    ASSERT_EQ(grid_fit_size(b, &rows, &width), 0);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(width, 25);
}

TEST_F(GridPropsTest, WidthAndRowsMoveTheFrameAndTellTheWindowSystem)
{
    BOX_REC *b = grid(1, 4, 11, 30);
    int id = id_of(b);
    // Static because the hook has no captures and must still reach them. They are cleared by hand,
    // since they keep their values if the test is repeated.
    static std::vector<int> codes;
    static void *object;
    codes.clear();
    object = nullptr;
    foundation_cells().ws_hook = [](int request, int code, void *data) {
        if (request == 3081) {
            codes.push_back(code);
            // The data block starts with a 32-bit 4, and its second pointer-sized slot holds the
            // box.
            object = static_cast<void **>(data)[1];
            EXPECT_EQ(*static_cast<int32_t *>(data), 4);
        }
        return 0;
    };
    ASSERT_EQ(sm_prop_set_int(id, P_LENGTH, 40), 0);
    EXPECT_EQ(b->right, 4 + 40 + 1);
    // A new width is told with two codes, in this order.
    EXPECT_EQ(codes, (std::vector<int>{4, 55}));
    EXPECT_EQ(object, b);
    codes.clear();
    ASSERT_EQ(sm_prop_set_int(id, P_ONSCREEN_ROWS, 4), 0);
    EXPECT_EQ(b->bottom, 1 + 4 + 1);
    // A new row count has a code of its own and does not send the width's.
    EXPECT_EQ(codes, (std::vector<int>{54}));
    codes.clear();
    ASSERT_EQ(sm_prop_set_int(id, P_STRIPE_CURRENT_ROW, 1), 0);
    EXPECT_EQ(codes, (std::vector<int>{4}));
    /* a setting without platform meaning tells nothing */
    codes.clear();
    ASSERT_EQ(sm_prop_set_int(id, P_CIRCULAR, 1), 0);
    EXPECT_EQ(get(b, P_CIRCULAR), 1);
    EXPECT_TRUE(codes.empty());
}

TEST_F(GridPropsTest, OtherFormsHaveNoGridRowsAndAGridWithoutRecordRefuses)
{
    // Two different refusals: a box that is not a grid does not have the property at all, while a
    // box marked as a grid but without a record is the wrong object for it.
    BOX_REC *plain = builder->box(1, 1, 5, 20);
    plain->box_flags = BX_BOX;
    EXPECT_EQ(sm_prop_set_int(id_of(plain), P_ROW_TITLES, 1), PR_E_PROP);
    // Made without the grid() helper, so the flag is set but no record was created.
    BOX_REC *bare = builder->box(7, 1, 12, 20);
    bare->box_flags = BX_GRID;
    EXPECT_EQ(sm_prop_set_int(id_of(bare), P_ROW_TITLES, 1), PR_E_OBJ_TYPE);
    // The answer is dropped on purpose; the error is read separately from the call after it.
    sm_prop_get_int(id_of(bare), P_ONSCREEN_ROWS);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJ_TYPE);
}

TEST_F(GridPropsTest, LayoutFreezesTitlesAndLeadingColumnsAndMapsTheCells)
{
    BOX_REC *b = grid(1, 0, 11, 31); /* width 30 */
    WIDGET_REC *a = builder->widget(2, 1, 6, "a", 3);
    WIDGET_REC *h = builder->widget(2, 1, 4, "h", 3);
    WIDGET_REC *c = builder->widget(2, 1, 5, "c", 3);
    // Set before the columns are linked, because the layout runs inside columns() and reads this
    // bit.
    h->ext_bits |= HIDDEN;
    columns(b, {a, h, c});
    int id = id_of(b);
    ASSERT_EQ(sm_prop_set_int(id, P_ROW_TITLES, 1), 0); /* 999 rows: 3 digits */
    ASSERT_EQ(sm_prop_set_int(id, P_FROZEN_COLUMNS, 1), 0);
    GRID_EXT *g = grid_ext_of(b);
    EXPECT_EQ(g->title_width, 3);
    // The titles take 3 digits and a separator, 4 cells. The frozen column takes 6 and its
    // separator. Scrolling columns therefore begin at cell 11.
    EXPECT_EQ(g->frozen_end, 4 + 6 + 1);
    /* the hidden column keeps its place but no screen columns */
    EXPECT_EQ(grid_column_at(b, 3), c);
    EXPECT_EQ(nodes[1].col_width, 0);
    // Hidden columns are left out of this count, while grid_column_at above still counts them.
    EXPECT_EQ(grid_data_column_count(b), 2);
    // Titles 3 + 1, the first column 6 + 1 and the last 5 + 1 make 17. The grid is 30 wide, so
    // there is nothing to scroll.
    EXPECT_EQ(g->total_width, 4 + 7 + 6);
    EXPECT_EQ(g->max_scroll, 0);
    /* titles 0-3, column 1 at 4-10, the next shown column numbered 2 */
    std::vector<int> expect_col(30, 0), expect_pos(30);
    // Cells outside the shown columns map to column 0 and to their own index; the two loops after
    // this overwrite the cells that belong to a column.
    for (int i = 0; i < 30; ++i)
        expect_pos[static_cast<size_t>(i)] = i;
    for (int i = 4; i < 11; ++i)
        expect_col[static_cast<size_t>(i)] = 1, expect_pos[static_cast<size_t>(i)] = i - 4;
    // The number in the map counts shown columns, so this is 2 although the widget is the third in
    // the list.
    for (int i = 11; i < 17; ++i)
        expect_col[static_cast<size_t>(i)] = 2, expect_pos[static_cast<size_t>(i)] = i - 11;
    EXPECT_EQ(std::vector<int>(g->col_map, g->col_map + 30), expect_col);
    EXPECT_EQ(std::vector<int>(g->pos_map, g->pos_map + 30), expect_pos);

    /* onscreen_columns sizes the grid to the titles and the first column */
    ASSERT_EQ(sm_prop_set_int(id, P_ONSCREEN_COLUMNS, 1), 0);
    // The separator after the last column shown needs no cell, hence the 1 taken off: 4 + 7 - 1 =
    // 10.
    EXPECT_EQ(get(b, P_LENGTH), 4 + 7 - 1);
    EXPECT_EQ(b->right, 0 + 10 + 1);
    // The total of 17 does not shrink with the grid, so 7 cells can now be scrolled.
    EXPECT_EQ(g->max_scroll, 17 - 10);
}

TEST_F(GridPropsTest, NumOccurrencesIsTheLongestColumn)
{
    BOX_REC *b = grid(1, 0, 11, 31);
    WIDGET_REC *a = builder->widget(2, 1, 6, "a", 3);
    WIDGET_REC *c = builder->widget(2, 1, 5, "c", 3);
    columns(b, {a, c});
    // The second column is filled first, so a count taken from the first column alone would fail
    // here.
    ASSERT_EQ(sm_o_putfield(widget_fldno(c), 2, "x"), 0);
    EXPECT_EQ(get(b, P_NUM_OCCURRENCES), 2);
    ASSERT_EQ(sm_o_putfield(widget_fldno(a), 3, "y"), 0);
    EXPECT_EQ(get(b, P_NUM_OCCURRENCES), 3);
}

// Joining does three things at once: the widget takes its place in the list, moves to the grid's
// first data row with the grid's row count, and enters the group shared by the columns.
TEST_F(GridPropsTest, MembersJoinInOrderAndShareOneGroupWithTheGridsRows)
{
    BOX_REC *b = grid(1, 4, 7, 40); /* 5 rows */
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    WIDGET_REC *d = builder->widget(12, 40, 4, "d", 2);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    // A place past the end, like -1, puts the widget last. Place 1 puts it first, so the three
    // calls give the order d, a, c.
    ASSERT_EQ(grid_member_set(b, c, 99), 0);
    ASSERT_EQ(grid_member_set(b, d, 1), 0);
    EXPECT_EQ(grid_column_count(b), 3);
    const WIDGET_REC *order[] = {d, a, c};
    for (int n = 1; n <= 3; ++n) {
        WIDGET_REC *w = grid_column_at(b, n);
        ASSERT_EQ(w, order[n - 1]) << n;
        EXPECT_EQ(grid_column_index(w), n);
        EXPECT_EQ(grid_of_widget(w), b);
        /* every column stands at the first data row, one in from the frame */
        EXPECT_EQ(w->elements[0].row, 2);
        EXPECT_EQ(w->elements[0].column, 5);
        // The widgets were built with 2 elements and were resized to the grid's 5 rows.
        EXPECT_EQ(w->elem_count, 5);
    }
    SYNC_REC *group = grid_sync_group(b);
    ASSERT_NE(group, nullptr);
    for (WIDGET_REC *w : {a, c, d})
        EXPECT_EQ(ext_data<ARRAY_INFO>(w->array_info)->sync_group, group);
    EXPECT_EQ(group->rows, 5);
    // The columns are 4, 6 and 5 wide, and a separator adds 1 to each: 5 + 7 + 6 = 18.
    EXPECT_EQ(grid_ext_of(b)->total_width, 5 + 7 + 6);
}

/* A widget's own rows: the grid it is a column of and its place there. */
TEST_F(GridPropsTest, AWidgetJoinsMovesAndLeavesThroughItsGridRows)
{
    enum { WT_SINGLE_LINE = 2, WT_PUSH = 4 };
    BOX_REC *b = grid(1, 4, 7, 40);
    BOX_REC *plain = builder->box(10, 4, 12, 40);
    WIDGET_REC *a = builder->widget(14, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(14, 20, 5, "c", 2);
    WIDGET_REC *button = builder->widget(18, 0, 6, "button");
    a->widget_type = c->widget_type = WT_SINGLE_LINE;
    button->widget_type = WT_PUSH;
    int ia = id_of(a), ic = id_of(c);

    // Outside a grid the two properties differ: the grid reads as 0, while the column number is
    // refused as having no meaning.
    EXPECT_EQ(sm_prop_get_int(ia, P_GRID), 0);
    EXPECT_EQ(sm_prop_get_int(ia, P_GRID_COLUMN), PR_E_PROP);
    // The grid is named by its object id. The widget goes to the end of the list, so the two joins
    // give places 1 and 2.
    ASSERT_EQ(sm_prop_set_int(ia, P_GRID, id_of(b)), 0);
    ASSERT_EQ(sm_prop_set_int(ic, P_GRID, id_of(b)), 0);
    EXPECT_EQ(sm_prop_get_int(ia, P_GRID), id_of(b));
    EXPECT_EQ(sm_prop_get_int(ia, P_GRID_COLUMN), 1);
    EXPECT_EQ(sm_prop_get_int(ic, P_GRID_COLUMN), 2);

    /* moved to the front: the other column follows, the fields in order */
    ASSERT_EQ(sm_prop_set_int(ic, P_GRID_COLUMN, 1), 0);
    EXPECT_EQ(grid_column_at(b, 1), c);
    EXPECT_EQ(sm_prop_get_int(ia, P_GRID_COLUMN), 2);
    // Field numbers follow the column order, so moving a column renumbers the fields as well.
    EXPECT_LT(widget_fldno(c), widget_fldno(a));
    // With two columns the valid places are 1 and 2; the values just outside are refused, and the
    // order is checked afterwards.
    for (int bad : {0, 3})
        EXPECT_EQ(sm_prop_set_int(ia, P_GRID_COLUMN, bad), PR_E_RANGE) << bad;
    EXPECT_EQ(grid_column_at(b, 2), a);

    /* what may not join: a box that is no grid, a type that is no column */
    EXPECT_EQ(sm_prop_set_int(ia, P_GRID, id_of(plain)), PR_E_OBJ_TYPE);
    // A refused move must not take the widget out of the grid it was in.
    EXPECT_EQ(grid_of_widget(a), b);
    EXPECT_EQ(sm_prop_set_int(id_of(button), P_GRID, id_of(b)), PR_E_NO_SET);
    EXPECT_EQ(grid_of_widget(button), nullptr);

    /* leaving */
    ASSERT_EQ(sm_prop_set_int(ia, P_GRID, 0), 0);
    // Setting the grid to 0 takes the widget out. The other column stays, and the one that left no
    // longer has a column number.
    EXPECT_EQ(grid_of_widget(a), nullptr);
    EXPECT_EQ(grid_column_count(b), 1);
    EXPECT_EQ(sm_prop_get_int(ia, P_GRID_COLUMN), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(ia, P_GRID_COLUMN, 1), PR_E_PROP);
}

TEST_F(GridPropsTest, LeavingKeepsTheGroupAndAMemberMovesBetweenGrids)
{
    BOX_REC *one = grid(1, 4, 7, 40);
    BOX_REC *two = grid(10, 4, 16, 40);
    WIDGET_REC *a = builder->widget(18, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(18, 20, 5, "c", 2);
    ASSERT_EQ(grid_member_set(one, a, -1), 0);
    ASSERT_EQ(grid_member_set(one, c, -1), 0);
    // Kept now, because later checks compare against it when the first grid has no columns left to
    // find its group through.
    SYNC_REC *group = grid_sync_group(one);
    /* to the other grid: out of the first's list and group */
    ASSERT_EQ(grid_member_set(two, a, -1), 0);
    EXPECT_EQ(grid_of_widget(a), two);
    EXPECT_EQ(grid_column_count(one), 1);
    EXPECT_EQ(grid_column_at(one, 1), c);
    // The second grid's top edge is at 10, so its first data row is 11.
    EXPECT_EQ(a->elements[0].row, 11);
    EXPECT_NE(grid_sync_group(two), group);
    /* the last column out leaves its group in place */
    ASSERT_EQ(grid_member_set(nullptr, c, 0), 0);
    EXPECT_EQ(grid_of_widget(c), nullptr);
    EXPECT_EQ(grid_column_count(one), 0);
    bool kept = false;
    // The grid cannot be asked for its group any more, so the screen's own list is walked to find
    // it.
    for (SYNC_REC *s = screen_sync_groups(builder->screen()); s; s = s->next)
        kept = kept || s == group;
    EXPECT_TRUE(kept);
}

TEST_F(GridPropsTest, GroupedRowsAreLimitedByTheGroupsSmallestCapacity)
{
    BOX_REC *b = grid(1, 4, 7, 40); /* 5 rows */
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    /* a widget outside the grid, low on the screen, in the same group */
    WIDGET_REC *low = builder->widget(18, 0, 6, "low", 2);
    ASSERT_EQ(sync_group_add_array(grid_sync_group(b), low), 0);
    // The widget starts on index 18 of 24 lines, so it has room for 6 rows. The grid alone could
    // show more, but the rows are shared, and the smallest room decides.
    int room = builder->screen()->lines - low->elements[0].row;
    int id = id_of(b);
    EXPECT_EQ(sm_prop_set_int(id, P_ONSCREEN_ROWS, room + 1), PR_E_RANGE);
    EXPECT_EQ(get(b, P_ONSCREEN_ROWS), 5);
    ASSERT_EQ(sm_prop_set_int(id, P_ONSCREEN_ROWS, room), 0);
    EXPECT_EQ(get(b, P_ONSCREEN_ROWS), room);
    // One set reaches the column, the widget outside the grid and the frame together.
    EXPECT_EQ(a->elem_count, room);
    EXPECT_EQ(low->elem_count, room);
    EXPECT_EQ(b->bottom, 1 + room + 1);
    /* the group's other settings reach the grid too */
    ASSERT_EQ(sm_prop_set_int(id, P_CIRCULAR, 1), 0);
    EXPECT_EQ(get(b, P_CIRCULAR), 1);
    // The setting is kept in the group as well as in the grid, so its other members follow it too.
    EXPECT_NE(grid_sync_group(b)->flags & SYNC_FLAG_CIRCULAR, 0u);
}

TEST_F(GridPropsTest, ColumnsAreLaidOutAgainWhenTheirLengthChanges)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    ASSERT_EQ(grid_member_set(b, c, -1), 0);
    ASSERT_EQ(grid_ext_of(b)->total_width, 7 + 6);
    // The length is changed through the field settings, not through a grid call, and the grid
    // still has to widen its layout: 9 + 1 for this column and 5 + 1 for the other.
    ASSERT_EQ(sm_fset(widget_fldno(a), FD_LENG, 9), 0);
    EXPECT_EQ(grid_ext_of(b)->total_width, 10 + 6);
    // Cell 9 is the separator and still belongs to the first column; the second one begins at cell
    // 10.
    EXPECT_EQ(grid_ext_of(b)->col_map[9], 1);
    EXPECT_EQ(grid_ext_of(b)->col_map[10], 2);
    /* the grid places its columns: a column cannot be moved on its own */
    EXPECT_NE(sm_fset(widget_fldno(c), FD_COLM, 30), 0);
    // The refused move left the column where the grid put it, one in from the left edge at 4.
    EXPECT_EQ(c->elements[0].column, 5);
}

TEST_F(GridPropsTest, AGridAndItsColumnsComeBackFromTheScreenFile)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    ASSERT_EQ(grid_member_set(b, c, -1), 0);
    // Place 1 puts this widget before the one that joined first, so the file has to carry the
    // column order and not the order of joining.
    ASSERT_EQ(grid_member_set(b, a, 1), 0);
    int id = id_of(b);
    // These settings differ from a new grid's defaults, so a record made from the corners alone
    // would not pass below.
    ASSERT_EQ(sm_prop_set_int(id, P_MAX_OCCURRENCES, 0), 0);
    ASSERT_EQ(sm_prop_set_int(id, P_ROW_TITLES, 1), 0);
    ASSERT_EQ(sm_prop_set_int(id, P_STRIPE_CURRENT_ROW, 1), 0);
    std::vector<unsigned char> bytes = screen_file_bytes(builder->screen());
    ASSERT_FALSE(bytes.empty());
    int result = 0;
    SCREEN_REC *read = screen_from_bytes(bytes, &result);
    ASSERT_NE(read, nullptr) << result;
    BOX_REC *copy = nullptr;
    // The copy is found by its flag, since pointers and ids of the first screen say nothing about
    // the one read back.
    for (BOX_REC *x = read->boxes; x; x = x->next)
        if (x->box_flags & BX_GRID)
            copy = x;
    ASSERT_NE(copy, nullptr);
    GRID_EXT *g = grid_ext_of(copy);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rows, 5);
    // Corners 4 and 40 leave 40 - 4 - 1 = 35.
    EXPECT_EQ(g->width, 35);
    EXPECT_EQ(g->max_occ, GRID_UNBOUNDED);
    EXPECT_EQ(g->row_titles, 1);
    EXPECT_EQ(g->stripe_current_row, 1);
    /* the settings item was taken into the record */
    EXPECT_EQ(edit_find(&copy->h.extensions, GRID_PROP), nullptr);
    ASSERT_EQ(grid_column_count(copy), 2);
    EXPECT_STREQ(obj_name(grid_column_at(copy, 1)), "a");
    EXPECT_STREQ(obj_name(grid_column_at(copy, 2)), "c");
    // The link from widget to grid must lead to the box just read, not to the original.
    EXPECT_EQ(grid_of_widget(grid_column_at(copy, 1)), copy);
    // The builder knows nothing of this second screen, so the test frees it itself.
    screen_free(read);
}

TEST_F(GridPropsTest, TheCurrentRowFollowsTheCursorAndInsertedRows)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    BOX_REC *twin = grid(10, 4, 16, 40);
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    ASSERT_EQ(grid_member_set(twin, c, -1), 0);
    /* the second grid joins the first one's group through its column */
    ASSERT_EQ(sync_group_add_array(grid_sync_group(b), c), 0);
    ASSERT_EQ(grid_sync_group(twin), grid_sync_group(b));
    // Nine filled occurrences give the inserts and deletes below rows to work on.
    for (int i = 1; i <= 9; ++i)
        ASSERT_EQ(sm_o_putfield(widget_fldno(a), i, "x"), 0);
    // Placing the cursor in one column sets the current row, and the grid that merely shares the
    // group must follow.
    ASSERT_EQ(sm_o_gofield(widget_fldno(a), 4), 0);
    EXPECT_EQ(get(b, P_GRID_CURRENT_OCC), 4);
    EXPECT_EQ(get(twin, P_GRID_CURRENT_OCC), 4);
    struct Case {
        bool insert;
        int at, count, expect;
    } cases[] = {
        {true, 2, 3, 7},   /* rows above it pushed it down */
        {true, 9, 1, 7},   /* rows below leave it */
        {false, 5, 1, 6},  /* a row above it deleted */
        {false, 4, 5, 4},  /* its own row deleted: not above the first deleted */
    };
    // The cases build on each other. From 4, three rows inserted above give 7; an insert at 9
    // changes nothing; deleting row 5 gives 6; deleting rows 4 to 8 takes the current row with it,
    // and it lands on 4.
    for (const Case &k : cases) {
        int n = k.insert ? sm_o_ioccur(widget_fldno(a), k.at, k.count) : sm_o_doccur(widget_fldno(a), k.at, k.count);
        // An insert or delete that did nothing would make the row check meaningless, so it ends
        // the test.
        ASSERT_GT(n, 0) << k.at;
        EXPECT_EQ(get(b, P_GRID_CURRENT_OCC), k.expect) << k.insert << " " << k.at;
    }
}

TEST_F(GridPropsTest, ColumnsTakeFieldNumbersAndScreenColumnsInColumnOrder)
{
    BOX_REC *b = grid(1, 4, 7, 20); /* width 15 */
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    WIDGET_REC *d = builder->widget(12, 40, 4, "d", 2);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    ASSERT_EQ(grid_member_set(b, c, -1), 0);
    ASSERT_EQ(grid_member_set(b, d, 1), 0);
    // Renumbers the screen's fields, so the numbers below come from a full pass over the widgets
    // and not from what joining left behind.
    screen_fields_rebuild(builder->screen());
    /* row by row, the columns' elements in column order: d, a, c */
    EXPECT_EQ(widget_fldno(d), 1);
    EXPECT_EQ(widget_fldno(a), 2);
    EXPECT_EQ(widget_fldno(c), 3);
    // One row of the grid takes three numbers, so the first column's second element is number 4.
    EXPECT_EQ(d->elements[1].field_no, 4);
    /* cells: d at 0-3, a at 5-10, c at 12- (cut at the width) */
    struct Case {
        WIDGET_REC *w;
        int character, column;
    } cases[] = {{d, 0, 5}, {a, 0, 10}, {a, 5, 15}, {c, 0, 17}, {c, 4, 5 + 15}};
    // Cell 0 of the grid is screen column 5, one in from the left edge at 4. A character past the
    // width answers 5 + 15 = 20, the column just behind the last cell.
    for (const Case &k : cases)
        EXPECT_EQ(grid_cell_column(&k.w->elements[0], k.character), k.column) << k.character;
    /* scrolled by 4 with nothing frozen: a's first cell starts at 1 */
    GRID_EXT *g = grid_ext_of(b);
    // The scroll is stored directly in the record, so the maps are stale until they are built
    // again. After 4 cells, the first column shows just its separator, and the next one, which
    // began at 5, begins at 1.
    g->scroll = 4;
    grid_build_maps(b);
    EXPECT_EQ(grid_cell_column(&a->elements[0], 0), 5 + 1);
    EXPECT_EQ(g->col_map[0], 1); /* the rest of d's separator */
    EXPECT_EQ(g->pos_map[0], 4);
    EXPECT_EQ(g->col_map[1], 2);
    EXPECT_EQ(g->pos_map[1], 0);
}

TEST_F(GridPropsTest, MemberAndSyncGroupOfAGrid)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    int id = id_of(b);
    /* no columns: no group to answer */
    sm_prop_get_int(id, P_SYNC_GROUP);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    // Place 1 puts this column in front, so member 1 is c and member 2 is a.
    ASSERT_EQ(grid_member_set(b, c, 1), 0);
    c->ext_bits |= HIDDEN; /* hidden columns keep their number */
    struct Case {
        int element, objid, rc;
    } cases[] = {{1, id_of(c), 0}, {2, id_of(a), 0}, {3, 0, PR_E_PROP_ITEM}, {0, 0, PR_E_PROP_ITEM}};
    // Members are counted from 1. Place 0 and the place after the last are refused, and there the
    // error is checked instead of the value returned.
    for (const Case &k : cases) {
        int got = sm_prop_fetch_int(PROP_SPACE_API, id, 0, P_MEMBER, k.element);
        if (k.rc == 0)
            EXPECT_EQ(got, k.objid) << k.element;
        else
            EXPECT_EQ(sm_prop_error(), k.rc) << k.element;
    }
    SYNC_REC *own = grid_sync_group(b);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(sm_prop_get_int(id, P_SYNC_GROUP), id_of(own));
    /* a group whose arrays show other rows does not fit the grid */
    WIDGET_REC *x = builder->widget(20, 0, 3, "x", 2);
    // A new group with an array of 2 rows in it; the grid shows 5, and joining would force one of
    // the two to change.
    SYNC_REC *busy = sync_group_new_unique(builder->screen());
    ASSERT_EQ(sync_group_add_array(busy, x), 0);
    EXPECT_EQ(sm_prop_set_int(id, P_SYNC_GROUP, id_of(busy)), PR_E_PROP_VAL);
    // Neither 0 nor the id of a widget names a group, so both fail on the id before any rows are
    // compared.
    EXPECT_EQ(sm_prop_set_int(id, P_SYNC_GROUP, 0), PR_E_OBJID);
    EXPECT_EQ(sm_prop_set_int(id, P_SYNC_GROUP, id_of(a)), PR_E_OBJID);
    // After the three refusals the grid is still in its own group.
    EXPECT_EQ(grid_sync_group(b), own);
    /* an empty group takes every column */
    SYNC_REC *other = sync_group_new_unique(builder->screen());
    ASSERT_EQ(sm_prop_set_int(id, P_SYNC_GROUP, id_of(other)), 0);
    EXPECT_EQ(grid_sync_group(b), other);
    // The column is hidden, and it must move to the new group with the others.
    EXPECT_EQ(ext_data<ARRAY_INFO>(c->array_info)->sync_group, other);
    EXPECT_EQ(sm_prop_get_int(id, P_SYNC_GROUP), id_of(other));
}

TEST_F(GridPropsTest, VisibleColumnsCountTheTitleColumnApart)
{
    BOX_REC *b = grid(1, 4, 7, 20); /* width 15 */
    WIDGET_REC *t = builder->widget(12, 0, 3, "t", 2);
    WIDGET_REC *a = builder->widget(12, 10, 6, "a", 2);
    WIDGET_REC *h = builder->widget(12, 20, 4, "h", 2);
    WIDGET_REC *c = builder->widget(12, 30, 5, "c", 2);
    // A place of -1 appends, so the list order is t, a, h, c.
    for (WIDGET_REC *w : {t, a, h, c})
        ASSERT_EQ(grid_member_set(b, w, -1), 0);
    h->ext_bits |= HIDDEN;
    // In this mode the first column supplies the row titles, so t is no longer counted among the
    // visible columns and a becomes number 1.
    ASSERT_EQ(sm_prop_set_int(id_of(b), P_ROW_TITLES, 2), 0);
    EXPECT_EQ(grid_column_visible_at(b, 0), nullptr);
    EXPECT_EQ(grid_column_visible_at(b, 1), a);
    EXPECT_EQ(grid_column_visible_at(b, 2), c);
    EXPECT_EQ(grid_column_visible_at(b, 3), nullptr);
    // The title column answers index 0 and is skipped. The hidden one answers -1, but it is not
    // reported as skipped.
    struct Case {
        WIDGET_REC *w;
        int index, skipped;
    } cases[] = {{t, 0, 1}, {a, 1, 0}, {h, -1, 0}, {c, 2, 0}};
    for (const Case &k : cases) {
        EXPECT_EQ(grid_column_visible_index(k.w), k.index) << obj_name(k.w);
        EXPECT_EQ(grid_column_skipped(k.w), k.skipped) << obj_name(k.w);
    }
    /* titles 3 + 1, then a (7) fits in 15; c (6) would need 17 */
    EXPECT_EQ(grid_fitting_columns(b), 1);
    /* a new column among the visible ones: before c */
    WIDGET_REC *n = builder->widget(20, 0, 2, "n", 2);
    // Place 2 counts visible columns, so the new one goes directly before c even though a hidden
    // column stands earlier in the list.
    ASSERT_EQ(grid_member_insert_visible(b, n, 2), 0);
    EXPECT_EQ(grid_column_visible_at(b, 2), n);
    EXPECT_EQ(grid_column_visible_at(b, 3), c);
    EXPECT_LT(widget_fldno(n), widget_fldno(c));
    /* focus protection skips every column */
    ASSERT_EQ(sm_prop_set_int(id_of(b), P_FOCUS_PROTECTION, 1), 0);
    // This column was not skipped before the setting was turned on.
    EXPECT_EQ(grid_column_skipped(a), 1);
}

TEST_F(GridPropsTest, GridEditsServeColumnsWithoutTheirOwnAndACopyTakesTheSettings)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    ASSERT_EQ(grid_member_set(b, c, -1), 0);
    builder->edit(b, ED_ENTRY, "grid_entry");
    builder->edit(c, ED_ENTRY, "own_entry");
    /* the items are answered whole: length, type, then the text */
    auto text = [](unsigned char *p) { return std::string(p ? reinterpret_cast<char *>(p + 2) : "(none)"); };
    // The column has no entry edit of its own, so the grid's is answered.
    EXPECT_EQ(text(grid_member_ext_find(&a->elements[0], ED_ENTRY)), "grid_entry");
    // An edit on the column itself comes before the grid's.
    EXPECT_EQ(text(grid_member_ext_find(&c->elements[0], ED_ENTRY)), "own_entry");

    int id = id_of(b);
    ASSERT_EQ(sm_prop_set_int(id, P_ROW_TITLES, 1), 0);
    // Set so that the copy has something to leave out: this value describes the columns, and a
    // copy has none.
    ASSERT_EQ(sm_prop_set_int(id, P_ONSCREEN_COLUMNS, 1), 0);
    ASSERT_EQ(sm_prop_set_int(id, P_CIRCULAR, 1), 0);
    BOX_REC *copy = builder->box(12, 4, 15, 30);
    copy->box_flags = BX_GRID;
    ASSERT_EQ(grid_copy_settings(b, copy), 0);
    const GRID_EXT *from = grid_ext_of(b), *to = grid_ext_of(copy);
    // The copy's own corners, 12 and 15, would give 2 rows; the copied setting replaces what they
    // say.
    EXPECT_EQ(to->rows, from->rows);
    EXPECT_EQ(to->width, from->width);
    EXPECT_EQ(to->row_titles, 1);
    EXPECT_EQ(to->circular, 1);
    EXPECT_EQ(to->title_width, from->title_width);
    EXPECT_EQ(to->onscreen_columns, 0);
    // The column list belongs to the first grid. Sharing it would put the same widgets in two
    // grids.
    EXPECT_EQ(to->columns, nullptr);
}

TEST_F(GridPropsTest, HiddenGridsAndTheCurrentFieldOfAGrid)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    WIDGET_REC *a = builder->widget(12, 0, 6, "a", 2);
    WIDGET_REC *c = builder->widget(12, 20, 5, "c", 2);
    WIDGET_REC *out = builder->widget(20, 0, 5, "out");
    ASSERT_EQ(grid_member_set(b, a, -1), 0);
    ASSERT_EQ(grid_member_set(b, c, -1), 0);
    // The cursor has not been put in a column yet, so the grid does not hold the current field.
    EXPECT_EQ(grid_holds_current_field(b), 0);
    ASSERT_EQ(sm_o_gofield(widget_fldno(c), 2), 0);
    EXPECT_EQ(grid_holds_current_field(b), 1);
    c->ext_bits |= HIDDEN;
    EXPECT_EQ(grid_column_concealed(c), 1);
    // The cursor has not moved, but its column is now hidden, and a hidden column does not count
    // as holding the current field.
    EXPECT_EQ(grid_holds_current_field(b), 0);
    ASSERT_EQ(sm_gofield(widget_fldno(out)), 0);
    EXPECT_EQ(grid_holds_current_field(b), 0);
    EXPECT_EQ(grid_is_hidden(a), 0);
    // A widget in no grid has no grid that could be hidden, so the answer is 0 and not an error.
    EXPECT_EQ(grid_is_hidden(out), 0);
    ASSERT_EQ(box_hidden_state_set(b, 1), 0);
    // Hiding the box is enough for its columns to answer that their grid is hidden; the widget's
    // own hidden bit was not set.
    EXPECT_EQ(grid_is_hidden(a), 1);
}

} // namespace
