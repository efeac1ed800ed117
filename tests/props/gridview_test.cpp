/*
 * gridview_test.cpp - what a grid shows around its cells and how it moves
 * on the character terminal: row titles and column headings, horizontal
 * scrolling and bringing a cell into view, the view the painter draws,
 * and the mouse on the bars, borders and headings (events from a fake
 * mouse source, control calls recorded).
 */
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "korv/display/compose.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"
#include "props_fixture.h"
#include "entry_cells.h"

namespace {

enum { P_COLUMN_CLICK_ACTION = 147, PV_SORT = 1 };
enum { COLUMN_TITLE_EDIT = 92 };

/* Mouse events handed out in order; the last one repeats as released so
   that no drag loop can run on past the script. */
struct FakeMouse {
    GRID_MOUSE now{};
    std::deque<GRID_MOUSE> next;
    void (*waiting)() = nullptr; /* told each time the drag waits */
};
FakeMouse &fake()
{
    static FakeMouse f;
    return f;
}
int fake_now(GRID_MOUSE *m)
{
    *m = fake().now;
    return 0;
}
int fake_next(GRID_MOUSE *m)
{
    if (fake().waiting)
        fake().waiting();
    if (fake().next.empty())
        return -1;
    *m = fake().next.front();
    fake().next.pop_front();
    fake().now = *m;
    return 0;
}

std::vector<std::string> &calls()
{
    static std::vector<std::string> c;
    return c;
}
int record_call(const char *text)
{
    calls().push_back(text);
    return 0;
}

int hook_calls = 0;
int counting_hook(int, int, void *)
{
    ++hook_calls;
    return 0;
}

class GridViewTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        fake() = FakeMouse{};
        calls().clear();
        grid_mouse_source() = GridMouseSource{fake_now, fake_next};
        exec_cells().ctrl_call = record_call;
        /* shown at the display's top left corner */
        builder->screen()->origin_line = builder->screen()->origin_column = 0;
    }
    void TearDown() override
    {
        for (BOX_REC *b : hand_made)
            grid_ext_of(b)->columns = nullptr;
        grid_mouse_source_reset();
        exec_cells() = ExecCells{};
        PropsTest::TearDown();
    }
    BOX_REC *grid(int top, int left, int bottom, int right)
    {
        BOX_REC *b = builder->box(top, left, bottom, right);
        b->box_flags = BX_GRID;
        EXPECT_EQ(grid_ext_create(b), 0);
        return b;
    }
    /* Member columns of the given lengths, joined for real. */
    std::vector<WIDGET_REC *> members(BOX_REC *b, std::vector<int> lengths)
    {
        std::vector<WIDGET_REC *> out;
        for (size_t i = 0; i < lengths.size(); ++i) {
            std::string name = "col" + std::to_string(i + 1);
            WIDGET_REC *w = builder->widget(20, 0, lengths[i], name.c_str(), 1);
            w->widget_type = 2; /* single-line text, a column type */
            EXPECT_EQ(grid_member_set(b, w, -1), 0);
            out.push_back(w);
        }
        screen_fields_rebuild(builder->screen());
        return out;
    }
    /* Many columns linked by hand, for the heading texts alone. */
    void columns(BOX_REC *b, int count, int length)
    {
        nodes.assign(static_cast<size_t>(count), GRID_COLUMN{});
        for (int i = 0; i < count; ++i) {
            WIDGET_REC *w = builder->widget(0, 0, length, nullptr, 1);
            nodes[i] = GRID_COLUMN{i + 1 < count ? &nodes[i + 1] : nullptr, w, 0, length};
        }
        grid_ext_of(b)->columns = &nodes[0];
        hand_made.push_back(b);
    }
    std::string heading(BOX_REC *b, int n)
    {
        char buf[GRID_MAP_SIZE + 1];
        return grid_column_heading_text(b, n, buf) < 0 ? "<none>" : buf;
    }
    static GRID_MOUSE at(int line, int column, bool pressed, bool released = false)
    {
        GRID_MOUSE m{};
        m.line = line;
        m.column = column;
        m.pressed = pressed;
        m.released = released;
        return m;
    }
    void press(int line, int column, std::vector<GRID_MOUSE> then)
    {
        fake().now = at(line, column, true);
        fake().now.screen = builder->screen();
        for (GRID_MOUSE m : then) {
            m.screen = builder->screen();
            fake().next.push_back(m);
        }
    }

    std::vector<BOX_REC *> hand_made;
    std::vector<GRID_COLUMN> nodes;
};

