/*
 * gridproc.cpp - the grid procedure over the control's own: it answers
 * the control's requests for cell texts and colours from the model, lets
 * a column move or resize only when the model takes it, feeds presses on
 * cells to the core as mouse events, turns a click on a heading into the
 * heading-click event (a press that moves more than 3 pixels sideways
 * becomes a column drag instead), gives up a drag on Escape, tells the
 * core when the user scrolled the rows (the arrays scrolled with the grid
 * follow), takes a press soon after another as a double click, opens the
 * screen's pop-up menu on a right press outside the cells, and answers
 * the columns' tool tips.
 */
#include "gridwidget.h"

#include <algorithm>
#include <cstdlib>

#include "korv/model/screen.h"
#include "korv/pi/access.h"
#include "korv/pi/grids.h"
#include "korv/pi/pi.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "mwfonts.h"
#include "mwmouse.h"
#include "screens.h"
#include "tabctl.h"

namespace {

enum { DRAG_THRESHOLD = 3, START_DRAG_CODE = 4, HOOK_MAY_EDIT = 1019, NO_SHIFT = -1 };
enum { ANSWER_TRUE_1 = 1331, ANSWER_TRUE_2 = 1337, ANSWER_ZERO = 1326, HOOK_REQUEST = 1339 };
enum { PR_COLUMN_ARROW_HIDDEN = 145, PR_COLUMN_ARROW_DIRECTION = 146 };
enum { ARROW_DOWN = 1, DESIGN_MENU_ID = -100, WIDGET_TYPE_LIST = 9 };

/* A left press on a heading held back until it is known whether it is a
   click or the start of a drag. */
struct HeldPress {
    bool pending = false;
    HWND window = nullptr;
    POINT at{0, 0};
    WPARAM keys = 0;
    HCURSOR cursor = nullptr;
    int row = 0, column = 0;
};
HeldPress g_press;
/* Set while the layer sends the control a release of its own. */
bool g_suppress = false;

/* The double-click interval running after a left press in a grid: a
   second press in it (on the editor that the first one opened) is a
   double click. */
struct DoubleClickTimer {
    HWND grid = nullptr;
    UINT_PTR timer = 0;
};
DoubleClickTimer g_double;

void double_click_stop()
{
    if (g_double.timer)
        KillTimer(nullptr, g_double.timer);
    g_double = DoubleClickTimer{};
}

void CALLBACK double_click_over(HWND, UINT, UINT_PTR id, DWORD)
{
    if (id == g_double.timer)
        double_click_stop();
}

void double_click_start(HWND w)
{
    if (g_double.timer)
        return;
    g_double.timer = SetTimer(nullptr, 0, GetDoubleClickTime(), double_click_over);
    g_double.grid = g_double.timer ? w : nullptr;
}

/* A right press outside the cells is the screen's: its pop-up menu. */
void screen_button2(MW_GRAPHIC *g, HWND w, WPARAM wp, POINT p)
{
    if (!g->screen || !g->screen->window)
        return;
    MapWindowPoints(w, g->screen->window, &p, 1);
    sm_mw_screen_mouse(g->screen->window, WM_RBUTTONDOWN, wp, p.x, p.y);
}

BOX_REC *box_of(MW_GRAPHIC *g) { return sm_pi_group_object(static_cast<PI_GROUP *>(g->object)); }

SCREEN_REC *screen_of(MW_GRAPHIC *g) { return g->screen && g->screen->owner ? sm_pi_screen_object(g->screen->owner) : nullptr; }

bool in_design(MW_GRAPHIC *g)
{
    SCREEN_REC *s = screen_of(g);
    return s && sm_pi_screen_in_design(s) != 0;
}

PI_ELEMENT *first_element(WIDGET_REC *w)
{
    FIELD_REC *f = w ? sm_pi_widget_element(w, 1) : nullptr;
    return f ? sm_pi_element_of_field(f) : nullptr;
}

void release_suppressed(HWND w)
{
    g_suppress = true;
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
    g_suppress = false;
}

int column_prop(MW_GRAPHIC *g, WIDGET_REC *w, int prop)
{
    FIELD_REC *f = w ? sm_pi_widget_element(w, 1) : nullptr;
    SCREEN_REC *s = screen_of(g);
    if (!f || !s)
        return 0;
    int id = sm_prop_field_widget_id(0, s, sm_pi_field_number(f));
    return id > 0 ? sm_prop_get_int(id, prop) : 0;
}

bool button_held() { return (mw_state().flags & MWF_BUTTON_HELD) != 0; }

void set_held(bool on)
{
    if (on)
        mw_state().flags |= MWF_BUTTON_HELD;
    else
        mw_state().flags &= ~MWF_BUTTON_HELD;
}

/* 1176-1179: a press, double click, move or release on a cell. */
bool cell_mouse(MW_GRAPHIC *g, HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    int column = static_cast<int>((wp >> 24) & 0xff);
    WIDGET_REC *member = mw_grid_column_widget(w, column);
    PI_ELEMENT *e = first_element(member);
    if (!e)
        return true;
    if (m == GCN_MOUSE_MOVE && (!(wp & GCB_BUTTON1) || member->widget_type != WIDGET_TYPE_LIST || !button_held()))
        return true;
    PI_MOUSE_REC r{};
    r.screen = g->screen->owner;
    r.element = e;
    r.value = static_cast<int32_t>(lp);
    r.column = static_cast<int32_t>((wp >> 16) & 0xff);
    r.modifiers[0] = (wp & GCB_SHIFT) ? 1 : 0;
    r.modifiers[1] = (wp & GCB_CONTROL) ? 1 : 0;
    if (m == GCN_BUTTON_DOWN && (wp & GCB_BUTTON2)) {
        r.buttons[2] = 1;
        sm_pi_mouse_click_b2(&r);
        return false;
    }
    switch (m) {
    case GCN_BUTTON_DOWN:
    case GCN_DOUBLE_CLICK:
        set_held(true);
        r.buttons[0] = 1;
        r.double_click = m == GCN_DOUBLE_CLICK ? 1 : 0;
        break;
    case GCN_MOUSE_MOVE: r.buttons[0] = 1; break;
    case GCN_BUTTON_UP: set_held(false); break;
    default: break;
    }
    sm_pi_mouse_event(&r);
    return true;
}

/* Raw presses on headings: held back, then a click or a drag. */
bool heading_mouse(MW_GRAPHIC *g, HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    switch (m) {
    case WM_LBUTTONDOWN: {
        int row = 0, column = 0;
        bool on_cell = gridctl_cell_under_point(w, p, &row, &column);
        HCURSOR cursor = GetCursor();
        /* over a heading's border the control resizes: that press is its own */
        if (on_cell && row < gridctl_label_rows(w) && cursor != LoadCursorA(nullptr, IDC_SIZEWE)) {
            g_press = HeldPress{true, w, p, wp, cursor, row, column};
            SetCapture(w);
            return false;
        }
        gridctl_set_flags(w, gridctl_flags(w) & ~static_cast<uint32_t>(GCF_AUTO_SELECT | GCF_EXTEND_SELECT));
        double_click_start(w);
        return true;
    }
    case WM_MOUSEMOVE:
        if (!g_press.pending || g_press.window != w)
            return true;
        if (std::abs(p.x - g_press.at.x) <= DRAG_THRESHOLD)
            return false;
        g_press.pending = false;
        mw_grid_class_proc(w, WM_LBUTTONDOWN, g_press.keys, MAKELPARAM(g_press.at.x, g_press.at.y));
        SendMessageA(w, GCM_START_DRAG, START_DRAG_CODE, 0);
        return true;
    case WM_LBUTTONUP: {
        if (!g_press.pending)
            return true;
        HeldPress press = g_press;
        g_press.pending = false;
        if (GetCapture() == w)
            ReleaseCapture();
        int row = 0, column = 0;
        if (press.window == w && GetCursor() == press.cursor && gridctl_cell_under_point(w, p, &row, &column) &&
            row == press.row && column == press.column) {
            WIDGET_REC *member = mw_grid_column_widget(w, column);
            if (member)
                sm_pi_queue_event_4144(screen_of(g), box_of(g), member);
        }
        return false;
    }
    default: return true;
    }
}

/* Rows scrolled by the user: the core is told the new top row. */
LRESULT scrolled(MW_GRAPHIC *g, HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    int before = gridctl_full_top_row(w);
    LRESULT r = mw_grid_class_proc(w, m, wp, lp);
    int after = gridctl_full_top_row(w);
    if (after != before) {
        PI_ELEMENT *e = first_element(mw_grid_column_widget(w, 1));
        FIELD_REC *f = e ? sm_pi_element_field(e) : nullptr;
        if (f) {
            /* the arrays scrolled with the grid follow its new top row */
            sm_pi_element_refill(e, after - 1);
            sm_pi_queue_event_4130(screen_of(g), sm_pi_field_number(f), after, NO_SHIFT);
        }
    }
    return r;
}

/* A column's width in pixels made characters of its font for the model. */
bool resize_taken(MW_GRAPHIC *g, HWND w, int column, int pixels)
{
    WIDGET_REC *member = mw_grid_column_widget(w, column);
    PI_ELEMENT *e = first_element(member);
    if (!e)
        return false;
    int average = 0;
    sm_mw_font_metrics(MW_FONT_OF_ELEMENT, e, &average, nullptr, nullptr);
    int chars = std::max(1, pixels / std::max(1, average));
    (void)g;
    return sm_pi_grid_column_width(e->widget, chars) != 0;
}

bool move_taken(HWND w, int from, int to)
{
    PI_ELEMENT *e = first_element(mw_grid_column_widget(w, from));
    if (!e)
        return false;
    /* the model counts its columns from 0 and places before the index */
    int index = to > from ? to : to - 1;
    return sm_pi_grid_column_move(e->widget, index) != 0;
}

/* The editor is drawn in the window colours of a cell being typed into.
   (Asking for the cell's colours would set the element's font on the
   editor and have it painted again and again.) */
HBRUSH editor_colours(HDC dc)
{
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

bool may_drag(MW_GRAPHIC *g, HWND w, int column)
{
    if (!mw_grid_column_widget(w, column))
        return false;
    return in_design(g) ? column > 0 : column >= gridctl_fixed_columns(w);
}

} // namespace

extern "C" {

LRESULT CALLBACK sm_mw_grid_wndproc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    MW_GRAPHIC *g = mw_grid_record(w);
    if (!g)
        return mw_grid_class_proc(w, m, wp, lp);
    switch (m) {
    case GCM_VISIBLE_ROWS:
        for (int c = 0; c <= gridctl_columns(w); ++c)
            if (PI_ELEMENT *e = first_element(mw_grid_column_widget(w, c)))
                sm_pi_widget_clear_visible_range(e);
        return 0;
    case GCM_CELL_TEXT: return reinterpret_cast<LRESULT>(sm_mw_grid_cell_text(w, static_cast<int>(lp / 256), static_cast<int>(lp % 256)));
    case GCM_CELL_COLOURS:
        return reinterpret_cast<LRESULT>(
            sm_mw_grid_cell_colors(w, reinterpret_cast<HDC>(wp), static_cast<int>(lp / 256), static_cast<int>(lp % 256)));
    case ANSWER_ZERO: return 0;
    case ANSWER_TRUE_1:
    case ANSWER_TRUE_2: return 1;
    case GCM_IN_DESIGN: return in_design(g) ? 1 : 0;
    case GCM_CANCEL: release_suppressed(w); return 0;
    case GCM_EDITOR_CREATE:
        return reinterpret_cast<LRESULT>(
            mw_grid_editor_create(g, w, static_cast<int>(wp), reinterpret_cast<const GRIDCTL_EDITOR_REQ *>(lp)));
    case GCN_EDIT_BEGIN: {
        LRESULT r = mw_grid_class_proc(w, m, wp, lp);
        mw_grid_edit_begun(w, reinterpret_cast<HWND>(lp));
        return r;
    }
    case GCN_EDIT_END:
    case GCN_EDIT_CANCEL: sm_mw_grid_edit_unhook(w); return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lp) == gridctl_edit_handle(w))
            return reinterpret_cast<LRESULT>(editor_colours(reinterpret_cast<HDC>(wp)));
        break;
    case GCM_MAY_MOVE_RESIZE: return sm_pi_grid_column_move_resize(box_of(g));
    case HOOK_REQUEST: {
        auto hook = mw_state().widget_hook;
        return hook ? hook(HOOK_MAY_EDIT, static_cast<int>(reinterpret_cast<intptr_t>(w)), g) : 0;
    }
    case GCM_ARROW_DOWN: return column_prop(g, mw_grid_column_widget(w, static_cast<int>(lp)), PR_COLUMN_ARROW_DIRECTION) == ARROW_DOWN ? 1 : 0;
    case GCM_ARROW_HIDDEN: {
        WIDGET_REC *member = mw_grid_column_widget(w, static_cast<int>(lp));
        return !member || column_prop(g, member, PR_COLUMN_ARROW_HIDDEN) != 0 ? 1 : 0;
    }
    case GCM_SET_CURSOR:
        if (mw_state().flags & (MWF_BUSY | MWF_HELP_MODE))
            return 1;
        SetCursor(g->screen->cursor ? g->screen->cursor : LoadCursorA(nullptr, IDC_ARROW));
        return 1;
    case GCN_MAY_DRAG:
        return may_drag(g, w, static_cast<int>(wp)) ? mw_grid_class_proc(w, m, wp, lp) : 0;
    case GCN_RESIZED:
        return resize_taken(g, w, static_cast<int>(wp), static_cast<int>(lp)) ? mw_grid_class_proc(w, m, wp, lp) : 0;
    case GCN_MOVED: {
        if (g_suppress || !move_taken(w, LOWORD(lp), HIWORD(lp)))
            return 0;
        LRESULT r = mw_grid_class_proc(w, m, wp, lp);
        /* the model may have placed it elsewhere (not before a frozen
           column) and made its records again: its order is the one shown */
        mw_grid_bind(g);
        return r;
    }
    case GCN_BUTTON_DOWN:
    case GCN_DOUBLE_CLICK:
    case GCN_MOUSE_MOVE:
    case GCN_BUTTON_UP:
        if (g_suppress || !cell_mouse(g, w, m, wp, lp))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (!g_suppress && !in_design(g) && !heading_mouse(g, w, m, wp, lp))
            return 0;
        break;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: return scrolled(g, w, m, wp, lp);
    case WM_RBUTTONDOWN: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        int row = 0, column = 0;
        if (!gridctl_cell_under_point(w, p, &row, &column)) {
            screen_button2(g, w, wp, p);
            return 0;
        }
        break;
    }
    case WM_NCRBUTTONDOWN: {
        POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ScreenToClient(w, &p);
        screen_button2(g, w, 0, p);
        return 0;
    }
    case WM_RBUTTONUP: return 0;
    case WM_NOTIFY:
        if (sm_mw_tooltip_text(w, reinterpret_cast<NMHDR *>(lp)))
            return 0;
        break;
    case WM_DESTROY:
        if (g_double.grid == w)
            double_click_stop();
        if (g_press.window == w)
            g_press.pending = false;
        RemovePropA(w, MW_GRID_PROP);
        break;
    default: break;
    }
    return mw_grid_class_proc(w, m, wp, lp);
}

int sm_mw_grid_dblclick_pending(HWND grid)
{
    if (!g_double.timer || g_double.grid != grid)
        return 0;
    double_click_stop();
    return 1;
}

int sm_mw_grid_key_filter(const MSG *msg)
{
    /* Escape comes as a key press: the pump translates no character of it */
    bool escape = msg && msg->wParam == VK_ESCAPE && (msg->message == WM_CHAR || msg->message == WM_KEYDOWN);
    if (!escape)
        return 0;
    HWND holder = GetCapture();
    if (!holder)
        return 0;
    int id = GetDlgCtrlID(holder);
    if (id != MW_GRID_CONTROL_ID && id != DESIGN_MENU_ID)
        return 0;
    if (g_press.pending && g_press.window == holder) {
        g_press.pending = false;
        ReleaseCapture();
        return 1;
    }
    release_suppressed(holder);
    return 1;
}

} // extern "C"
