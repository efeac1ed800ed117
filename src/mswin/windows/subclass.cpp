/*
 * subclass.cpp - every control and label window runs through our own
 * procedure first: focus changes clear the selection left behind in
 * another text control, labels answer hit tests as client area, and a
 * right-button release never reaches the control.
 */
#include "subclass.h"

#include <windowsx.h>

#include "korv/model/containers.h"
#include "korv/pi/access.h"
#include "buttonwin.h"
#include "combo.h"
#include "dragdrop.h"
#include "mwcolours.h"
#include "mwmouse.h"
#include "mwpictures.h"
#include "screens.h"
#include "widgettypes.h"

namespace {

// Replacement window procedures that run ahead of a window's own. They find an MW_WIDGET through
// the MW_PROP_RECORD property; controls and combo edits go on to sm_mw_subclass_msg, labels are
// handled apart, and what is not consumed ends in the saved procedure. mw_subclass_control and
// mw_subclass_label put them in place and keep the previous procedure in the record. One
// g_selection_window serves all windows: WM_KILLFOCUS sets it when a selection stays behind, and
// WM_SETFOCUS in another window hands it to clear_selection and forgets it.
HWND g_selection_window = nullptr;

MW_WIDGET *record(HWND w) { return static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD)); }

bool has_selection(MW_WIDGET *mw)
{
    HWND w = mw->window;
    DWORD start = 0, end = 0;
    switch (mw->kind) {
    case PK_SINGLE_LINE:
    case PK_MULTI_LINE:
    case PK_GRID_COLUMN:
        SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    case PK_COMBO_BOX:
        // The message answers both offsets packed in one value, so 0 to 3 gives 0x30000, which is
        // not zero. On CB_ERR start and end stay 0 and compare equal.
        return SendMessageA(w, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)) &&
               start != end;
    default: return false;
    }
}

void clear_selection(HWND w)
{
    MW_WIDGET *mw = record(w);
    if (!mw)
        return;
    if (mw->kind == PK_SINGLE_LINE || mw->kind == PK_MULTI_LINE)
        SendMessageA(w, EM_SETSEL, 0, 0);
    else if (mw->kind == PK_COMBO_BOX)
        SendMessageA(w, CB_SETEDITSEL, 0, 0);
}

// CallWindowProcA is needed because the value SetWindowLongPtrA returned may be a handle rather
// than a callable address.
LRESULT call(WNDPROC saved, HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return saved ? CallWindowProcA(saved, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

/* A label's picture over its whole client area: the disabled picture
   while the field takes no input, when it has one. */
void picture_paint(HWND w, MW_PIXMAP *picture)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    if (dc && picture) {
        HPALETTE old_palette = sm_mw_palette_select(dc);
        sm_mw_dib_draw_client(dc, w, picture);
        if (old_palette)
            SelectPalette(dc, old_palette, FALSE);
    }
    // Runs without a picture too: the BeginPaint and EndPaint pair validates the window, and
    // without it WM_PAINT would come again and again.
    EndPaint(w, &ps);
}

MW_PIXMAP *label_picture(MW_WIDGET *mw)
{
    // A label without an element counts as enabled.
    bool disabled = mw->element && !sm_pi_field_is_enabled(sm_pi_element_field(mw->element));
    return mw_button_picture(mw, false, disabled);
}

} // namespace

HWND mw_selection_window() { return g_selection_window; }
void mw_subclass_reset() { g_selection_window = nullptr; }