TEST_F(GridViewTest, RowTitlesAreNumbersOfTheMaximumsWidthOrTheTitleColumnsValues)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    GRID_EXT *g = grid_ext_of(b);
    g->row_titles = 1;
    grid_layout_columns(b);
    char buf[16];
    EXPECT_EQ(grid_row_title_text(b, 7, buf), 3); /* 999 rows at most: 3 wide */
    EXPECT_STREQ(buf, "  7");
    g->max_occ = GRID_UNBOUNDED;
    grid_layout_columns(b);
    struct Case {
        int occurrence, answer;
        const char *text;
    } cases[] = {
        {1234, 5, " 1234"}, {123456, 5, "23456"}, {-1, -1, ""}, {0, 0, ""},
    };
    for (const Case &c : cases) {
        std::strcpy(buf, "");
        EXPECT_EQ(grid_row_title_text(b, c.occurrence, buf), c.answer) << c.occurrence;
        if (c.answer > 0) {
            EXPECT_STREQ(buf, c.text) << c.occurrence;
        }
    }
    EXPECT_EQ(grid_row_title_text(b, 3, nullptr), 5);
    /* the corner cell is blank once there are column headings */
    g->column_titles = 2;
    EXPECT_EQ(grid_row_title_text(b, 0, buf), 5);
    EXPECT_STREQ(buf, "     ");
    /* beyond the maximum and the rows: none */
    g->max_occ = 999;
    grid_layout_columns(b);
    EXPECT_EQ(grid_row_title_text(b, 1000, buf), -1);
    g->row_titles = 0;
    grid_layout_columns(b);
    EXPECT_EQ(grid_row_title_text(b, 1, buf), -1);

    /* the first column's values, cut to its width; blanks where none */
    g->row_titles = 2;
    auto cols = members(b, {4, 6});
    ASSERT_EQ(sm_o_putfield(cols[0]->elements[0].field_no, 2, "Oslo West"), 0);
    EXPECT_EQ(grid_row_title_text(b, 2, buf), 4);
    EXPECT_STREQ(buf, "Oslo");
    EXPECT_EQ(grid_row_title_text(b, 3, buf), 4);
    EXPECT_STREQ(buf, "    ");
}

TEST_F(GridViewTest, ColumnHeadingsAreNumbersLettersOrTitlesCentredInTheColumn)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    GRID_EXT *g = grid_ext_of(b);
    columns(b, 123, 2);
    g->column_titles = 2;
    struct Case {
        int n;
        const char *text;
    } letters[] = {{1, "A "}, {26, "Z "}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {0, "<none>"}, {-1, "<none>"}, {124, "<none>"}};
    for (const Case &c : letters)
        EXPECT_EQ(heading(b, c.n), c.text) << c.n;
    g->column_titles = 1;
    EXPECT_EQ(heading(b, 123), "3 "); /* 123 modulo 20 */
    EXPECT_EQ(heading(b, 7), "7 ");
    g->column_titles = 0;
    EXPECT_EQ(heading(b, 1), "<none>");

    BOX_REC *narrow = grid(9, 4, 15, 40);
    columns(narrow, 27, 1);
    grid_ext_of(narrow)->column_titles = 2;
    EXPECT_EQ(heading(narrow, 27), "A"); /* one character: the leading letter */
}

TEST_F(GridViewTest, TitleHeadingsAreCutOrCentred)
{
    BOX_REC *b = grid(1, 4, 7, 40);
    auto cols = members(b, {4, 7, 5});
    builder->edit(cols[0], COLUMN_TITLE_EDIT, "Quantity");
    builder->edit(cols[1], COLUMN_TITLE_EDIT, "Qty");
    grid_ext_of(b)->column_titles = 3;
    EXPECT_EQ(heading(b, 1), "Quan");
    EXPECT_EQ(heading(b, 2), "  Qty  ");
    EXPECT_EQ(heading(b, 3), "     "); /* no title: blanks */
    EXPECT_STREQ(grid_column_title(cols[2]), nullptr);
}

/* Width 20 over columns of 8, 8 and 30: the last column starts at 18 and
   the scroll can reach 29 (49 virtual columns less 20). */
