/*
 * gridsync.cpp - the core's widget operations on a grid's columns: a
 * column bound again after its length changed, cells and columns drawn
 * afresh (the editor instead when it edits them), columns shown and
 * hidden, the rows it shows told to the core, its rows kept in step with
 * the model, and its colours following its screen's.
 */
#include "gridwidget.h"

#include <algorithm>

#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/grids.h"
#include "korv/pi/platform.h"
#include "screens.h"
#include "widgetrec.h"

namespace {

enum { NOT_SERVED = -14, WIDGET_TYPE_LIST = 9, PLACEHOLDER_SYNC = 14, NARROWEST = 1 };

/* The grid of a column element's widget record, and the control column
   showing it (-1 none). */
MW_GRAPHIC *grid_of(MW_WIDGET *mw, int *column, WIDGET_REC **member)
{
    PI_ELEMENT *e = mw ? mw->element : nullptr;
    PI_GROUP *group = e && e->widget ? sm_pi_widget_grid(e->widget) : nullptr;
    MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
    if (!g || !g->grid)
        return nullptr;
    // From here on the result is a record, and both outputs are set even if no column shows the
    // member. On the null returns above they keep the caller's values.
    WIDGET_REC *w = sm_pi_widget_object(e->widget);
    *column = -1;
    for (int c = 0; c <= gridctl_columns(g->grid); ++c)
        if (w && mw_grid_column_widget(g->grid, c) == w)
            *column = c;
    if (member)
        *member = w;
    return g;
}

// Stretches selections down to the last row and never shortens one: those already reaching it are
// left as they are.
void selections_extend(HWND w)
{
    for (int i = 0; i < gridctl_selection_count(w); ++i) {
        GRIDCTL_RECT s;
        if (gridctl_selection(w, i, &s) && s.bottom < gridctl_rows(w)) {
            s.bottom = gridctl_rows(w);
            gridctl_change_selection(w, i, &s);
        }
    }
}

// The row count is brought in line with the model first, so the height and size are worked out for
// the rows the grid will really have.
void rows_redo(MW_GRAPHIC *g)
{
    sm_mw_grid_rows_sync(g);
    mw_grid_height_sync(g);
    mw_grid_size(g);
}

} // namespace

