/*
 * gridctl.cpp - the grid control's calls: rows, columns, sizes, column
 * pointers, attributes, selections, the current cell, scrolling and the
 * geometry of cells; the editor and the columns' tool tips follow the
 * cells they belong to.
 */
#include "gridctlstate.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Holds the geometry and state behind the grid window. Calls that take an HWND look up the GridCtl
// kept in that window and do nothing, or return 0, false or null, when there is none. Cell
// positions are not stored but added up afresh from the fixed columns, the first scrolled column,
// the top row and the width and height tables, so drawing, hit testing and the editor agree.
// Changes of column width, row height, counts or scroll position go through repaint, which also
// brings scroll bars, editor and tool tips into line. Colour and selection changes merely
// invalidate the window.
enum { MIN_WIDTH = 1, PADDING = 4 };

int client_width(const GridCtl *g);
int client_height(const GridCtl *g);

/* The editor moves with its cell; a cell no longer shown whole ends the
   edit. */
void editor_follow(GridCtl *g)
{
    if (!g->editor)
        return;
    RECT cell{}, client{};
    GetClientRect(g->window, &client);
    // A cell scrolled off above or to the left has no rectangle, but one beyond the right or
    // bottom edge still gets one, so those two edges are tested against the client area.
    bool shown = gridctl_cell_rect(g->window, g->edit_row, g->edit_column, &cell) && cell.right <= client.right &&
                 cell.bottom <= client.bottom;
    if (!shown) {
        gridctl_end_edit(g->window);
        return;
    }
    // The editor is shifted by as much as its cell moved, which keeps any inset it has inside the
    // cell. A cell going from left 100, width 80 to left 140, width 95 moves the editor 40 to the
    // right and widens it by 15.
    int dx = cell.left - g->edit_cell.left, dy = cell.top - g->edit_cell.top;
    int dw = (cell.right - cell.left) - (g->edit_cell.right - g->edit_cell.left);
    if (dx == 0 && dy == 0 && dw == 0)
        return;
    RECT at{};
    GetWindowRect(g->editor, &at);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child in its
    // parent's client coordinates; both corners are mapped.
    MapWindowPoints(nullptr, g->window, reinterpret_cast<POINT *>(&at), 2);
    SetWindowPos(g->editor, nullptr, at.left + dx, at.top + dy, at.right - at.left + dw, at.bottom - at.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The next move is measured from this rectangle; if it stayed old, the same shift would be
    // applied again at the next repaint.
    g->edit_cell = cell;
}

// The scroll bars come first because one that appears or vanishes changes the client area, which
// the editor and tool tip steps then measure.
void repaint(GridCtl *g)
{
    gridctl_scrollbars(g);
    InvalidateRect(g->window, nullptr, TRUE);
    editor_follow(g);
    gridctl_tools(g);
}

// Adds or deletes the tool of one column. Window and id together identify a tool, so a deletion
// can pass an empty rectangle.
void tool(GridCtl *g, UINT message, int id, const RECT &r)
{
    TTTOOLINFOA info{};
    // The V1 size leaves out the later members and is accepted by older common controls too.
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    // The tip window subclasses the grid to see its mouse messages, so they need not be relayed to
    // it.
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = g->window;
    info.uId = static_cast<UINT_PTR>(id);
    info.rect = r;
    // No text is stored with the tool: the tip window asks the grid for it by notification when a
    // tip is due.
    info.lpszText = LPSTR_TEXTCALLBACKA;
    SendMessageA(g->tips, message, 0, reinterpret_cast<LPARAM>(&info));
}

// Column 0, the row titles, is valid too. Whatever passes this test may index the columns vector.
bool valid_column(const GridCtl *g, int column) { return column >= 0 && column <= gridctl_last_column(g); }

int client_height(const GridCtl *g)
{
    RECT r{};
    GetClientRect(g->window, &r);
    return r.bottom;
}

int client_width(const GridCtl *g)
{
    RECT r{};
    GetClientRect(g->window, &r);
    return r.right;
}

void clamp_top(GridCtl *g)
{
    // The limit is the top row at which the last row still fits: with 100 rows and 10 visible it
    // is 91. It is held to at least 1 because std::clamp needs its bounds in order, even when the
    // rows do not fill the window.
    int most = std::max(1, g->rows - gridctl_visible_rows(g->window) + 1);
    g->top = std::clamp(g->top, 1, most);
}

} // namespace