TEST_F(GridViewTest, CellsRowTitlesAndHeadingsAsDataReferences)
{
    BOX_REC *b = grid(1, 4, 8, 40);
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 3;
    g->row_titles = 1;
    auto cols = members(b, {6, 3});
    builder->edit(cols[0], COLUMN_TITLE_EDIT, "City");
    /* stored data without the mask's literals, as at start-up */
    model_entry_cells_fill();
    int coded = id_of(cols[1]);
    ASSERT_EQ(sm_prop_set_int(coded, 307, 7), 0); /* keystroke_filter: edit mask */
    ASSERT_EQ(sm_prop_set_str(coded, 318, "\\9-\\9"), 0);
    grid_layout_columns(b);
    ASSERT_LT(g->rows, 9); /* occurrence 9 is not shown */
    ASSERT_EQ(sm_o_putfield(cols[0]->elements[0].field_no, 2, "Oslo"), 0);
    ASSERT_EQ(sm_o_putfield(cols[1]->elements[0].field_no, 2, "34"), 0);
    ASSERT_EQ(sm_o_putfield(cols[1]->elements[0].field_no, 9, "12"), 0);
    struct Case {
        int row, column;
        const char *text; /* null: no reference */
        int kind;
    } cases[] = {
        {0, 1, " City ", DR_HEADING}, {2, 0, "  2", DR_HEADING}, {0, 0, "   ", DR_HEADING},
        {2, 1, "Oslo", DR_SHOWN},     {2, 2, "3-4", DR_SHOWN},   {9, 2, "1-2", DR_OFFSCREEN},
        {9, 2, "1-2", DR_OFFSCREEN}, /* asked again: the store was left as it was */
        {0, 3, nullptr, 0},           {2, 3, nullptr, 0},        {-1, 1, nullptr, 0},
        {2000, 1, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        DATA_REF ref{};
        DATA_REF *r = grid_heading_value(&ref, b, c.row, c.column);
        if (!c.text) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_EQ(r, &ref);
        char out[GRID_MAP_SIZE + 1];
        int n = c.kind == DR_HEADING ? r->length : dataref_copy_text(out, r);
        const char *text = c.kind == DR_HEADING ? r->text : out;
        EXPECT_EQ(std::string(text, n > 0 ? static_cast<size_t>(n) : 0), c.text);
        EXPECT_EQ(dataref_base_kind(r), c.kind);
        dataref_release(r, 0);
    }
}

TEST_F(GridViewTest, ScreenRowsAndAreaColumnsMapToOccurrencesAndCells)
{
    BOX_REC *b = grid(1, 4, 8, 40);
    GRID_EXT *g = grid_ext_of(b);
    g->row_titles = 1;
    auto cols = members(b, {6, 3});
    grid_layout_columns(b);
    for (int o = 1; o <= 20; ++o)
        ASSERT_EQ(sm_o_putfield(cols[0]->elements[0].field_no, o, "x"), 0);
    ASSERT_GT(sm_rscroll(cols[0]->elements[0].field_no, 3), 0);
    /* row titles 3 wide and a separator, then 6 + separator, 3 + separator */
    ASSERT_EQ(g->title_width, 3);
    struct Case {
        int row, index, occurrence, member, position;
    } cases[] = {{1, 4, 4, 1, 0}, {2, 9, 5, 1, 5}, {5, 11, 8, 2, 0}, {1, 13, 4, 2, 2}, {1, 1, 4, 0, 0}};
    for (const Case &c : cases) {
        int row = c.row, column = c.index, position = -1;
        ASSERT_EQ(grid_cell_map(b, &row, &column, &position), 0) << c.index;
        EXPECT_EQ(row, c.occurrence) << c.index;
        EXPECT_EQ(column, c.member) << c.index;
        if (c.member) {
            EXPECT_EQ(position, c.position) << c.index;
        }
    }
    int column = g->width;
    EXPECT_EQ(grid_cell_map(b, nullptr, &column, nullptr), -1);
    /* the title column is no data column: members count from the next */
    g->row_titles = 2;
    grid_layout_columns(b);
    column = 0;
    ASSERT_EQ(grid_cell_map(b, nullptr, &column, nullptr), 0);
    EXPECT_EQ(column, 0);
    column = 7;
    ASSERT_EQ(grid_cell_map(b, nullptr, &column, nullptr), 0);
    EXPECT_EQ(column, 1);
}

TEST_F(GridViewTest, TheDataWidthCountsCellCharactersAndTheAreaLeftOver)
{
    BOX_REC *b = grid(1, 4, 8, 40);
    GRID_EXT *g = grid_ext_of(b);
    g->row_titles = 1;
    members(b, {6, 3});
    grid_layout_columns(b);
    /* 6 and 3 characters; after the second column's separator the rest
       of the area but one column */
    int rest = g->width - (g->title_width + 1) - 7 - 4;
    EXPECT_EQ(grid_columns_width(b), 9 + rest - 1);
    BOX_REC *narrow = grid(10, 0, 14, 12);
    grid_ext_of(narrow)->row_titles = 0;
    members(narrow, {8, 8});
    grid_layout_columns(narrow);
    /* the second column only as far as the area reaches */
    EXPECT_EQ(grid_columns_width(narrow), grid_ext_of(narrow)->width - 1);
}

TEST_F(GridViewTest, StepsGoColumnByColumnAndPastTheLastStartToTheMaximum)
{
    BOX_REC *b = grid(1, 0, 7, 21);
    members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    ASSERT_EQ(g->width, 20);
    ASSERT_EQ(g->max_scroll, 29);
    int thumb = -1;
    grid_hscroll_geometry(b, nullptr, nullptr, nullptr, &thumb);
    EXPECT_EQ(thumb, 1);
    const int right[] = {9, 18, 29, 29};
    for (int expect : right) {
        grid_hscroll_step(b, 1);
        EXPECT_EQ(g->scroll, expect);
    }
    grid_hscroll_geometry(b, nullptr, nullptr, nullptr, &thumb);
    EXPECT_EQ(thumb, 18); /* the last track cell */
    EXPECT_LT(g->thumb, 0); /* kept until the next change */
    const int left[] = {18, 9, 0, 0};
    for (int expect : left) {
        grid_hscroll_step(b, 0);
        EXPECT_EQ(g->scroll, expect);
    }
    grid_hscroll_step(b, 1);
    grid_hscroll_geometry(b, nullptr, nullptr, nullptr, &thumb);
    EXPECT_EQ(thumb, 9 * 18 / 29 + 1);
}

TEST_F(GridViewTest, TheCursorsCellIsScrolledIntoViewWithTheLeastMovement)
{
    BOX_REC *b = grid(1, 0, 7, 21);
    auto cols = members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    FIELD_REC *e = &cols[2]->elements[0];
    /* the wide column's first character is in view: a column wider than
       the area is not scrolled for */
    cols[2]->cursor_offset = 0;
    grid_show_cell(e);
    EXPECT_EQ(g->scroll, 0);
    EXPECT_EQ(g->shown_field, e->field_no);
    /* the cursor at character 25 of the wide column */
    cols[2]->cursor_offset = 25;
    grid_show_cell(e);
    EXPECT_EQ(g->scroll, 25 + 18 - 20 + 1);
    EXPECT_EQ(grid_cursor_column(e, 25), e->column + 19);
    /* back to the first column: its start comes into view */
    cols[0]->cursor_offset = 3;
    grid_show_cell(&cols[0]->elements[0]);
    EXPECT_EQ(g->scroll, 0);
}

TEST_F(GridViewTest, TheViewFollowsTheScrollWithPartColumnsAndHeadings)
{
    BOX_REC *b = grid(1, 0, 9, 21);
    auto cols = members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 2;
    g->column_separators = 1;
    const std::string a = "   A    ", bb = "   B    ", c = std::string(14, ' ') + "C" + std::string(15, ' ');
    struct Case {
        int scroll;
        int columns;
        struct {
            WIDGET_REC *member;
            int width, first_char;
            std::string title;
        } c[3];
    } cases[] = {
        {0, 3, {{cols[0], 8, 0, a}, {cols[1], 8, 0, bb}, {cols[2], 2, 0, c}}},
        {12, 2, {{cols[1], 5, 3, bb}, {cols[2], 14, 0, c}}},
        {9, 2, {{cols[1], 8, 0, bb}, {cols[2], 11, 0, c}}},
    };
    for (const Case &k : cases) {
        grid_hscroll_set(b, k.scroll);
        GRID_VIEW v{};
        ASSERT_EQ(grid_view_fill(b, &v), 1);
        ASSERT_EQ(v.columns, k.columns) << k.scroll;
        for (int i = 0; i < k.columns; ++i) {
            EXPECT_EQ(v.member[i], k.c[i].member) << k.scroll << " " << i;
            EXPECT_EQ(v.width[i], k.c[i].width) << k.scroll << " " << i;
            EXPECT_EQ(v.first_char[i], k.c[i].first_char) << k.scroll << " " << i;
            EXPECT_EQ(v.title[i], k.c[i].title) << k.scroll << " " << i;
        }
        EXPECT_EQ(v.titles, 1);
        EXPECT_EQ(v.hbar_left, 1);
        EXPECT_EQ(v.hbar_width, 20);
    }
}

/* The separators written into the display line, as a string of the
   grid's inner columns ('|' a separator, '.' untouched). */
std::string separator_line(BOX_REC *b, int from, int to)
{
    line_fill_span(0, 79, 0, '.', 80, 0);
    grid_paint_separators(b, from, to, '|', 7);
    const unsigned char *chars = display_compose_chars();
    return std::string(reinterpret_cast<const char *>(chars) + b->left + 1,
                       static_cast<size_t>(b->right - b->left - 1));
}

TEST_F(GridViewTest, SeparatorsFallAfterTitlesAndColumnsAsTheyScroll)
{
    BOX_REC *b = grid(1, 2, 9, 23);
    members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    ASSERT_EQ(g->width, 20);
    struct Case {
        int row_titles, scroll, from, to;
        const char *line;
    } cases[] = {
        {0, 0, 0, 79, "........|........|.."},
        {0, 3, 0, 79, ".....|........|....."}, /* the first column cut by the scroll */
        {0, 12, 0, 79, ".....|.............."},
        {0, 0, 12, 79, ".................|.."}, /* from..to clips */
        {0, 0, 0, 11, "........|..........."},
        {1, 0, 0, 79, "...|........|......."}, /* row numbers 3 wide, then the columns */
    };
    for (const Case &c : cases) {
        g->row_titles = c.row_titles;
        grid_layout_columns(b);
        grid_hscroll_set(b, c.scroll);
        EXPECT_EQ(separator_line(b, c.from, c.to), c.line) << c.row_titles << " " << c.scroll << " " << c.from;
    }
}

TEST_F(GridViewTest, AHeadingClickedRunsTheClickActionOnceAndAShortDragNothing)
{
    BOX_REC *b = grid(1, 0, 9, 21);
    auto cols = members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 3;
    g->column_move_resize = 1;
    int id = id_of(cols[1]);
    ASSERT_EQ(sm_prop_set_int(id, P_COLUMN_CLICK_ACTION, PV_SORT), 0);
    int heading_row = b->top + 1, col_b = b->left + 1 + 9 + 2;
    press(heading_row, col_b, {at(heading_row, col_b, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], "sm_obj_sort_auto(" + std::to_string(id) + ")");
    /* over and back: no click, no move */
    calls().clear();
    press(heading_row, col_b, {at(heading_row, col_b + 1, false), at(heading_row, col_b, false), at(heading_row, col_b, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(grid_column_index(cols[1]), 2);
    /* a column without a click action runs nothing */
    press(heading_row, b->left + 2, {at(heading_row, b->left + 2, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_TRUE(calls().empty());
}

TEST_F(GridViewTest, AHeadingDraggedOverAnotherMovesTheColumnThere)
{
    BOX_REC *b = grid(1, 0, 9, 30);
    auto cols = members(b, {4, 4, 4});
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 1;
    g->column_move_resize = 1;
    int heading_row = b->top + 1;
    /* the first column's heading to the third column */
    int from = b->left + 2, to = b->left + 1 + 10 + 1;
    press(heading_row, from, {at(heading_row, to, false), at(heading_row, to, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(grid_column_index(cols[0]), 3);
    EXPECT_EQ(grid_column_index(cols[1]), 1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(GridViewTest, ABorderDraggedResizesTheColumnBeforeItPastHiddenOnes)
{
    BOX_REC *b = grid(1, 0, 9, 40);
    auto cols = members(b, {4, 3, 5, 6});
    cols[1]->ext_bits |= HIDDEN;
    grid_layout_columns(b);
    GRID_EXT *g = grid_ext_of(b);
    g->column_move_resize = 1;
    /* shown: 4 at 0, 5 at 5, 6 at 11; the border after the third list
       column lies at data index 10 */
    int border = b->left + 1 + 10, row = b->top + 2;
    press(row, border, {at(row, border + 2, false), at(row, border + 2, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(cols[2]->elem_length, 7);
    EXPECT_EQ(cols[1]->elem_length, 3);
    EXPECT_EQ(cols[3]->elem_length, 6);
}

/* The "*" marks on the screen each time the drag waited, as
   "row,column" texts in screen order. */
std::vector<std::string> &marks_seen()
{
    static std::vector<std::string> seen;
    return seen;
}
SCREEN_REC *marked_screen = nullptr;
std::string marks_now()
{
    std::string out;
    for (REGION_REC *r = marked_screen->regions; r; r = r->next)
        if (r->length == 1 && r->text[0] == '*')
            out += (out.empty() ? "" : " ") + std::to_string(r->row) + "," + std::to_string(r->column) +
                   (r->attribute == 135 ? "" : "?");
    return out;
}
void record_marks() { marks_seen().push_back(marks_now()); }

TEST_F(GridViewTest, MarksFollowTheDraggedBorderOrHeadingAndGoAfterwards)
{
    BOX_REC *b = grid(1, 0, 9, 30);
    auto cols = members(b, {4, 4, 4});
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 1;
    g->column_move_resize = 1;
    marked_screen = builder->screen();
    fake().waiting = record_marks;
    /* the border after the first column lies at screen column 5 */
    int row = b->top + 3;
    marks_seen().clear();
    press(row, 5, {at(row, 7, false), at(row, 7, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(marks_seen(), (std::vector<std::string>{"2,5 8,5", "2,7 8,7"})) << "two at once, then following";
    EXPECT_EQ(marks_now(), "") << "gone after the drag";
    EXPECT_EQ(cols[0]->elem_length, 6);
    /* the second heading (columns 8..11) dragged one column right: marks
       at its edges only once it moved */
    marks_seen().clear();
    int heading = b->top + 1;
    press(heading, 9, {at(heading, 10, false), at(heading, 10, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(marks_seen(), (std::vector<std::string>{"", "2,9 2,12 8,9 8,12"}));
    EXPECT_EQ(marks_now(), "");
    /* a heading clicked leaves no mark behind */
    marks_seen().clear();
    press(heading, 9, {at(heading, 9, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(marks_seen(), std::vector<std::string>{""});
    EXPECT_EQ(marks_now(), "");
}

TEST_F(GridViewTest, TheThumbDraggedToTheLastTrackCellReachesTheMaximumExactly)
{
    BOX_REC *b = grid(1, 0, 9, 21);
    members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    int bar_row = b->bottom, s = 0, n = 0, k = 0;
    grid_hscroll_geometry(b, nullptr, &s, &n, &k);
    ASSERT_EQ(k, 1);
    int e = s + n - 1;
    press(bar_row, s + 1, {at(bar_row, s + 5, false), at(bar_row, e - 1, false), at(bar_row, e - 1, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(g->scroll, g->max_scroll);
    EXPECT_EQ(g->thumb, -(n - 2));
    /* the left arrow steps back one column */
    press(bar_row, s, {});
    fake().now.pressed = true;
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(g->scroll, 18);
}

TEST_F(GridViewTest, TheVerticalBarsArrowsScrollTheRows)
{
    BOX_REC *b = grid(1, 0, 7, 21); /* 5 rows */
    auto cols = members(b, {8, 8});
    for (int o = 1; o <= 12; ++o)
        ASSERT_EQ(sm_o_putfield(cols[0]->elements[0].field_no, o, std::to_string(o).c_str()), 0);
    ARRAY_INFO *info = widget_array(cols[0]);
    ASSERT_NE(info, nullptr);
    int down = b->top + 1 + 4;
    press(down, b->right, {});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(info->first_shown, 2);
    press(b->top + 1, b->right, {});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(info->first_shown, 1);
    /* below the thumb pages down by the track's length */
    press(b->top + 1 + 3, b->right, {});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(info->first_shown, 3);
}

/* The second press of a double click comes with the button up and no
   release after it: it still steps, and a heading runs its action without
   waiting for a drag. */
TEST_F(GridViewTest, TheSecondPressOfADoubleClickCountsAsAClick)
{
    BOX_REC *b = grid(1, 0, 9, 21);
    auto cols = members(b, {8, 8, 30});
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 3;
    g->column_move_resize = 1;
    ASSERT_EQ(sm_prop_set_int(id_of(cols[1]), P_COLUMN_CLICK_ACTION, PV_SORT), 0);
    int s = 0, n = 0;
    grid_hscroll_geometry(b, nullptr, &s, &n, nullptr);
    press(b->bottom, s + n - 1, {});
    fake().now.pressed = false;
    EXPECT_EQ(grid_mouse_click(1), 0);
    EXPECT_EQ(g->scroll, 9);
    /* scrolled by one column: the second column stands first */
    int heading_row = b->top + 1, col_b = b->left + 1 + 2;
    /* a move queued behind it would have made it a drag */
    press(heading_row, col_b, {at(heading_row, col_b + 3, false), at(heading_row, col_b + 3, false, true)});
    fake().now.pressed = false;
    EXPECT_EQ(grid_mouse_click(1), 0);
    EXPECT_EQ(calls().size(), 1u);
    EXPECT_EQ(fake().next.size(), 2u);
    /* a plain event without a press is not taken */
    fake().now.pressed = false;
    EXPECT_EQ(grid_mouse_click(0), 1);
}

TEST_F(GridViewTest, DataCellsAndAWindowSystemLeaveTheEventToOthers)
{
    BOX_REC *b = grid(1, 0, 9, 21);
    members(b, {8, 8});
    grid_ext_of(b)->column_move_resize = 1;
    press(b->top + 3, b->left + 3, {});
    EXPECT_EQ(grid_mouse_press(), 1); /* a data cell: the cursor goes there */
    press(12, 50, {});
    EXPECT_EQ(grid_mouse_press(), 1); /* outside every grid */
    foundation_cells().ws_hook = counting_hook;
    press(b->bottom, b->left + 3, {});
    EXPECT_EQ(grid_mouse_press(), 1);
    EXPECT_EQ(grid_ext_of(b)->scroll, 0);
}

} // namespace

namespace {
/* The click runs the real sort: the rows follow the column clicked. */
int sort_call(const char *text)
{
    int id = 0;
    if (std::sscanf(text, "sm_obj_sort_auto(%d)", &id) != 1)
        return -1;
    return sm_obj_sort_auto(id);
}

TEST_F(GridViewTest, AClickOnASortingHeadingSortsTheRowsAndTurnsTheDirection)
{
    BOX_REC *b = grid(1, 0, 7, 30);
    auto cols = members(b, {4, 6});
    GRID_EXT *g = grid_ext_of(b);
    g->column_titles = 3;
    g->column_move_resize = 1;
    const char *names[] = {"Cid", "Al", "Bo"};
    for (int o = 1; o <= 3; ++o) {
        ASSERT_EQ(sm_o_putfield(cols[0]->elements[0].field_no, o, std::to_string(o).c_str()), 0);
        ASSERT_EQ(sm_o_putfield(cols[1]->elements[0].field_no, o, names[o - 1]), 0);
    }
    ASSERT_EQ(sm_prop_set_int(id_of(cols[1]), P_COLUMN_CLICK_ACTION, PV_SORT), 0);
    exec_cells().ctrl_call = sort_call;
    int heading_row = b->top + 1, name_col = b->left + 1 + 5 + 1;
    auto column = [&](WIDGET_REC *w) {
        std::string s;
        for (int o = 1; o <= 3; ++o)
            s += std::string(sm_o_fptr(w->elements[0].field_no, o)) + ";";
        return s;
    };
    press(heading_row, name_col, {at(heading_row, name_col, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(column(cols[1]), "Al;Bo;Cid;");
    EXPECT_EQ(column(cols[0]), "2;3;1;");
    press(heading_row, name_col, {at(heading_row, name_col, false, true)});
    EXPECT_EQ(grid_mouse_press(), 0);
    EXPECT_EQ(column(cols[1]), "Cid;Bo;Al;");
    GRID_VIEW v{};
    ASSERT_EQ(grid_view_fill(b, &v), 1);
    EXPECT_EQ(v.arrow[1], 0); /* shown, pointing down */
    EXPECT_EQ(v.arrow[0], -1);
}
} // namespace
