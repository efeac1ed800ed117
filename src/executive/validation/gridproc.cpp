/*
 * gridproc.cpp - entry and exit of a grid and of a grid row: the hooks and
 * the grid's functions, and the entered grid and row of the screen.
 */
#include "fieldval.h"
#include "inputstate.h"
#include "korv/executive/gridservices.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "valstate.h"

namespace {

// Runs the hooks and named functions that go with entering and leaving a grid or one of its rows
// on the current screen. The entry functions find the grid through the screen's current field and
// record it, or its row, in the screen's entered position. The exit functions work from that
// record alone, so leaving does nothing where no entry was recorded. Row exit takes its grid from
// the same record, so it has to run before grid exit clears it.
enum { FE_CPROG = 37, FX_CPROG = 50, GRE_CPROG = 94, GRX_CPROG = 95 };
enum : uint32_t { SF_DESIGN = 0x8000 };

ValidationCells &cells() { return validation_state().cells; }
SCREEN_REC *current() { return model().current_screen; }

const char *edit_text(BOX_REC *grid, int type)
{
    edit_item *item = grid ? edit_find(obj_ext_chain(grid), type) : nullptr;
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}

FIELD_REC *first_element(BOX_REC *grid)
{
    auto first = grid_services().grid_first_column;
    WIDGET_REC *column = first ? first(grid) : nullptr;
    return column ? &column->elements[0] : nullptr;
}

// Answers 0 for a null element, so the result of first_element can be passed on unchecked when a
// grid has no column.
int field_of(FIELD_REC *e) { return e ? e->field_no : 0; }

void debug(int event, BOX_REC *grid, int row)
{
    if (cells().debugger)
        cells().debugger(DBG_GRID, event, grid, row);
}

int java(int request, BOX_REC *grid, int field, int row, int context)
{
    return cells().java_event ? cells().java_event(request, grid, field, row, context) : 0;
}

void entered_grid_set(SCREEN_REC *s, BOX_REC *grid)
{
    CURSOR_POS p = screen_entered(s);
    p.grid = grid;
    screen_entered_set(s, p);
}

// Row 0 means that no row is entered; grid_row_exit_run relies on this.
void entered_row_set(SCREEN_REC *s, int row)
{
    CURSOR_POS p = screen_entered(s);
    p.grid_row = row;
    screen_entered_set(s, p);
}

} // namespace

int grid_entry_run(int context)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = s ? s->cur_field : nullptr;
    BOX_REC *grid = e ? grid_holding(e->widget) : nullptr;
    if (!grid)
        return 0;
    entered_grid_set(s, grid);
    debug(DBG_ENTRY, grid, 0);
    context |= K_ENTRY;
    FIELD_REC *first = first_element(grid);
    int hook = java(JV_GRID_ENTRY, grid, field_of(first), first ? elem_occurrence(first) : 0, context);
    int function = grid_function_call(edit_text(grid, FE_CPROG), field_of(first), 0, context, 0);
    // The function has run whatever the hook answered; a non-zero hook result only takes
    // precedence. Hook 0 and function -2 give -2, hook 1 and function -2 give 1.
    return hook ? hook : function;
}

int grid_row_entry_run(int context)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = s ? s->cur_field : nullptr;
    BOX_REC *grid = e ? grid_holding(e->widget) : nullptr;
    if (!grid)
        return 0;
    int row = elem_occurrence(e);
    // Recorded before the design test, so a design screen still tracks its row although nothing is
    // called for it.
    entered_row_set(s, row);
    if (s->flags & SF_DESIGN)
        return 0;
    debug(DBG_ROW_ENTRY, grid, row);
    context |= K_ENTRY;
    int hook = java(JV_ROW_ENTRY, grid, e->field_no, row, context);
    const char *name = edit_text(grid, GRE_CPROG);
    // Without a row entry function the grid's row is not set and the field event is not raised.
    if (!name)
        return hook;
    if (auto row_set = grid_services().grid_row_set)
        row_set(grid, row);
    FIELD_REC *first = first_element(grid);
    if (cells().tm_field_event)
        cells().tm_field_event(TM_FIELD_ENTRY, context, field_of(first), row, nullptr);
    int function = grid_function_call(name, field_of(first), row, context, 1);
    return hook ? hook : function;
}

int grid_exit_run(int context, int validate)
{
    SCREEN_REC *s = current();
    BOX_REC *grid = s ? screen_entered(s).grid : nullptr;
    if (!grid)
        return 0;
    if (s->flags & SF_DESIGN) {
        entered_grid_set(s, nullptr);
        return 0;
    }
    FIELD_REC *first = first_element(grid);
    /* A grid that fails its validation stays entered, its exit functions not run. */
    if (validate && first)
        if (int r = grid_validate(first, context))
            return r;
    debug(DBG_EXIT, grid, 0);
    // Added only after validation, which therefore gets the caller's context unchanged.
    context |= K_EXIT;
    grid_function_call(edit_text(grid, FX_CPROG), field_of(first), 0, context, 0);
    java(JV_GRID_EXIT, grid, field_of(first), first ? elem_occurrence(first) : 0, context);
    // The function or the hook may have changed the current screen; the record is cleared only
    // while s is still the current one.
    if (current() == s)
        entered_grid_set(s, nullptr);
    return 0;
}

int grid_row_exit_run(int context)
{
    SCREEN_REC *s = current();
    if (!s)
        return 0;
    CURSOR_POS p = screen_entered(s);
    if (!p.grid_row)
        return 0;
    int row = p.grid_row;
    // Cleared before the calls, so a row exit started from inside the function finds row 0 and
    // returns instead of running twice.
    entered_row_set(s, 0);
    BOX_REC *grid = p.grid;
    debug(DBG_ROW_EXIT, grid, row);
    context |= K_EXIT;
    FIELD_REC *first = grid ? first_element(grid) : nullptr;
    int function = grid ? grid_function_call(edit_text(grid, GRX_CPROG), field_of(first), row, context, 1) : 0;
    int hook = java(JV_ROW_EXIT, grid, field_of(first), row, context);
    // The order is the reverse of row entry: the function runs first and its non-zero result wins
    // over the hook's.
    return function ? function : hook;
}