void gridctl_tools(GridCtl *g)
{
    if (!g->tips || !IsWindow(g->tips))
        return;
    // The old tools go by the last column noted at the previous run, as columns may have come or
    // gone since; the new number is stored only afterwards.
    for (int c = 0; c <= g->tools; ++c)
        tool(g, TTM_DELTOOLA, c, RECT{});
    g->tools = gridctl_last_column(g);
    int bottom = client_height(g);
    for (int c = 0; c <= g->tools; ++c) {
        int x = gridctl_column_x(g, c), w = g->columns[static_cast<size_t>(c)].width;
        // Columns scrolled away (x is -1) and columns shrunk to a single pixel get no tool.
        if (x >= 0 && w > 1)
            tool(g, TTM_ADDTOOLA, c, RECT{x, 0, x + w, bottom});
    }
}

GridCtl *gridctl_of(HWND grid)
{
    char name[16] = "";
    // The window's extra bytes hold a GridCtl only in this class, so the name is compared before
    // they are read as a pointer.
    if (!grid || !GetClassNameA(grid, name, sizeof name) || lstrcmpiA(name, GRIDCTL_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<GridCtl *>(GetWindowLongPtrA(grid, 0));
}

// Element 0 is the row-title column, so the last index is also the number of columns after it; an
// empty vector gives -1.
int gridctl_last_column(const GridCtl *g) { return static_cast<int>(g->columns.size()) - 1; }

int gridctl_heading_height(const GridCtl *g) { return g->heights.empty() ? 0 : g->heights[0]; }

// A row outside the height table counts as having the default height.
int gridctl_row_pixels(const GridCtl *g, int row)
{
    return row >= 0 && row < static_cast<int>(g->heights.size()) ? g->heights[static_cast<size_t>(row)]
                                                                   : g->default_height;
}

// Fixed columns are laid out from 0 and the scrolled ones follow directly, starting at left. With
// widths 20, 50, 60, 70, two fixed columns and left at 3, column 1 lies at 20, column 2 gives -1
// and column 3 lies at 70. A column past the right edge still gets its position.
int gridctl_column_x(const GridCtl *g, int column)
{
    if (!valid_column(g, column))
        return -1;
    int x = 0;
    for (int c = 0; c < std::min(g->fixed, gridctl_last_column(g) + 1); ++c) {
        if (c == column)
            return x;
        x += g->columns[static_cast<size_t>(c)].width;
    }
    // Fixed columns have already returned above, so one below left here is scrolled away.
    if (column < g->left)
        return -1;
    for (int c = std::max(g->left, g->fixed); c <= gridctl_last_column(g); ++c) {
        if (c == column)
            return x;
        x += g->columns[static_cast<size_t>(c)].width;
    }
    return -1;
}

// The heading row stays at 0 however far the grid is scrolled. Other rows are added up from the
// top row: heading 20, top 5 and rows of 18 put row 7 at 56. A row past the window's bottom still
// gets its position.
int gridctl_row_y(const GridCtl *g, int row)
{
    if (row == 0)
        return 0;
    if (row < g->top || row > g->rows)
        return -1;
    int y = gridctl_heading_height(g);
    for (int r = g->top; r < row; ++r)
        y += gridctl_row_pixels(g, r);
    return y;
}

bool gridctl_is_selected(const GridCtl *g, int row, int column)
{
    for (const GRIDCTL_RECT &s : g->selections)
        if (row >= s.top && row <= s.bottom && column >= s.left && column <= s.right)
            return true;
    return false;
}

void gridctl_set_fixed_columns(HWND grid, int columns)
{
    if (GridCtl *g = gridctl_of(grid)) {
        // At least the row-title column stays fixed.
        g->fixed = std::max(1, columns);
        // The first scrolled column must not be one of the fixed ones; a left already past them is
        // kept.
        g->left = std::max(g->left, g->fixed);
        repaint(g);
    }
}

int gridctl_fixed_columns(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->fixed : 0;
}

void gridctl_column_pointer_set(HWND grid, int column, void *pointer)
{
    // Only the slot is overwritten; the pointer it held before is not freed here.
    if (GridCtl *g = gridctl_of(grid); g && valid_column(g, column))
        g->columns[static_cast<size_t>(column)].pointer = pointer;
}

void gridctl_column_pointer_remove(HWND grid, int column) { gridctl_column_pointer_set(grid, column, nullptr); }

void *gridctl_column_pointer(HWND grid, int column)
{
    GridCtl *g = gridctl_of(grid);
    return g && valid_column(g, column) ? g->columns[static_cast<size_t>(column)].pointer : nullptr;
}

void gridctl_set_column_width(HWND grid, int column, int pixels)
{
    if (GridCtl *g = gridctl_of(grid); g && valid_column(g, column)) {
        g->columns[static_cast<size_t>(column)].width = std::max<int>(MIN_WIDTH, pixels);
        repaint(g);
    }
}

int gridctl_column_width(HWND grid, int column)
{
    GridCtl *g = gridctl_of(grid);
    return g && valid_column(g, column) ? g->columns[static_cast<size_t>(column)].width : 0;
}

void gridctl_set_row_height(HWND grid, int row, int pixels)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || row < -1 || row > g->rows)
        return;
    pixels = std::max(1, pixels);
    // The fill starts at element 1, so setting every row leaves the heading row's height alone.
    if (row == -1)
        std::fill(g->heights.begin() + 1, g->heights.end(), pixels);
    else
        g->heights[static_cast<size_t>(row)] = pixels;
    repaint(g);
}

