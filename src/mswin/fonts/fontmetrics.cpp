/*
 * fontmetrics.cpp - which font an object is shown in, and the measures
 * of a font that the layout of fields needs.
 */
#include "mwfonts.h"

#include <algorithm>

#include "korv/pi/access.h"
#include "korv/pi/platform.h"
#include "screens.h"

namespace {

// Finds the font an object is shown in and turns it into the pixel measures that layout works
// with. The lookup tries the object's own font, then the widget hook, then the screen's font, then
// the application font, and the metrics functions go through that lookup. Measuring borrows the
// frame's device context and gives it back with its old font selected. Apart from this, a begin
// and end pair keeps the focus, the busy flag and the frame's enabled state across a modal dialog,
// in the shared GDI state.
HFONT font_of_screen(MW_SCREEN *screen) { return screen ? screen->font_handle : nullptr; }

HFONT app_font()
{
    HFONT f = mw_state().app_font;
    return f ? f : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

} // namespace

extern "C" {

HFONT sm_mw_widget_font(int kind, void *object)
{
    // A handle is its own answer, null included: neither the hook nor the fallbacks apply to it.
    if (kind == MW_FONT_HANDLE)
        return static_cast<HFONT>(object);
    HFONT own = nullptr;
    MW_SCREEN *screen = nullptr;
    switch (kind) {
    case MW_FONT_OF_OWNED:
        if (auto *o = static_cast<MW_FONT_OWNER *>(object)) {
            own = o->font;
            screen = o->screen;
        }
        break;
    case MW_FONT_OF_SCREEN: screen = static_cast<MW_SCREEN *>(object); break;
    case MW_FONT_OF_ELEMENT:
        if (auto *e = static_cast<PI_ELEMENT *>(object); e && e->widget) {
            if (auto *wf = static_cast<MW_WIDGET_FONT *>(sm_pi_platform_rec_of(PSO_WIDGET, e->widget)))
                own = wf->font;
            screen = mw_screen_rec(e->widget->screen);
        }
        break;
    case MW_FONT_OF_WIDGET:
        if (auto *wf = static_cast<MW_WIDGET_FONT *>(object)) {
            own = wf->font;
            screen = wf->widget ? mw_screen_rec(wf->widget->screen) : nullptr;
        }
        break;
    default: break;
    }
    if (own)
        return own;
    if (mw_state().widget_hook && object) {
        /* The hook answers a font handle in an int: only what fits. */
        intptr_t answer = mw_state().widget_hook(MW_HOOK_FONT, kind, object);
        if (answer)
            return reinterpret_cast<HFONT>(answer);
    }
    if (HFONT f = font_of_screen(screen))
        return f;
    return app_font();
}

int sm_mw_font_metrics(int kind, void *object, int *average_width, int *line_height, int *widest)
{
    HFONT font = sm_mw_widget_font(kind, object);
    if (!font)
        return -2;
    HWND frame = mw_state().frame;
    HDC dc = GetDC(frame);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (average_width) {
        SIZE zero{};
        // The digit wins when it is wider than the average: an average of 6 and a "0" of 8 without
        // overhang give 8.
        GetTextExtentPoint32A(dc, "0", 1, &zero);
        *average_width = std::max<int>(tm.tmAveCharWidth, zero.cx - tm.tmOverhang);
    }
    // A font without external leading still gets one pixel between lines: height 16 gives 17, and
    // 19 with a leading of 3.
    if (line_height)
        *line_height = tm.tmHeight + (tm.tmExternalLeading ? tm.tmExternalLeading : 1);
    if (widest) {
        int widths[256] = {};
        int most = 0;
        if (GetCharWidthA(dc, 0, 255, widths))
            for (int w : widths)
                most = std::max(most, w);
        *widest = most;
    }
    SelectObject(dc, old);
    ReleaseDC(frame, dc);
    return 0;
}

void sm_mw_screen_font_metrics(MW_SCREEN *screen)
{
    if (!screen)
        return;
    int width = 0, height = 0;
    // When no font is found, the screen keeps the cell size it had.
    if (sm_mw_font_metrics(MW_FONT_OF_SCREEN, screen, &width, &height, nullptr) == 0) {
        screen->cell_width = width;
        screen->cell_height = height;
    }
}

void sm_mw_app_font_size(int16_t *sizes)
{
    int width = 0, height = 0;
    sm_mw_font_metrics(MW_FONT_HANDLE, app_font(), &width, &height, nullptr);
    if (sizes) {
        sizes[0] = static_cast<int16_t>(width);
        sizes[1] = static_cast<int16_t>(height);
    }
}

// One set of saved values serves the dialog, so a begin needs its end before the next begin.
HWND sm_mw_modal_begin_end(int begin)
{
    MW_STATE &s = mw_state();
    MW_GDI_STATE &g = mw_gdi();
    HWND active = GetActiveWindow();
    if (begin) {
        g.modal_focus = GetFocus();
        g.modal_wait_cursor = (s.flags & MWF_BUSY) ? 1 : 0;
        s.flags &= ~MWF_BUSY;
        g.modal |= MWM_MODAL;
        // Only a frame found enabled is disabled and marked, so the end does not enable one that
        // was already disabled before.
        if (s.frame && IsWindowEnabled(s.frame)) {
            EnableWindow(s.frame, FALSE);
            g.modal |= MWM_FRAME_DISABLED;
        }
        return active;
    }
    if (g.modal_wait_cursor)
        s.flags |= MWF_BUSY;
    // The frame is enabled before the focus is restored, since a window under a disabled parent
    // cannot take the focus.
    if (g.modal & MWM_FRAME_DISABLED) {
        g.modal &= ~MWM_FRAME_DISABLED;
        EnableWindow(s.frame, TRUE);
    }
    // The button may have been let go over the dialog, so its present state decides.
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        s.flags &= ~MWF_BUTTON_HELD;
    g.modal &= ~MWM_MODAL;
    if (g.modal_focus && IsWindow(g.modal_focus))
        SetFocus(g.modal_focus);
    g.modal_focus = nullptr;
    return active;
}

} // extern "C"
