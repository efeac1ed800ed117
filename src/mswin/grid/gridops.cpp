/*
 * gridops.cpp - the core's changes carried out on a grid control: rows
 * inserted and deleted (scrolling back so that no empty rows show past
 * the end), the top row set, the current cell's rectangle, headings and
 * cells repainted when their texts change, columns bound again when a
 * member's element is made.
 */
#include "gridwidget.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/grids.h"
#include "korv/platformops.h"
#include "screens.h"
#include "widgetrec.h"
#include "widgettypes.h"

namespace {

// The one result of sm_mw_grid_columns_rebind: it comes back whether or not the columns were
// bound, so it does not tell a caller that nothing was done.
enum { NOT_SERVED = -14 };

/* What each grid's shown cells said when last looked at. */
std::map<HWND, size_t> g_shown;

// Reduces what the grid shows to one hash: the heading row, the visible rows and the state of each
// column's arrow. Row 0 of the control holds the headings, so r = 0 reads those and r = 1 reads
// the top row. With top row 5 and 3 visible rows it reads rows 0, 5, 6 and 7.
size_t shown_texts(HWND w)
{
    std::string all;
    int top = gridctl_top_row(w), rows = gridctl_visible_rows(w);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= gridctl_columns(w); ++c) {
            const char *t = sm_mw_grid_cell_text(w, r ? top + r - 1 : 0, c);
            all += t ? t : "";
            // The separator keeps neighbouring cells apart: without it "ab" beside "c" would hash
            // the same as "a" beside "bc". A null text counts as an empty one.
            all += '\x1f';
        }
    // Both answers are 0 or 1 in sm_mw_grid_wndproc, so each column adds one digit from 0 to 3: a
    // hidden arrow gives 2, and one pointing down adds 1. A changed arrow thus causes a repaint
    // even when no text changed.
    for (int c = 1; c <= gridctl_columns(w); ++c)
        all += static_cast<char>('0' + SendMessageA(w, GCM_ARROW_HIDDEN, 0, c) * 2 + SendMessageA(w, GCM_ARROW_DOWN, 0, c));
    return std::hash<std::string>{}(all);
}

// Returns a record only when its control window exists, so callers use g->grid without testing it
// again. Null covers a null element, one without a widget, one outside a grid and a grid with no
// window yet.
MW_GRAPHIC *grid_of_element(PI_ELEMENT *e)
{
    PI_GROUP *group = e && e->widget ? sm_pi_widget_grid(e->widget) : nullptr;
    MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
    return g && g->grid ? g : nullptr;
}

/* The control column showing an element's member; 0 none. */
int column_of(HWND grid, PI_ELEMENT *e)
{
    WIDGET_REC *w = sm_pi_widget_object(e->widget);
    for (int c = 0; c <= gridctl_columns(grid); ++c)
        if (w && mw_grid_column_widget(grid, c) == w)
            return c;
    // Column 0 is searched too and is a real answer, so a member that is not shown has to be told
    // by a negative value.
    return -1;
}

// Moves a rectangle from the grid's client area to the screen's scrolled content, keeping its
// size. For a grid at 100,50 in the window and a vertical offset of 30, a corner at 10,20 maps to
// 110,70 and ends at 110,100.
void client_to_content(MW_GRAPHIC *g, RECT *r)
{
    POINT corner{r->left, r->top};
    MapWindowPoints(g->grid, g->screen->window, &corner, 1);
    OffsetRect(r, corner.x - r->left + g->screen->horizontal_offset, corner.y - r->top + g->screen->vertical_offset);
}

} // namespace

