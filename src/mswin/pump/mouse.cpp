/*
 * mouse.cpp - presses, moves and releases on a control become mouse
 * records of the core, which queues a mouse event when the state
 * changed. A release after a double click is dropped; while the left
 * button is held the layer's held bit is set.
 */
#include "mwmouse.h"

#include <cstring>

#include "korv/model/containers.h"
#include "korv/pi/access.h"
#include "caret.h"
#include "gridwidget.h"
#include "screens.h"
#include "screenwin.h"
#include "textmeasure.h"

namespace {

/* Kinds whose releases outside the window still belong to them, and the
   kind that stands for the screen itself. */
enum { KIND_SCREEN = 16 };
/* The message line's answer to "which column": WM_USER + 103. */
enum { MW_MSG_COLUMN_AT = WM_USER + 103, MOUSE_ROW_NONE = 255 };

bool g_double_pending = false;

bool held() { return (mw_state().flags & MWF_BUTTON_HELD) != 0; }

void set_held(bool on)
{
    if (on)
        mw_state().flags |= MWF_BUTTON_HELD;
    else
        mw_state().flags &= ~MWF_BUTTON_HELD;
}

bool outside(HWND w, int x, int y)
{
    RECT r{};
    GetClientRect(w, &r);
    return x < r.left || y < r.top || x >= r.right || y >= r.bottom;
}

/* Where in a text control the click put the caret: column and line,
   both from 1. */
void text_position(HWND w, int kind, PI_MOUSE_REC &r)
{
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int line = 0, column = static_cast<int>(end);
    if (kind == PK_MULTI_LINE) {
        line = static_cast<int>(SendMessageA(w, EM_LINEFROMCHAR, end, 0));
        column -= static_cast<int>(SendMessageA(w, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    }
    r.column = column + 1;
    r.value = line + 1;
}

} // namespace

void mw_mouse_reset()
{
    g_double_pending = false;
    set_held(false);
}

extern "C" {

int sm_mw_mouse_button_pick(WPARAM keys, PI_MOUSE_REC *r)
{
    if (keys & MK_LBUTTON)
        r->buttons[0] = 1;
    else if (keys & MK_MBUTTON)
        r->buttons[1] = 1;
    else if (keys & MK_RBUTTON)
        r->buttons[2] = 1;
    else
        return 0;
    return 1;
}

void sm_mw_mouse_release(void)
{
    if (!held())
        return;
    set_held(false);
    PI_MOUSE_REC r{};
    SCREEN_REC *current = sm_pi_current_screen();
    r.screen = current ? sm_pi_screen_of_screen(current) : nullptr;
    sm_pi_mouse_event(&r);
}

void sm_mw_mouse_idle_check(void)
{
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
        sm_mw_mouse_release();
}

void sm_mw_widget_mouse(MW_SCREEN *ms, MW_WIDGET *mw, HWND w, UINT m, WPARAM keys, int x, int y)
{
    PI_MOUSE_REC r{};
    PI_ELEMENT *e = mw ? mw->element : nullptr;
    int kind = KIND_SCREEN;
    bool own = false;
    if (e) {
        if (e->field && e->field->widget && container_first_hidden(e->field->widget))
            return;
        kind = mw->kind;
        own = true;
    }
    if (m == WM_RBUTTONDOWN) {
        /* a drop list's own edit window and a grid's cells take theirs */
        if (kind == PK_COMBO_BOX || kind == PK_GRID_COLUMN)
            return;
        r.screen = ms ? ms->owner : nullptr;
        r.element = e;
        sm_pi_mouse_click_b2(&r);
        return;
    }
    /* These take the mouse only through windows not made yet: the drop
       list's own edit window, a grid's cells; an option menu only the
       right button, which opens no pop-up menu yet. */
    if (kind == PK_OPTION_MENU || kind == PK_GRID_COLUMN || (kind == PK_COMBO_BOX && (!mw || w == mw->window)))
        return;
    switch (m) {
    case WM_MOUSEMOVE:
        if (!held() || g_double_pending || !sm_mw_mouse_button_pick(keys, &r))
            return;
        break;
    case WM_LBUTTONUP:
        if (!held())
            return;
        if (g_double_pending) {
            g_double_pending = false;
            /* the word the double click selected is the user's, as a
               selection dragged out and let go is */
            if (mw && sm_mw_widget_has_selection(mw->window))
                sm_pi_set_selection_pending(1);
            return;
        }
        set_held(false);
        if (kind != PK_MULTI_LINE && kind != PK_SINGLE_LINE && kind != PK_COMBO_BOX && outside(w, x, y))
            own = false;
        break;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
        /* a press on a grid's editor may end a double click begun on
           the grid */
        if (m == WM_LBUTTONDBLCLK ||
            (GetDlgCtrlID(GetParent(w)) == MW_GRID_CONTROL_ID && sm_mw_grid_dblclick_pending(GetParent(w)))) {
            r.double_click = 1;
            g_double_pending = true;
        } else {
            g_double_pending = false;
        }
        sm_mw_mouse_release();
        set_held(true);
        r.buttons[0] = 1;
        break;
    default: return;
    }
    r.screen = ms ? ms->owner : nullptr;
    r.element = own ? e : nullptr;
    r.modifiers[0] = (keys & MK_SHIFT) ? 1 : 0;
    r.modifiers[1] = (keys & MK_CONTROL) ? 1 : 0;
    switch (kind) {
    case PK_LIST_BOX: {
        LRESULT caret = SendMessageA(w, LB_GETCARETINDEX, 0, 0);
        r.value = caret < 0 ? 0 : static_cast<int32_t>(caret) + 1;
        break;
    }
    case PK_MULTI_LINE:
    case PK_SINGLE_LINE: text_position(w, kind, r); break;
    case PK_COMBO_BOX: r.column = sm_mw_caret_char_pos(e, w); break;
    default: break;
    }
    sm_pi_mouse_event(&r);
}

int sm_mw_screen_mouse(HWND window, UINT m, WPARAM keys, int x, int y)
{
    PI_MOUSE_REC r{};
    r.screen = sm_mw_screen_of(MW_OF_WINDOW, window);
    if (!r.screen)
        return 0;
    if (m == WM_RBUTTONDOWN) {
        sm_pi_mouse_click_b2(&r);
        return 1;
    }
    switch (m) {
    case WM_MOUSEMOVE:
        if (!held() || g_double_pending || !sm_mw_mouse_button_pick(keys, &r))
            return 0;
        break;
    case WM_LBUTTONUP:
        if (!held())
            return 0;
        if (g_double_pending) {
            g_double_pending = false;
            return 0;
        }
        set_held(false);
        break;
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
        g_double_pending = m == WM_LBUTTONDBLCLK;
        r.double_click = g_double_pending ? 1 : 0;
        sm_mw_mouse_release();
        set_held(true);
        r.buttons[0] = 1;
        break;
    default: return 0;
    }
    r.modifiers[0] = (keys & MK_SHIFT) ? 1 : 0;
    r.modifiers[1] = (keys & MK_CONTROL) ? 1 : 0;
    /* the surface may be scrolled under the window */
    MW_SCREEN *ms = mw_screen_rec(r.screen);
    int px = x + (ms ? ms->horizontal_offset : 0), py = y + (ms ? ms->vertical_offset : 0);
    if (sm_pi_pixels_to_cells(r.screen, px, py, &r.row, &r.column) != 0)
        return 0;
    sm_pi_mouse_event(&r);
    return 1;
}

int sm_mw_caret_char_pos(PI_ELEMENT *e, HWND w)
{
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    POINT caret{};
    GetCaretPos(&caret);
    const char *text = e ? sm_pi_element_text(PIT_ELEMENT, e) : nullptr;
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
    int at = text ? sm_mw_text_fit_chars(dc, caret.x, text, static_cast<int>(std::strlen(text)), 0) : 0;
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    int position = at + 1;
    bool nearer_start = position < static_cast<int>(end) &&
                        position - static_cast<int>(start) < static_cast<int>(end) - position;
    return static_cast<int>(nearer_start ? start : end) + 1;
}

int sm_mw_msgline_mouse(HWND window)
{
    /* The message line answers with the column under the remembered
       click and the click's message. */
    auto answer = static_cast<DWORD>(SendMessageA(window, MW_MSG_COLUMN_AT, 0, 0));
    PI_MOUSE_REC r{};
    r.row = MOUSE_ROW_NONE;
    r.column = LOWORD(answer);
    switch (HIWORD(answer)) {
    case WM_LBUTTONDBLCLK:
        r.double_click = 1;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        set_held(true);
        r.buttons[0] = 1;
        break;
    case WM_LBUTTONUP:
        if (!held())
            return 0;
        set_held(false);
        break;
    default: break;
    }
    sm_pi_mouse_event(&r);
    return 1;
}

} // extern "C"
