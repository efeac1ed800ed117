/*
 * gridcells_test.cpp - after start-up, data entry and validation see a
 * real grid (a group box whose columns are arrays): the grid's entry, exit
 * and row functions run as the cursor comes and goes, Tab passes over a
 * hidden grid and one with focus protection, a grid marked
 * no_validation leaves its columns unchecked, and shrinking a window fits
 * a grid to the rows that hold data.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "installers.h"
#include "korv/bitop.h"
#include "korv/display.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/startup.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/props/grid.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"
#include "scripted_driver.h"

namespace {

/* Edit types of a grid's functions; the installed list of grid functions. */
enum { FE_CPROG = 37, FX_CPROG = 50, GRE_CPROG = 94, GRX_CPROG = 95, GRID_FUNCTIONS = 29 };

std::vector<std::string> &events()
{
    static std::vector<std::string> e;
    return e;
}

/* A grid function: its name, and the row for row functions. */
int record(const char *what, int row, int context)
{
    std::string phase = (context & K_ENTRY) ? " entry" : (context & K_EXIT) ? " exit" : " ?";
    events().push_back(what + phase + (row ? " " + std::to_string(row) : ""));
    return 0;
}
int grid_function(int, int row, int context) { return record("grid", row, context); }
int row_function(int, int row, int context) { return record("row", row, context); }

void after_start_up_reset()
{
    model().current_screen = nullptr;
    keys_reset();
    model_reset();
    startup_reset();
}

