/*
 * screens.cpp - the window of each open screen: its MW_SCREEN made and
 * freed, the window opened as the screen's kind of window, and the screen
 * operations of the core answered from it.
 */
#include "screens.h"

#include <cstdlib>
#include <cstring>
#include <windowsx.h>

#include "korv/pi/access.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "buttonwin.h"
#include "combo.h"
#include "cursors.h"
#include "graphics.h"
#include "mwmouse.h"
#include "mwstate.h"
#include "notify.h"
#include "screenshow.h"
#include "screenwin.h"

namespace {

// Keeps the Windows side of a screen from its record to its open window. sm_mw_screen_record_new
// must run before sm_mw_screen_open, which creates the window, attaches it to the record and then
// tells the platform callback and the widget hook. From there messages of both window classes pass
// through screen_common, and mw_screen_of_window leads from a window back to its record. The
// core's requests come in through mw_screen_operation, which answers from the record or hands the
// work to the functions that show, move and size windows.
enum { TITLE_MAX = 256 };
enum { NOTICE_SCREEN_OPENED = 49155, HOOK_SCREEN_OPENED = 1005 };

// Argument block of the operations that carry coordinates. object names the screen; x and y are
// input for some codes, output for others, and both for moving and sizing.
struct XY {
    void *object;
    int16_t x, y;
};

void put(void *data, int x, int y)
{
    auto *r = static_cast<XY *>(data);
    r->x = static_cast<int16_t>(x);
    r->y = static_cast<int16_t>(y);
}

/* Two 16-bit values written at the pointer (operations 781, 782, 3081). */
void put_pair(void *data, int a, int b)
{
    auto *p = static_cast<int16_t *>(data);
    p[0] = static_cast<int16_t>(a);
    p[1] = static_cast<int16_t>(b);
}

// Allocated with malloc because sm_mw_screen_record_free releases it with free. The result is null
// when memory runs out.
char *copy_text(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *c = static_cast<char *>(std::malloc(n));
    if (c)
        std::memcpy(c, text, n);
    return c;
}

// Tests the direct parent alone, so a window nested deeper in an MDI child does not count, unlike
// in sm_mw_under_mdi_client.
bool is_mdi_child(HWND w) { return w && GetParent(w) == mw_state().mdi_client; }

/* The window's top-left corner in its parent's client coordinates. */
POINT outer_origin(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    POINT p{r.left, r.top};
    // GetParent answers with the owner for a popup. Without the WS_CHILD test a popup's screen
    // position would be turned into one relative to its owner.
    if (HWND parent = GetParent(w); parent && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
        ScreenToClient(parent, &p);
    return p;
}

void set_title(MW_SCREEN *ms)
{
    char title[TITLE_MAX];
    if (sm_pi_screen_title(ms->owner, title))
        SetWindowTextA(ms->window, title);
}

// Shared by both window classes. A case that returns has consumed the message, while one that
// breaks lets the default procedure see it too. MDI children must end in DefMDIChildProcA, which
// needs WM_MOVE and WM_SIZE for its own bookkeeping, so these two break after their work.
LRESULT screen_common(HWND w, UINT m, WPARAM wp, LPARAM lp, bool mdi)
{
    switch (m) {
    case WM_CLOSE:
        /* The screen manager closes screens: the close box is Escape. */
        sm_pi_queue_push(VK_ESCAPE);
        return 0;
    case WM_CREATE: {
        // An empty range hides both scroll bars, even when the window was created with the scroll
        // styles.
        SCROLLINFO none{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SetScrollInfo(w, SB_HORZ, &none, FALSE);
        SetScrollInfo(w, SB_VERT, &none, FALSE);
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(w, &paint);
        sm_mw_screen_paint(w, &paint);
        EndPaint(w, &paint);
        return 0;
    }
    case WM_MOVE: sm_mw_screen_moved(w, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))); break;
    case WM_SIZE: sm_mw_screen_sized(w); break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // lp is 0 for the window's own bars; a scroll bar control would send its handle there.
        if (lp == 0)
            return sm_mw_screen_scroll(w, m, LOWORD(wp), static_cast<short>(HIWORD(wp))) ? 0 : 1;
        break;
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(sm_mw_screen_icon(w));
    case WM_SETCURSOR:
        /* Help and busy cursors first, then the screen's own. */
        if (LOWORD(lp) == HTCLIENT) {
            // Returning TRUE without the default procedure keeps the cursor, which would otherwise
            // be replaced by the window class's own.
            if (sm_mw_cursor_override())
                return TRUE;
            MW_SCREEN *ms = mw_screen_of_window(w);
            if (ms && ms->cursor) {
                SetCursor(ms->cursor);
                return TRUE;
            }
        }
        break;
    case WM_DRAWITEM: {
        auto *item = reinterpret_cast<DRAWITEMSTRUCT *>(lp);
        if (item && item->CtlType == ODT_BUTTON)
            sm_mw_button_draw_item(nullptr, item);
        return 1;
    }
    case WM_COMMAND:
        if (sm_mw_control_notify(w, wp, reinterpret_cast<HWND>(lp)))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        // A press in the title bar or border also closes the focused combo, then goes on to the
        // default procedure so that moving and sizing still work.
        sm_mw_combo_close_focused(w);
        if (m == WM_LBUTTONDOWN && sm_mw_screen_mouse(w, m, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)))
            return 0;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        if (sm_mw_screen_mouse(w, m, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)))
            return 0;
        break;
    /* the press gave the popup already: the release must not give a second */
    case WM_RBUTTONUP: return 0;
    case WM_CONTEXTMENU: {
        /* from the keyboard the point is -1, -1: the popup goes to the cursor */
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // WM_CONTEXTMENU gives screen coordinates, while the mouse handler is given client
        // coordinates by the other messages.
        if (p.x != -1 || p.y != -1)
            ScreenToClient(w, &p);
        else
            p = POINT{0, 0};
        if (sm_mw_screen_mouse(w, WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y))
            return 0;
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetBkMode(dc, TRANSPARENT);
        // The returned brush paints the control's background. It is a system brush, so nobody here
        // deletes it.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default: break;
    }
    return mdi ? DefMDIChildProcA(w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

} // namespace

// Measures with the application font, or the default GUI font without one. The width is the larger
// of the "0" less its overhang and the average width: 8 - 1 against 6 gives 7. Both results are at
// least 1, so callers may divide by them.
void mw_app_cell(int *width, int *height)
{
    MW_STATE &s = mw_state();
    HDC dc = s.display_dc ? s.display_dc : GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s.app_font ? s.app_font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    // The display context may be the shared one, so its earlier font is put back.
    SelectObject(dc, old);
    if (!s.display_dc)
        ReleaseDC(nullptr, dc);
    int cw = zero.cx - tm.tmOverhang;
    *width = cw > tm.tmAveCharWidth ? cw : (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1);
    int ch = tm.tmHeight + tm.tmExternalLeading;
    *height = ch > 0 ? ch : 1;
}

MW_SCREEN *mw_screen_rec(PI_SCREEN *screen) { return static_cast<MW_SCREEN *>(sm_pi_screen_platform_rec(screen)); }

// The record pointer lives at offset 0 of the window's extra bytes. These start as zero, so
// messages that arrive before the pointer is stored get null and callers must test for it.
MW_SCREEN *mw_screen_of_window(HWND w)
{
    return w && IsWindow(w) ? reinterpret_cast<MW_SCREEN *>(GetWindowLongPtrA(w, 0)) : nullptr;
}

extern "C" {

LRESULT CALLBACK sm_mw_form_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return screen_common(w, m, wp, lp, true); }

LRESULT CALLBACK sm_mw_dialog_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return screen_common(w, m, wp, lp, false);
}