extern "C" {

// Answers 0 for input consumed here, otherwise what the saved procedure returns. mw may be null,
// so each case tests it before use.
LRESULT sm_mw_subclass_msg(WNDPROC saved, MW_SCREEN *ms, MW_WIDGET *mw, HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_SETFOCUS:
        // A window that gets the focus back keeps its own selection. IsWindow guards against a
        // remembered window destroyed in the meantime.
        if (g_selection_window && g_selection_window != w) {
            if (IsWindow(g_selection_window))
                clear_selection(g_selection_window);
            g_selection_window = nullptr;
        }
        return call(saved, w, m, wp, lp);
    case WM_KILLFOCUS:
        g_selection_window = nullptr;
        // The selection is read before the saved procedure sees the message, while the control is
        // still as the user left it.
        if (mw && has_selection(mw))
            g_selection_window = w;
        return call(saved, w, m, wp, lp);
    case WM_PAINT:
        /* a customer-drawn label is the application's to draw; without
           its function it shows its picture, when it names one */
        if (mw && mw->kind == PK_PICTURE_LABEL) {
            // The drawing function receives the bare WM_PAINT; nothing here calls BeginPaint for
            // it, so validating the window is its task.
            if (mw->drawing)
                return mw->drawing(w, m, 0, 0);
            picture_paint(w, mw->picture);
            return 0;
        }
        if (mw && mw->kind == PK_STATIC_TEXT && mw->picture) {
            picture_paint(w, label_picture(mw));
            return 0;
        }
        return call(saved, w, m, wp, lp);
    case WM_NCHITTEST: {
        sm_mw_set_hit_window(mw ? mw->window : w);
        LRESULT hit = call(saved, w, m, wp, lp);
        // HTTRANSPARENT would send the mouse message on to the window underneath; HTCLIENT keeps
        // it here.
        return hit == HTTRANSPARENT ? HTCLIENT : hit;
    }
    case WM_LBUTTONDOWN:
        /* a press inside the selection drags the selected text */
        if (mw && (mw->kind == PK_MULTI_LINE || mw->kind == PK_SINGLE_LINE || mw->kind == PK_COMBO_BOX) &&
            sm_mw_drag_start(w, lp) == 0)
            return 0;
        [[fallthrough]];
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        PI_ELEMENT *e = mw ? mw->element : nullptr;
        if (e && e->field && e->field->widget && container_first_hidden(e->field->widget))
            return 0;
        // The control acts first, so sm_mw_widget_mouse finds its state already changed. The
        // signed macros matter with a captured mouse: an x of -5 would read as 65531 through
        // LOWORD.
        call(saved, w, m, wp, lp);
        sm_mw_widget_mouse(ms, mw, w, m, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    }
    case WM_RBUTTONDOWN:
        sm_mw_widget_mouse(ms, mw, w, m, wp, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    // Passed on, the release would make DefWindowProc send WM_CONTEXTMENU.
    case WM_RBUTTONUP: return 0;
    // The order counts: the drop registration goes while the window still exists, the saved
    // procedure runs while the record is still attached, then the kind's destroy function, and the
    // property last. Messages arriving later find no record and go to DefWindowProcA.
    case WM_NCDESTROY: {
        mw_drop_revoke(w);
        LRESULT r = call(saved, w, m, wp, lp);
        if (const MW_WIDGET_TYPE *row = mw ? sm_mw_widget_type_find(mw->kind) : nullptr; row && row->destroy)
            row->destroy(mw);
        RemovePropA(w, MW_PROP_RECORD);
        if (g_selection_window == w)
            g_selection_window = nullptr;
        return r;
    }
    default: return call(saved, w, m, wp, lp);
    }
}

// Without a record there is no saved procedure to call, hence DefWindowProcA. A parent with
// control ID -3 is an intermediate window and is stepped over once to reach the one the screen is
// looked up by.
LRESULT CALLBACK sm_mw_ctl_subclass_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_WIDGET *mw = record(w);
    if (!mw)
        return DefWindowProcA(w, m, wp, lp);
    HWND parent = GetParent(w);
    if (parent && GetDlgCtrlID(parent) == -3)
        parent = GetParent(parent);
    return sm_mw_subclass_msg(mw->saved_proc, mw_screen_of_window(parent), mw, w, m, wp, lp);
}

// The record normally hangs on the control around the edit, but on the edit itself when that
// control has ID -3. The edit's previous procedure comes from the combo data, since mw->saved_proc
// belongs to the control's window.
LRESULT CALLBACK sm_mw_edit_subclass_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    HWND control = GetParent(w);
    MW_WIDGET *mw = control ? record(GetDlgCtrlID(control) == -3 ? w : control) : nullptr;
    WNDPROC saved = nullptr;
    if (mw && mw->kind == PK_COMBO_BOX && mw->kind_data)
        saved = static_cast<MW_COMBO_DATA *>(mw->kind_data)->edit_proc;
    if (!saved)
        return DefWindowProcA(w, m, wp, lp);
    return sm_mw_subclass_msg(saved, mw_screen_of_window(GetParent(control)), mw, w, m, wp, lp);
}

LRESULT CALLBACK sm_mw_label_subclass_proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_WIDGET *mw = record(w);
    if (!mw)
        return DefWindowProcA(w, m, wp, lp);
    // Copied first, so the record is not needed again once the saved procedure has run.
    WNDPROC saved = mw->saved_proc;
    if (m == WM_NCHITTEST)
        return HTCLIENT;
    if (m == WM_NCDESTROY) {
        LRESULT r = call(saved, w, m, wp, lp);
        RemovePropA(w, MW_PROP_RECORD);
        return r;
    }
    return call(saved, w, m, wp, lp);
}

// An empty control or label slot is covered by the fallback in mw_subclass_control and
// mw_subclass_label; the edit slot has none here.
void sm_mw_subclass_install(void)
{
    MW_STATE &s = mw_state();
    s.subclass[MW_SLOT_CONTROL] = sm_mw_ctl_subclass_proc;
    s.subclass[MW_SLOT_EDIT] = sm_mw_edit_subclass_proc;
    s.subclass[MW_SLOT_LABEL] = sm_mw_label_subclass_proc;
}

} // extern "C"

// Call once per window: a second call would store our own procedure as saved_proc, and call would
// then recurse without end. The property is set before the switch so that the new procedure finds
// its record from the first message.
void mw_subclass_control(HWND w, MW_WIDGET *mw)
{
    SetPropA(w, MW_PROP_RECORD, mw);
    WNDPROC proc = mw_state().subclass[MW_SLOT_CONTROL] ? mw_state().subclass[MW_SLOT_CONTROL] : sm_mw_ctl_subclass_proc;
    mw->saved_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

void mw_subclass_label(HWND w, MW_WIDGET *mw)
{
    SetPropA(w, MW_PROP_RECORD, mw);
    WNDPROC proc = mw_state().subclass[MW_SLOT_LABEL] ? mw_state().subclass[MW_SLOT_LABEL] : sm_mw_label_subclass_proc;
    mw->saved_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}