extern "C" {

int sm_mw_grid_column_bind(MW_WIDGET *mw)
{
    int column = -1;
    WIDGET_REC *member = nullptr;
    MW_GRAPHIC *g = grid_of(mw, &column, &member);
    if (!g)
        return PI_NO_RECORD;
    // Binds just this one column, unlike mw_grid_bind, which works on the whole grid. A member
    // without a column is no error.
    if (column >= 0) {
        mw_grid_column_bind(g, g->grid, column, member);
        gridctl_invalidate_column(g->grid, column);
    }
    return PI_OK;
}

int sm_mw_grid_cell_refresh(MW_WIDGET *mw, int row)
{
    int column = -1;
    WIDGET_REC *member = nullptr;
    MW_GRAPHIC *g = grid_of(mw, &column, &member);
    if (!g)
        return PI_NO_RECORD;
    if (column < 0)
        return PI_OK;
    // A row of 0 or less means the whole column, so no editor is looked up for it.
    HWND editor = row > 0 ? mw_grid_cell_editor(g->grid, row, column) : nullptr;
    // While a cell is being edited its editor covers it, so the editor is repainted in its place.
    // List widgets are the exception: for them the cell itself is redrawn.
    if (editor && member && member->widget_type != WIDGET_TYPE_LIST)
        InvalidateRect(editor, nullptr, TRUE);
    else if (row > 0)
        gridctl_invalidate_cell(g->grid, row, column);
    else
        gridctl_invalidate_column(g->grid, column);
    return PI_OK;
}

int sm_mw_grid_column_refresh(MW_WIDGET *mw)
{
    int column = -1;
    MW_GRAPHIC *g = grid_of(mw, &column, nullptr);
    if (!g)
        return PI_NO_RECORD;
    if (column < 0)
        return PI_OK;
    HWND editor = gridctl_edit_handle(g->grid);
    // An open editor may belong to another column; it stands in the current cell, so the current
    // column tells whose it is.
    if (editor && gridctl_current_column(g->grid) == column)
        InvalidateRect(editor, nullptr, TRUE);
    else
        gridctl_invalidate_column(g->grid, column);
    return PI_OK;
}

// Showing and hiding take the same path: the columns are bound again from the model, and the
// column counts before and after tell whether one was added. The model must therefore already hold
// the new state when this is called.
int sm_mw_grid_column_add_remove(int removed, MW_WIDGET *mw)
{
    PI_ELEMENT *e = mw ? mw->element : nullptr;
    PI_GROUP *group = e && e->widget ? sm_pi_widget_grid(e->widget) : nullptr;
    MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
    if (!g || !g->grid)
        return NOT_SERVED;
    HWND w = g->grid;
    // A request to show an element that the model still hides is turned down before an open edit
    // is disturbed.
    if (!removed && sm_pi_element_is_hidden(e))
        return NOT_SERVED;
    /* an edit of a column that moves or goes ends first */
    gridctl_end_edit(w);
    int before = gridctl_columns(w);
    mw_grid_bind(g);
    int after = gridctl_columns(w);
    // Going from 3 to 4 columns announces the new column and brings the heading of column 4 into
    // view. Hiding, or a bind that adds nothing, skips this.
    if (!removed && after > before) {
        SendMessageA(w, GCM_NEW_COLUMN, 0, 0);
        gridctl_show_cell(w, 0, after);
    }
    rows_redo(g);
    InvalidateRect(w, nullptr, TRUE);
    return PI_OK;
}

int sm_mw_grid_visible_rows(MW_WIDGET *mw)
{
    int column = -1;
    MW_GRAPHIC *g = grid_of(mw, &column, nullptr);
    if (!g)
        return NOT_SERVED;
    // The range is passed on with its first row counted from 0, so top row 1 becomes 0. It is a
    // matter of the whole grid, so it is set even if the element's own column is not shown.
    sm_pi_widget_set_visible_range(mw->element, gridctl_top_row(g->grid) - 1, gridctl_visible_rows(g->grid));
    return PI_OK;
}

int sm_mw_grid_rows_sync(MW_GRAPHIC *g)
{
    if (!g || !g->grid)
        return PI_NO_RECORD;
    HWND w = g->grid;
    // Rows are added or removed at the end only: wanting 12 with 10 present inserts 2 after row
    // 10, wanting 7 removes rows 8 to 10. Cell texts are not touched, as the control asks the
    // model for them when it draws.
    int want = mw_grid_row_count(g), have = gridctl_rows(w);
    if (want > have)
        gridctl_insert_rows_after(w, have, want - have);
    else if (want < have)
        gridctl_remove_rows(w, want + 1, have);
    selections_extend(w);
    return PI_OK;
}

int sm_mw_grid_screen_colors(SCREEN_REC *s)
{
    PI_SCREEN *ps = s ? sm_pi_screen_of_screen(s) : nullptr;
    MW_SCREEN *ms = ps ? mw_screen_rec(ps) : nullptr;
    if (!ms || !ms->window)
        return PI_NO_RECORD;
    for (HWND child = GetWindow(ms->window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        MW_GRAPHIC *g = GetDlgCtrlID(child) == MW_GRID_CONTROL_ID ? mw_grid_record(child) : nullptr;
        // The control id alone does not prove that a child is a grid of ours; it must also have a
        // record that points back to this same window.
        if (g && g->grid == child) {
            mw_grid_colours_set(g);
            InvalidateRect(child, nullptr, TRUE);
        }
    }
    return PI_OK;
}

} // extern "C"
