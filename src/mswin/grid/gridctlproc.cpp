/*
 * gridctlproc.cpp - the grid control's window procedure: creation,
 * painting, scrolling by bars and wheel, presses on cells told to the
 * window, headings pressed, dragged to a new place or resized at their
 * border, a drag given up when the button comes up outside, and the
 * in-cell editor.
 */
#include "gridctlstate.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Pixels, except WHEEL_ROWS, the rows scrolled for one wheel notch. CELL_INSET has the value the
// painting uses as its text inset, so character positions start where left-aligned text does.
enum { BORDER_GRIP = 3, MIN_COLUMN = 4, WHEEL_ROWS = 3, CELL_INSET = 2 };

// The casts to short keep the sign: while the mouse is captured, a point left of or above the
// window is negative, and a bare LOWORD would turn -5 into 65531.
POINT point_of(LPARAM lp) { return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))}; }

WPARAM button_bits(WPARAM keys, int button)
{
    WPARAM bits = static_cast<WPARAM>(button);
    if (keys & MK_SHIFT)
        bits |= GCB_SHIFT;
    if (keys & MK_CONTROL)
        bits |= GCB_CONTROL;
    return bits;
}

/* The character of the cell under x, from 1. */
int char_position(GridCtl *g, int column, int x)
{
    int left = gridctl_column_x(g, column);
    HDC dc = GetDC(g->window);
    HGDIOBJ old = SelectObject(dc, g->font ? g->font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(g->window, dc);
    int average = std::max<int>(1, tm.tmAveCharWidth);
    // An estimate from the font's average width, not a measurement of the text: with left 64, x 87
    // and average 7 it gives (87 - 64 - 2) / 7 + 1 = 4. The cap of 255 makes it fit the eight bits
    // it gets in the mouse messages, below the column.
    return std::clamp((x - left - CELL_INSET) / average + 1, 1, 255);
}

/* The column whose right border lies under x on the heading row; 0 none. */
int border_under(GridCtl *g, int x)
{
    // The search starts at 1, so the row titles cannot be resized. Where two borders are both
    // within reach, the lower column wins.
    for (int c = 1; c <= gridctl_last_column(g); ++c) {
        int left = gridctl_column_x(g, c);
        if (left < 0)
            continue;
        int edge = left + g->columns[static_cast<size_t>(c)].width;
        if (std::abs(x - edge) <= BORDER_GRIP)
            return c;
    }
    return 0;
}

/* The column a dragged heading would take at x. */
int drop_column(GridCtl *g, int x)
{
    int row = 0, column = 0;
    // The height is fixed at 0, so only x decides and the pointer may stray off the heading row
    // during a drag. The clamp below keeps a column from being dropped among the fixed ones.
    if (!gridctl_cell_under_point(g->window, POINT{x, 0}, &row, &column))
        return x < 0 ? g->fixed : gridctl_last_column(g);
    return std::clamp(column, g->fixed, gridctl_last_column(g));
}

void finish(GridCtl *g)
{
    // The mode is cleared before the capture is let go, because ReleaseCapture sends
    // WM_CAPTURECHANGED at once and its handler would otherwise take the gesture for an
    // interrupted one.
    g->mode = GM_IDLE;
    if (GetCapture() == g->window)
        ReleaseCapture();
    InvalidateRect(g->window, nullptr, TRUE);
}

bool outside(GridCtl *g, POINT p)
{
    RECT r{};
    GetClientRect(g->window, &r);
    return !PtInRect(&r, p);
}

// Ends the gesture the mode names. What the message needs is copied and finish called before it is
// sent, so a handler finds the control idle and may start something new.
void button_up(GridCtl *g, WPARAM keys, POINT p)
{
    HWND w = g->window;
    switch (g->mode) {
    case GM_RESIZE: {
        int column = g->resize_column, width = g->resize_width;
        finish(g);
        // Nothing has been changed yet: the width is applied when this message reaches grid_proc,
        // so a procedure in front of it can refuse or alter the resize. GCN_MOVED below works the
        // same way through move_column.
        if (!outside(g, p) && width != g->columns[static_cast<size_t>(column)].width)
            SendMessageA(w, GCN_RESIZED, static_cast<WPARAM>(column), width);
        break;
    }
    case GM_DRAG: {
        int from = g->press_column, to = g->target;
        finish(g);
        if (!outside(g, p) && to != from)
            SendMessageA(w, GCN_MOVED, 0, MAKELPARAM(from, to));
        break;
    }
    case GM_CELL: {
        int row = g->cell_row, column = g->cell_column;
        finish(g);
        // A release is told even outside the window, for the cell that was pressed. The keys lie
        // in the low bits, the character from bit 16 and the column from bit 24: character 4 of
        // column 2 without keys is 0x02040000.
        SendMessageA(w, GCN_BUTTON_UP,
                     button_bits(keys, 0) | (static_cast<WPARAM>(char_position(g, column, p.x)) << 16) |
                         (static_cast<WPARAM>(column) << 24),
                     row);
        break;
    }
    case GM_HEADING: finish(g); break;
    case GM_IDLE: break;
    }
}

// Sorts a press into resize, heading or cell, and sets the mode that mouse_move and button_up then
// follow. A border is tried before the heading, because its grip overlaps the headings on both
// sides.
void button_down(GridCtl *g, UINT m, WPARAM keys, POINT p)
{
    HWND w = g->window;
    int row = 0, column = 0;
    bool on_cell = gridctl_cell_under_point(w, p, &row, &column);
    /* a press on the edited cell (passed on by the editor) leaves it the
       keyboard; any other ends the edit */
    if (g->editor && (!on_cell || row != g->edit_row || column != g->edit_column))
        gridctl_end_edit(w);
    if (!g->editor)
        SetFocus(w);
    if (m == WM_LBUTTONDOWN && p.y < gridctl_heading_height(g)) {
        if (int c = border_under(g, p.x); c && SendMessageA(w, GCM_MAY_MOVE_RESIZE, 0, 0)) {
            g->mode = GM_RESIZE;
            g->resize_column = c;
            // The anchor is where a width of 0 would put the pointer. A press at 103 on a column
            // 40 wide gives 63, and a move to 110 then gives 47, with no jump wherever the grip
            // was caught.
            g->resize_from = p.x - g->columns[static_cast<size_t>(c)].width;
            g->resize_width = g->columns[static_cast<size_t>(c)].width;
            SetCapture(w);
            InvalidateRect(w, nullptr, FALSE);
            return;
        }
    }
    if (!on_cell)
        return;
    if (row == 0) {
        if (m != WM_LBUTTONDOWN || column == 0)
            return;
        g->mode = GM_HEADING;
        // With the target equal to the pressed column, a release before any movement moves
        // nothing.
        g->press_column = g->target = column;
        SetCapture(w);
        return;
    }
    if (column == 0)
        return;
    int button = m == WM_RBUTTONDOWN ? GCB_BUTTON2 : GCB_BUTTON1;
    UINT note = m == WM_LBUTTONDBLCLK ? GCN_DOUBLE_CLICK : GCN_BUTTON_DOWN;
    // The left button, double clicks included, makes the cell current and captures the mouse. A
    // right press is only reported.
    if (button == GCB_BUTTON1) {
        g->current_row = row;
        g->current_column = column;
        g->mode = GM_CELL;
        g->cell_row = row;
        g->cell_column = column;
        SetCapture(w);
    }
    // Sent last, with mode and capture already set, so that a handler sending GCM_CANCEL has a
    // press to cancel.
    SendMessageA(w, note,
                 button_bits(keys, button) | (static_cast<WPARAM>(char_position(g, column, p.x)) << 16) |
                     (static_cast<WPARAM>(column) << 24),
                 row);
}

void mouse_move(GridCtl *g, WPARAM keys, POINT p)
{
    switch (g->mode) {
    case GM_RESIZE:
        g->resize_width = std::max<int>(MIN_COLUMN, p.x - g->resize_from);
        InvalidateRect(g->window, nullptr, FALSE);
        break;
    case GM_DRAG:
        if (int to = drop_column(g, p.x); to != g->target) {
            g->target = to;
            InvalidateRect(g->window, nullptr, FALSE);
        }
        break;
    case GM_CELL:
        // Row and column stay those of the pressed cell wherever the pointer goes; only the
        // character position follows it.
        SendMessageA(g->window, GCN_MOUSE_MOVE,
                     button_bits(keys, (keys & MK_LBUTTON) ? GCB_BUTTON1 : 0) |
                         (static_cast<WPARAM>(char_position(g, g->cell_column, p.x)) << 16) |
                         (static_cast<WPARAM>(g->cell_column) << 24),
                     g->cell_row);
        break;
    default: break;
    }
}

/* The column moves to its new place, with its width and pointer. */
void move_column(GridCtl *g, int from, int to)
{
    int last = gridctl_last_column(g);
    if (from < 1 || to < 1 || from > last || to > last || from == to)
        return;
    GridColumn moving = g->columns[static_cast<size_t>(from)];
    g->columns.erase(g->columns.begin() + from);
    // The erase shifts later columns down by one, so inserting at to gives the column that very
    // index in both directions: in 1 2 3 4, moving 1 to 3 gives 2 3 1 4, and moving 3 to 1 gives 3
    // 1 2 4.
    g->columns.insert(g->columns.begin() + to, moving);
    InvalidateRect(g->window, nullptr, TRUE);
}

void scroll_rows(GridCtl *g, int code, int track)
{
    int top = g->top, page = std::max(1, gridctl_visible_rows(g->window));
    switch (code) {
    case SB_LINEUP: --top; break;
    case SB_LINEDOWN: ++top; break;
    case SB_PAGEUP: top -= page; break;
    case SB_PAGEDOWN: top += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: top = track; break;
    case SB_TOP: top = 1; break;
    case SB_BOTTOM: top = g->rows; break;
    default: return;
    }
    // The row is passed on unbounded: a line up from row 1 asks for row 0.
    gridctl_scroll_to_row(g->window, top);
}

void scroll_columns(GridCtl *g, int code, int track)
{
    int left = g->left, last = gridctl_last_column(g);
    switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT: --left; break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: ++left; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: left = track; break;
    default: return;
    }
    // The inner max keeps the bounds in order, as std::clamp requires, when there are no columns
    // past the fixed ones.
    left = std::clamp(left, g->fixed, std::max(g->fixed, last));
    if (left != g->left) {
        g->left = left;
        gridctl_scrollbars(g);
        InvalidateRect(g->window, nullptr, TRUE);
    }
}

