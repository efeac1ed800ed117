/*
 * wsrun.cpp - the window-size mode: the current window moved, resized or
 * scrolled by the keys until EXIT, XMIT or NL, with the window-size menu
 * showing the mode; PF5 goes on with the next sibling window. The window
 * follows every key.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "winsize.h"

#include "korv/display/display.h"
#include "korv/display/display_install.h"
#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/executive/mouse.h"
#include "korv/executive/wsmode.h"
#include "korv/display.h"
#include "korv/display/window.h"
#include "korv/executive/help.h"
#include "korv/model.h"
#include "fieldpos.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"

namespace {

enum { SM_WMSMOVE = 36553, SM_WMSOFF = 36554, SM_WMSSIZE = 1 };
enum : uint32_t { SF_WS_NEW = 0x100, SF_SYSTEM_MENU_WINDOW = 0x1000, SF_FIXED_SIZE = 0x10000, SF_SIBLING_WINDOW = 0x10 };
enum { SCOPE_OVERRIDE = 4, BORDER_ON_BIT = 0x80, NO_VIEWPORT_VALUE = 255, PLAIN_ATTR = 7 };
const char k_script[] = "smsysmen", k_menu[] = "sm_win_size_menu", k_help[] = "qmviewhl";

bool g_running = false;

/* What the mode changes around it, put back when it ends. */
struct Surroundings {
    bool menu = false;    /* the window-size menu was installed */
    std::string message;  /* the message line before the mode */
    int message_attr = 0;
    int emphasis = 0;     /* the EMPHASIS option before the mode */
};
Surroundings g_surroundings;

void bell() { sm_bel(); }

bool resizable(const SCREEN_REC *s) { return !(s->flags & SF_FIXED_SIZE) || (s->flags & SF_DESIGN_MODE); }

WS_GEOMETRY geometry_of(const SCREEN_REC *s)
{
    int lines = 24, columns = 80; /* until the display has started */
    int shown_lines = 0, shown_columns = 0;
    display_size_get(&shown_lines, &shown_columns);
    if (shown_columns > 0) {
        lines = shown_lines;
        columns = shown_columns;
    }
    bool none = s->vp_top == NO_VIEWPORT_VALUE;
    WS_GEOMETRY g{};
    g.lines = {s->origin_line + (none ? 0 : s->vp_top), s->origin_line + (none ? s->lines - 1 : s->vp_bottom),
               s->origin_line, lines - 2, s->lines - 1};
    g.columns = {s->origin_column + (none ? 0 : s->vp_left),
                 s->origin_column + (none ? s->columns - 1 : s->vp_right), s->origin_column, columns - 1,
                 s->columns - 1};
    return g;
}

void apply(const SCREEN_REC *s, const WS_GEOMETRY &g)
{
    int b = (s->border_style & BORDER_ON_BIT) ? 1 : 0;
    sm_viewport(g.lines.first, g.columns.first, g.lines.last - g.lines.first + 1, g.columns.last - g.columns.first + 1,
                g.lines.first - g.lines.origin + b, g.columns.first - g.columns.origin + b);
}

enum { MARKER_CHAR = '*', MARKER_ATTR = 135 };

/* The corners marked and the cursor on the handle, where the mode is. */
void markers_show(const SCREEN_REC *s, const WS_GEOMETRY &g, int mode)
{
    WS_MARKS m = winsize_marks(g, mode, (s->border_style & BORDER_ON_BIT) ? 1 : 0);
    DISPLAY_MARK cells[4];
    for (int k = 0; k < m.count; ++k)
        cells[k] = {m.lines[k], m.columns[k], MARKER_CHAR, MARKER_ATTR};
    display_marks_set(cells, m.count, m.handle_line, m.handle_column);
}