int gridctl_row_height(HWND grid, int row)
{
    GridCtl *g = gridctl_of(grid);
    return g && row >= 0 && row <= g->rows ? gridctl_row_pixels(g, row) : 0;
}

// Rows that already have a height keep it; the default serves rows added later and the count of
// rows that would fit below the last one.
void gridctl_set_default_row_height(HWND grid, int pixels)
{
    if (GridCtl *g = gridctl_of(grid))
        g->default_height = std::max(1, pixels);
}

int gridctl_default_row_height(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->default_height : 0;
}

// Asks the window for the colours of every cell in the row and takes the tallest font plus the
// padding: fonts 13 and 16 pixels high give 20.
int gridctl_update_row_height(HWND grid, int row)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || row < 0 || row > g->rows)
        return 0;
    HDC dc = GetDC(grid);
    int tallest = 0;
    for (int c = 0; c <= gridctl_last_column(g); ++c) {
        // Row and column travel in one number: row 3, column 5 is sent as 773.
        auto *colours = reinterpret_cast<GRIDCTL_COLOURS *>(
            SendMessageA(grid, GCM_CELL_COLOURS, reinterpret_cast<WPARAM>(dc), row * 256 + c));
        HFONT font = colours && colours->font ? colours->font : g->font;
        // With delete_brush set the brush is the control's to delete. Nothing is drawn here that
        // would do so later, and each cell asked would otherwise leak one.
        if (colours && colours->delete_brush && colours->brush)
            DeleteObject(colours->brush);
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        // The earlier font goes back before the DC is released, so that no cell font stays
        // selected in it.
        SelectObject(dc, old);
        tallest = std::max(tallest, static_cast<int>(tm.tmHeight) + PADDING);
    }
    ReleaseDC(grid, dc);
    g->heights[static_cast<size_t>(row)] = tallest;
    repaint(g);
    return tallest;
}

void gridctl_set_rows(HWND grid, int rows)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return;
    g->rows = std::max(0, rows);
    // One element more than there are rows, as element 0 is the heading row. Rows that stay keep
    // their heights.
    g->heights.resize(static_cast<size_t>(g->rows) + 1, g->default_height);
    // The current row is at least 1, even in a grid with no rows.
    g->current_row = std::clamp(g->current_row, 1, std::max(1, g->rows));
    // Must follow the new row count and heights, since the limit is worked out from both.
    clamp_top(g);
    repaint(g);
}

