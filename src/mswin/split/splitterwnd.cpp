/*
 * splitterwnd.cpp - the static splitter window: its class, the sharing of
 * its client area among rows and columns, its bars drawn and dragged.
 */
#include "splitterwnd.h"

#include <windowsx.h>

#include <algorithm>

namespace {

/* Where the tracks begin along one axis. */
int start_of(const std::vector<int> &sizes, int index)
{
    // Each earlier track adds its size and one bar. With sizes 100 and 80, track 2 begins at 100 +
    // 6 + 80 + 6 = 192.
    int at = 0;
    for (int i = 0; i < index; ++i)
        at += sizes[static_cast<size_t>(i)] + SPLITTER_BAR;
    return at;
}

} // namespace

SplitterWnd::~SplitterWnd()
{
    if (hwnd_ && IsWindow(hwnd_)) {
        HWND w = hwnd_;
        // Without this, the messages of DestroyWindow would reach window_proc of an object that is
        // already partly destroyed.
        forget_window();
        DestroyWindow(w);
    }
}

bool SplitterWnd::register_class(HINSTANCE instance)
{
    WNDCLASSA c{};
    // A class that is already registered counts as success, so this may be called repeatedly.
    if (GetClassInfoA(instance, SPLITTER_CLASS, &c))
        return true;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = procedure;
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = SPLITTER_CLASS;
    return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

SplitterWnd *SplitterWnd::from_handle(HWND window)
{
    char name[32] = "";
    // The class name is checked before the user data is read, since windows of other classes may
    // keep anything there. A splitter that has forgotten its window also gives null.
    if (!window || !GetClassNameA(window, name, sizeof name) || lstrcmpiA(name, SPLITTER_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<SplitterWnd *>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

bool SplitterWnd::create_static(HWND parent, int rows, int columns, DWORD style, int id)
{
    // An object holds one window at a time; a second call fails until the first window is gone or
    // forgotten.
    if (rows < 1 || columns < 1 || rows > SPLITTER_MAX || columns > SPLITTER_MAX || hwnd_)
        return false;
    // The tracks are set up before the window exists because CreateWindowExA already sends
    // messages, WM_SIZE among them, and these reach recalc_layout.
    rows_.assign(static_cast<size_t>(rows), Track{});
    columns_.assign(static_cast<size_t>(columns), Track{});
    // The object travels as the creation parameter; procedure picks it up in WM_NCCREATE and sets
    // hwnd_ there, before this call returns.
    HWND w = CreateWindowExA(0, SPLITTER_CLASS, nullptr, style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), this);
    return w != nullptr;
}

// Changes only the wish, not the current size, which stays until the next recalc_layout. An ideal
// of 0 makes the row share the leftover space, negative values become 0, and a row outside the
// grid is ignored.
void SplitterWnd::set_row_info(int row, int ideal, int minimum)
{
    if (row >= 0 && row < rows())
        rows_[static_cast<size_t>(row)] = Track{std::max(ideal, 0), std::max(minimum, 0), rows_[static_cast<size_t>(row)].current};
}

void SplitterWnd::set_column_info(int column, int ideal, int minimum)
{
    if (column >= 0 && column < columns())
        columns_[static_cast<size_t>(column)] =
            Track{std::max(ideal, 0), std::max(minimum, 0), columns_[static_cast<size_t>(column)].current};
}

void SplitterWnd::row_info(int row, int *current, int *minimum) const
{
    // A row outside the grid reports 0 for both values.
    const Track t = row >= 0 && row < rows() ? rows_[static_cast<size_t>(row)] : Track{};
    *current = t.current;
    *minimum = t.minimum;
}

void SplitterWnd::column_info(int column, int *current, int *minimum) const
{
    const Track t = column >= 0 && column < columns() ? columns_[static_cast<size_t>(column)] : Track{};
    *current = t.current;
    *minimum = t.minimum;
}

// The cell is looked up by control id, with 16 ids to a row. Both indexes must lie inside the
// grid: column 16 of row 0 would have the id of row 1, column 0.
HWND SplitterWnd::pane(int row, int column) const { return hwnd_ ? GetDlgItem(hwnd_, pane_id(row, column)) : nullptr; }

// Splits the total among the tracks in two passes, first those with an ideal size, then those
// without; the last track gets the remainder. For a total of 300 and ideals 100, 0, 0, the bars
// take 12 and leave 288. The first track takes 100, the second 188 / 2 = 94, and the last the
// remaining 94. Minimums play no part here; drag_to applies them.
void SplitterWnd::share(std::vector<Track> &tracks, int total)
{
    if (tracks.empty())
        return;
    size_t last = tracks.size() - 1;
    int left = std::max(total - static_cast<int>(last) * SPLITTER_BAR, 0);
    int sharers = tracks[last].ideal > 0 ? 0 : 1;
    for (size_t i = 0; i < last; ++i) {
        if (tracks[i].ideal > 0) {
            // A track gets no more than is left, so in a small window the earlier tracks are
            // served first and later ones may shrink to 0.
            tracks[i].current = std::min(tracks[i].ideal, left);
            left -= tracks[i].current;
        } else {
            ++sharers;
        }
    }
    int each = sharers ? left / sharers : 0;
    for (size_t i = 0; i < last; ++i)
        if (tracks[i].ideal <= 0) {
            tracks[i].current = each;
            left -= each;
        }
    // The last track also absorbs the pixels lost in the integer division, so the tracks and bars
    // fill the total exactly when the bars fit.
    tracks[last].current = left;
}

// Shares out the client area anew and moves the cells' windows to match. It does nothing without a
// window, and cells without a window are passed over.
void SplitterWnd::recalc_layout()
{
    if (!hwnd_)
        return;
    RECT client;
    GetClientRect(hwnd_, &client);
    share(rows_, client.bottom);
    share(columns_, client.right);
    std::vector<int> heights, widths;
    for (const Track &t : rows_)
        heights.push_back(t.current);
    for (const Track &t : columns_)
        widths.push_back(t.current);
    // The moves are collected and carried out together, so the cells do not visibly shift one
    // after another.
    HDWP batch = BeginDeferWindowPos(rows() * columns());
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            if (HWND cell = pane(r, c)) {
                int x = start_of(widths, c), y = start_of(heights, r);
                // DeferWindowPos may return a new handle, or null on failure, so its result has to
                // replace the old one. After a null the batch must not be used again.
                if (batch)
                    batch = DeferWindowPos(batch, cell, nullptr, x, y, widths[static_cast<size_t>(c)],
                                           heights[static_cast<size_t>(r)], SWP_NOZORDER | SWP_NOACTIVATE);
            }
    if (batch)
        EndDeferWindowPos(batch);
    // The bars are painted by this window itself and have to be redrawn at their new places.
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void SplitterWnd::forget_window()
{
    // With the user data cleared, procedure sends later messages to the default handling and
    // from_handle returns null for this window.
    if (hwnd_ && IsWindow(hwnd_))
        SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
}

bool SplitterWnd::bar_at(POINT p, int *axis, int *index) const
{
    int at = 0;
    // The last column has no bar after it, so the loop stops one short. Columns are tested first,
    // so where two bars cross, the one between columns is taken.
    for (int c = 0; c + 1 < columns(); ++c) {
        at += columns_[static_cast<size_t>(c)].current;
        if (p.x >= at && p.x < at + SPLITTER_BAR) {
            *axis = 0;
            *index = c;
            return true;
        }
        at += SPLITTER_BAR;
    }
    at = 0;
    for (int r = 0; r + 1 < rows(); ++r) {
        at += rows_[static_cast<size_t>(r)].current;
        if (p.y >= at && p.y < at + SPLITTER_BAR) {
            *axis = 1;
            *index = r;
            return true;
        }
        at += SPLITTER_BAR;
    }
    return false;
}

void SplitterWnd::drag_to(POINT p)
{
    std::vector<Track> &tracks = drag_axis_ == 0 ? columns_ : rows_;
    // The distance is measured from where the drag began and added to the size at that time, so
    // repeated mouse moves do not add up.
    int moved = drag_axis_ == 0 ? p.x - drag_origin_.x : p.y - drag_origin_.y;
    auto i = static_cast<size_t>(drag_index_);
    /* the tracks before keep their places, the one after gives or takes */
    for (size_t k = 0; k < i; ++k)
        tracks[k].ideal = tracks[k].current;
    int before = tracks[i].current;
    tracks[i].ideal = std::max(drag_start_ + moved, tracks[i].minimum);
    // The next track gives up what this one gains, so the tracks beyond it stay put. With sizes
    // 100, 80, 60 and the first bar moved by 30, the ideals become 130 and 50 and the last keeps
    // 60. When the next track is the last, share adjusts it anyway.
    if (i + 1 < tracks.size() - 1)
        tracks[i + 1].ideal = std::max(tracks[i + 1].current - (tracks[i].ideal - before), tracks[i + 1].minimum);
    recalc_layout();
}

// Draws only the bars, each with a one-pixel shadow line on its far edge; the rest of the client
// area is left as it is.
void SplitterWnd::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
    int at = 0;
    for (int c = 0; c + 1 < columns(); ++c) {
        at += columns_[static_cast<size_t>(c)].current;
        RECT bar{at, 0, at + SPLITTER_BAR, client.bottom};
        FillRect(dc, &bar, face);
        RECT edge{at + SPLITTER_BAR - 1, 0, at + SPLITTER_BAR, client.bottom};
        FillRect(dc, &edge, shadow);
        at += SPLITTER_BAR;
    }
    at = 0;
    for (int r = 0; r + 1 < rows(); ++r) {
        at += rows_[static_cast<size_t>(r)].current;
        RECT bar{0, at, client.right, at + SPLITTER_BAR};
        FillRect(dc, &bar, face);
        RECT edge{0, at + SPLITTER_BAR - 1, client.right, at + SPLITTER_BAR};
        FillRect(dc, &edge, shadow);
        at += SPLITTER_BAR;
    }
    EndPaint(hwnd_, &ps);
}

void SplitterWnd::on_size() { recalc_layout(); }

LRESULT SplitterWnd::window_proc(UINT message, WPARAM wp, LPARAM lp)
{
    // The coordinates are read as signed because a captured mouse can be left of or above the
    // window. They mean something only for the mouse messages.
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (message) {
    case WM_SIZE: on_size(); return 0;
    case WM_DESTROY: on_destroy(); break;
    /* the cells' windows show what lies under them: no background */
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(); return 0;
    case WM_SETCURSOR: {
        // WM_SETCURSOR carries no position, so the pointer's place is asked for and converted to
        // client coordinates.
        POINT at;
        GetCursorPos(&at);
        ScreenToClient(hwnd_, &at);
        int axis = 0, index = 0;
        if (LOWORD(lp) == HTCLIENT && bar_at(at, &axis, &index)) {
            SetCursor(LoadCursorA(nullptr, axis == 0 ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        int axis = 0, index = 0;
        if (!bar_at(p, &axis, &index))
            break;
        drag_axis_ = axis;
        drag_index_ = index;
        drag_origin_ = p;
        drag_start_ = (axis == 0 ? columns_ : rows_)[static_cast<size_t>(index)].current;
        // Capture keeps the mouse messages coming here while the pointer moves over the cells or
        // outside the window.
        SetCapture(hwnd_);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (drag_axis_ >= 0 && GetCapture() == hwnd_) {
            drag_to(p);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (drag_axis_ >= 0) {
            drag_to(p);
            // The drag is closed before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED at once.
            drag_axis_ = -1;
            ReleaseCapture();
            return 0;
        }
        break;
    // If another window takes the capture, the drag ends here and the sizes stay as last dragged.
    case WM_CAPTURECHANGED: drag_axis_ = -1; break;
    default: break;
    }
    return DefWindowProcA(hwnd_, message, wp, lp);
}

LRESULT CALLBACK SplitterWnd::procedure(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_NCCREATE) {
        auto *self = static_cast<SplitterWnd *>(reinterpret_cast<CREATESTRUCTA *>(lp)->lpCreateParams);
        // From here on the object is found through the window's user data. Messages that arrive
        // before WM_NCCREATE find none and get the default handling.
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self)
            self->hwnd_ = w;
    }
    auto *self = reinterpret_cast<SplitterWnd *>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (!self)
        return DefWindowProcA(w, m, wp, lp);
    LRESULT answer = self->window_proc(m, wp, lp);
    // This is the window's last message. Dropping the handle now keeps the object from using a
    // dead window.
    if (m == WM_NCDESTROY)
        self->forget_window();
    return answer;
}
