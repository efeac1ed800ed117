/*
 * smsplitter.cpp - a screen's splitter window: blank panes made in its
 * empty cells, the host screen's contents redrawn under them, and the
 * blank panes' procedure, which hands sizes, erasing and the mouse to the
 * screen window beneath.
 */
#include "smsplitter.h"

#include <windowsx.h>

#include <new>

namespace {

/* The point or rectangle of a window moved into another's client area. */
POINT moved(HWND from, HWND to, POINT p)
{
    MapWindowPoints(from, to, &p, 1);
    return p;
}

RECT moved(HWND from, HWND to, RECT r)
{
    // A RECT has the layout of two points, its corners, so both are moved in one call.
    MapWindowPoints(from, to, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// Null until WM_NCCREATE has stored the record, and again after WM_NCDESTROY.
SmPaneWnd *pane_record(HWND w) { return reinterpret_cast<SmPaneWnd *>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

bool is_blank_pane(HWND w)
{
    char name[32] = "";
    return w && GetClassNameA(w, name, sizeof name) && lstrcmpiA(name, SPLITTER_BLANK_CLASS) == 0;
}

/* The screen window under the outermost splitter above a blank pane. */
HWND screen_under(HWND pane)
{
    SmSplitterWnd *s = SmSplitterWnd::of(GetParent(pane));
    return s ? s->screen_window() : nullptr;
}

} // namespace

SmSplitterWnd::~SmSplitterWnd()
{
    // The platform may have been given another splitter by now; its pointer is cleared only if it
    // still names this one.
    if (platform && platform->window == this)
        platform->window = nullptr;
    // Skipped when the frameset procedure has already put the old procedure back and cleared both
    // fields.
    if (host && previous_proc && IsWindow(host))
        SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_proc));
    if (hwnd())
        on_destroy();
}

SmSplitterWnd *SmSplitterWnd::outermost()
{
    SmSplitterWnd *s = this;
    // The climb stops at the first parent that is no splitter; the bound of 64 keeps it finite.
    for (int depth = 0; depth < 64; ++depth) {
        SmSplitterWnd *up = s->hwnd() ? of(GetParent(s->hwnd())) : nullptr;
        if (!up)
            return s;
        s = up;
    }
    return s;
}

HWND SmSplitterWnd::screen_window()
{
    SmSplitterWnd *top = outermost();
    return top->hwnd() ? GetParent(top->hwnd()) : nullptr;
}

HWND SmSplitterWnd::create_blank_pane(int row, int column)
{
    // The record travels as the creation parameter: the pane's procedure stores it on WM_NCCREATE
    // and deletes it on WM_NCDESTROY, so a living pane owns it.
    auto *record = new (std::nothrow) SmPaneWnd{row, column, this};
    if (!record)
        return nullptr;
    HWND w = CreateWindowExA(WS_EX_TRANSPARENT, SPLITTER_BLANK_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                             hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(pane_id(row, column))),
                             reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd(), GWLP_HINSTANCE)), record);
    if (!w)
        delete record;
    return w;
}

void SmSplitterWnd::cell_clear(int row, int column)
{
    HWND w = pane(row, column);
    if (!w)
        return;
    // A nested splitter is deleted as an object, so that its destructor empties its own cells
    // first. Other windows are simply destroyed.
    if (SmSplitterWnd *nested = of(w)) {
        delete nested;
        return;
    }
    DestroyWindow(w);
}

