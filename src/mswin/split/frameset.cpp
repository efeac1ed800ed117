/*
 * frameset.cpp - the procedure of a screen window that carries a
 * splitter: the splitter follows the window's size (once an interactive
 * size-move ends), activating the window or closing it from its system
 * menu goes to the frameset as a whole, and the splitter goes with it.
 */
#include "mwsplit.h"

#include "korv/foundation/hookcells.h"
#include "korv/pi/access.h"
#include "screens.h"
#include "smsplitter.h"

namespace {

enum { KEY_CLWIN = 256 };

// The splitter is found as the child whose control number is SPLITTER_FIRST_PANE.
SmSplitterWnd *splitter_of(HWND w) { return SmSplitterWnd::of(GetDlgItem(w, SPLITTER_FIRST_PANE)); }

// A client rectangle starts at 0,0, so right and bottom are the width and height.
void fill_client(SmSplitterWnd *s, HWND w, UINT extra)
{
    RECT client;
    GetClientRect(w, &client);
    SetWindowPos(s->hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE | extra);
}

LRESULT fallback(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The parent is tested by itself first, or a window without one would match an mdi_client that
    // is null.
    return GetParent(w) && GetParent(w) == mw_state().mdi_client ? DefMDIChildProcA(w, m, wp, lp)
                                                                 : DefWindowProcA(w, m, wp, lp);
}

bool activations_quiet() { return (mw_state().flags & MWF_NO_SCREEN_ACTIVATE) != 0; }

bool in_design(HWND w)
{
    MW_SCREEN *ms = mw_screen_of_window(w);
    SCREEN_REC *s = ms ? sm_pi_screen_object(ms->owner) : nullptr;
    return s && sm_pi_screen_in_design(s);
}

} // namespace

void mw_frameset_activate(HWND w)
{
    MW_SCREEN *ms = mw_screen_of_window(w);
    SCREEN_REC *s = ms ? sm_pi_screen_object(ms->owner) : nullptr;
    SCREEN_REC *current = sm_pi_current_screen();
    if (!s || s == current || sm_pi_screen_in_design(s))
        return;
    // The hook may replace the member through this pointer. If it succeeds and names the current
    // screen, the frameset is already active and nothing is queued.
    SCREEN_REC *member = s;
    splitter_hook_fn hook = hook_cells().splitter_hook;
    if (hook && hook(SPLIT_CODE_FIRST, &member) == 0 && member == current)
        return;
    if (!member)
        member = s;
    sm_pi_focus_forget(sm_pi_screen_of_screen(member));
    if (!(mw_state().flags & MWF_NO_ACTIVATE_EVENT))
        sm_pi_queue_event_4132(member);
}

extern "C" LRESULT CALLBACK sm_split_frameset_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    SmSplitterWnd *s = splitter_of(w);
    if (!s || !s->previous_proc)
        return fallback(w, m, wp, lp);
    // Kept in a local because WM_DESTROY deletes the splitter and still has to call this
    // procedure.
    WNDPROC previous = s->previous_proc;
    MW_STATE &state = mw_state();
    switch (m) {
    case WM_MDIACTIVATE:
        // The lParam is the window being activated; the message also reaches the one losing
        // activation, which is passed on.
        if (reinterpret_cast<HWND>(lp) == w && !in_design(w) && !activations_quiet()) {
            mw_frameset_activate(w);
            return 0;
        }
        break;
    case WM_ENTERSIZEMOVE: state.frameset_sizing = w; break;
    case WM_EXITSIZEMOVE:
        state.frameset_sizing = nullptr;
        fill_client(s, w, 0);
        break;
    case WM_SIZE:
        // During a size-move the splitter is left alone; WM_EXITSIZEMOVE fits it once at the end.
        if (state.frameset_sizing != w)
            fill_client(s, w, 0);
        break;
    case WM_DESTROY:
        /* the window's own procedure comes back before the splitter goes */
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        // With these two cleared, the splitter's destructor does not set the window procedure a
        // second time.
        s->previous_proc = nullptr;
        s->host = nullptr;
        delete s;
        return CallWindowProcA(previous, w, m, wp, lp);
    case WM_NCACTIVATE:
        // Passed on afterwards too, so that the title bar is drawn as active.
        if (wp == 1 && !activations_quiet())
            mw_frameset_activate(w);
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off. Returning
        // 0 keeps the default handling from closing this window directly.
        if ((wp & 0xFFF0) == SC_CLOSE) {
            mw_frameset_activate(w);
            sm_pi_queue_push(KEY_CLWIN);
            return 0;
        }
        break;
    default: break;
    }
    return CallWindowProcA(previous, w, m, wp, lp);
}
