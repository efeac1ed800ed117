/*
 * screens.cpp - the window of each open screen: made with its MW_SCREEN,
 * titled, placed and sized as the core asks, and closed with it.
 */
#include "screens.h"

#include <cstdlib>
#include <cstring>

#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "mwstate.h"

namespace {

enum { FORM_STYLE = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX };
enum { DIALOG_STYLE = WS_POPUP | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_BORDER | WS_DLGFRAME };
enum { TITLE_MAX = 256 };
enum { NOTICE_SCREEN_OPENED = 49155 };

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

char *copy_text(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *c = static_cast<char *>(std::malloc(n));
    if (c)
        std::memcpy(c, text, n);
    return c;
}

bool is_mdi_child(HWND w) { return w && GetParent(w) == mw_state().mdi_client; }

/* The window's top-left corner in its parent's client coordinates. */
POINT outer_origin(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    POINT p{r.left, r.top};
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

LRESULT screen_common(HWND w, UINT m, WPARAM wp, LPARAM lp, bool mdi)
{
    switch (m) {
    case WM_CLOSE:
        /* The screen manager closes screens: the close box is Escape. */
        sm_pi_queue_push(VK_ESCAPE);
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        HDC dc = reinterpret_cast<HDC>(wp);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default: break;
    }
    return mdi ? DefMDIChildProcA(w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

} // namespace

void mw_app_cell(int *width, int *height)
{
    MW_STATE &s = mw_state();
    HDC dc = s.display_dc ? s.display_dc : GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s.app_font ? s.app_font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE zero{};
    GetTextExtentPoint32A(dc, "0", 1, &zero);
    SelectObject(dc, old);
    if (!s.display_dc)
        ReleaseDC(nullptr, dc);
    int cw = zero.cx - tm.tmOverhang;
    *width = cw > tm.tmAveCharWidth ? cw : (tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 1);
    int ch = tm.tmHeight + tm.tmExternalLeading;
    *height = ch > 0 ? ch : 1;
}

MW_SCREEN *mw_screen_rec(PI_SCREEN *screen) { return static_cast<MW_SCREEN *>(sm_pi_screen_platform_rec(screen)); }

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

PI_SCREEN *sm_mw_screen_of(int kind, void *object)
{
    MW_SCREEN *ms = nullptr;
    if (kind == MW_OF_RECORD)
        ms = static_cast<MW_SCREEN *>(object);
    else if (kind == MW_OF_WINDOW)
        ms = mw_screen_of_window(static_cast<HWND>(object));
    return ms ? ms->owner : nullptr;
}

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
    SCREEN_REC *model = sm_pi_screen_object(screen);
    ms->name = copy_text(model && model->name ? model->name : "");
    sm_pi_screen_set_platform_rec(screen, ms);
    return PI_OK;
}

void sm_mw_screen_record_free(PI_SCREEN *screen)
{
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms)
        return;
    if (ms->icon)
        DestroyIcon(ms->icon);
    std::free(ms->name);
    std::free(ms);
    sm_pi_screen_set_platform_rec(screen, nullptr);
}

int sm_mw_screen_open(PI_SCREEN *screen)
{
    MW_STATE &s = mw_state();
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms)
        return PI_NO_RECORD;
    char title[TITLE_MAX] = "";
    sm_pi_screen_title(screen, title);
    HWND w;
    if (sm_pi_screen_is_dialog_window(screen) || !s.mdi_client) {
        w = CreateWindowExA(WS_EX_DLGMODALFRAME, "kordlg", title, DIALOG_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, s.frame, nullptr, s.instance, nullptr);
    } else {
        w = CreateMDIWindowA("korform", title, FORM_STYLE & ~WS_CHILD, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, s.mdi_client, s.instance, 0);
    }
    if (!w)
        return PI_NOMEM;
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(ms));
    ms->window = ms->creator = w;
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_SCREEN_OPENED, static_cast<int>(reinterpret_cast<intptr_t>(w)), sm_pi_screen_object(screen));
    return PI_OK;
}

int sm_mw_screen_close(PI_SCREEN *screen, int)
{
    MW_SCREEN *ms = mw_screen_rec(screen);
    if (!ms || !ms->window)
        return PI_OK;
    HWND w = ms->window;
    ms->flags |= MSF_GOING;
    SetWindowLongPtrA(w, 0, 0);
    if (is_mdi_child(w))
        SendMessageA(mw_state().mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    else
        DestroyWindow(w);
    ms->window = ms->creator = nullptr;
    return PI_OK;
}

} // extern "C"

int mw_screen_operation(int code, int value, void *data)
{
    MW_STATE &s = mw_state();
    if (code == PO_AREA_SIZE) {
        if (value)
            put_pair(data, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        else
            put_pair(data, -1, -1);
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
        ms->content_width = static_cast<uint16_t>(r->x);
        ms->content_height = static_cast<uint16_t>(r->y);
        return PI_OK;
    }
    if (code == PO_SCROLL_POSITION) {
        put(data, -ms->horizontal_offset, -ms->vertical_offset);
        return PI_OK;
    }
    HWND w = ms->window;
    if (!w)
        return code == PO_SCREEN_ACTIVATE ? PI_NO_WINDOW : PI_NO_RECORD;
    switch (code) {
    case PO_SCREEN_ACTIVATE:
        if (is_mdi_child(w))
            SendMessageA(s.mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
        else
            SetActiveWindow(w);
        return PI_OK;
    case PO_SCREEN_SHOW:
        ShowWindow(w, SW_SHOW);
        if (!is_mdi_child(w))
            UpdateWindow(w);
        return PI_OK;
    case PO_SCREEN_HIDE: ShowWindow(w, SW_HIDE); return PI_OK;
    case PO_SCREEN_TITLE: set_title(ms); return PI_OK;
    case PO_WINDOW_POSITION: {
        if (value) {
            POINT p = outer_origin(w);
            put(data, p.x, p.y);
        } else {
            POINT p{0, 0};
            ClientToScreen(w, &p);
            if (HWND parent = GetParent(w); parent && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
                ScreenToClient(parent, &p);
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
        SetWindowPos(w, nullptr, r->x < 0 ? 0 : r->x, r->y < 0 ? 0 : r->y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ms->flags |= MSF_POSITION_SET;
        return PI_OK;
    }
    case PO_WINDOW_SIZE_SET: {
        auto *r = static_cast<XY *>(data);
        RECT want{0, 0, r->x, r->y};
        AdjustWindowRectEx(&want, static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)));
        int width = want.right - want.left, height = want.bottom - want.top;
        int most_w = GetSystemMetrics(SM_CXSCREEN), most_h = GetSystemMetrics(SM_CYSCREEN);
        SetWindowPos(w, nullptr, 0, 0, width < most_w ? width : most_w, height < most_h ? height : most_h,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ms->flags |= MSF_SIZE_SET;
        return PI_OK;
    }
    case PO_WINDOW_SCROLL: {
        auto *r = static_cast<XY *>(data);
        if (IsIconic(w))
            return PI_OK;
        int dx = ms->horizontal_offset - r->x, dy = ms->vertical_offset - r->y;
        ms->horizontal_offset = r->x;
        ms->vertical_offset = r->y;
        if (dx || dy)
            ScrollWindowEx(w, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        return PI_OK;
    }
    default: return PI_OK;
    }
}
