/*
 * screenwin.cpp - a screen window's style, system menu, scroll bars and
 * scrolling, and the work its window procedure hands over: the core is
 * told of moves, sizes and scrolls in the contents' coordinates.
 */
#include "screenwin.h"

#include "graphics.h"

#include "korv/model.h"
#include "korv/pi/access.h"
#include "screens.h"

namespace {

// Turns the core's style word into window style bits and menu entries, and keeps contents, offsets
// and scroll bars in step as a window is scrolled or resized. sm_mw_screen_attach ties record and
// window together; scrolling and sizing start by finding the record from the handle. Its offsets
// and content size are the shared state: scrolling moves the offsets, a resize that is not
// programmatic replaces the content size. Both use sm_mw_scrollbars_set, which can itself change
// the client size, so sm_mw_screen_sized guards against re-entry.
enum { NOTICE_PAINT = 49153, NOTICE_ICON = 49163 };

struct StyleBit {
    uint32_t word_bit;
    DWORD window_style;
};
/* Caption before border: a window without a title bar still takes a
   border of its own. */
const StyleBit STYLE_BITS[] = {
    {SWS_NO_MAXIMISE, WS_MAXIMIZEBOX}, {SWS_NO_MINIMISE, WS_MINIMIZEBOX}, {SWS_NO_SYSMENU, WS_SYSMENU},
    {SWS_NO_TITLE, WS_CAPTION},        {SWS_NO_BORDER, WS_BORDER},        {SWS_NO_SIZING, WS_THICKFRAME},
};

MW_SCREEN *rec(HWND w) { return mw_screen_of_window(w); }

/* The client size without the scroll bars the window has. */
void bare_client(HWND w, int *width, int *height)
{
    RECT r;
    GetClientRect(w, &r);
    // GetClientRect leaves out visible bars, so their thickness is added back. The minus one
    // matches the subtraction in sm_mw_scrollbars_set; change both or neither.
    LONG style = GetWindowLongA(w, GWL_STYLE);
    *width = r.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) - 1 : 0);
    *height = r.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) - 1 : 0);
}

// Without SIF_DISABLENOSCROLL Windows hides a bar whose page covers the whole range, so a call
// with three zeros removes the bar.
void bar_set(HWND w, int bar, int range, int page, int position)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = range;
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    SetScrollInfo(w, bar, &info, TRUE);
}

} // namespace

uint32_t mw_style_word(MW_SCREEN *ms)
{
    int32_t word = 0;
    if (!ms || sm_pi_screen_style(&word, ms->owner) != 0)
        return 0;
    return static_cast<uint32_t>(word);
}

extern "C" {

PI_SCREEN *sm_mw_screen_of(int kind, void *object)
{
    MW_SCREEN *ms = nullptr;
    if (kind == MW_OF_RECORD)
        ms = static_cast<MW_SCREEN *>(object);
    else if (kind == MW_OF_WINDOW)
        ms = mw_screen_of_window(static_cast<HWND>(object));
    return ms ? ms->owner : nullptr;
}

SCREEN_REC *sm_mw_screen_object_of(int kind, void *object) { return sm_pi_screen_object(sm_mw_screen_of(kind, object)); }

void sm_mw_screen_attach(MW_SCREEN *ms, HWND w, HWND creator)
{
    if (!ms)
        return;
    ms->window = w;
    ms->creator = creator;
    if (w)
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(ms));
}

DWORD sm_mw_window_style(DWORD base, uint32_t word, int dialog)
{
    // WS_CAPTION contains WS_BORDER, so with a title the no-border bit is dropped, or the later
    // border entry would cut into the caption. With SWS_NO_TITLE alone, WS_CAPTION is cleared and
    // WS_BORDER set again.
    if (!(word & SWS_NO_TITLE))
        word &= ~SWS_NO_BORDER;
    if (dialog) {
        word |= SWS_NO_MAXIMISE | SWS_NO_MINIMISE | SWS_NO_SIZING;
    } else if (word & SWS_NO_SYSMENU) {
        word |= SWS_NO_MAXIMISE | SWS_NO_MINIMISE;
        word &= ~SWS_MINIMISED;
    }
    DWORD style = base;
    for (const StyleBit &b : STYLE_BITS)
        style = (word & b.word_bit) ? style & ~b.window_style : style | b.window_style;
    return style;
}

