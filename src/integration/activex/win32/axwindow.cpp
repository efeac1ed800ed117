/*
 * axwindow.cpp - the container window of an ActiveX widget occurrence
 * (class "VOSKAactivex"), the widget hooks the Windows layer calls for
 * platform kind 20, and the subclassing of the control's own windows so
 * that focus, clicks and keys reach the screen manager and the tool tips.
 */
#include "axcontainer.h"

#include <cstdlib>

#include "korv/model/containers.h"
#include "korv/model/extobj.h"
#include "korv/integration/axprops.h"
#include "korv/pi/access.h"
#include "korv/pi/pi.h"
#include "mwstate.h"
#include "subclass.h"
#include "widgetcreate.h"

namespace {
const char CLASS_NAME[] = "VOSKAactivex";
// Window properties on each subclassed window: the occurrence it belongs to, and the window
// procedure it had before.
const char PROP_WIDGET[] = "axwidget";
const char PROP_PROC[] = "axproc";
enum { SCREEN_INPUT_BELOW = 0x10, FB2_NO_GOTO = 0x02, TTM_RELAY = 1031 };

// Null until WM_CREATE has stored the container, and for a window that was created without one.
AX_CONTAINER *bound(HWND w) { return reinterpret_cast<AX_CONTAINER *>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

// Null before sm_ax_widget_create and again once sm_ax_container_release has begun, so callers
// have to test it.
AX_CONTAINER *container_of(MW_WIDGET *mw) { return mw ? static_cast<AX_CONTAINER *>(mw->kind_data) : nullptr; }

FIELD_REC *field_of(MW_WIDGET *mw) { return mw && mw->element ? sm_pi_element_field(mw->element) : nullptr; }

SCREEN_REC *screen_of(MW_WIDGET *mw)
{
    FIELD_REC *f = field_of(mw);
    return f && f->widget ? f->widget->h.owner : nullptr;
}

/* Input reaches the control only when every window above its screen lets
   input through to the windows below. */
bool screen_takes_input(SCREEN_REC *target)
{
    // Walks from the top screen downwards. With A above B above C, input for C needs the flag on
    // both A and B; the flag of C itself does not matter. A screen that is not in the chain gets
    // no input.
    for (SCREEN_REC *s = sm_pi_current_screen(); s; s = s->below) {
        if (s == target)
            return true;
        if (!(s->flags & SCREEN_INPUT_BELOW))
            return false;
    }
    return false;
}

bool hidden(MW_WIDGET *mw)
{
    FIELD_REC *f = field_of(mw);
    return f && f->widget && container_first_hidden(f->widget);
}

// The range ends at the middle button's double click, so wheel messages are not counted as mouse
// messages here.
bool is_mouse(UINT m) { return m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK; }

// Hands a message to the procedure the window had before it was subclassed, or to the default one
// when none is recorded.
LRESULT pass(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    auto proc = reinterpret_cast<WNDPROC>(GetPropA(w, PROP_PROC));
    return proc ? CallWindowProcA(proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}
} // namespace

extern "C" {

int sm_ax_register_class(HINSTANCE instance)
{
    WNDCLASSA c{};
    c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = sm_ax_wndproc;
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.lpszClassName = CLASS_NAME;
    // A class that is already registered counts as success, so registering again does no harm.
    return RegisterClassA(&c) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Makes the container for a new occurrence; 1 means failure, 0 success. The window's create
// parameter is a small block that holds the container pointer, not the container itself, and
// WM_CREATE reads it through that extra step. The occurrence is linked only after both allocations
// have succeeded.
int sm_ax_widget_create(MW_CREATE *context, void **param, DWORD *style, SIZE *)
{
    AX_CONTAINER *c = sm_ax_container_new(context);
    if (!c)
        return 1;
    auto **block = static_cast<AX_CONTAINER **>(std::malloc(sizeof(AX_CONTAINER *)));
    if (!block) {
        std::free(c);
        return 1;
    }
    *block = c;
    *param = block;
    context->link->widget->kind_data = c;
    if (c->widget && sm_ax_widget_has_border(c->widget))
        *style |= WS_BORDER;
    return 0;
}

// Creates the control once the window exists. Colors and font are set first because the control
// may ask for its ambient properties as soon as it is created. A widget without a usable class id
// stays an empty container and still returns 0; only a failed creation returns -2.
int sm_ax_widget_realize(MW_WIDGET *mw, int flag)
{
    AX_CONTAINER *c = container_of(mw);
    if (!c || !flag)
        return 0;
    sm_ax_colors_update(c);
    sm_ax_ambient_font(c);
    char clsid_text[64];
    CLSID clsid;
    if (!c->widget || !sm_ax_class_text(c->widget, clsid_text, sizeof clsid_text) ||
        !sm_com_clsid_from_text(clsid_text, &clsid))
        return 0;
    if (!sm_ax_control_create(c, &clsid))
        return -2;
    // Done after creation, since only windows that already exist are found, and only in user mode:
    // in design the control's windows keep their own procedures.
    if (c->site.user_mode)
        sm_ax_children_subclass(mw);
    return 0;
}

void sm_ax_container_release(MW_WIDGET *mw)
{
    AX_CONTAINER *c = container_of(mw);
    if (!c)
        return;
    // Unlinked before deletion, so messages that reach the control's windows during teardown no
    // longer find the container through the occurrence.
    mw->kind_data = nullptr;
    sm_ax_container_delete(c);
}

void sm_ax_container_update(MW_WIDGET *mw)
{
    AX_CONTAINER *c = container_of(mw);
    if (!c)
        return;
    // The new colors have to be in the site before the control is notified, because it answers the
    // notice by reading them back through the ambient properties.
    sm_ax_colors_update(c);
    if (c->control) {
        c->control->OnAmbientPropertyChange(DISPID_AMBIENT_BACKCOLOR);
        c->control->OnAmbientPropertyChange(DISPID_AMBIENT_FORECOLOR);
    }
}

LRESULT CALLBACK sm_ax_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_CREATE) {
        auto *cs = reinterpret_cast<CREATESTRUCTA *>(lp);
        // The create parameter points to the block from sm_ax_widget_create, hence the extra
        // dereference.
        AX_CONTAINER *c = cs->lpCreateParams ? *static_cast<AX_CONTAINER **>(cs->lpCreateParams) : nullptr;
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(c));
        if (c)
            c->site.window = w;
        return 0;
    }
    // Messages that arrive before WM_CREATE, such as WM_NCCREATE, find no container and get
    // default handling.
    AX_CONTAINER *c = bound(w);
    if (!c)
        return DefWindowProcA(w, m, wp, lp);
    switch (m) {
    case WM_SIZE: sm_ax_inplace_update(c); return 0;
    // The flag is 1 when the container window itself gets the focus, and 0 when one of the
    // control's windows already has it.
    case WM_SETFOCUS: sm_ax_focus_set(c, 1); return 0;
    case WM_KILLFOCUS: sm_ax_focus_lost(c); return 0;
    case WM_ERASEBKGND: {
        HWND parent = GetParent(w);
        // The parent is asked for a brush as if this window were an edit field, so that the
        // background matches; without an answer the system window color is used.
        auto brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLOREDIT, wp, reinterpret_cast<LPARAM>(w)));
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    default: return DefWindowProcA(w, m, wp, lp);
    }
}