extern "C" {

int sm_mw_grid_rows_changed(int count, void *request)
{
    auto *req = static_cast<PI_GRID_ROWS_REQ *>(request);
    MW_GRAPHIC *g = req ? mw_graphic_of_group(req->grid) : nullptr;
    if (!g)
        return PI_NO_RECORD;
    HWND w = g->grid;
    if (!w || count == 0)
        return w ? PI_OK : PI_NO_RECORD;
    // first is the number of rows before the change, so the control's rows, counted from 1, are
    // affected from first + 1 on.
    int first = std::max(0, static_cast<int>(req->first_row));
    if (count < 0) {
        int rows = gridctl_rows(w);
        // Deleting 3 rows after row 4 of 10 gives last = 7 and left = 7, and rows 5 to 7 go. A
        // count that runs past the end is cut at the last row.
        int last = std::min(rows, first - count);
        int left = rows - std::max(0, last - first);
        /* the rows that stay fill the grid to its last visible row */
        int visible = gridctl_visible_rows(w);
        // Done before the rows are removed. With 7 rows left, 5 visible and top row 6, the view
        // would reach row 10, so it scrolls to 7 - 5 = 2 counted from 0, which is control row 3,
        // and rows 3 to 7 fill the grid.
        if (gridctl_top_row(w) + visible - 1 > left)
            sm_mw_grid_scroll_to(std::max(0, left - visible), req->grid);
        gridctl_remove_rows(w, first + 1, last);
    } else {
        gridctl_insert_rows_after(w, first, count);
        mw_grid_height_sync(g);
        // Selections that end above the new last row are stretched down to it, since inserting
        // rows leaves them short.
        for (int i = 0; i < gridctl_selection_count(w); ++i) {
            GRIDCTL_RECT s;
            if (gridctl_selection(w, i, &s) && s.bottom < gridctl_rows(w)) {
                s.bottom = gridctl_rows(w);
                gridctl_change_selection(w, i, &s);
            }
        }
    }
    InvalidateRect(w, nullptr, TRUE);
    return PI_OK;
}

// Takes a row counted from 0, while the control counts its data rows from 1: row 0 scrolls to
// control row 1.
int sm_mw_grid_scroll_to(int row, PI_GROUP *group)
{
    MW_GRAPHIC *g = group ? mw_graphic_of_group(group) : nullptr;
    if (!g || !g->grid)
        return PI_NO_RECORD;
    gridctl_scroll_to_row(g->grid, row + 1);
    return PI_OK;
}

int sm_mw_grid_cell_rect(void *request)
{
    auto *req = static_cast<PI_AREA_RECT_REQ *>(request);
    auto *e = req ? static_cast<PI_ELEMENT *>(req->object) : nullptr;
    MW_GRAPHIC *g = grid_of_element(e);
    if (!g)
        return PI_NO_RECORD;
    HWND w = g->grid;
    FIELD_REC *current = sm_pi_current_field();
    // The current row counts only when the field with the focus belongs to the same widget as the
    // element; for any other column the rectangle is that of row 1.
    int occurrence = current && sm_pi_element_field(e) && current->widget == sm_pi_element_field(e)->widget
                         ? gridctl_current_row(w)
                         : 1;
    int column = column_of(w, e);
    RECT cell{};
    // A column that is not shown, or a cell without a rectangle, is answered with zeros and PI_OK,
    // not with an error.
    if (column < 0 || !gridctl_cell_rect(w, occurrence, column, &cell))
        cell = RECT{0, 0, 0, 0};
    RECT client;
    GetClientRect(w, &client);
    // Only the part inside the grid's client area is reported. An empty result is not moved to
    // content coordinates, so the caller gets zeros rather than a position without a size.
    IntersectRect(&cell, &cell, &client);
    if (!IsRectEmpty(&cell))
        client_to_content(g, &cell);
    req->x = static_cast<int16_t>(cell.left);
    req->y = static_cast<int16_t>(cell.top);
    req->width = static_cast<int16_t>(cell.right - cell.left);
    req->height = static_cast<int16_t>(cell.bottom - cell.top);
    return PI_OK;
}

int sm_mw_grid_heading_refresh(PI_ELEMENT *e)
{
    MW_GRAPHIC *g = e && e->kind == PK_GRID_COLUMN ? grid_of_element(e) : nullptr;
    if (!g)
        return PI_NO_RECORD;
    int column = column_of(g->grid, e);
    // Row 0 is the heading row. A hidden column has nothing to repaint and still counts as
    // success.
    if (column >= 0)
        gridctl_invalidate_cell(g->grid, 0, column);
    return PI_OK;
}

int sm_mw_grid_edit_on_focus(SCREEN_REC *s)
{
    PI_SCREEN *ps = s ? sm_pi_screen_of_screen(s) : nullptr;
    MW_SCREEN *ms = ps ? mw_screen_rec(ps) : nullptr;
    if (!ms)
        return PI_NO_RECORD;
    for (auto *g = static_cast<MW_GRAPHIC *>(ms->graphics); g; g = g->next) {
        if (g->kind != GK_GRID || !g->grid)
            continue;
        BOX_REC *box = sm_pi_group_object(static_cast<PI_GROUP *>(g->object));
        int row = sm_pi_grid_current_row(box);
        // Moves the control to the model's current row but keeps its column, raised to 1 when it
        // is lower, so the cursor does not land in column 0.
        if (row > 0 && sm_pi_grid_stripe_current_row(box))
            gridctl_set_current_cell(g->grid, row, std::max(1, gridctl_current_column(g->grid)));
        /* the core tells the texts of the elements it shows, which need
           not be the rows the grid shows (after a sort, a scroll): the
           cells are drawn afresh when what they show changed */
        size_t now = shown_texts(g->grid);
        // A grid looked at for the first time has no earlier hash to compare with, so it is
        // repainted once.
        auto [it, added] = g_shown.try_emplace(g->grid, now);
        if (added || it->second != now) {
            it->second = now;
            InvalidateRect(g->grid, nullptr, FALSE);
        }
        // Comes after the current cell was set, so that it works from the model's row and not from
        // the one the control had before.
        mw_grid_edit_on_cursor(g);
    }
    return PI_OK;
}

int sm_mw_grid_columns_rebind(PI_ELEMENT *e)
{
    MW_GRAPHIC *g = grid_of_element(e);
    // A hidden element has no column to bind; showing it later binds the columns through
    // sm_mw_grid_column_add_remove.
    if (g && !sm_pi_element_is_hidden(e)) {
        mw_grid_bind(g);
        mw_grid_height_sync(g);
        InvalidateRect(g->grid, nullptr, TRUE);
    }
    return NOT_SERVED;
}

} // extern "C"