void sm_mw_sysmenu_trim(HWND w, uint32_t word, int dialog)
{
    HMENU menu = GetSystemMenu(w, FALSE);
    if (!menu)
        return;
    // Runs from the last item down, because a deletion shifts the items after it and would make a
    // forward loop skip entries.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        // Windows uses the low four bits of a system command itself, hence the mask. A separator
        // matches neither case, so a dialog loses it too.
        UINT id = GetMenuItemID(menu, i);
        if ((id & 0xFFF0) == SC_MOVE) {
            if (word & SWS_NO_MOVE)
                DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        } else if ((id & 0xFFF0) == SC_CLOSE) {
            if (word & SWS_NO_CLOSE) {
                /* the separator after Close goes with it */
                DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
                DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            }
        } else if (dialog) {
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        }
    }
    DrawMenuBar(w);
}

// Each bar takes room from the other direction. With 17-pixel bars, contents of 400 by 400 and a
// client of 400 by 390, vr starts at 10, the width drops to 384, hr becomes 16, the height drops
// to 374 and vr ends at 26. A nonzero offset keeps its bar even where the contents would fit.
void sm_mw_scrollbars_set(HWND w, int need_w, int need_h, int always)
{
    MW_SCREEN *ms = rec(w);
    if (!ms)
        return;
    int cw = 0, ch = 0;
    bare_client(w, &cw, &ch);
    int hoff = ms->horizontal_offset, voff = ms->vertical_offset;
    int hr = 0, vr = 0;
    bool shrunk_h = false;
    if (cw < need_w || hoff) {
        hr = need_w - cw > hoff ? need_w - cw : hoff;
        ch -= GetSystemMetrics(SM_CYHSCROLL) - 1;
        shrunk_h = true;
    }
    if (ch < need_h || voff) {
        vr = need_h - ch > voff ? need_h - ch : voff;
        cw -= GetSystemMetrics(SM_CXVSCROLL) - 1;
        if (cw < need_w || hoff) {
            hr = need_w - cw > hoff ? need_w - cw : hoff;
            if (!shrunk_h) {
                ch -= GetSystemMetrics(SM_CYHSCROLL) - 1;
                vr = need_h - ch > voff ? need_h - ch : voff;
            }
        }
    }
    // hr is the greatest scroll position: 16 + 384 - 1 ends the range at 399, and 399 - 384 + 1 is
    // 16 again. With always and the offset both 0, a needed bar is left as it was.
    if (hr == 0)
        bar_set(w, SB_HORZ, 0, 0, 0);
    else if (always || hoff)
        bar_set(w, SB_HORZ, hr + cw - 1, cw, hoff);
    if (vr == 0)
        bar_set(w, SB_VERT, 0, 0, 0);
    else if (always || voff)
        bar_set(w, SB_VERT, vr + ch - 1, ch, voff);
}