// Covers nested windows too, as EnumChildWindows goes through all descendants.
void sm_ax_children_subclass(MW_WIDGET *mw)
{
    if (mw && mw->window)
        EnumChildWindows(mw->window, sm_ax_child_subclass, reinterpret_cast<LPARAM>(mw));
}

BOOL CALLBACK sm_ax_child_subclass(HWND w, LPARAM widget)
{
    // A second subclassing would record this procedure as the window's earlier one, and pass()
    // would then call itself without end.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)) == sm_ax_child_wndproc)
        return TRUE;
    // Both properties are set before the procedure is swapped, because the new procedure looks
    // them up from its first message on.
    SetPropA(w, PROP_WIDGET, reinterpret_cast<HANDLE>(widget));
    SetPropA(w, PROP_PROC, reinterpret_cast<HANDLE>(GetWindowLongPtrA(w, GWLP_WNDPROC)));
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sm_ax_child_wndproc));
    return TRUE;
}

BOOL CALLBACK sm_ax_child_unsubclass(HWND w, LPARAM)
{
    HANDLE proc = GetPropA(w, PROP_PROC);
    // No recorded procedure means the window is not subclassed, so calling this twice for the same
    // window is harmless.
    if (!proc)
        return TRUE;
    RemovePropA(w, PROP_WIDGET);
    RemovePropA(w, PROP_PROC);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return TRUE;
}

// Climbs from a window to the nearest one marked with an occurrence, so an unmarked inner window
// counts as part of the control around it. The first mark decides: if it is not an ActiveX element
// the answer is null, and the search does not go on.
MW_WIDGET *sm_ax_widget_of_window(HWND w)
{
    for (; w; w = GetParent(w)) {
        auto *mw = static_cast<MW_WIDGET *>(GetPropA(w, PROP_WIDGET));
        if (!mw)
            continue;
        return mw->element && mw->element->kind == PK_ACTIVEX ? mw : nullptr;
    }
    return nullptr;
}