// The region is in this splitter's client coordinates; null stands for the whole client area. The
// caller keeps it and deletes it.
void SmSplitterWnd::update_screen_region(HRGN region)
{
    HWND screen = screen_window();
    if (!screen || !hwnd())
        return;
    RECT client;
    GetClientRect(hwnd(), &client);
    // Work goes on in a region of its own, so the caller's is not changed.
    HRGN area = CreateRectRgnIndirect(&client);
    if (region)
        CombineRgn(area, area, region, RGN_AND);
    RECT box;
    if (GetRgnBox(area, &box) != NULLREGION) {
        for (int r = 0; r < rows(); ++r)
            for (int c = 0; c < columns(); ++c) {
                HWND cell = pane(r, c);
                POINT origin = moved(cell, hwnd(), POINT{0, 0});
                if (SmSplitterWnd *nested = of(cell)) {
                    // CombineRgn needs an existing region to write into, hence the empty one.
                    HRGN inner = CreateRectRgn(0, 0, 0, 0);
                    CombineRgn(inner, area, nullptr, RGN_COPY);
                    // Into the cell's coordinates: with the cell at 100,40, the point 120,50
                    // becomes 20,10, which is what the nested call expects.
                    OffsetRgn(inner, -origin.x, -origin.y);
                    nested->update_screen_region(inner);
                    DeleteObject(inner);
                } else if (is_blank_pane(cell)) {
                    HRGN part = CreateRectRgn(0, 0, 0, 0);
                    CombineRgn(part, area, nullptr, RGN_COPY);
                    OffsetRgn(part, -origin.x, -origin.y);
                    InvalidateRgn(cell, part, FALSE);
                    HRGN update = CreateRectRgn(0, 0, 0, 0);
                    // Read back after the invalidation, so areas of the pane that were already
                    // waiting to be painted reach the screen window as well.
                    if (GetUpdateRgn(cell, update, FALSE) != NULLREGION) {
                        POINT at = moved(cell, screen, POINT{0, 0});
                        OffsetRgn(update, at.x, at.y);
                        InvalidateRgn(screen, update, FALSE);
                    }
                    DeleteObject(update);
                    DeleteObject(part);
                }
            }
    }
    DeleteObject(area);
}

void SmSplitterWnd::on_size()
{
    // The base class handles the size first; the update region read below then includes what that
    // uncovered.
    SplitterWnd::on_size();
    if (!hwnd())
        return;
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    if (GetUpdateRgn(hwnd(), update, FALSE) != NULLREGION)
        update_screen_region(update);
    DeleteObject(update);
}

void SmSplitterWnd::on_destroy()
{
    // Empty cells are passed over by cell_clear, so running this twice does no harm.
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < columns(); ++c)
            cell_clear(r, c);
}

LRESULT CALLBACK mw_blank_pane_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_NCCREATE:
        SetWindowLongPtrA(w, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA *>(lp)->lpCreateParams));
        break;
    case WM_NCDESTROY:
        delete pane_record(w);
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        break;
    case WM_SIZE:
        if (HWND screen = screen_under(w)) {
            RECT r;
            // What the new size left to be painted in the pane is marked in the screen window too,
            // in that window's coordinates.
            if (GetUpdateRect(w, &r, FALSE)) {
                RECT there = moved(w, screen, r);
                InvalidateRect(screen, &there, FALSE);
            }
        }
        break;
    case WM_ERASEBKGND:
        if (HWND screen = screen_under(w)) {
            RECT clip;
            GetClipBox(reinterpret_cast<HDC>(wp), &clip);
            RECT there = moved(w, screen, clip);
            /* painted now, or the pane would show what was there before */
            RedrawWindow(screen, &there, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
            // Nonzero tells Windows that the background is done, so it does not erase over the
            // screen's picture.
            return 1;
        }
        break;
    case WM_PAINT: {
        /* nothing of its own to draw: the screen beneath shows through */
        PAINTSTRUCT ps;
        // The pair marks the pane as painted; without it WM_PAINT would keep coming.
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    default:
        // The range ends before the wheel message, whose position is in screen coordinates and
        // would be moved wrongly here.
        if (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK)
            if (HWND screen = screen_under(w)) {
                // The signed macros matter: with the mouse captured, positions left of or above
                // the pane are negative. For a pane at 100,40 the point 5,6 is sent on as 105,46.
                POINT p = moved(w, screen, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
                return SendMessageA(screen, m, wp, MAKELPARAM(p.x, p.y));
            }
        break;
    }
    return DefMDIChildProcA(w, m, wp, lp);
}