void sm_mw_screen_scroll_window(HWND w, int x, int y)
{
    MW_SCREEN *ms = rec(w);
    if (!ms)
        return;
    if (!IsWindowVisible(w) && !(ms->flags & MSF_HIDDEN))
        ShowWindow(w, SW_SHOWNA);
    // Old minus new, since contents move against the offset: going from 0 to 20 shifts pixels and
    // child windows by -20. The uncovered strip is invalidated for repainting.
    int dx = ms->horizontal_offset - x, dy = ms->vertical_offset - y;
    ms->horizontal_offset = static_cast<int16_t>(x);
    ms->vertical_offset = static_cast<int16_t>(y);
    if (dx || dy)
        ScrollWindowEx(w, dx, dy, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

int sm_mw_screen_scroll(HWND w, UINT message, int code, int position)
{
    MW_SCREEN *ms = rec(w);
    if (!ms)
        return 1;
    bool vertical = message == WM_VSCROLL;
    int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(w, bar, &info);
    int p = info.nPos;
    int most = info.nMax - static_cast<int>(info.nPage) + 1;
    RECT client;
    GetClientRect(w, &client);
    int cell = vertical ? ms->cell_height : ms->cell_width;
    int page = vertical ? client.bottom : client.right;
    int delta = 0;
    switch (code) {
    case SB_LINEUP: delta = -cell; break;
    case SB_LINEDOWN: delta = cell; break;
    case SB_PAGEUP: delta = -page; break;
    case SB_PAGEDOWN: delta = page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: delta = position - p; break;
    case SB_ENDSCROLL: sm_mw_scrollbars_set(w, ms->content_width, ms->content_height, 0); return 1;
    default: return 1;
    }
    // The lower bound is applied last, so contents smaller than a page end at 0 rather than at a
    // negative position. At p 10 with most 26, a line of 20 is cut to 16.
    if (delta > most - p)
        delta = most - p;
    if (delta < -p)
        delta = -p;
    if (delta == 0)
        return 1;
    int offset = p + delta;
    if (vertical) {
        sm_pi_screen_scroll_rows(ms->owner, offset, client.bottom);
        sm_mw_screen_scroll_window(w, ms->horizontal_offset, offset);
    } else {
        sm_pi_screen_scroll_cols(ms->owner, offset, client.right);
        sm_mw_screen_scroll_window(w, offset, ms->vertical_offset);
    }
    SetScrollPos(w, bar, offset, TRUE);
    return 1;
}

void sm_mw_screen_moved(HWND w, int, int)
{
    MW_SCREEN *ms = rec(w);
    if (ms && IsWindowVisible(w) && !IsIconic(w))
        sm_pi_screen_viewport_update(ms->owner);
}

void sm_mw_screen_sized(HWND w)
{
    MW_SCREEN *ms = rec(w);
    MW_STATE &s = mw_state();
    SCREEN_REC *screen = ms ? sm_pi_screen_object(ms->owner) : nullptr;
    if (!screen || IsIconic(w) || (s.flags & MWF_RESIZING))
        return;
    if ((mw_style_word(ms) & SWS_NO_MAXIMISE) && (s.flags & MWF_CLOSING))
        return;
    // Setting the bars can change the client size and send WM_SIZE back here; the flag stops that
    // nested call. Any return added below must clear it first, or later resizes are ignored.
    s.flags |= MWF_RESIZING;
    bool programmatic = (s.flags & MWF_PROGRAMMATIC_SIZE) != 0;
    int need_w = ms->content_width, need_h = ms->content_height;
    bool always = false;
    if (sm_pi_screen_in_design(screen)) {
        always = true;
        if (!programmatic)
            sm_pi_screen_min_size(ms->owner, &need_w, &need_h);
    }
    sm_mw_scrollbars_set(w, need_w, need_h, always ? 1 : 0);
    // A programmatic resize keeps the content size. Otherwise the client area becomes the content
    // size, after sm_pi_screen_resized has run with the old one still in the record; an offset
    // reaching past the old contents returns to 0.
    if (!programmatic) {
        RECT client;
        GetClientRect(w, &client);
        if (ms->horizontal_offset + client.right > ms->content_width)
            ms->horizontal_offset = 0;
        if (ms->vertical_offset + client.bottom > ms->content_height)
            ms->vertical_offset = 0;
        sm_pi_screen_resized(ms->owner);
        ms->content_width = static_cast<uint16_t>(client.right);
        ms->content_height = static_cast<uint16_t>(client.bottom);
    }
    s.flags &= ~MWF_RESIZING;
}

void sm_mw_screen_paint(HWND w, PAINTSTRUCT *paint)
{
    MW_SCREEN *ms = rec(w);
    if (IsIconic(w)) {
        DrawIcon(paint->hdc, 0, 0, sm_mw_screen_icon(w));
        return;
    }
    if (!ms || (ms->flags & MSF_GOING) || !sm_pi_screen_object(ms->owner))
        return;
    HPALETTE old = nullptr;
    if (mw_state().palette) {
        old = SelectPalette(paint->hdc, mw_state().palette, FALSE);
        RealizePalette(paint->hdc);
    }
    sm_mw_graphics_draw(ms, nullptr, paint->hdc);
    if (pi_call_fn callback = sm_pi_platform_callback())
        callback(NOTICE_PAINT, static_cast<int>(reinterpret_cast<intptr_t>(w)), paint);
    if (old)
        SelectPalette(paint->hdc, old, FALSE);
}

HICON sm_mw_screen_icon(HWND w)
{
    // The callback has first say, then the record's icon, then the stock one. Handles carry 32
    // significant bits, so passing them through int and widening with the sign keeps them usable.
    if (pi_call_fn callback = sm_pi_platform_callback())
        if (int answer = callback(NOTICE_ICON, static_cast<int>(reinterpret_cast<intptr_t>(w)), nullptr))
            return reinterpret_cast<HICON>(static_cast<intptr_t>(answer));
    MW_SCREEN *ms = rec(w);
    if (ms && ms->icon)
        return ms->icon;
    return LoadIconA(nullptr, IDI_APPLICATION);
}

} // extern "C"