class GridCells : public ::testing::Test {
  protected:
    void SetUp() override
    {
        installers_run();
        events().clear();
        static FNC_ENTRY functions[] = {
            {const_cast<char *>("on_grid"), reinterpret_cast<sm_func_t>(grid_function), 0, 0, 0, 0},
            {const_cast<char *>("on_row"), reinterpret_cast<sm_func_t>(row_function), 0, 0, 0, 0},
        };
        int count = 2;
        sm_install(GRID_FUNCTIONS, functions, &count);
    }
    void TearDown() override
    {
        int none = 0;
        sm_install(GRID_FUNCTIONS, nullptr, &none);
        after_start_up_reset();
    }
    /* Field "before", a grid of two columns of three rows, field "after". */
    void build()
    {
        before = b.widget(1, 0, 5, "before");
        grid = b.box(3, 0, 8, 30);
        grid->box_flags = BX_GRID;
        ASSERT_EQ(grid_ext_create(grid), 0);
        GRID_EXT *g = grid_ext_of(grid);
        g->rows = 3;
        g->max_occ = 3;
        for (const char *name : {"one", "two"}) {
            WIDGET_REC *w = b.widget(4, 0, 6, name, 3);
            w->widget_type = 2; /* single-line text, a column type */
            ASSERT_EQ(grid_member_set(grid, w, -1), 0);
            columns.push_back(w);
        }
        after = b.widget(10, 0, 5, "after");
        screen_fields_rebuild(b.screen());
        model().current_screen = b.screen();
        sm_gofield(1);
    }
    static void input(std::initializer_list<int> keys)
    {
        std::vector<int> k(keys);
        sm_ungetkey(KEY_QUIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        while (sm_input(IN_AUTO) != KEY_QUIT) {
        }
    }
    static WIDGET_REC *cursor_widget()
    {
        FIELD_REC *e = model().current_screen->cur_field;
        return e ? e->widget : nullptr;
    }
    ScriptedDriver driver;
    ScreenBuilder b;
    BOX_REC *grid = nullptr;
    WIDGET_REC *before = nullptr, *after = nullptr;
    std::vector<WIDGET_REC *> columns;
};

/* The grid's entry and exit functions run once as the cursor enters and
 * leaves it, its row functions on every change of row. */
TEST_F(GridCells, EntryExitAndRowFunctionsRunAsTheCursorMoves)
{
    build();
    b.edit(grid, FE_CPROG, "on_grid");
    b.edit(grid, FX_CPROG, "on_grid");
    b.edit(grid, GRE_CPROG, "on_row");
    b.edit(grid, GRX_CPROG, "on_row");
    input({TAB});
    EXPECT_EQ(cursor_widget(), columns[0]);
    EXPECT_EQ(events(), (std::vector<std::string>{"grid entry", "row entry 1"}));
    events().clear();
    input({TAB});
    EXPECT_EQ(cursor_widget(), columns[1]);
    EXPECT_EQ(events(), std::vector<std::string>{}) << "another column of the same row";
    input({DARR});
    EXPECT_EQ(events(), (std::vector<std::string>{"row exit 1", "row entry 2"}));
    EXPECT_EQ(grid_ext_of(grid)->current_occ, 2) << "the row entered is the grid's current row";
    events().clear();
    sm_gofield(after->elements[0].field_no);
    input({});
    EXPECT_EQ(cursor_widget(), after);
    EXPECT_EQ(events(), (std::vector<std::string>{"row exit 2", "grid exit"}));
}

/* The grid's current cell follows the cursor into a column at any row,
 * also when the model moves the cursor without the data-entry loop. */
TEST_F(GridCells, TheGridsCurrentRowFollowsTheCursorIntoAColumn)
{
    build();
    for (int row : {3, 1, 2}) {
        sm_o_gofield(columns[1]->elements[0].field_no, row);
        EXPECT_EQ(cursor_widget(), columns[1]);
        EXPECT_EQ(grid_ext_of(grid)->current_occ, row) << "row " << row;
    }
    sm_gofield(after->elements[0].field_no);
    EXPECT_EQ(grid_ext_of(grid)->current_occ, 2) << "a field outside leaves the grid's row";
}

/* A hidden column leaves the grid's visible columns and comes back when
 * shown. */
TEST_F(GridCells, AHiddenColumnLeavesTheGridsVisibleColumns)
{
    build();
    ASSERT_EQ(grid_data_column_count(grid), 2);
    obj_hidden_state_set(columns[1], 1);
    EXPECT_EQ(grid_column_hidden(columns[1]), 1);
    EXPECT_EQ(grid_data_column_count(grid), 1);
    obj_hidden_state_set(columns[1], 0);
    EXPECT_EQ(grid_column_hidden(columns[1]), 0);
    EXPECT_EQ(grid_data_column_count(grid), 2);
}

/* Hiding a column lays the grid out again: the column after it moves to
 * the hidden one's place, and back when it is shown. */
TEST_F(GridCells, HidingAColumnMovesTheColumnsAfterIt)
{
    build();
    GRID_COLUMN *first = grid_ext_of(grid)->columns;
    ASSERT_TRUE(first && first->next);
    GRID_COLUMN *second = first->next;
    int32_t first_offset = first->offset, shown_offset = second->offset;
    ASSERT_GT(shown_offset, first_offset);
    obj_hidden_state_set(columns[0], 1);
    EXPECT_EQ(first->col_width, 0);
    EXPECT_EQ(second->offset, first_offset) << "the second column takes the first one's place";
    obj_hidden_state_set(columns[0], 0);
    EXPECT_EQ(second->offset, shown_offset);
}

/* Tab passes over the columns of a grid that is hidden or takes no cursor. */
TEST_F(GridCells, TabPassesOverAHiddenGridAndOneWithFocusProtection)
{
    const struct {
        const char *what;
        void (*set)(BOX_REC *grid);
        bool enters;
    } cases[] = {
        {"a plain grid", [](BOX_REC *) {}, true},
        {"a hidden grid", [](BOX_REC *g) { box_hidden_state_set(g, 1); }, false},
        {"focus protection", [](BOX_REC *g) { grid_ext_of(g)->focus_protection = 1; }, false},
    };
    build();
    for (const auto &c : cases) {
        box_hidden_state_set(grid, 0);
        grid_ext_of(grid)->focus_protection = 0;
        c.set(grid);
        sm_gofield(1);
        input({});
        input({TAB});
        EXPECT_EQ(cursor_widget(), c.enters ? columns[0] : after) << c.what;
    }
}

/* A required, empty column fails validation unless its grid is marked
 * no_validation. */
TEST_F(GridCells, AGridMarkedNoValidationLeavesItsColumnsUnchecked)
{
    build();
    int field = columns[0]->elements[0].field_no;
    sm_bitop(field, BIT_SET, N_REQD);
    for (int off : {0, 1}) {
        grid_ext_of(grid)->no_validation = static_cast<uint8_t>(off);
        if (!off)
            driver.type(" "); /* acknowledges the error message */
        EXPECT_EQ(sm_fval(field), off ? 0 : -1) << "no_validation " << off;
    }
}

/* Shrinking the window fits the grid to its one data row: the rows its
 * frame no longer covers go, and the field below moves up (the cell was
 * empty: a grid kept its size). */
TEST_F(GridCells, ShrinkingTheWindowFitsTheGridToItsDataRows)
{
    build();
    ASSERT_EQ(sm_o_putfield(columns[0]->elements[0].field_no, 1, "x"), 0);
    SCREEN_REC *s = b.screen();
    window_state().display_top = s;
    int old_lines = s->lines, old_bottom = grid->bottom;
    int after_row = after->elements[0].row;
    sm_shrink_to_fit();
    window_state().display_top = nullptr;
    const GRID_EXT *g = grid_ext_of(grid);
    EXPECT_EQ(g->rows, 1);
    EXPECT_EQ(g->width, 13) << "two columns of 6 and the separator between them";
    EXPECT_EQ(grid->bottom, grid->top + 2) << "its frame, the data row, its frame";
    int gone = old_bottom - grid->bottom;
    EXPECT_EQ(gone, 3);
    EXPECT_EQ(after->elements[0].row, after_row - gone);
    EXPECT_EQ(s->lines, old_lines - gone);
}

} // namespace
