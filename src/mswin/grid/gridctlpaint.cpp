/*
 * gridctlpaint.cpp - the grid control drawn: each shown cell with the
 * text and colours its window answers, raised headings with a sort arrow,
 * separators in the grid colour, the area past the cells in the outside
 * colour, and the marks of a column being dragged or resized.
 */
#include "gridctlstate.h"

#include <algorithm>
#include <cstring>

namespace {

// Both are in pixels: text keeps TEXT_INSET clear at its left and right, and ARROW is half the
// arrow's width.
enum { TEXT_INSET = 2, ARROW = 4 };

struct Cell {
    int row, column;
    RECT area;
};

void arrow(HDC dc, const RECT &r, bool down)
{
    int cx = r.right - ARROW * 2 - 2, cy = (r.top + r.bottom) / 2;
    // The arrow's centre lies 10 pixels in from the right edge and its points reach 4 further, so
    // a heading under 14 pixels wide goes without one.
    if (cx - ARROW < r.left)
        return;
    POINT p[3];
    if (down) {
        p[0] = {cx - ARROW, cy - ARROW / 2};
        p[1] = {cx + ARROW, cy - ARROW / 2};
        p[2] = {cx, cy + ARROW / 2 + 1};
    } else {
        p[0] = {cx - ARROW, cy + ARROW / 2};
        p[1] = {cx + ARROW, cy + ARROW / 2};
        p[2] = {cx, cy - ARROW / 2 - 1};
    }
    HGDIOBJ brush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, p, 3);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
}