// calloc leaves the window null and the offsets zero. The record is handed to the screen last, so
// when its allocation fails the screen's pointer is untouched.
int sm_mw_screen_record_new(PI_SCREEN *screen)
{
    if (!screen)
        return PI_NO_RECORD;
    auto *ms = static_cast<MW_SCREEN *>(std::calloc(1, sizeof(MW_SCREEN)));
    if (!ms)
        return PI_NOMEM;
    ms->size = sizeof(MW_SCREEN);
    ms->owner = screen;
    mw_app_cell(&ms->cell_width, &ms->cell_height);
    if (mw_state().flags & MWF_3D)
        ms->flags |= MSF_3D;
    if (sm_pi_screen_flag3(sm_pi_screen_object(screen)))
        ms->flags |= MSF_HIDDEN;
    SCREEN_REC *model = sm_pi_screen_object(screen);
    ms->name = copy_text(model && model->name ? model->name : "");
    sm_pi_screen_set_platform_rec(screen, ms);
    return PI_OK;
}

// Does nothing without a record, so a second call is harmless. The window is not destroyed here;
// sm_mw_screen_close does that, and it still needs the record.
void sm_mw_screen_record_free(PI_SCREEN *screen)
{
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms)
        return;
    mw_graphics_free_all(ms);
    if (ms->icon)
        DestroyIcon(ms->icon);
    std::free(ms->name);
    std::free(ms);
    sm_pi_screen_set_platform_rec(screen, nullptr);
}