int gridctl_rows(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->rows : 0;
}

void gridctl_insert_rows_after(HWND grid, int row, int count)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || count <= 0)
        return;
    row = std::clamp(row, 0, g->rows);
    // Row 0 puts the new rows directly below the heading, and the clamped last row appends them.
    g->heights.insert(g->heights.begin() + row + 1, static_cast<size_t>(count), g->default_height);
    g->rows += count;
    repaint(g);
}

void gridctl_remove_rows(HWND grid, int first, int last)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return;
    // The heading row cannot be removed.
    first = std::max(first, 1);
    last = std::min(last, g->rows);
    if (first > last)
        return;
    // The end of an erase is exclusive, hence the extra 1: removing rows 3 to 5 drops three
    // heights.
    g->heights.erase(g->heights.begin() + first, g->heights.begin() + last + 1);
    g->rows -= last - first + 1;
    for (GRIDCTL_RECT &s : g->selections)
        s.bottom = std::min(s.bottom, g->rows);
    g->current_row = std::clamp(g->current_row, 1, std::max(1, g->rows));
    clamp_top(g);
    repaint(g);
}

void gridctl_insert_columns_after(HWND grid, int column, int count)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || count <= 0)
        return;
    column = std::clamp(column, 0, gridctl_last_column(g));
    g->columns.insert(g->columns.begin() + column + 1, static_cast<size_t>(count), GridColumn{});
    repaint(g);
}

void gridctl_remove_columns(HWND grid, int first, int last)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return;
    // The row-title column cannot be removed.
    first = std::max(first, 1);
    last = std::min(last, gridctl_last_column(g));
    if (first > last)
        return;
    g->columns.erase(g->columns.begin() + first, g->columns.begin() + last + 1);
    int n = gridctl_last_column(g);
    g->current_column = std::clamp(g->current_column, 1, std::max(1, n));
    // When no scrolled column is left, n is below fixed; the inner max then keeps the bounds in
    // order for std::clamp.
    g->left = std::clamp(g->left, g->fixed, std::max(g->fixed, n));
    repaint(g);
}

int gridctl_columns(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? gridctl_last_column(g) : 0;
}

void gridctl_set_outside_colour(HWND grid, COLORREF colour)
{
    if (GridCtl *g = gridctl_of(grid)) {
        g->outside = colour;
        // Noted separately because every colour value is a real one, 0 being black.
        g->outside_set = true;
        InvalidateRect(grid, nullptr, TRUE);
    }
}

void gridctl_set_grid_colour(HWND grid, COLORREF colour)
{
    if (GridCtl *g = gridctl_of(grid)) {
        g->lines = colour;
        g->lines_set = true;
        InvalidateRect(grid, nullptr, TRUE);
    }
}

int gridctl_top_row(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->top : 0;
}

// Scrolling goes by whole rows, so the top row is never cut at its upper edge.
int gridctl_full_top_row(HWND grid) { return gridctl_top_row(grid); }

int gridctl_visible_rows(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return 0;
    // Rows are taken from the room below the heading until one no longer fits. With 200 pixels, a
    // heading of 20 and rows of 25, seven rows leave 5 pixels; the eighth brings the room to -20
    // and is not counted.
    int room = client_height(g) - gridctl_heading_height(g), n = 0;
    for (int r = g->top; r <= g->rows; ++r) {
        room -= gridctl_row_pixels(g, r);
        if (room < 0)
            break;
        ++n;
    }
    /* below the last row the default height stands for the rows to come */
    if (room > 0 && g->top + n > g->rows)
        n += room / std::max(1, g->default_height);
    return n;
}

void gridctl_scroll_to_row(HWND grid, int row)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return;
    int before = g->top;
    // Stored before clamping because clamp_top counts the visible rows from the new top. With 100
    // rows, room for 10 and row 95 asked for, six rows and four default heights count as 10, and
    // the top becomes 91.
    g->top = row;
    clamp_top(g);
    // Compared after clamping, so asking again to scroll past the end neither repaints nor sends
    // the message.
    if (g->top != before) {
        repaint(g);
        SendMessageA(grid, GCM_VISIBLE_ROWS, 0, 0);
    }
}