void cell(GridCtl *g, HDC dc, const Cell &c)
{
    bool heading = c.row == 0 || c.column == 0;
    HWND w = g->window;
    // The cell travels in one number, row * 256 + column: row 3, column 2 is 770, so the column
    // has to stay below 256. A null answer means system colours; a given struct is not freed here
    // and is last read before the text is asked for.
    auto *answer = reinterpret_cast<GRIDCTL_COLOURS *>(
        SendMessageA(w, GCM_CELL_COLOURS, reinterpret_cast<WPARAM>(dc), c.row * 256 + c.column));
    GRIDCTL_COLOURS colours{};
    if (answer) {
        colours = *answer;
    } else {
        bool selected = !heading && gridctl_is_selected(g, c.row, c.column);
        colours.text = GetSysColor(heading ? COLOR_BTNTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        colours.background = GetSysColor(heading ? COLOR_BTNFACE : selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    }
    RECT area = c.area;
    // A heading takes the brush of an answer but not its background colour: without a brush it
    // gets the button face and a raised edge, with one it stays flat.
    if (heading && c.row <= g->rows) {
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(dc, &area, answer && answer->brush ? answer->brush : face);
        if (!answer || !answer->brush)
            DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
    } else if (colours.brush) {
        FillRect(dc, &area, colours.brush);
    } else {
        HBRUSH b = CreateSolidBrush(colours.background);
        FillRect(dc, &area, b);
        DeleteObject(b);
    }
    // delete_brush hands the brush over to this function, which can let it go only after the fills
    // above have used it.
    if (answer && answer->delete_brush && answer->brush)
        DeleteObject(answer->brush);
    const char *text = reinterpret_cast<const char *>(SendMessageA(w, GCM_CELL_TEXT, 0, c.row * 256 + c.column));
    if (text && *text && c.row <= g->rows) {
        // The cell's own font wins over the control's, and that over the system's. The old one is
        // put back below because the same dc goes on to the next cell.
        HGDIOBJ old = SelectObject(dc, colours.font ? colours.font : g->font ? g->font : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, heading && !answer ? GetSysColor(COLOR_BTNTEXT) : colours.text);
        SetBkMode(dc, TRANSPARENT);
        RECT inner = area;
        InflateRect(&inner, -TEXT_INSET, 0);
        UINT how = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (c.row == 0)
            how |= DT_CENTER;
        else if (gridctl_attr(w, c.row, c.column) & GCA_RIGHT)
            how |= DT_RIGHT;
        DrawTextA(dc, text, -1, &inner, how);
        SelectObject(dc, old);
    }
    if (colours.focus) {
        RECT f = area;
        InflateRect(&f, -1, -1);
        DrawFocusRect(dc, &f);
    }
    // A zero answer to GCM_ARROW_HIDDEN draws the arrow, so a window that wants none has to answer
    // nonzero.
    if (c.row == 0 && c.column > 0 && !SendMessageA(w, GCM_ARROW_HIDDEN, 0, c.column))
        arrow(dc, area, SendMessageA(w, GCM_ARROW_DOWN, 0, c.column) != 0);
}

// xs and ys hold right and bottom edges, one past a cell's last pixel, hence the - 1: a first
// column 64 wide is ruled at pixel 63.
void lines(GridCtl *g, HDC dc, int right, int bottom, const std::vector<int> &xs, const std::vector<int> &ys)
{
    HPEN pen = CreatePen(PS_SOLID, 1, g->lines_set ? g->lines : GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pen);
    if (g->separators & GCS_COLUMNS)
        for (int x : xs) {
            MoveToEx(dc, x - 1, 0, nullptr);
            LineTo(dc, x - 1, bottom);
        }
    if (g->separators & GCS_ROWS)
        for (int y : ys) {
            MoveToEx(dc, 0, y - 1, nullptr);
            LineTo(dc, right, y - 1);
        }
    SelectObject(dc, old);
    DeleteObject(pen);
}

/* A dragged column's place, or a resized column's new border. */
void marks(GridCtl *g, HDC dc, int bottom)
{
    int x = -1;
    if (g->mode == GM_RESIZE) {
        x = gridctl_column_x(g, g->resize_column);
        // The column keeps its old width until the button comes up, so the mark alone shows the
        // pending one.
        if (x >= 0)
            x += g->resize_width;
    } else if (g->mode == GM_DRAG) {
        x = gridctl_column_x(g, g->target);
        // The mark goes where the column will land: dragging 2 to 4 marks the right border of 4,
        // dragging 4 to 2 the left border of 2.
        if (x >= 0 && g->target > g->press_column)
            x += g->columns[static_cast<size_t>(g->target)].width;
    }
    if (x < 0)
        return;
    RECT bar{x - 1, 0, x + 1, bottom};
    InvertRect(dc, &bar);
}

} // namespace

// Cells come first, then the area past them, then separators and marks, since each later step
// draws over the earlier ones.
void gridctl_paint(GridCtl *g, HDC dc)
{
    RECT client{};
    GetClientRect(g->window, &client);
    std::vector<int> columns;
    for (int c = 0; c < std::min(g->fixed, gridctl_last_column(g) + 1); ++c)
        columns.push_back(c);
    // Starting no lower than fixed keeps a column from being listed twice. With fixed 2, left 3
    // and last column 5 the list is 0, 1, 3, 4, 5.
    for (int c = std::max(g->left, g->fixed); c <= gridctl_last_column(g); ++c)
        columns.push_back(c);
    std::vector<int> rows;
    if (gridctl_heading_height(g) > 1)
        rows.push_back(0);
    for (int r = g->top; r <= g->rows && gridctl_row_y(g, r) < client.bottom; ++r)
        rows.push_back(r);
    std::vector<int> xs, ys;
    int right = 0, bottom = 0;
    for (int r : rows) {
        int y = gridctl_row_y(g, r), h = gridctl_row_pixels(g, r);
        int x = 0;
        for (int c : columns) {
            int w = g->columns[static_cast<size_t>(c)].width;
            // A column of width 1 or less is not drawn. Those past the client's edge are skipped
            // too, but x still advances so that right ends as the full width.
            if (w > 1 && x < client.right)
                cell(g, dc, Cell{r, c, RECT{x, y, x + w, y + h}});
            x += w;
            // The column edges are the same on each row, so the first row listed gathers them for
            // all.
            if (r == rows.front())
                xs.push_back(x);
        }
        right = x;
        bottom = y + h;
        ys.push_back(bottom);
    }
    HBRUSH outside = CreateSolidBrush(g->outside_set ? g->outside : GetSysColor(COLOR_APPWORKSPACE));
    RECT past{right, 0, client.right, client.bottom};
    FillRect(dc, &past, outside);
    past = RECT{0, bottom, right, client.bottom};
    FillRect(dc, &past, outside);
    DeleteObject(outside);
    lines(g, dc, right, bottom, xs, ys);
    marks(g, dc, bottom);
}

void gridctl_scrollbars(GridCtl *g)
{
    LONG style = GetWindowLongA(g->window, GWL_STYLE);
    if (style & WS_VSCROLL) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        si.nMin = 1;
        si.nMax = std::max(1, g->rows);
        si.nPage = static_cast<UINT>(std::max(1, gridctl_visible_rows(g->window)));
        si.nPos = g->top;
        // With this flag a bar that has nothing to scroll is shown disabled instead of being
        // removed.
        if (g->flags & GCF_VSCROLL)
            si.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(g->window, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        si.nMin = g->fixed;
        si.nMax = std::max(g->fixed, gridctl_last_column(g));
        int shown = 0;
        // The page is the number of columns that fit whole from left on, taken as 1 when not even
        // the first does.
        for (int c = g->left; c <= gridctl_last_column(g) && gridctl_column_fully_visible(g->window, c); ++c)
            ++shown;
        si.nPage = static_cast<UINT>(std::max(1, shown));
        si.nPos = g->left;
        if (g->flags & GCF_HSCROLL)
            si.fMask |= SIF_DISABLENOSCROLL;
        SetScrollInfo(g->window, SB_HORZ, &si, TRUE);
    }
}
