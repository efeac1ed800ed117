/*
 * axfilter.cpp - the pump's message callback while an ActiveX control has
 * the focus: the screen manager keeps Alt keys, Esc and the function keys
 * its control strings name; the control gets its accelerators and the
 * keys its window asks for; every other key goes on to the pump.
 */
#include "korv/integration/axwin.h"

#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "pump.h"

namespace {

enum : LPARAM { ALT_BIT = 1 << 29 };

bool down(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool key_message(UINT m)
{
    return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

bool is_character(UINT m) { return m == WM_CHAR; }

/* A function key the screen or the application binds a control string to. */
bool bound_function_key(const MSG &m)
{
    if (is_character(m.message) || m.wParam < VK_F1 || m.wParam > VK_F24 || down(VK_CONTROL))
        return false;
    int n = static_cast<int>(m.wParam - VK_F1) + 1;
    int key = down(VK_SHIFT) ? SPF(n) : PF(n);
    return sm_getjctrl(key, 0) || sm_getjctrl(key, 1);
}

bool kept_for_engine(const MSG &m)
{
    if (m.lParam & ALT_BIT)
        return true;
    if (is_character(m.message))
        return m.wParam == VK_ESCAPE;
    return m.wParam == VK_MENU || m.wParam == VK_ESCAPE || bound_function_key(m);
}

bool command_goes_on(WPARAM command)
{
    switch (command & 0xFFF0) {
    case SC_VSCROLL:
    case SC_HSCROLL:
    case SC_MOUSEMENU:
    case SC_KEYMENU:
    case SC_HOTKEY:
    case SC_CONTEXTHELP: return true;
    default: return false;
    }
}

/* The keys the control's window asks for (WM_GETDLGCODE); Tab and Enter
   stay the engine's unless it asks for them. */
bool control_wants(MSG *m)
{
    LRESULT wants = SendMessageA(m->hwnd, WM_GETDLGCODE, m->wParam, reinterpret_cast<LPARAM>(m));
    bool all = (wants & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
    switch (m->message) {
    case WM_CHAR:
        return all || (m->wParam == '\t' ? (wants & DLGC_WANTTAB) != 0 : m->wParam >= ' ' && (wants & DLGC_WANTCHARS));
    case WM_KEYDOWN:
    case WM_KEYUP:
        switch (m->wParam) {
        case VK_TAB: return all || (wants & DLGC_WANTTAB);
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: return all || (wants & DLGC_WANTARROWS);
        default: {
            bool plain = !down(VK_CONTROL) && !down(VK_MENU);
            UINT c = MapVirtualKeyA(static_cast<UINT>(m->wParam), MAPVK_VK_TO_CHAR) & 0x7FFFFFFF;
            return all || (plain && c >= ' ' && (wants & DLGC_WANTCHARS));
        }
        }
    default: return false;
    }
}

} // namespace

extern "C" int sm_ax_msg_filter(MSG *m, void *dialog)
{
    if (!m)
        return 0;
    if (HWND d = static_cast<HWND>(dialog)) {
        if (!IsDialogMessageA(d, m)) {
            TranslateMessage(m);
            DispatchMessageA(m);
        }
        return 1;
    }
    bool key = key_message(m->message);
    if (key ? kept_for_engine(*m) : m->message != WM_SYSCOMMAND || !command_goes_on(m->wParam))
        return 0;
    /* a key for a window outside the control is not the control's */
    if (!sm_ax_widget_of_window(m->hwnd))
        return 0;
    if (sm_mw_class_pretranslate(m) || sm_ax_translate_accel(m) == 0)
        return 1;
    if (!key || !control_wants(m))
        return 0;
    TranslateMessage(m);
    DispatchMessageA(m);
    return 1;
}
