/*
 * logo.cpp - the start-up logo and the MDI wallpaper. Pictures are
 * bitmap files; other picture formats come with the picture cache.
 */
#include "logo.h"

#include "ini.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "mwstate.h"

namespace {

// Loads bitmap files for two uses: a start-up popup and the background of the MDI client. Both
// keep their handles in the shared mw_state(). sm_mw_logo_show makes the popup and draws into it
// once; the popup's procedure centres it while it is made and frees the picture when it goes.
// sm_mw_wallpaper_init loads the bitmap that mw_mdi_client_proc paints at each background erase.
HBITMAP load_bitmap(const char *name)
{
    if (!name || !*name)
        return nullptr;
    return static_cast<HBITMAP>(LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

SIZE bitmap_size(HBITMAP b)
{
    // Zeroed first, so a handle GetObjectA cannot read gives a size of 0 by 0.
    BITMAP info{};
    GetObjectA(b, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

void draw(HDC dc, HBITMAP b, int x, int y, SIZE size)
{
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, b);
    BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so the old one goes back
    // before the context is freed.
    SelectObject(memory, old);
    DeleteDC(memory);
}

bool register_logo_class()
{
    WNDCLASSA c{};
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = sm_mw_logo_wndproc;
    c.hInstance = mw_state().instance ? mw_state().instance : GetModuleHandleA(nullptr);
    c.lpszClassName = "Logo";
    // A second showing finds the class registered already, which counts as success.
    return RegisterClassA(&c) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

/* The wallpaper over the client area: centred, or tiled from the corner. */
void paint_wallpaper(HWND w, HDC dc)
{
    MW_STATE &s = mw_state();
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_APPWORKSPACE));
    SIZE size = bitmap_size(s.wallpaper);
    // A zero size would keep the tiling loops below from ever advancing.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    // A picture 300 wide in a client area 800 wide starts at x 250; one wider than the area starts
    // at a negative x and is cropped on both sides.
    if (s.flags & MWF_WALLPAPER_CENTRED) {
        draw(dc, s.wallpaper, (r.right - size.cx) / 2, (r.bottom - size.cy) / 2, size);
        return;
    }
    for (int y = 0; y < r.bottom; y += size.cy)
        for (int x = 0; x < r.right; x += size.cx)
            draw(dc, s.wallpaper, x, y, size);
}

} // namespace

LRESULT CALLBACK mw_mdi_client_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_STATE &s = mw_state();
    if (m == WM_ERASEBKGND && s.wallpaper) {
        paint_wallpaper(w, reinterpret_cast<HDC>(wp));
        // Nonzero tells Windows the background is done, so nothing is erased over the picture.
        return 1;
    }
    /* A centred picture moves with the size: all of it is painted again. */
    if (m == WM_SIZE && s.wallpaper && (s.flags & MWF_WALLPAPER_CENTRED))
        InvalidateRect(w, nullptr, TRUE);
    return s.mdi_client_proc ? CallWindowProcA(s.mdi_client_proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

extern "C" {

void sm_mw_logo_show(void)
{
    MW_STATE &s = mw_state();
    char *name = nullptr;
    pi_call_fn callback = sm_pi_platform_callback();
    if (!callback)
        return;
    callback(PN_INTRO_PIXMAP, 0, &name);
    HBITMAP picture = load_bitmap(name);
    if (!picture)
        return;
    if (!register_logo_class()) {
        DeleteObject(picture);
        return;
    }
    SIZE size = bitmap_size(picture);
    // The border lies inside the window's size: with a border of 1, a picture 300 wide needs a
    // window 302 wide.
    int width = size.cx + 2 * GetSystemMetrics(SM_CXBORDER), height = size.cy + 2 * GetSystemMetrics(SM_CYBORDER);
    /* The window finds its picture in the state while it is made. */
    s.logo_pixmap = picture;
    HWND w = CreateWindowExA(WS_EX_TOPMOST, "Logo", nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, width, height,
                             nullptr, nullptr, s.instance ? s.instance : GetModuleHandleA(nullptr), nullptr);
    if (!w) {
        s.logo_pixmap = nullptr;
        DeleteObject(picture);
        return;
    }
    HDC dc = GetDC(w);
    draw(dc, picture, 0, 0, size);
    ReleaseDC(w, dc);
    s.logo_window = w;
}

LRESULT CALLBACK sm_mw_logo_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_STATE &s = mw_state();
    if (m == WM_CREATE) {
        RECT r;
        GetWindowRect(w, &r);
        int width = r.right - r.left, height = r.bottom - r.top;
        // Centred on the primary display: 302 wide on a screen of 1920 gives a left edge of 809.
        // The zero sizes are ignored because of SWP_NOSIZE.
        SetWindowPos(w, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                     0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (m == WM_DESTROY) {
        if (s.logo_window == w)
            s.logo_window = nullptr;
        // Once the window exists, its destruction is what frees the picture.
        if (s.logo_pixmap) {
            DeleteObject(s.logo_pixmap);
            s.logo_pixmap = nullptr;
        }
    }
    return DefWindowProcA(w, m, wp, lp);
}

void sm_mw_wallpaper_init(void)
{
    MW_STATE &s = mw_state();
    if (s.wallpaper) {
        DeleteObject(s.wallpaper);
        s.wallpaper = nullptr;
    }
    // A name that loads nothing leaves this null, and mw_mdi_client_proc then keeps the ordinary
    // background.
    s.wallpaper = load_bitmap(sm_mw_ini_get(MW_SEC_OPTIONS, "MDIWallpaperPixmap", ""));
    if (_stricmp(sm_mw_ini_get(MW_SEC_OPTIONS, "MDIWallpaperStyle", ""), "Center") == 0)
        s.flags |= MWF_WALLPAPER_CENTRED;
    else
        s.flags &= ~MWF_WALLPAPER_CENTRED;
    if (s.mdi_client)
        InvalidateRect(s.mdi_client, nullptr, TRUE);
}

} // extern "C"
