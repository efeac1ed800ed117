/*
 * screenshow.cpp - screen windows on the desktop. A dialog disables the
 * frame and the popups and dialogs under it on the window stack; making
 * a popup or MDI child active again enables the popups under it.
 */
#include "screenshow.h"

#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/mswin/dde.h"
#include "korv/pi/access.h"
#include "mwsplit.h"
#include "screens.h"
#include "screenwin.h"

namespace {

// Creates, activates, shows, places and closes screen windows, and keeps the right ones enabled.
// Dialogs are made modal by hand: sm_mw_dialog_create disables the frame and the windows beneath
// it, and activating or closing enables them again, with beneath walking the window stack for
// each. Windows start 100 pixels square at 0, 0 and get their real geometry from
// sm_mw_screen_size_set and sm_mw_screen_move, which note the first placement in the record's
// flags. Bits in the shared state's flags are raised around some steps, because Windows sends
// messages from inside those calls and their handlers can look at the bits.
enum { HOOK_SCREEN_CLOSING = 1006, TITLE_MAX = 256, START_SIZE = 100 };

// MSF_DIALOG is set once the dialog's window exists; asking the screen as well covers a record
// that does not carry the flag.
bool is_dialog(MW_SCREEN *ms) { return ms && ((ms->flags & MSF_DIALOG) || sm_pi_screen_is_dialog_window(ms->owner)); }

MW_SCREEN *record_of(SCREEN_REC *s)
{
    PI_SCREEN *ps = s ? sm_pi_screen_of_screen(s) : nullptr;
    return ps ? static_cast<MW_SCREEN *>(sm_pi_screen_platform_rec(ps)) : nullptr;
}

/* Calls fn for the records of the screens under this one on the window
   stack (all of them when it is not on the stack yet). */
template <typename Fn> void beneath(MW_SCREEN *ms, Fn fn)
{
    // Two passes are needed, because whether to start at the first entry depends on the screen
    // being absent from the whole stack. With the stack A, B, C and B given, only C is visited;
    // with D given, all three are. The next entry is read after fn returns, so fn must not change
    // the stack.
    SCREEN_REC *self = sm_pi_screen_object(ms->owner);
    bool on_stack = false;
    for (SCREEN_REC *s = sm_pi_window_stack(); s; s = sm_pi_stack_next(s))
        on_stack = on_stack || s == self;
    bool below = !on_stack;
    for (SCREEN_REC *s = sm_pi_window_stack(); s; s = sm_pi_stack_next(s)) {
        if (s == self) {
            below = true;
            continue;
        }
        if (below)
            if (MW_SCREEN *other = record_of(s); other && other->window)
                fn(other);
    }
}

// The buffer must hold TITLE_MAX characters. It is emptied first so that a screen without a title
// gives an empty string.
void title_of(MW_SCREEN *ms, char *title)
{
    title[0] = '\0';
    sm_pi_screen_title(ms->owner, title);
}

// Calls EnableWindow only on a real change and accepts a null window, so callers need not check
// either.
void enable(HWND w, bool on)
{
    if (w && (IsWindowEnabled(w) != FALSE) != on)
        EnableWindow(w, on ? TRUE : FALSE);
}

// Climbs by style, not until GetParent gives null: for a popup GetParent returns the owner, and
// the climb would go past the popup to the frame.
HWND top_level(HWND w)
{
    while (w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD))
        w = GetParent(w);
    return w;
}

} // namespace

HWND mw_owner() { return mw_state().frame; }