bool mw_grid_member(PI_ELEMENT *e) { return grid_of_element(e) != nullptr; }

// Routes an element operation to the grid that holds the element. The type behind data depends on
// the code; the size, position and visible-range query cases read it without a null test, so their
// callers must pass a request.
int mw_grid_element_operation(int code, int value, void *data, PI_ELEMENT *e)
{
    MW_GRAPHIC *g = grid_of_element(e);
    if (!g)
        return code == PO_OCC_INSERT ? 0 : PI_NO_RECORD;
    HWND w = g->grid;
    switch (code) {
    case PO_SET_TEXT: return sm_mw_grid_cell_text_changed(mw_widget_rec(e), static_cast<PI_TEXT_REQ *>(data));
    case PO_SET_CHECK: {
        auto *req = static_cast<PI_CHECK_REQ *>(data);
        // Without a request the occurrence is 0, which makes sm_mw_grid_cell_refresh redraw the
        // whole column.
        return sm_mw_grid_cell_refresh(mw_widget_rec(e), req ? req->occurrence : 0);
    }
    case PO_DATA_LENGTH: return sm_mw_grid_column_bind(mw_widget_rec(e));
    case PO_ELEMENT_SHOW: return sm_mw_grid_column_add_remove(0, mw_widget_rec(e));
    case PO_ELEMENT_HIDE: return sm_mw_grid_column_add_remove(1, mw_widget_rec(e));
    case PO_VISIBLE_RANGE: return sm_mw_grid_visible_rows(mw_widget_rec(e));
    // Size and position are those of the grid's window, as a column has no window of its own.
    case PO_ELEMENT_SIZE: {
        auto *req = static_cast<PI_SIZE_REQ *>(data);
        return sm_mw_window_size(w, &req->width, &req->height);
    }
    case PO_ELEMENT_POSITION: {
        auto *req = static_cast<PI_XY_REQ *>(data);
        return sm_mw_window_pos(w, &req->x, &req->y);
    }
    case PO_VISIBLE_QUERY: {
        auto *req = static_cast<PI_VISIBLE_REQ *>(data);
        // The model counts rows from 0: top row 3 is reported as 2.
        req->first = gridctl_top_row(w) - 1;
        req->count = gridctl_visible_rows(w);
        return PI_OK;
    }
    case PO_OCC_INSERT:
    case PO_RELOAD:
        (void)value;
        // Only redraws the column; the number of rows changes through sm_mw_grid_rows_changed or
        // sm_mw_grid_rows_sync.
        return sm_mw_grid_column_refresh(mw_widget_rec(e));
    default:
        InvalidateRect(w, nullptr, FALSE);
        return PI_OK;
    }
}

HWND mw_grid_focus_cell(PI_ELEMENT *e, int occurrence)
{
    MW_GRAPHIC *g = grid_of_element(e);
    if (!g)
        return nullptr;
    HWND w = g->grid;
    int column = column_of(w, e);
    int row = std::max(1, occurrence);
    // Column 0 and a member that is not shown leave the current cell alone, yet the grid's window
    // is still returned. An occurrence below 1 is taken as row 1.
    if (column >= 1) {
        gridctl_set_current_cell(w, row, column);
        gridctl_show_cell(w, row, column);
    }
    return w;
}