void gridctl_show_cell(HWND grid, int row, int column)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return;
    if (row >= 1 && row <= g->rows) {
        // At least 1, or a window too low for one whole row would scroll just past the wanted row.
        int full = std::max(1, gridctl_visible_rows(grid));
        // Scrolls no further than needed: a row above becomes the top row, a row below becomes the
        // last whole one. With 10 rows shown from row 1, row 15 makes row 6 the top.
        if (row < g->top)
            gridctl_scroll_to_row(grid, row);
        else if (row >= g->top + full)
            gridctl_scroll_to_row(grid, row - full + 1);
    }
    // Fixed columns are always in place and need no scrolling.
    if (column >= g->fixed && column <= gridctl_last_column(g)) {
        int before = g->left;
        if (column < g->left)
            g->left = column;
        // Drops one column at a time from the left until the wanted one fits. Stopping at the
        // column itself shows one wider than the window from its left edge.
        while (g->left < column && !gridctl_column_fully_visible(grid, column))
            ++g->left;
        if (g->left != before)
            repaint(g);
    }
}

int gridctl_current_row(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->current_row : 0;
}

int gridctl_current_column(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->current_column : 0;
}

void gridctl_set_current_cell(HWND grid, int row, int column)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || (row == g->current_row && column == g->current_column))
        return;
    /* the edit stays with its cell */
    if (g->editor && (row != g->edit_row || column != g->edit_column))
        gridctl_end_edit(grid);
    // The old cell is invalidated while the fields still name it, then the new one, so that both
    // are redrawn.
    gridctl_invalidate_cell(grid, g->current_row, g->current_column);
    g->current_row = row;
    g->current_column = column;
    gridctl_invalidate_cell(grid, row, column);
}

void gridctl_invalidate_cell(HWND grid, int row, int column)
{
    RECT r;
    if (gridctl_cell_rect(grid, row, column, &r))
        InvalidateRect(grid, &r, TRUE);
}

void gridctl_invalidate_column(HWND grid, int column)
{
    GridCtl *g = gridctl_of(grid);
    int x = g ? gridctl_column_x(g, column) : -1;
    if (x < 0)
        return;
    RECT r{x, 0, x + g->columns[static_cast<size_t>(column)].width, client_height(g)};
    InvalidateRect(grid, &r, TRUE);
}

int gridctl_selection_count(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? static_cast<int>(g->selections.size()) : 0;
}

bool gridctl_selection(HWND grid, int index, GRIDCTL_RECT *rect)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || index < 0 || index >= static_cast<int>(g->selections.size()))
        return false;
    *rect = g->selections[static_cast<size_t>(index)];
    return true;
}

void gridctl_change_selection(HWND grid, int index, const GRIDCTL_RECT *rect)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || !rect || index < 0)
        return;
    // Any index past the end appends: with two selections, index 7 becomes the third.
    if (index >= static_cast<int>(g->selections.size()))
        g->selections.push_back(*rect);
    else
        g->selections[static_cast<size_t>(index)] = *rect;
    InvalidateRect(grid, nullptr, TRUE);
}

void gridctl_delete_selections(HWND grid)
{
    if (GridCtl *g = gridctl_of(grid)) {
        g->selections.clear();
        InvalidateRect(grid, nullptr, TRUE);
    }
}

void gridctl_modify_attr(HWND grid, int row, int column, uint32_t attr, uint32_t mask)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || !valid_column(g, column))
        return;
    // A cell's first change starts from a copy of its column's attributes; an entry already there
    // is left as it is. From then on the cell no longer follows the column.
    uint32_t &a = g->cell_attrs.try_emplace({row, column}, g->columns[static_cast<size_t>(column)].attr).first->second;
    // Only bits in the mask change: 5 with attr 2 and mask 3 becomes 6.
    a = (a & ~mask) | (attr & mask);
    gridctl_invalidate_cell(grid, row, column);
}