void indicators(int mode, bool menu)
{
    if (!menu) {
        sm_fqui_msg(mode == WS_MOVE ? SM_WMSMOVE : mode == WS_RESIZE ? SM_WMSSIZE : SM_WMSOFF, nullptr);
        return;
    }
    const char *items[] = {"sm_wsz_move", "sm_wsz_resize", "sm_wsz_offset"};
    for (int k = 0; k < 3; ++k)
        sm_n_mnitem_change(MNL_APPLIC, k_script, k_menu, items[k], MNI_INDICATOR, std::min(mode, 2) == k ? 1 : 0,
                           nullptr);
}

/* Resize and Next offered as the window allows. */
void items_mark(const SCREEN_REC *s)
{
    sm_n_mnitem_change(MNL_APPLIC, k_script, k_menu, "sm_wsz_resize", MNI_ACTIVE, resizable(s) ? 1 : 0, nullptr);
    sm_n_mnitem_change(MNL_APPLIC, k_script, k_menu, "sm_wsz_next", MNI_ACTIVE, (s->flags & SF_SIBLING_WINDOW) ? 1 : 0,
                       nullptr);
}

} // namespace

/* The mode's surroundings: the window-size menu on the bar, the window
   shown without its emphasis, the message line kept for after the mode.
   Entering answers 1 when the menu shows the mode. */
int winsize_menu_state(int on)
{
    Surroundings &w = g_surroundings;
    SCREEN_REC *s = model().current_screen;
    if (on) {
        g_running = true;
        int attr = 0;
        const char *text = msg_line_get(&attr);
        w.message = text ? text : "";
        w.message_attr = attr;
        window_set_inactive(s);
        w.emphasis = option_value(EMPHASIS_OPT);
        sm_option(EMPHASIS_OPT, 0);
        if (s)
            items_mark(s);
        w.menu = !char_menu_open() && sm_menu_install(SCOPE_OVERRIDE, MNL_APPLIC, k_script, k_menu) == 0;
        return w.menu ? 1 : 0;
    }
    if (w.emphasis) {
        sm_option(EMPHASIS_OPT, w.emphasis);
        window_set_active(s);
    }
    if (w.menu)
        sm_menu_remove(SCOPE_OVERRIDE);
    w.menu = false;
    menu_flush();
    msg_line_compose();
    sm_d_msg_line(w.message.c_str(), w.message.empty() ? PLAIN_ATTR : w.message_attr);
    g_running = false;
    return 0;
}