// Makes the record at WM_NCCREATE and hangs it on the window, which owns it until WM_NCDESTROY.
// Without creation parameters the grid gets one column.
GridCtl *create(HWND w, const CREATESTRUCTA *cs)
{
    auto *g = new GridCtl;
    g->window = w;
    /* the editor is not painted over */
    SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) | WS_CLIPCHILDREN);
    const auto *c = static_cast<const GRIDCTL_CREATE *>(cs->lpCreateParams);
    int columns = 1;
    if (c) {
        g->flags = static_cast<uint32_t>(c->flags);
        g->separators = c->separators;
        columns = std::max(1, c->columns);
    }
    // One more than asked for, since index 0 holds the row titles: 3 columns make entries 0 to 3.
    g->columns.resize(static_cast<size_t>(columns) + 1);
    g->heights.assign(1, g->default_height);
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(g));
    return g;
}

// The control sends its questions and notices to its own window, so a procedure placed in front
// can answer first; the GCM_ and GCN_ cases here are the default answers.
LRESULT CALLBACK grid_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    GridCtl *g = reinterpret_cast<GridCtl *>(GetWindowLongPtrA(w, 0));
    if (m == WM_NCCREATE)
        g = create(w, reinterpret_cast<CREATESTRUCTA *>(lp));
    // The record is missing before WM_NCCREATE and after WM_NCDESTROY. WM_NCCREATE itself goes on
    // to DefWindowProcA below, whose TRUE lets the creation continue.
    if (!g)
        return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case WM_NCDESTROY:
        // The tip window may already be gone. Its tools name this window, so they are removed
        // while the handle is still valid.
        if (g->tips && IsWindow(g->tips))
            for (int c = 0; c <= g->tools; ++c) {
                TTTOOLINFOA info{};
                info.cbSize = TTTOOLINFOA_V1_SIZE;
                info.hwnd = w;
                info.uId = static_cast<UINT_PTR>(c);
                SendMessageA(g->tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
            }
        // Cleared before the delete, so that a later message finds no record instead of a freed
        // one.
        SetWindowLongPtrA(w, 0, 0);
        delete g;
        return 0;
    case WM_SETFONT:
        // Only the handle is kept; the font remains the caller's to delete.
        g->font = reinterpret_cast<HFONT>(wp);
        if (lp)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(g->font);
    // Claims the background as erased: painting covers the client area itself, and a separate
    // erase would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r{};
        GetClientRect(w, &r);
        // The picture is built in memory and copied in one step. The old bitmap has to be selected
        // back before the new one can be deleted.
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bits = CreateCompatibleBitmap(dc, std::max<int>(1, r.right), std::max<int>(1, r.bottom));
        HGDIOBJ old = SelectObject(mem, bits);
        gridctl_paint(g, mem);
        BitBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bits);
        DeleteDC(mem);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: gridctl_paint(g, reinterpret_cast<HDC>(wp)); return 0;
    case WM_SIZE:
        gridctl_scrollbars(g);
        gridctl_tools(g);
        return 0;
    case GCM_TOOLTIP_WINDOW:
        g->tips = reinterpret_cast<HWND>(wp);
        gridctl_tools(g);
        return 0;
    case WM_VSCROLL: scroll_rows(g, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_HSCROLL: scroll_columns(g, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_MOUSEWHEEL:
        // A turn away from the user is positive and scrolls up: a delta of 120 takes 3 off the top
        // row, -240 adds 6.
        gridctl_scroll_to_row(w, g->top - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * WHEEL_ROWS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: button_down(g, m, wp, point_of(lp)); return 0;
    case WM_MOUSEMOVE: mouse_move(g, wp, point_of(lp)); return 0;
    case WM_LBUTTONUP: button_up(g, wp, point_of(lp)); return 0;
    case WM_CAPTURECHANGED:
        // lp is the window that gains the capture. Losing it to another drops the gesture without
        // a notice, so no resize or move takes place.
        if (reinterpret_cast<HWND>(lp) != w && g->mode != GM_IDLE) {
            g->mode = GM_IDLE;
            InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT) {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            if (g->mode == GM_RESIZE ||
                (p.y < gridctl_heading_height(g) && border_under(g, p.x) && SendMessageA(w, GCM_MAY_MOVE_RESIZE, 0, 0))) {
                SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            // A nonzero answer means the window has set a cursor itself.
            if (!SendMessageA(w, GCM_SET_CURSOR, 0, 0))
                SetCursor(LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case GCM_START_DRAG:
        // Only a heading still held down can turn into a drag, and mouse_move never starts one by
        // itself.
        if (g->mode == GM_HEADING && SendMessageA(w, GCN_MAY_DRAG, static_cast<WPARAM>(g->press_column), 0)) {
            g->mode = GM_DRAG;
            InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
    case GCN_MAY_DRAG: return 1;
    case GCM_COLUMN_SPAN: {
        int x = gridctl_column_x(g, static_cast<int>(wp));
        // Left edge in the low word, right edge in the high one: a column at 64 that is 40 wide
        // gives 64 and 104.
        return x < 0 ? -1 : MAKELONG(x, x + g->columns[wp].width);
    }
    case GCM_COLUMN_COUNT: return gridctl_last_column(g);
    // Near the end fewer rows are left than fit: with 10 rows and top 8 the count is at most 3,
    // and with no rows it is 0.
    case GCM_SHOWN_ROWS: return MAKELONG(g->top, std::min(gridctl_visible_rows(w), std::max(0, g->rows - g->top + 1)));
    case GCM_ROW_SPAN: {
        int y = gridctl_row_y(g, static_cast<int>(wp));
        return y < 0 ? -1 : MAKELONG(y, y + gridctl_row_pixels(g, static_cast<int>(wp)));
    }
    case GCN_RESIZED: gridctl_set_column_width(w, static_cast<int>(wp), static_cast<int>(lp)); return 0;
    case GCN_MOVED: move_column(g, LOWORD(lp), HIWORD(lp)); return 0;
    case GCN_EDIT_END:
    case GCN_EDIT_CANCEL: return 0;
    case GCM_MAY_MOVE_RESIZE: return 1;
    case GCM_CANCEL:
        if (g->mode != GM_IDLE)
            finish(g);
        return 0;
    default: break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

} // namespace

bool gridctl_register(HINSTANCE instance)
{
    WNDCLASSA c{};
    // Without this style the window would get no WM_LBUTTONDBLCLK. cbWndExtra below reserves the
    // slot at offset 0 where create stores the record.
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = grid_proc;
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = GRIDCTL_CLASS;
    // A class that is already registered counts as success, so the call can be repeated.
    return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND gridctl_edit_handle(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    return g ? g->editor : nullptr;
}

bool gridctl_in_edit(HWND grid) { return gridctl_edit_handle(grid) != nullptr; }

bool gridctl_edit_cell(HWND grid, int *row, int *column)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || !g->editor)
        return false;
    *row = g->edit_row;
    *column = g->edit_column;
    return true;
}

// The notice goes out while the editor still exists and is still on record, so a handler can read
// its text. The record is cleared before the window is destroyed, and messages sent during that
// find no edit.
void gridctl_end_edit(HWND grid)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || !g->editor)
        return;
    HWND editor = g->editor;
    SendMessageA(grid, GCN_EDIT_END, 0, reinterpret_cast<LPARAM>(editor));
    g->editor = nullptr;
    // The handler of GCN_EDIT_END may have destroyed the editor itself.
    if (IsWindow(editor))
        DestroyWindow(editor);
    gridctl_invalidate_cell(grid, g->edit_row, g->edit_column);
}

// Any earlier edit is ended before the cell is scrolled into view and the window asked for an
// editor, so a false from those later steps leaves no edit running.
bool gridctl_start_edit(HWND grid, int row, int column, const char *text)
{
    GridCtl *g = gridctl_of(grid);
    if (!g || row < 1 || row > g->rows || column < 1 || column > gridctl_last_column(g))
        return false;
    gridctl_end_edit(grid);
    gridctl_show_cell(grid, row, column);
    RECT r;
    if (!gridctl_cell_rect(grid, row, column, &r))
        return false;
    // One pixel less each way leaves the separators at the cell's right and bottom visible: a cell
    // of 64 by 18 gets an editor of 63 by 17. Height stands before width here, and top before
    // left.
    GRIDCTL_EDITOR_REQ req{{0, 0}, row, grid, r.bottom - r.top - 1, r.right - r.left - 1, r.top, r.left};
    auto editor = reinterpret_cast<HWND>(
        SendMessageA(grid, GCM_EDITOR_CREATE, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&req)));
    if (!editor)
        return false;
    g->editor = editor;
    g->edit_row = row;
    g->edit_column = column;
    g->edit_cell = r;
    g->current_row = row;
    g->current_column = column;
    if (text)
        SetWindowTextA(editor, text);
    // Told only after the record and the text are set, so a handler can already ask for the edited
    // cell.
    SendMessageA(grid, GCN_EDIT_BEGIN, 0, reinterpret_cast<LPARAM>(editor));
    return true;
}