// Stands in front of the procedures of the control's windows. It reports focus changes, follows
// windows as they come and go, feeds the tool tip, and holds back input the screen manager does
// not allow. What is left goes to the earlier procedure through pass().
LRESULT CALLBACK sm_ax_child_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (!GetPropA(w, PROP_PROC))
        return DefWindowProcA(w, m, wp, lp);
    MW_WIDGET *mw = sm_ax_widget_of_window(w);
    AX_CONTAINER *c = container_of(mw);
    switch (m) {
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wp);
        // The focus is lost only when it leaves the widget: moving between two windows of the same
        // control does not count, while a null target does.
        if (c && (!to || sm_ax_widget_of_window(to) != mw))
            sm_ax_focus_lost(c);
        else if (!GetPropA(w, PROP_WIDGET) && mw)
            sm_ax_child_subclass(w, reinterpret_cast<LPARAM>(mw));
        break;
    }
    case WM_DESTROY: {
        // Read before unsubclassing, which removes the property; pass() would then find nothing
        // and use the default procedure.
        auto proc = reinterpret_cast<WNDPROC>(GetPropA(w, PROP_PROC));
        sm_ax_child_unsubclass(w, 0);
        return CallWindowProcA(proc, w, m, wp, lp);
    }
    case WM_SETFOCUS:
        if (c)
            sm_ax_focus_set(c, 0);
        break;
    case WM_PARENTNOTIFY:
        // Windows the control creates after sm_ax_widget_realize are picked up here, through the
        // notice to their already subclassed parent.
        if (LOWORD(wp) == WM_CREATE && mw)
            sm_ax_child_subclass(reinterpret_cast<HWND>(lp), reinterpret_cast<LPARAM>(mw));
        else if (LOWORD(wp) == WM_DESTROY)
            sm_ax_child_unsubclass(reinterpret_cast<HWND>(lp), 0);
        break;
    default: break;
    }
    if (mw) {
        MW_STATE &s = mw_state();
        // Comes before the checks below, so the tool tip also sees mouse messages that the control
        // never gets.
        if (is_mouse(m) && m != WM_LBUTTONDBLCLK && m != WM_RBUTTONDBLCLK && s.tooltip) {
            MSG relay{w, m, wp, lp, 0, {0, 0}};
            SendMessageA(s.tooltip, TTM_RELAY, 0, reinterpret_cast<LPARAM>(&relay));
        }
        if (m == WM_MOUSEMOVE && hidden(mw))
            return 0;
        // Only these messages are subject to the checks; others, such as the middle button or
        // system keys, go straight to the control.
        bool input = m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ||
                     m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP || m == WM_RBUTTONDBLCLK;
        if (input) {
            SCREEN_REC *screen = screen_of(mw);
            if (!screen || !screen_takes_input(screen) || hidden(mw))
                return 0;
            FIELD_REC *f = field_of(mw);
            SCREEN_REC *current = sm_pi_current_screen();
            // Input for a field that is not current queues an event for its screen, if that
            // differs, and then one for its element. The left button's release is left out because
            // its press has already queued them.
            if ((screen != current || !current || current->cur_field != f) && m != WM_LBUTTONUP) {
                if (screen != current)
                    sm_pi_queue_event_4132(screen);
                if (f && !(f->flags[2] & FB2_NO_GOTO))
                    sm_pi_queue_event_4131(0, PI_EV_OBJ_ELEMENT, mw->element, 0);
            }
            // Such a field cannot be entered, so its control gets none of this input.
            if (f && (f->flags[2] & FB2_NO_GOTO))
                return 0;
        }
    }
    return pass(w, m, wp, lp);
}

// Returns 0 when the control used the key and 1 when it did not or there is no active object;
// sm_ax_msg_filter stops at 0.
int sm_ax_translate_accel(MSG *message)
{
    MW_WIDGET *mw = message ? sm_ax_widget_of_window(message->hwnd) : nullptr;
    AX_CONTAINER *c = container_of(mw);
    if (!c || !c->active)
        return 1;
    return c->active->TranslateAccelerator(message) == S_OK ? 0 : 1;
}

const MW_AX_HOOKS *sm_ax_hooks(void)
{
    // The functions are matched to the members of MW_AX_HOOKS by position, so their order has to
    // follow that declaration.
    static const MW_AX_HOOKS hooks{sm_ax_widget_create, sm_ax_widget_realize, sm_ax_container_release,
                                   sm_ax_container_update, sm_ax_register_class};
    return &hooks;
}

} // extern "C"

void ax_children_unsubclass(HWND window) { EnumChildWindows(window, sm_ax_child_unsubclass, 0); }

// Tells the two kinds of head apart by the owner: a widget's record has an owning screen, a
// container's own head has none. Null for any other kind of object, and for a widget that is not
// ActiveX or has no elements.
AX_CONTAINER *ax_container_of_head(OBJ_HEADER *head)
{
    if (!head || head->obj_kind != OBJ_KIND_WIDGET)
        return nullptr;
    if (head->owner) {
        auto *w = reinterpret_cast<WIDGET_REC *>(head);
        if ((w->widget_type & 0x1F) != WT_ACTIVEX || !w->elements)
            return nullptr;
        MW_WIDGET *mw = nullptr;
        // The platform record may not exist yet. After a first miss pending work is pumped and the
        // element is looked up afresh, once, so the call cannot loop.
        for (int attempt = 0; attempt < 2 && !mw; ++attempt) {
            if (attempt)
                sm_pi_pump_all();
            PI_ELEMENT *e = sm_pi_element_of_field(&w->elements[0]);
            mw = e ? static_cast<MW_WIDGET *>(sm_pi_widget_platform_rec(PI_OBJ_ELEMENT, e, 0)) : nullptr;
        }
        /* a container made outside the core's records is found by its widget */
        AX_CONTAINER *c = container_of(mw);
        return c ? c : ax_container_of_widget(w);
    }
    // The cast holds because the header is the first member of AX_HEAD.
    return reinterpret_cast<AX_HEAD *>(head)->container;
}