int sm_mw_screen_open(PI_SCREEN *screen)
{
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms)
        return PI_NO_RECORD;
    HWND w = nullptr;
    if (sm_pi_screen_is_dialog_window(screen))
        sm_mw_dialog_create(ms, &w);
    else
        sm_mw_mdichild_create(ms, &w);
    // The creators' return values are ignored: the handle they store in w decides, and any failure
    // to make a window is reported as PI_NOMEM.
    if (!w)
        return PI_NOMEM;
    sm_mw_screen_attach(ms, w, w);
    ms->cursor = LoadCursorA(nullptr, IDC_ARROW);
    // Window handles carry 32 significant bits even on 64-bit Windows, so the cast to int loses
    // nothing.
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_SCREEN_OPENED, static_cast<int>(reinterpret_cast<intptr_t>(w)), sm_pi_screen_object(screen));
    if (mw_state().widget_hook)
        mw_state().widget_hook(HOOK_SCREEN_OPENED, static_cast<int>(reinterpret_cast<intptr_t>(w)), ms);
    return PI_OK;
}

} // extern "C"

// Answers in stages, and the order matters: first the codes that need no screen, then those that
// need a record, last those that need a window. Without a record or window, PO_SCREEN_ACTIVATE
// gives PI_NO_WINDOW and PO_HAS_WINDOW gives 0. A code not handled here still returns PI_OK once
// record and window exist.
int mw_screen_operation(int code, int value, void *data)
{
    MW_STATE &s = mw_state();
    if (code == PO_AREA_SIZE) {
        int width = -1, height = -1;
        sm_mw_display_limits(value, &width, &height);
        put_pair(data, width, height);
        return PI_OK;
    }
    if (code == PO_FRAME_OFFSET) {
        put_pair(data, 0, 0);
        return PI_OK;
    }
    if (code == PO_FRAME_CLIENT_ORIGIN) {
        POINT p{0, 0};
        if (s.mdi_client)
            ClientToScreen(s.mdi_client, &p);
        put_pair(data, p.x, p.y);
        return PI_OK;
    }
    // For these codes data points to an XY; for the rest that get this far it is the PI_SCREEN
    // itself. A new operation with coordinates must be added here, or its XY would be used as a
    // screen.
    bool xy = code == PO_WINDOW_POSITION || code == PO_SCREEN_CELL || code == PO_WINDOW_OUTER_SIZE ||
              code == PO_CANVAS_SIZE || code == PO_CLIENT_SIZE || code == PO_SCROLL_POSITION ||
              code == PO_WINDOW_MOVE || code == PO_WINDOW_SCROLL || code == PO_CANVAS_SET ||
              code == PO_WINDOW_SIZE_SET;
    auto *screen = static_cast<PI_SCREEN *>(xy ? static_cast<XY *>(data)->object : data);
    if (code == PO_SCREEN_ACTIVATE && !screen)
        return PI_NO_WINDOW;
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (code == PO_HAS_WINDOW)
        return ms && ms->window ? 1 : 0;
    if (!ms)
        return code == PO_SCREEN_ACTIVATE ? PI_NO_WINDOW : PI_NO_RECORD;
    if (code == PO_SCREEN_CELL) {
        put(data, ms->cell_width, ms->cell_height);
        return PI_OK;
    }
    if (code == PO_CANVAS_SIZE) {
        put(data, ms->content_width, ms->content_height);
        return PI_OK;
    }
    if (code == PO_CANVAS_SET) {
        auto *r = static_cast<XY *>(data);
        // The signed field is read back as unsigned, so a width of 40000, which arrives as -25536,
        // is stored as 40000.
        ms->content_width = static_cast<uint16_t>(r->x);
        ms->content_height = static_cast<uint16_t>(r->y);
        return PI_OK;
    }
    if (code == PO_SCROLL_POSITION) {
        // The record keeps the offsets negated: an offset of -30 is reported as a scroll position
        // of 30.
        put(data, -ms->horizontal_offset, -ms->vertical_offset);
        return PI_OK;
    }
    HWND w = ms->window;
    if (!w)
        return code == PO_SCREEN_ACTIVATE ? PI_NO_WINDOW : PI_NO_RECORD;
    switch (code) {
    case PO_SCREEN_ACTIVATE: return sm_mw_screen_activate(ms);
    case PO_SCREEN_SHOW: sm_mw_screen_show(ms, MW_SHOW); return PI_OK;
    case PO_SCREEN_HIDE: sm_mw_screen_show(ms, MW_HIDE); return PI_OK;
    case PO_SCREEN_TITLE: set_title(ms); return PI_OK;
    case PO_SCREEN_STYLE: return sm_mw_screen_restyle(ms);
    case PO_SCREEN_DETACH:
        // GetParent also finds a popup's owner, so this touches just a window with neither. It is
        // hidden before the frame becomes its parent, so it does not appear there.
        if (!GetParent(w) && s.frame) {
            ShowWindow(w, SW_HIDE);
            SetParent(w, s.frame);
        }
        return PI_OK;
    case PO_WINDOW_POSITION: {
        // A non-zero value asks for the outer corner. Otherwise an MDI child reports where its
        // client area starts: at 10, 20 with a 4-pixel border and a 19-pixel caption, that is 14,
        // 43.
        if (value || !is_mdi_child(w)) {
            POINT p = outer_origin(w);
            put(data, p.x, p.y);
        } else {
            POINT p{0, 0};
            ClientToScreen(w, &p);
            ScreenToClient(GetParent(w), &p);
            put(data, p.x, p.y);
        }
        return PI_OK;
    }
    case PO_WINDOW_OUTER_SIZE: {
        RECT r;
        GetWindowRect(w, &r);
        put(data, r.right - r.left, r.bottom - r.top);
        return PI_OK;
    }
    case PO_CLIENT_SIZE: {
        RECT r;
        GetClientRect(w, &r);
        put(data, r.right, r.bottom);
        return PI_OK;
    }
    case PO_WINDOW_MOVE: {
        auto *r = static_cast<XY *>(data);
        // The fields are passed by address, so the caller reads back the position really used.
        return sm_mw_screen_move(ms, &r->x, &r->y);
    }
    case PO_WINDOW_SIZE_SET: {
        auto *r = static_cast<XY *>(data);
        return sm_mw_screen_size_set(ms, &r->x, &r->y);
    }
    case PO_WINDOW_SIZE_APPLY: {
        char name[16] = "";
        GetClassNameA(w, name, sizeof name);
        // Dialog windows get no scroll bars. For others the bars are set only while
        // MWF_PROGRAMMATIC_SIZE is up, as it is during the SetWindowPos in sm_mw_screen_size_set.
        if (lstrcmpiA(name, "kordlg") == 0)
            return PI_OK;
        if (mw_state().flags & MWF_PROGRAMMATIC_SIZE)
            sm_mw_scrollbars_set(w, ms->content_width, ms->content_height, 1);
        return PI_OK;
    }
    case PO_WINDOW_SCROLL: {
        auto *r = static_cast<XY *>(data);
        // A minimised window is not scrolled and answers PI_NO_RECORD although its record exists.
        if (IsIconic(w))
            return PI_NO_RECORD;
        sm_mw_screen_scroll_window(w, r->x, r->y);
        sm_mw_scrollbars_set(w, ms->content_width, ms->content_height, 1);
        return PI_OK;
    }
    default: return PI_OK;
    }
}