namespace {

/* The mouse's steps in modes 0 and 1: the handle (mode 0: where the
   mouse was at the last key; mode 1: the bottom right corner) follows it. */
void mouse_follow(WS_GEOMETRY *g, int mode, int *line, int *column)
{
    const MOUSE_STATE *m = mouse_state();
    if (!m)
        return;
    int from_line = mode == WS_MOVE ? *line : g->lines.last;
    int from_column = mode == WS_MOVE ? *column : g->columns.last;
    int dl = m->line - from_line, dc = m->column - from_column;
    if (dl)
        winsize_step(g, dl > 0 ? DARR : UARR, mode, dl > 0 ? dl : -dl);
    if (dc)
        winsize_step(g, dc > 0 ? RARR : LARR, mode, dc > 0 ? dc : -dc);
    *line = m->line;
    *column = m->column;
}

/* The mouse in modes 2 to 4, one axis: before or after the shown part a
   page that way, in between the screen follows the mouse in proportion. */
void mouse_scroll_axis(WS_GEOMETRY *g, WS_AXIS WS_GEOMETRY::*axis, int mode, int at, int page, int back,
                       int forward, bool proportional)
{
    WS_AXIS &a = g->*axis;
    if (at <= a.first) {
        winsize_step(g, back, mode, page);
        return;
    }
    if (at >= a.last) {
        winsize_step(g, forward, mode, page);
        return;
    }
    if (!proportional)
        return;
    int rows = a.last - a.first + 1, hidden = a.size + 1 - rows;
    if (hidden <= 0)
        return;
    int k = at - a.first <= 1 ? 0 : a.last - at <= 1 ? rows : at - a.first;
    a.origin = a.first - hidden * k / rows;
}

void mouse_scroll(WS_GEOMETRY *g, int mode, int lines_page, int columns_page)
{
    const MOUSE_STATE *m = mouse_state();
    if (!m)
        return;
    mouse_scroll_axis(g, &WS_GEOMETRY::lines, mode, m->line, lines_page, UARR, DARR, mode != WS_BOTTOM_BORDER);
    mouse_scroll_axis(g, &WS_GEOMETRY::columns, mode, m->column, columns_page, LARR, RARR, mode != WS_RIGHT_BORDER);
}

/* After the mode: a resized window's screen takes the viewport's size, and
   the cursor comes back into the viewport, on the field at its cell. */
int finish(SCREEN_REC *s, const WS_GEOMETRY &g, bool resized)
{
    if (resized) {
        int lines = g.lines.last - g.lines.first + 1, columns = g.columns.last - g.columns.first + 1;
        if (sm_window_resize_current(lines, columns) == RESIZE_REFUSED)
            return -1;
    }
    apply(s, g);
    int top = g.lines.first - g.lines.origin, bottom = g.lines.last - g.lines.origin;
    int left = g.columns.first - g.columns.origin, right = g.columns.last - g.columns.origin;
    if (s->cursor_line < top || s->cursor_line > bottom || s->cursor_column < left || s->cursor_column > right) {
        s->cursor_line = static_cast<uint8_t>(std::clamp((top + bottom) / 2, 0, s->lines - 1));
        s->cursor_column = static_cast<uint8_t>(std::clamp((left + right) / 2, 0, s->columns - 1));
        if (int at = field_at_position(s, s->cursor_line, s->cursor_column); at > 0)
            sm_gofield(at);
    }
    s->flags &= ~SF_WS_NEW;
    return 0;
}

/* Button 1 held or just released, as the last mouse key left it. */
bool button_one(bool *released)
{
    const MOUSE_STATE *m = mouse_state();
    *released = m && m->buttons[1];
    return m && (m->first_button || m->buttons[1]);
}

/* Whether a pass may work on the window in the mode. */
bool workable(const SCREEN_REC *s, int mode)
{
    if (!s || (s->flags & SF_SYSTEM_MENU_WINDOW))
        return false;
    return mode != WS_RESIZE || resizable(s);
}

/* The next window of the top sibling group brought up; false when the
   window has no siblings (it stays the one worked on). */
bool sibling_next()
{
    SCREEN_REC *before = model().current_screen;
    if (sm_wrotate(1) <= 0)
        return false;
    return model().current_screen && model().current_screen != before;
}

enum PassEnd { PASS_DONE, PASS_NEXT, PASS_GONE };

/* One pass on the current window until the mode ends (PASS_DONE), goes on
   with the next sibling window (PASS_NEXT) or loses its window. Keys are
   taken from the front of `given` before the keyboard is read. */
PassEnd winsize_pass(SCREEN_REC *s, int mode, bool mouse, bool menu, std::vector<int> &given, int *answer)
{
    WS_GEOMETRY g = geometry_of(s);
    indicators(mode, menu);
    int mouse_line = 0, mouse_column = 0;
    if (const MOUSE_STATE *m = mouse_state()) {
        mouse_line = m->line;
        mouse_column = m->column;
    }
    int lines_page = 2, columns_page = 2;
    {
        int display_lines = g.lines.limit + 2, display_columns = g.columns.limit + 1;
        lines_page = std::clamp(display_lines / 3, 2, std::max(g.lines.last - g.lines.first + 1, 2));
        columns_page = std::clamp(display_columns / 10, 2, std::max(g.columns.last - g.columns.first + 1, 2));
    }
    bool resized = mode == WS_RESIZE;
    PassEnd end = PASS_DONE;
    markers_show(s, g, mode);
    for (bool done = false; !done;) {
        int key = 0;
        if (!given.empty()) {
            key = given.front();
            given.erase(given.begin());
        } else {
            key = sm_getkey();
        }
        if (model().current_screen != s)
            return PASS_GONE;
        if (mouse) {
            bool released = false;
            if (key != MOUS)
                break;
            if (!button_one(&released))
                continue;
            if (mode >= WS_OFFSET)
                mouse_scroll(&g, mode, lines_page, columns_page);
            else
                mouse_follow(&g, mode, &mouse_line, &mouse_column);
            apply(s, g);
            markers_show(s, g, mode);
            if (released)
                break;
            continue;
        }
        int next_mode = mode;
        switch (key) {
        case EXIT:
        case XMIT:
        case NL: done = true; break;
        case TAB: winsize_step(&g, RARR, mode, columns_page); break;
        case BACK: winsize_step(&g, LARR, mode, columns_page); break;
        case SPGU: winsize_step(&g, DARR, mode, lines_page); break;
        case SPGD: winsize_step(&g, UARR, mode, lines_page); break;
        case ZOOM:
            winsize_step(&g, EMOH, WS_RESIZE, 1);
            winsize_step(&g, HOME, WS_RESIZE, 1);
            break;
        case VWPT:
            if (mode >= WS_OFFSET) {
                done = true;
                end = PASS_NEXT;
            } else {
                next_mode = mode == WS_MOVE && resizable(s) ? WS_RESIZE : WS_OFFSET;
            }
            break;
        case PF(2): next_mode = WS_MOVE; break;
        case PF(3): next_mode = resizable(s) ? WS_RESIZE : WS_MOVE; break;
        case PF(4): next_mode = WS_OFFSET; break;
        case PF(5):
            done = true;
            end = PASS_NEXT;
            break;
        case QCTL: exec_service(EXEC_KEY_RUN, &key); break;
        case HELP:
        case FHLP:
            display_marks_clear();
            sm_hlp_by_name(k_help);
            break;
        default:
            if (winsize_step(&g, key, mode, 1) != 0)
                bell();
            break;
        }
        if (next_mode != mode) {
            mode = next_mode;
            resized = resized || mode == WS_RESIZE;
            indicators(mode, menu);
        }
        apply(s, g);
        markers_show(s, g, mode);
    }
    display_marks_clear();
    if (model().current_screen != s)
        return PASS_GONE;
    *answer = finish(s, g, resized);
    return *answer == 0 ? end : PASS_DONE;
}

int winsize_run(int mode, bool mouse, std::vector<int> given = {})
{
    SCREEN_REC *s = model().current_screen;
    if (!s || foundation_cells().ws_hook || g_running || key_modal_state())
        return -1;
    if (char_menu_open() && !(mouse && mode == WS_RIGHT_BORDER))
        return -1;
    if (!workable(s, mode))
        return -1;
    bool menu = winsize_menu_state(1) == 1;
    int answer = 0;
    /* After PF5 the next sibling window is worked on, in move mode; a
       window without siblings goes on being the one worked on. */
    while (winsize_pass(s, mode, mouse, menu, given, &answer) == PASS_NEXT) {
        sibling_next();
        s = model().current_screen;
        mode = WS_MOVE;
        if (!workable(s, mode)) {
            answer = -1;
            break;
        }
        items_mark(s);
    }
    display_marks_clear();
    winsize_menu_state(0);
    return answer;
}
} // namespace

extern "C" int sm_winsize(void) { return winsize_run(WS_MOVE, false); }

extern "C" int sm_winsize_next(void) { return winsize_run(WS_MOVE, false, {PF(5), EXIT}); }

int winsize_mouse(int mode)
{
    if (mode < WS_MOVE || mode > WS_RIGHT_BORDER || mode == WS_OFFSET)
        return -1;
    return winsize_run(mode, true);
}
