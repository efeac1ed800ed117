/*
 * Exercises grid columns on a real model and property layer over a recording platform: indexes,
 * moves, widths, scrolling and inserted rows. A hook placed in front of the window system notes
 * the column requests and passes everything on, so behaviour is unchanged while the tests see what
 * was told. Tests that need platform records call open, which builds the screen and then empties
 * the call record. Column changes rebuild those records at a flush, so they are looked up from the
 * model widget at each use.
 */
#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/platformops.h"
#include "korv/props/cells.h"
#include "korv/props/grid.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "focus.h"
#include "pi_fixture.h"
#include "pigrid.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "updates.h"
#include "workq.h"
#include "props_cells.h"

namespace {

// Each entry is the code times 10 plus the value, so a width request with value 4 ends in 4 and a
// move with value 0 ends in 0.
std::vector<int> g_told; /* requests a hook in front of the core was told */

int front_hook(int code, int value, void *data)
{
    if (code == WSR_COLUMN_MOVE || code == WSR_COLUMN_WIDTH)
        g_told.push_back(code * 10 + value);
    return sm_pi_window_system_hook(code, value, data);
}

/* A grid of four columns a, b, c, d (arrays of 3 elements over 20
   occurrences, 6 characters wide) on a screen built on the recording
   platform. */
class Grid : public PiTest {
  protected:
    // Held by pointer so that the screen is built after the model reset in SetUp and deleted
    // before the one in TearDown.
    ScreenBuilder *b = nullptr;
    BOX_REC *grid = nullptr;
    std::vector<WIDGET_REC *> cols;
    void SetUp() override
    {
        PiTest::SetUp();
        // The model and the properties are reset, installed and filled before the first widget is
        // made, since everything below builds on them.
        model_reset();
        props_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        b = new ScreenBuilder(24, 60);
        // The element serves as its own platform record, which gives it a non-null handle without
        // a real window.
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        grid = b->box(2, 1, 8, 40);
        // The box needs its grid flag and its extension before columns can join it.
        grid->box_flags = BX_GRID;
        ASSERT_EQ(grid_ext_create(grid), 0);
        for (const char *name : {"a", "b", "c", "d"}) {
            // Each column shows 3 elements of an array with 20 occurrences. Joining with -1 puts
            // the column last, so the loop yields the order a, b, c, d.
            WIDGET_REC *w = b->widget(4, 2, 6, name, 3);
            w->widget_type = 2;
            ASSERT_EQ(array_scroll_init(array_info_attach(w, 20, 0, 1)), 0);
            ASSERT_EQ(grid_member_set(grid, w, -1), 0);
            cols.push_back(w);
        }
        screen_fields_rebuild(b->screen());
        model().current_screen = b->screen();
        g_told.clear();
        // The hook goes in last, so the requests made while the grid is put together are not
        // noted.
        foundation_cells().ws_hook = front_hook;
    }
    void open()
    {
        ASSERT_EQ(sm_pi_screen_open(b->screen()), 0);
        sm_pi_flush();
        ASSERT_NE(sm_pi_group_of(grid), nullptr);
        platform->clear();
    }
    void TearDown() override
    {
        // The hook is removed before the screen closes, and the flush finishes the closing while
        // the builder still owns the records.
        foundation_cells().ws_hook = nullptr;
        sm_pi_screen_close(b->screen(), 0);
        sm_pi_flush();
        delete b;
        props_reset();
        model_reset();
        PiTest::TearDown();
    }
    GRID_EXT &settings() { return *grid_ext_of(grid); }
    // Walks the grid's own column list and names each widget by its place in cols, so the text
    // shows the order the grid holds and not the order of creation.
    std::string order()
    {
        std::string out;
        for (GRID_COLUMN *c = settings().columns; c; c = c->next)
            for (size_t i = 0; i < cols.size(); ++i)
                if (cols[i] == c->widget)
                    out += static_cast<char>('a' + i);
        return out;
    }
};

TEST_F(Grid, OnscreenColumnsCountVisibleMembersWithTheTitleColumnFirst)
{
    // With row titles the first visible column gets index -1 and the count starts after it. In the
    // last case a is hidden, so b is the title column, c is 0, d is 1, and two columns count as
    // visible.
    struct Case {
        int row_titles;
        int hidden; /* index of a hidden member, -1 none */
        std::vector<int> index; /* per member a, b, c, d */
        int visible;
    } const cases[] = {
        {0, -1, {0, 1, 2, 3}, 4},
        {2, -1, {-1, 0, 1, 2}, 3},
        {0, 1, {0, -1, 1, 2}, 3},
        {2, 0, {-1, -1, 0, 1}, 2},
    };
    for (const Case &c : cases) {
        /* hidden as the grid reads it */
        for (size_t i = 0; i < cols.size(); ++i)
            cols[i]->ext_bits = static_cast<uint16_t>(static_cast<int>(i) == c.hidden ? cols[i]->ext_bits | HIDDEN
                                                                                      : cols[i]->ext_bits & ~HIDDEN);
        settings().row_titles = c.row_titles;
        for (size_t i = 0; i < cols.size(); ++i) {
            int index = sm_pi_grid_column_index(cols[i]);
            EXPECT_EQ(index, c.index[i]) << c.row_titles << " hidden " << c.hidden << " member " << i;
            // Index -1 stands for both a hidden column and the title column, so the lookup back
            // from index to widget is left out for the hidden one.
            if (index >= 0 || (index == -1 && c.hidden != static_cast<int>(i))) {
                EXPECT_EQ(sm_pi_grid_column(grid, index), cols[i]) << i;
            }
        }
        EXPECT_EQ(sm_pi_grid_visible_columns(grid), c.visible) << c.row_titles << " hidden " << c.hidden;
    }
    settings().row_titles = 0;
    EXPECT_EQ(sm_pi_grid_column(grid, -1), nullptr) << "no title column without row titles";
    EXPECT_EQ(sm_pi_is_grid_column(cols[2]), 1);
    EXPECT_EQ(sm_pi_grid_of(cols[2]), grid);
}

TEST_F(Grid, GroupAnswersRowsAndColumnsFromItsSettings)
{
    open();
    PI_GROUP *g = sm_pi_group_of(grid);
    settings().rows = 0;
    settings().width = 0;
    widget_array(cols[0])->maximum = 20;
    EXPECT_EQ(sm_pi_group_grid_rows(g), 20) << "the occurrences when no rows are set";
    EXPECT_EQ(sm_pi_group_grid_width_columns(g), 4) << "the visible columns when no length is set";
    settings().rows = 5;
    settings().width = 30;
    EXPECT_EQ(sm_pi_group_grid_rows(g), 5);
    EXPECT_EQ(sm_pi_group_grid_width_columns(g), 30);
    // A group whose kind is not a grid is refused with -2, even though its box is one.
    PI_GROUP plain{};
    plain.kind = 0;
    plain.box = grid;
    EXPECT_EQ(sm_pi_group_grid_width_columns(&plain), -2);
    EXPECT_EQ(sm_pi_grid_column_widget(g, 1), sm_pi_widget_of(cols[1]));
    EXPECT_EQ(sm_pi_widget_grid(sm_pi_widget_of(cols[3])), g);
}

TEST_F(Grid, ColumnMoves)
{
    // The target is a place in the order before the move: a to 2 lands before c and gives bacd.
    // Answer 1 also covers a move that changes nothing, while 0 means refused; the hook hears of a
    // move when the order changed. With one frozen column, d to 0 stops at place 1 and gives adbc.
    struct Case {
        const char *column;
        int target;
        int frozen;
        int move_resize;
        bool design;
        int answer;
        const char *order;
        bool told;
    } const cases[] = {
        {"a", 2, 0, 1, false, 1, "bacd", true},  /* dropped before c */
        {"d", 0, 0, 1, false, 1, "dabc", true},
        {"b", 1, 0, 1, false, 1, "abcd", false}, /* its own place */
        {"b", 2, 0, 1, false, 1, "abcd", false}, /* just after itself */
        {"a", 3, 1, 1, false, 0, "abcd", false}, /* frozen */
        {"d", 0, 1, 1, false, 1, "adbc", true},  /* not into the frozen area */
        {"d", 0, 1, 1, true, 1, "dabc", true},   /* the editor may */
        {"c", 0, 0, 0, false, 0, "abcd", false}, /* the grid forbids it */
        {"c", 4, 0, 1, false, 1, "abdc", true},  /* to the end */
    };
    open();
    for (const Case &c : cases) {
        // Joining the columns again in turn, each at the end, restores abcd after the previous
        // case.
        for (WIDGET_REC *w : cols)
            grid_member_set(grid, w, -1);
        screen_fields_rebuild(b->screen());
        sm_pi_flush(); /* the members' records, made again */
        ASSERT_EQ(order(), "abcd");
        settings().frozen = c.frozen;
        settings().column_move_resize = static_cast<uint8_t>(c.move_resize);
        if (c.design)
            b->screen()->flags |= 0x8000;
        else
            b->screen()->flags &= ~0x8000u;
        g_told.clear();
        WIDGET_REC *w = cols[static_cast<size_t>(c.column[0] - 'a')];
        EXPECT_EQ(sm_pi_grid_column_move(sm_pi_widget_of(w), c.target), c.answer) << c.column << " to " << c.target;
        EXPECT_EQ(order(), c.order) << c.column << " to " << c.target;
        if (c.told)
            EXPECT_EQ(g_told, (std::vector<int>{WSR_COLUMN_MOVE * 10, WSR_COLUMN_WIDTH * 10 + 4})) << c.column;
        else
            EXPECT_TRUE(g_told.empty()) << c.column << " to " << c.target;
    }
    b->screen()->flags &= ~0x8000u;
}

TEST_F(Grid, ColumnWidthOutsideTheEditorIsTheOnscreenLength)
{
    open();
    settings().column_move_resize = 1;
    /* the column's record is made again by the flush that ends a change */
    EXPECT_EQ(sm_pi_grid_column_width(sm_pi_widget_of(cols[1]), 4), 1);
    EXPECT_EQ(cols[1]->elem_length, 4);
    EXPECT_EQ(widget_data_length(cols[1]), 6) << "the data keep their length";
    // A width of 50 is accepted but cut to the 6 characters of the data, so the answer is still 1.
    // A grid that forbids resizing answers 0 and leaves the length alone.
    EXPECT_EQ(sm_pi_grid_column_width(sm_pi_widget_of(cols[1]), 50), 1);
    EXPECT_EQ(cols[1]->elem_length, 6) << "never wider than the data";
    settings().column_move_resize = 0;
    EXPECT_EQ(sm_pi_grid_column_width(sm_pi_widget_of(cols[1]), 3), 0);
    EXPECT_EQ(cols[1]->elem_length, 6);
}

TEST_F(Grid, FirstShownRowScrollsTheGridFromColumnZero)
{
    open();
    PI_GROUP *g = sm_pi_group_of(grid);
    ASSERT_NE(g, nullptr);
    std::vector<void *> grids;
    platform->on(PO_GRID_TOP_ROW, [&grids](int, void *data) {
        grids.push_back(data);
        return 0;
    });
    // Occurrences count from 1 and grid rows from 0, so a first occurrence of 7 becomes top row 6.
    // The same request on column 1 must leave the grid where it is.
    EXPECT_EQ(sm_pi_update_queue_first_occ(&cols[1]->elements[0], 7), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_GRID_TOP_ROW), 0) << "column 1 does not scroll the grid";
    EXPECT_EQ(sm_pi_update_queue_first_occ(&cols[0]->elements[0], 7), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_GRID_TOP_ROW), (std::vector<int>{6}));
    EXPECT_EQ(grids, (std::vector<void *>{g}));
}