void gridctl_modify_rect_attr(HWND grid, const GRIDCTL_RECT *rect, uint32_t attr, uint32_t mask)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || !rect)
        return;
    for (int c = std::max(0, rect->left); c <= std::min(rect->right, gridctl_last_column(g)); ++c) {
        // A rectangle spanning the heading and all rows is stored once on the column instead of
        // once per cell.
        if (rect->top <= 0 && rect->bottom >= g->rows) {
            uint32_t &a = g->columns[static_cast<size_t>(c)].attr;
            a = (a & ~mask) | (attr & mask);
            // Entries of single cells would hide the column's new value from gridctl_attr, so they
            // are dropped. erase returns the next iterator, which is why the loop header does not
            // advance.
            for (auto it = g->cell_attrs.begin(); it != g->cell_attrs.end();)
                it = it->first.second == c ? g->cell_attrs.erase(it) : std::next(it);
        } else {
            for (int r = rect->top; r <= rect->bottom; ++r)
                gridctl_modify_attr(grid, r, c, attr, mask);
        }
    }
    InvalidateRect(grid, nullptr, TRUE);
}

// A cell's own entry replaces the column's attributes entirely; the two are not merged.
uint32_t gridctl_attr(HWND grid, int row, int column)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || !valid_column(g, column))
        return 0;
    auto it = g->cell_attrs.find({row, column});
    return it != g->cell_attrs.end() ? it->second : g->columns[static_cast<size_t>(column)].attr;
}

bool gridctl_cell_under_point(HWND grid, POINT p, int *row, int *column)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || p.x < 0 || p.y < 0)
        return false;
    int r = -1, c = -1;
    if (p.y < gridctl_heading_height(g)) {
        r = 0;
    } else {
        int y = gridctl_heading_height(g);
        // y is the lower edge of row i, and the first edge below the point decides. With heading
        // 20, top 4 and rows of 18, a point at 40 is past row 4's edge at 38 and falls in row 5,
        // which ends at 56.
        for (int i = g->top; i <= g->rows; ++i) {
            y += gridctl_row_pixels(g, i);
            if (p.y < y) {
                r = i;
                break;
            }
        }
    }
    for (int i = 0; i <= gridctl_last_column(g); ++i) {
        int x = gridctl_column_x(g, i);
        if (x >= 0 && p.x >= x && p.x < x + g->columns[static_cast<size_t>(i)].width) {
            c = i;
            break;
        }
    }
    // The point lies beyond the last row or column; the outputs are left untouched.
    if (r < 0 || c < 0)
        return false;
    *row = r;
    *column = c;
    return true;
}

// The rectangle is in client pixels with right and bottom exclusive, and may reach past the
// window's edges. It is left untouched when the cell is scrolled away or does not exist.
bool gridctl_cell_rect(HWND grid, int row, int column, RECT *rect)
{
    GridCtl *g = gridctl_of(grid);
    if (!g)
        return false;
    int x = gridctl_column_x(g, column), y = gridctl_row_y(g, row);
    if (x < 0 || y < 0)
        return false;
    *rect = RECT{x, y, x + g->columns[static_cast<size_t>(column)].width, y + gridctl_row_pixels(g, row)};
    return true;
}

int gridctl_label_rows(HWND grid) { return gridctl_of(grid) ? 1 : 0; }

bool gridctl_column_fully_visible(HWND grid, int column)
{
    GridCtl *g = gridctl_of(grid);
    int x = g ? gridctl_column_x(g, column) : -1;
    // x is negative for a missing grid or column, so testing it first keeps the lookup in range.
    return x >= 0 && x + g->columns[static_cast<size_t>(column)].width <= client_width(g);
}

bool gridctl_is_move_resizing(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g && (g->mode == GM_DRAG || g->mode == GM_RESIZE);
}

uint32_t gridctl_flags(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->flags : 0;
}

// The flags replace the old ones as a whole and nothing is redrawn here; to change one bit, start
// from gridctl_flags.
void gridctl_set_flags(HWND grid, uint32_t flags)
{
    if (GridCtl *g = gridctl_of(grid))
        g->flags = flags;
}