extern "C" {

// Climbs through the parents, so a pane inside an MDI child counts too. The MDI client itself does
// not, and without one the answer is 0.
int sm_mw_under_mdi_client(HWND w)
{
    HWND client = mw_state().mdi_client;
    for (HWND p = w ? GetParent(w) : nullptr; p && client; p = GetParent(p))
        if (p == client)
            return 1;
    return 0;
}

// Gives the whole screen, or the MDI client's area when the I_INXFORM inquiry is on. Otherwise
// both are -1, which sm_mw_screen_size_set reads as 65535 and so as hardly any limit.
void sm_mw_display_limits(int whole, int *width, int *height)
{
    if (whole) {
        *width = GetSystemMetrics(SM_CXSCREEN);
        *height = GetSystemMetrics(SM_CYSCREEN);
    } else if (sm_inquire(I_INXFORM) && mw_state().mdi_client) {
        RECT r;
        GetClientRect(mw_state().mdi_client, &r);
        *width = r.right;
        *height = r.bottom;
    } else {
        *width = *height = -1;
    }
}

// Makes a pane, a popup or an MDI child, in that order of choice. Without an MDI client every
// screen not shown in a pane becomes a popup.
HWND sm_mw_mdichild_create(MW_SCREEN *ms, HWND *out)
{
    MW_STATE &s = mw_state();
    char title[TITLE_MAX];
    title_of(ms, title);
    uint32_t word = mw_style_word(ms);
    /* a screen shown in a pane lives in its splitter's cell */
    if (HWND pane = sm_split_pane_window(ms, out))
        return pane;
    HWND w = nullptr;
    if ((word & SWS_POPUP) || !s.mdi_client) {
        DWORD style = sm_mw_window_style(WS_POPUP | WS_VSCROLL | WS_HSCROLL, word, 0);
        w = CreateWindowExA((word & SWS_TOPMOST) ? WS_EX_TOPMOST : 0, "korform", title, style, 0, 0, START_SIZE,
                            START_SIZE, (word & SWS_OWNED) ? mw_owner() : nullptr, nullptr, s.instance, nullptr);
    } else {
        MDICREATESTRUCTA create{};
        create.szClass = "korform";
        create.szTitle = title;
        create.hOwner = s.instance;
        create.cx = create.cy = START_SIZE;
        create.style = sm_mw_window_style(WS_VSCROLL | WS_HSCROLL, word, 0);
        // The MDI client has to create its child itself, so that it can manage the child's
        // activation and place.
        w = reinterpret_cast<HWND>(SendMessageA(s.mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    }
    if (out)
        *out = w;
    if (!w)
        return nullptr;
    sm_mw_sysmenu_trim(w, word, 0);
    // GetActiveWindow sees only the calling thread's windows. If one is active there, the focus
    // moves just to an MDI child that is not hidden; otherwise the new window is activated and
    // sent WM_SETFOCUS by hand.
    HWND active = GetActiveWindow();
    if (active && GetWindowThreadProcessId(active, nullptr) == GetWindowThreadProcessId(w, nullptr)) {
        if (!(ms->flags & MSF_HIDDEN) && !(word & SWS_POPUP) && s.mdi_client)
            SetFocus(w);
    } else {
        HWND focus = GetFocus();
        SetActiveWindow(w);
        SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(focus), 0);
    }
    return w;
}

HWND sm_mw_dialog_create(MW_SCREEN *ms, HWND *out)
{
    char title[TITLE_MAX];
    title_of(ms, title);
    uint32_t word = mw_style_word(ms);
    HWND owner = mw_owner();
    DWORD style = sm_mw_window_style(WS_POPUP | DS_MODALFRAME, word, 1);
    DWORD ex = WS_EX_DLGMODALFRAME | ((word & SWS_TOPMOST) ? WS_EX_TOPMOST : 0);
    HWND w = CreateWindowExA(ex, "kordlg", title, style, 0, 0, START_SIZE, START_SIZE, owner, nullptr,
                             mw_state().instance, nullptr);
    if (out)
        *out = w;
    // Nothing has been disabled yet, so a failed creation leaves the frame usable.
    if (!w)
        return nullptr;
    ms->flags |= MSF_DIALOG;
    sm_mw_sysmenu_trim(w, word, 1);
    // MDI children need no call of their own, since a disabled frame blocks input to its children
    // as well.
    beneath(ms, [](MW_SCREEN *other) {
        if (is_dialog(other) || (mw_style_word(other) & SWS_POPUP))
            enable(other->window, false);
    });
    enable(owner, false);
    return w;
}

// Enables the window the user should go on with: the frame when the current screen lies in the MDI
// area or has no window, otherwise that screen's own window.
void sm_mw_owner_enable(void)
{
    MW_SCREEN *ms = record_of(sm_pi_current_screen());
    if (!ms || !ms->window || sm_mw_under_mdi_client(ms->window))
        enable(mw_owner(), true);
    else
        enable(ms->window, true);
}

void sm_mw_mdichild_activate(MW_SCREEN *ms)
{
    MW_STATE &s = mw_state();
    // Comes before the early return, so the frame is enabled even when there is no visible child
    // to activate.
    enable(mw_owner(), true);
    HWND w = ms ? ms->window : nullptr;
    // Climbs from a pane to the direct child of the MDI client, the only level that WM_MDIACTIVATE
    // accepts.
    while (w && GetParent(w) != s.mdi_client)
        w = GetParent(w);
    MW_SCREEN *child = w ? mw_screen_of_window(w) : nullptr;
    if (!child || (child->flags & MSF_HIDDEN))
        return;
    HWND active = reinterpret_cast<HWND>(SendMessageA(s.mdi_client, WM_MDIGETACTIVE, 0, 0));
    if (active == w) {
        // Activating the child that is already active would not raise it. If another window lies
        // on top, that one is activated first, and the second message is then a real change.
        HWND top = GetWindow(s.mdi_client, GW_CHILD);
        if (top && top != w) {
            SendMessageA(s.mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(top), 0);
            SendMessageA(s.mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
        }
    } else {
        SendMessageA(s.mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(w), 0);
        if (IsIconic(w) && sm_pi_screen_flag10(child->owner)) {
            sm_mw_screen_show(child, MW_SHOW);
            sm_pi_screen_set_flag10(child->owner, 0);
        }
    }
    // An MDI child cannot be the active window itself, so the frame is activated for it.
    if (GetActiveWindow() != w && mw_owner())
        SetActiveWindow(mw_owner());
}

void sm_mw_popup_activate(MW_SCREEN *ms)
{
    HWND w = ms ? ms->window : nullptr;
    if (!w)
        return;
    // If the focus is in another thread's window, activation is left alone.
    HWND focus = GetFocus();
    if (focus && GetWindowThreadProcessId(focus, nullptr) != GetCurrentThreadId())
        return;
    // The popup is enabled before the frame may be disabled, so an enabled window is there to take
    // over. A dialog leaves the frame disabled, a plain popup enables it.
    enable(w, true);
    enable(mw_owner(), !is_dialog(ms));
    if (GetActiveWindow() != w)
        SetActiveWindow(w);
}

int sm_mw_screen_activate(MW_SCREEN *ms)
{
    MW_STATE &s = mw_state();
    if (!ms || !ms->window) {
        enable(mw_owner(), true);
        return PI_NO_WINDOW;
    }
    // Just this bit is saved and put back. A nested call thus leaves it raised for the outer one,
    // and changes to other flags in between survive.
    uint32_t saved = s.flags & MWF_NO_SCREEN_ACTIVATE;
    s.flags |= MWF_NO_SCREEN_ACTIVATE;
    if (sm_mw_under_mdi_client(ms->window)) {
        sm_mw_mdichild_activate(ms);
    } else {
        // A pane in a popup cannot be activated alone, so its outermost window's record is used
        // when there is one.
        HWND top = top_level(ms->window);
        MW_SCREEN *outer = mw_screen_of_window(top);
        sm_mw_popup_activate(outer ? outer : ms);
    }
    if (!is_dialog(ms))
        beneath(ms, [](MW_SCREEN *other) {
            if (mw_style_word(other) & SWS_POPUP)
                enable(other->window, true);
        });
    s.flags = (s.flags & ~MWF_NO_SCREEN_ACTIVATE) | saved;
    return PI_OK;
}

// Any command other than MW_SHOW hides. A screen that stays hidden still has its flags and size
// updated, but a pending show or hide is not carried out on its window. show stays -1 when no
// ShowWindow call is due at the end.
void sm_mw_screen_show(MW_SCREEN *ms, int command)
{
    HWND w = ms ? ms->window : nullptr;
    if (!w)
        return;
    uint32_t word = mw_style_word(ms);
    bool stays_hidden = sm_pi_screen_stays_hidden(ms->owner) != 0;
    bool design = sm_pi_screen_in_design(sm_pi_screen_object(ms->owner)) != 0;
    int show = -1;
    bool to_top = false, sized = false;
    if (command == MW_SHOW) {
        if (IsWindowVisible(w)) {
            InvalidateRect(w, nullptr, TRUE);
            if (IsZoomed(w)) {
                if (word & SWS_NO_MAXIMISE)
                    ShowWindow(w, SW_RESTORE);
                sized = true;
            }
        } else {
            // Minimised wins over maximised. was_minimised was noted when the window was hidden,
            // so it comes back as it left.
            show = (word & SWS_MINIMISED) || ms->was_minimised ? SW_SHOWMINIMIZED
                   : (word & SWS_MAXIMISED)                    ? SW_SHOWMAXIMIZED
                                                               : SW_SHOWNOACTIVATE;
            to_top = !stays_hidden;
            sized = true;
        }
        ms->flags &= ~MSF_HIDDEN;
    } else {
        // Forgetting the position makes the next sm_mw_screen_move count as a first placement,
        // with its centring and keeping inside the MDI area.
        ms->flags &= ~MSF_POSITION_SET;
        ms->flags |= MSF_HIDDEN;
        // Must come before the window is hidden: Windows then activates another window, and with
        // the frame still disabled it could pick one of another program.
        if (is_dialog(ms) && GetActiveWindow() == w)
            sm_mw_owner_enable();
        ms->was_minimised = IsIconic(w) ? 1 : 0;
        show = SW_HIDE;
    }
    if (sized && !design)
        sm_mw_screen_sized(w);
    if (show >= 0 && !stays_hidden)
        ShowWindow(w, show);
    if (to_top) {
        // Only the first screen on the display list is activated when raised; the others come to
        // the top without taking activation.
        bool first = sm_pi_display_list() == sm_pi_screen_object(ms->owner);
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (first ? 0 : SWP_NOACTIVATE));
    }
    if (!stays_hidden && mw_state().frame)
        DrawMenuBar(mw_state().frame);
}

// Takes the wanted client size and writes back the size granted after the limits. The outer size
// is worked out alongside, since that is what SetWindowPos takes.
int sm_mw_screen_size_set(MW_SCREEN *ms, int16_t *width, int16_t *height)
{
    HWND w = ms ? ms->window : nullptr;
    if (!w)
        return PI_NO_RECORD;
    /* a pane's splitter decides its size */
    if (mw_split_holds_window(w))
        return PI_OK;
    RECT client, outer;
    GetClientRect(w, &client);
    GetWindowRect(w, &outer);
    LONG style = GetWindowLongA(w, GWL_STYLE);
    // Scroll bars are counted apart from the border, as they may come or go with the new size.
    // With an outer width of 320, a client width of 295 and a 17-pixel bar, bare_w is 311 and
    // extra_w is 9.
    int bare_w = client.right + ((style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) - 1 : 0);
    int bare_h = client.bottom + ((style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) - 1 : 0);
    int extra_w = (outer.right - outer.left) - bare_w, extra_h = (outer.bottom - outer.top) - bare_h;
    int limit_w = -1, limit_h = -1;
    sm_mw_display_limits(is_dialog(ms) ? 1 : 0, &limit_w, &limit_h);
    // Takes what the outer size exceeds the limit by off both sizes: with a limit of 420, an outer
    // width of 425 becomes 420 and a wanted 400 becomes 395. The 16-bit casts turn a limit of -1
    // into 65535.
    auto clamp = [](int &want, int &whole, int limit) {
        if (static_cast<uint16_t>(whole) > static_cast<uint16_t>(limit)) {
            want -= whole - static_cast<uint16_t>(limit);
            whole = static_cast<uint16_t>(limit);
        }
    };
    int want_w = *width, want_h = *height;
    int out_w = want_w + extra_w, out_h = want_h + extra_h;
    clamp(want_w, out_w, limit_w);
    clamp(want_h, out_h, limit_h);
    // Content taller than the window, or already scrolled, needs a vertical bar, which widens the
    // window and may reach the limit. The width is therefore tested second: the narrowed area may
    // now need a horizontal bar.
    if (want_h < ms->content_height || ms->vertical_offset) {
        out_w += GetSystemMetrics(SM_CXVSCROLL) - 1;
        clamp(want_w, out_w, limit_w);
    }
    if (want_w < ms->content_width || ms->horizontal_offset) {
        out_h += GetSystemMetrics(SM_CYHSCROLL) - 1;
        clamp(want_h, out_h, limit_h);
    }
    *width = static_cast<int16_t>(want_w);
    *height = static_cast<int16_t>(want_h);
    // A minimised or maximised window keeps its state. Just its normal rectangle is changed, and
    // only the first time; later calls leave the rectangle alone but still write back the computed
    // size.
    if (IsIconic(w) || IsZoomed(w)) {
        if (!(ms->flags & MSF_SIZE_SET)) {
            ms->flags |= MSF_SIZE_SET;
            WINDOWPLACEMENT p{};
            p.length = sizeof p;
            GetWindowPlacement(w, &p);
            p.rcNormalPosition.right = p.rcNormalPosition.left + out_w;
            p.rcNormalPosition.bottom = p.rcNormalPosition.top + out_h;
            SetWindowPlacement(w, &p);
        }
        return PI_OK;
    }
    ms->flags |= MSF_SIZE_SET;
    MW_STATE &s = mw_state();
    uint32_t saved = s.flags & MWF_PROGRAMMATIC_SIZE;
    s.flags |= MWF_PROGRAMMATIC_SIZE;
    // WM_SIZE arrives inside this call, so the flag has to be up before it and restored after it.
    SetWindowPos(w, nullptr, 0, 0, out_w, out_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.flags = (s.flags & ~MWF_PROGRAMMATIC_SIZE) | saved;
    return PI_OK;
}

int sm_mw_screen_move(MW_SCREEN *ms, int16_t *px, int16_t *py)
{
    HWND w = ms ? ms->window : nullptr;
    if (!w)
        return PI_NO_RECORD;
    if (mw_split_holds_window(w))
        return PI_OK;
    int x = *px, y = *py;
    RECT r;
    GetWindowRect(w, &r);
    int width = r.right - r.left, height = r.bottom - r.top;
    bool placed = (ms->flags & MSF_POSITION_SET) != 0;
    // Applies to the first placement alone. Right and bottom edges are handled before left and
    // top, so a window too large for the area ends at 0: 900 wide in 800 gives -100, then 0.
    if ((mw_state().flags & MWF_KEEP_IN_MDI) && sm_mw_under_mdi_client(w) && !placed) {
        RECT client;
        GetClientRect(mw_state().mdi_client, &client);
        x = x + width > client.right ? client.right - width : x;
        y = y + height > client.bottom ? client.bottom - height : y;
        x = x < 0 ? 0 : x;
        y = y < 0 ? 0 : y;
    }
    if (IsIconic(w) || IsZoomed(w)) {
        if (!placed) {
            ms->flags |= MSF_POSITION_SET;
            WINDOWPLACEMENT p{};
            p.length = sizeof p;
            GetWindowPlacement(w, &p);
            int pw = p.rcNormalPosition.right - p.rcNormalPosition.left;
            int ph = p.rcNormalPosition.bottom - p.rcNormalPosition.top;
            p.rcNormalPosition = RECT{x, y, x + pw, y + ph};
            SetWindowPlacement(w, &p);
        }
    } else {
        bool top = !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
        // On its first placement a top-level window with this flag is centred on the screen, and
        // the requested position is ignored.
        if (top && !placed && sm_pi_screen_flag14(ms->owner)) {
            x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
            y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        }
        ms->flags |= MSF_POSITION_SET;
        SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    *px = static_cast<int16_t>(x);
    *py = static_cast<int16_t>(y);
    return PI_OK;
}

int sm_mw_screen_restyle(MW_SCREEN *ms)
{
    HWND w = ms ? ms->window : nullptr;
    if (!w)
        return PI_NO_RECORD;
    DWORD style = sm_mw_window_style(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), mw_style_word(ms),
                                     is_dialog(ms) ? 1 : 0);
    SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(style));
    // Windows caches the frame, so a changed style shows only after SWP_FRAMECHANGED.
    // SWP_SHOWWINDOW is added for a visible window alone, so a hidden one stays hidden.
    SetWindowPos(w, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (IsWindowVisible(w) ? SWP_SHOWWINDOW : 0));
    return PI_OK;
}

void sm_mw_window_icons_free(HWND w, int which)
{
    // Setting a null icon returns the one set before. The window does not destroy that icon
    // itself, so it is done here once detached.
    if (HICON old = reinterpret_cast<HICON>(SendMessageA(w, WM_SETICON, static_cast<WPARAM>(which), 0)))
        DestroyIcon(old);
}

int sm_mw_screen_close(MW_SCREEN *ms)
{
    HWND w = ms ? ms->window : nullptr;
    if (!w || !IsWindow(w))
        return PI_OK;
    MW_STATE &s = mw_state();
    // The DDE hook and the widget hook are told first, while the window and its record are still
    // whole.
    if (const MW_DDE_HOOKS *dde = mw_dde_hooks(); dde->topic_active && ms->name)
        dde->topic_active(ms->name);
    if (s.widget_hook)
        s.widget_hook(HOOK_SCREEN_CLOSING, static_cast<int>(reinterpret_cast<intptr_t>(w)), ms);
    s.flags |= MWF_CLOSING;
    sm_mw_window_icons_free(w, ICON_BIG);
    sm_mw_window_icons_free(w, ICON_SMALL);
    ms->flags |= MSF_GOING;
    if (sm_split_window_closed(ms)) {
        /* its cell shows a blank pane again */
    } else if (sm_mw_under_mdi_client(w)) {
        // The MDI client must destroy its child itself to keep its list and its active child
        // right; DestroyWindow would bypass it.
        SendMessageA(s.mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    } else {
        // Another window is activated or enabled before this one goes, or Windows would choose the
        // next active window itself while the frame may still be disabled.
        if (GetActiveWindow() == w) {
            MW_SCREEN *current = record_of(sm_pi_current_screen());
            if (current && current != ms)
                sm_mw_screen_activate(current);
            else
                enable(mw_owner(), true);
        }
        DestroyWindow(w);
        if (ms->flags & MSF_DIALOG) {
            // A dialog opened from another dialog must leave the frame disabled, so the frame is
            // enabled only when no dialog remains beneath.
            bool dialog_under = false;
            beneath(ms, [&](MW_SCREEN *other) { dialog_under = dialog_under || (other->flags & MSF_DIALOG); });
            if (!dialog_under)
                enable(mw_owner(), true);
        }
    }
    s.flags &= ~MWF_CLOSING;
    // With the window pointer null, a second close and the other functions here that take the
    // record return early. The record itself lives on until sm_mw_screen_record_free.
    ms->window = ms->creator = nullptr;
    return PI_OK;
}

} // extern "C"