TEST_F(Grid, ARingScrolledElsewhereScrollsTheGridOnceFromColumnZero)
{
    open();
    ASSERT_NE(widget_array(cols[3])->ring_next, widget_array(cols[3])) << "a grid's columns scroll as one ring";
    std::vector<void *> grids;
    platform->on(PO_GRID_TOP_ROW, [&grids](int, void *data) {
        grids.push_back(data);
        return 0;
    });
    // The refill already counts from 0, so 5 arrives as row 5 unchanged. Coming from the last
    // column, it has to reach the grid through its group.
    sm_pi_element_refill(sm_pi_element_of_field(&cols[3]->elements[0]), 5);
    EXPECT_EQ(platform->values(PO_GRID_TOP_ROW), (std::vector<int>{5}));
    EXPECT_EQ(grids, (std::vector<void *>{sm_pi_group_of(grid)}));
    EXPECT_EQ(platform->count(PO_SET_TEXT) + platform->count(PO_SCROLL_TO), 0) << "columns are not filled one by one";
    platform->clear();
    sm_pi_element_refill(sm_pi_element_of_field(&cols[0]->elements[0]), 5);
    EXPECT_EQ(platform->count(PO_GRID_TOP_ROW), 0) << "column 0 itself scrolled the grid";
}

TEST_F(Grid, InsertedRowsSendTheirShownTextsAgain)
{
    open();
    ASSERT_EQ(sm_o_putfield(widget_fldno(cols[0]), 3, "x"), 0);
    ASSERT_EQ(sm_o_putfield(widget_fldno(cols[2]), 5, "y"), 0);
    // The two texts are sent here and the call record is emptied, so the texts noted later come
    // from the inserted rows.
    sm_pi_flush();
    platform->clear();
    /* the window shows occurrences 1-4 */
    platform->on(PO_VISIBLE_QUERY, [](int, void *data) {
        auto *r = static_cast<PI_VISIBLE_REQ *>(data);
        r->first = 0;
        r->count = 4;
        return 0;
    });
    std::vector<int> sent; /* column number * 10 + occurrence */
    platform->on(PO_SET_TEXT, [this, &sent](int, void *data) {
        auto *r = static_cast<PI_TEXT_REQ *>(data);
        // The request names an element, so the column number is found by going back to its model
        // widget: occurrence 3 of a is noted as 3 and occurrence 5 of c would be 25.
        for (size_t i = 0; i < cols.size(); ++i)
            if (r->element->widget->widget == cols[i])
                sent.push_back(static_cast<int>(i) * 10 + r->occurrence);
        return 0;
    });
    PI_GROUP *g = sm_pi_group_of(grid);
    // Three rows go in after row 2, so refilling starts at occurrence 3 and stops at 4, the last
    // one shown. The text in occurrence 5 lies below the window and is not sent.
    EXPECT_EQ(sm_pi_group_grid_rows_inserted(g, 2, 3), 0);
    EXPECT_EQ(platform->values(PO_GRID_ROWS), (std::vector<int>{3}));
    EXPECT_EQ(sent, (std::vector<int>{3})) << "only shown occurrences 3-4, and only texts that are not blank";
    sent.clear();
    // A failure from the platform is handed back to the caller and no texts are sent. A negative
    // row count answers 0 and refills nothing either.
    platform->answer(PO_GRID_ROWS, -2);
    EXPECT_EQ(sm_pi_group_grid_rows_inserted(g, 2, 3), -2);
    EXPECT_EQ(sm_pi_group_grid_rows_inserted(g, 2, -1), 0);
    EXPECT_TRUE(sent.empty()) << "nothing to refill";
}

} // namespace
