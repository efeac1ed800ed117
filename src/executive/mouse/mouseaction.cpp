/*
 * mouseaction.cpp - what a routed MOUS or MDBL key does: the cursor goes
 * to the clicked field and character, a released click on a button
 * presses it, scroll arrows and bars scroll, shift indicators and bars
 * shift, a click on a yes/no field turns its answer round and one on a
 * scale moves its value.
 */
#include <algorithm>

#include "actions.h"
#include "cardjoin.h"
#include "korv/model/containers.h"
#include "entrycells.h"
#include "menukeys.h"
#include "inputstate.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/mouse.h"
#include "korv/executive/scale.h"
#include "korv/executive/wsmode.h"
#include "korv/foundation/fcells.h"
#include "korv/wsrequests.h"
#include "korv/foundation/messages.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "fieldpos.h"
#include "navigate.h"
#include "mousestate.h"
#include "valstate.h"

namespace {
/* Answers of the action: handled outside the key handlers, dropped,
   replaced (the new key pushed back), not a mouse key. */
enum { ACT_PASS = 0, ACT_DROP = 1, ACT_REPLACED = 2, ACT_NOT_MOUSE = 3 };
enum { WT_PLAIN = 0, WT_LABEL = 1, WT_TEXT = 2, WT_MULTI = 3, WT_PUSH = 4, WT_RADIO_LAST = 7, WT_LIST = 9,
       WT_COMBO = 12, WT_SPECIAL = 13, WT_CARD = 15, WT_ACTIVEX = 20 };
enum { YES_NO_KIND = 2, CHAR_KIND_BITS = 0x0f, FB0_FIRST_EMPTY = 0x80, FB2_RIGHT = 0x40, FB2_ENTRY_PROTECT = 0x01 };
enum : uint32_t { SF_OUTSIDE_CLOSE = 0x1000, SF_SIBLING_WINDOW = 0x10, SF_MENU = 0x02 };
enum { DOUBLE_CLICK_EDIT = 101, JV_DOUBLE_CLICK = 14 };
/* A bordered window; the window-size modes a border press starts. */
enum { BORDER_ON = 0x80, BORDER_SYSMENU_BOX = 0x10, SYSMENU_BOX_CELLS = 3, WS_MODE_MOVE = 0, WS_MODE_RESIZE = 1, WS_MODE_BOTTOM_BORDER = 3, WS_MODE_RIGHT_BORDER = 4 };

MouseLayer &st() { return mouse_layer(); }
SCREEN_REC *current() { return model().current_screen; }
bool press() { return st().pressed[0] || st().pressed[1]; }
bool held() { return st().down[0] || st().down[1]; }

int replace(KEY_EVENT *ev, int key)
{
    ev->key = key;
    return ACT_REPLACED;
}

GROUP_REC *group_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
    return b ? ext_data<GROUP_MEMBER>(b)->group : nullptr;
}

/* Screen-relative position of the mouse. */
int mouse_line(SCREEN_REC *s) { return st().published.line - s->origin_line; }
int mouse_column(SCREEN_REC *s) { return st().published.column - s->origin_column; }

/* The key a click on a yes/no field types: its answer turned round. */
int yes_no_key(FIELD_REC *e)
{
    int at = (e->flags[2] & FB2_RIGHT) ? std::max(e->widget->elem_length - 1, 0) : 0;
    int c = e->text ? static_cast<unsigned char>(e->text[at]) : ' ';
    bool yes = c == msg_yes_char() || c == msg_yes_upper();
    int typed = yes ? msg_no_char() : msg_yes_char();
    if (insert_mode()) {
        sm_ungetkey(typed);
        return DELE;
    }
    return typed;
}

/* A click on a scale: arrows at its ends, pages beside the thumb, the
   value following a drag. */
int scale_click(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    bool vertical = w->widget_type == WT_SCALE_VERTICAL;
    int n = scale_track_length(w);
    int p = vertical ? (e->row + n - 1) - mouse_line(e->widget->h.owner) : mouse_column(w->h.owner) - e->column;
    int thumb = scale_thumb_pos(e);
    if (vertical)
        thumb = n - 1 - thumb;
    if (p == thumb || p < 0 || p >= n)
        return 0;
    bool end = p == 0 || p == n - 1;
    int toward_low = vertical ? SPGU : LSHF, toward_high = vertical ? SPGD : RSHF;
    if (press() && end)
        return p == 0 ? (vertical ? DARR : LARR) : (vertical ? UARR : RARR);
    if (press() || end)
        return p < thumb ? toward_low : toward_high;
    scale_value_set(e, scale_value_at(w, p));
    return 0;
}

/* A screen being designed takes the cell, not the field's data: a press
   goes to the field there, a held button moves the cursor alone. */
int design_click(SCREEN_REC *s)
{
    int line = mouse_line(s), column = mouse_column(s);
    if (line < 0 || line >= s->lines || column < 0 || column >= s->columns)
        return 0;
    if (press())
        if (int at = field_at_position(s, line, column); at > 0)
            sm_gofield(at);
    s->cursor_line = static_cast<uint8_t>(line);
    s->cursor_column = static_cast<uint8_t>(column);
    return 0;
}

/* A press on another card's tab brings the card up and puts the cursor on
   its first field that takes it (the tab itself when none does). A tab of
   the card the cursor is already on changes nothing. */
int card_click(SCREEN_REC *s, FIELD_REC *e)
{
    WIDGET_REC *card = e->widget;
    FIELD_REC *before = s->cur_field;
    if (before && card_of_widget(before->widget) == card)
        return 0;
    card_path_raise(card);
    int field = e->field_no, occurrence = 0;
    int found = field_search_enterable(field - 1, &occurrence, NV_IN_CARD | NV_NO_EDITS, SEARCH_FORWARD);
    if (found >= 0 && card_of_widget(s->fields[found]->widget) == card)
        field = found + 1;
    sm_gofield(field);
    return 0;
}

int field_click(KEY_EVENT *)
{
    MouseLayer &m = st();
    SCREEN_REC *s = current();
    FIELD_REC *e = m.published.element;
    WIDGET_REC *w = e->widget;
    int type = w->widget_type;
    ws_hook_fn ws = foundation_cells().ws_hook;
    /* With a platform layer a release counts only inside the field it
       reports pressed. */
    if (m.released[0] && s->cur_field == e && ws && !ws(WSR_PRESSED_IN, e->field_no, e))
        return 0;
    if (m.released[0] && s->cur_field == e) {
        if (type == WT_LIST && group_of(w)) {
            drag_selection_finish();
            return 0;
        }
        if (type == WT_PLAIN || type == WT_LIST || (type >= WT_PUSH && type <= WT_RADIO_LAST) || type == WT_ACTIVEX)
            return ACTIVATE;
        if (type == WT_SPECIAL)
            return NL;
    }
    if (!held())
        return 0;
    if (s->flags & SF_DESIGN_MODE)
        return design_click(s);
    bool was_current = s->cur_field == e;
    if (!was_current && !press() && ws && !ws(WSR_PRESSED_IN, e->field_no, e))
        return 0;
    if (type == WT_CARD && !was_current)
        return press() ? card_click(s, e) : 0;
    int offset = mouse_cell_offset(e, mouse_column(s));
    if (!was_current) {
        if (e->flags[2] & FB2_ENTRY_PROTECT)
            return 0;
    }
    SHIFT_INFO *sh = widget_shift(w);
    int shift = sh ? sh->offset : 0;
    if (!(e->flags[0] & FB0_FIRST_EMPTY) || was_current || sm_dlength(e->field_no) > 0)
        sm_off_gofield(e->field_no, std::clamp(offset, 0, std::max(w->elem_length - 1, 0)) + shift);
    else
        sm_gofield(e->field_no);
    if (s->flags & SF_MENU)
        return 0;
    if ((e->flags[0] & CHAR_KIND_BITS) == YES_NO_KIND && !group_of(w)) {
        if (!was_current) {
            sm_ungetkey(MOUSE_CLICK);
            return 0;
        }
        return press() ? yes_no_key(e) : 0;
    }
    if (type == WT_SCALE_HORIZONTAL || type == WT_SCALE_VERTICAL) {
        if (!was_current) {
            sm_ungetkey(MOUSE_CLICK);
            return 0;
        }
        return scale_click(e);
    }
    if (type == WT_LIST && group_of(w) && m.down[0]) {
        if (m.pressed[0])
            drag_selection_begin_at(e, m.published.modifiers);
        else
            drag_selection_step(e);
    }
    return 0;
}

/* A drag released off its list ends on the item that shows the drag's
   occurrence, as if released there. */
void release_onto_list(WIDGET_REC *w)
{
    MouseLayer &m = st();
    int first = elem_occurrence(&w->elements[0]);
    int index = std::clamp(drag_selection_occurrence() - first, 0, std::max(w->elem_count - 1, 0));
    FIELD_REC *e = &w->elements[index];
    SCREEN_REC *s = w->h.owner;
    m.published.screen = s;
    m.published.element = e;
    m.published.line = s->origin_line + e->row;
    m.published.column = s->origin_column + e->column;
    m.hit = HIT_DATA;
}

/* Reads mouse keys while a bar is dragged, until a button is released;
   other keys read meanwhile are dropped. */
template <class Step> void drag_loop(FIELD_REC *bar, Step step)
{
    MouseLayer &m = st();
    m.drag = true;
    while (held()) {
        int key = sm_getkey();
        if (key != MOUS)
            continue;
        if (!held())
            break;
        if (m.published.element != bar)
            continue;
        step();
    }
    m.drag = false;
}

/* The scroll bar beside an array: its ends step by one, the track pages,
   the thumb follows the mouse. A track of no cells has no proportional
   part (three elements or fewer). */
void array_scroll_bar_drag(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return;
    int index = static_cast<int>(e - w->elements);
    int field = w->elements[0].field_no;
    if (index == w->elem_count - 1) {
        sm_rscroll(field, 1);
        return;
    }
    if (index == 0) {
        sm_rscroll(field, -1);
        return;
    }
    int track = w->elem_count - 3;
    if (track <= 0)
        return;
    int cell = index - 1;
    int thumb = info->thumb == 255 ? -1 : info->thumb;
    if (cell > thumb && thumb >= 0) {
        sm_rscroll(field, track);
        return;
    }
    if (cell < thumb) {
        sm_rscroll(field, -track);
        return;
    }
    drag_loop(e, [&] {
        FIELD_REC *at = st().published.element;
        int i = static_cast<int>(at - w->elements) - 1;
        if (i < 0 || i > track)
            return;
        int count = widget_num_occurs(w);
        int first = (i * std::max(count - w->elem_count, 0) + track / 2) / track + 1;
        sm_rscroll(field, first - info->first_shown);
    });
}

/* The shift bar below a shiftable element, the same way across. */
void shift_bar_drag(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    SHIFT_INFO *sh = widget_shift(w);
    if (!sh)
        return;
    SCREEN_REC *s = w->h.owner;
    int length = w->elem_length;
    int cell = mouse_column(s) - e->column;
    if (cell == length - 1) {
        field_shift_current(RSHF);
        return;
    }
    if (cell == 0) {
        field_shift_current(LSHF);
        return;
    }
    int track = length - 3;
    if (track <= 0)
        return;
    drag_loop(e, [&] {
        int c = mouse_column(s) - e->column - 1;
        if (c < 0 || c > track)
            return;
        int wanted = (c * std::max(sh->full_length - length, 0) + track / 2) / track;
        sm_oshift(e->field_no, wanted - sh->offset);
    });
}

/* A press on the border of the current window: the top line moves the
   window with the mouse, the bottom right corner resizes it. */
void window_border_click(SCREEN_REC *s)
{
    if (foundation_cells().ws_hook || !(s->border_style & BORDER_ON))
        return;
    int line = mouse_line(s), column = mouse_column(s);
    int top = s->vp_top == 255 ? 0 : s->vp_top, bottom = s->vp_bottom == 255 ? s->lines - 1 : s->vp_bottom;
    int right = s->vp_right == 255 ? s->columns - 1 : s->vp_right;
    bool cursor_top = s->cursor_line == top && top != 0;
    bool cursor_bottom = s->cursor_line == bottom && bottom != s->lines - 1;
    int left = s->vp_left == 255 ? 0 : s->vp_left;
    if ((s->border_style & BORDER_SYSMENU_BOX) && line == top && column >= left && column < left + SYSMENU_BOX_CELLS) {
        system_menu_run();
        return;
    }
    if (line == top && !cursor_top)
        winsize_mouse(WS_MODE_MOVE);
    else if (line == bottom && !cursor_bottom && column == right)
        winsize_mouse(WS_MODE_RESIZE);
    else if (line == bottom && !cursor_bottom)
        winsize_mouse(WS_MODE_BOTTOM_BORDER);
    else if (column == right)
        winsize_mouse(WS_MODE_RIGHT_BORDER);
}

/* A press on another window brings it to the top; a press on an item of
   a list box in a selection group there starts a drag at once. Only a
   press raises: a drag or a release passing over a window leaves it. */
void window_raise_at()
{
    MouseLayer &m = st();
    const MOUSE_STATE &p = m.published;
    SCREEN_REC *target = p.screen;
    int position = 0;
    for (SCREEN_REC *b = target->below; b; b = b->below)
        ++position;
    if (sm_wselect(position) < 0)
        return;
    SCREEN_REC *now = current();
    FIELD_REC *e = p.element;
    if (!m.pressed[0] || now != target || (now->flags & SF_DESIGN_MODE) || !e || now->cur_field != e ||
        m.hit != HIT_DATA)
        return;
    if (e->widget->widget_type == WT_LIST && group_of(e->widget))
        drag_selection_begin_at(e, p.modifiers);
}

int help_click()
{
    MouseLayer &m = st();
    if (!m.released[0])
        return ACT_DROP;
    if (m.published.screen && m.published.screen == current())
        sm_ungetkey(CSHLP);
    help_mode_set(0);
    return ACT_DROP;
}

int double_click(KEY_EVENT *ev)
{
    MouseLayer &m = st();
    FIELD_REC *e = m.published.element;
    SCREEN_REC *s = current();
    if (!e || !s)
        return ACT_PASS;
    SCREEN_REC *at = s;
    while (at && at != m.published.screen && (at->flags & SF_SIBLING_WINDOW))
        at = at->below;
    if (at != m.published.screen)
        return ACT_PASS;
    if (sm_o_bitop(e->field_no, 0, BIT_TST, N_TPROTECT) == 1)
        return ACT_PASS;
    mouse_hook(MH_RESET, nullptr);
    int type = e->widget->widget_type;
    bool kinds = type == WT_LABEL || type == WT_TEXT || type == WT_MULTI || type == WT_LIST || type == WT_COMBO ||
                 type == WT_SPECIAL || type == WT_ACTIVEX;
    if (!kinds)
        return ACT_PASS;
    /* A Java handler may take the double click, or move the cursor away
       from the field it was made on. */
    if (auto java = validation_state().cells.java_event) {
        FIELD_REC *before = s->cur_field;
        int answer = java(JV_DOUBLE_CLICK, e, e->field_no, elem_occurrence(e), 0);
        if (answer != 0 || !current() || current() != s || s->cur_field != before)
            return ACT_DROP;
    }
    edit_item *item = edit_find(obj_ext_chain(e->widget), DOUBLE_CLICK_EDIT);
    if (!item)
        return ACT_PASS;
    exec_service(EXEC_BIND_QCTL, item + 2);
    return replace(ev, QCTL);
}
} // namespace

int mouse_key_action(KEY_EVENT *ev)
{
    MouseLayer &m = st();
    int key = ev->key;
    if (drag_selection_active()) {
        if (!drag_selection_still_valid())
            drag_selection_forget();
        else if (!m.down[0] && !m.released[0])
            drag_selection_cancel();
    }
    if (drag_selection_active() && key != MOUS) {
        if (key == EXIT)
            drag_selection_cancel();
        return ACT_DROP;
    }
    auto grid = exec_cells().grid_mouse_press;
    if (key == MDBL)
        return grid && grid(1) == 0 ? ACT_DROP : double_click(ev);
    if (key != MOUS)
        return ACT_NOT_MOUSE;
    if (!(held() || m.released[0] || m.released[1]))
        return ACT_PASS;
    if (m.help)
        return help_click();
    if (grid && grid(0) == 0)
        return ACT_DROP;
    SCREEN_REC *s = current();
    const MOUSE_STATE &p = m.published;
    if (WIDGET_REC *dw = drag_selection_widget()) {
        bool on_list = p.screen == s && p.element && p.element->widget == dw;
        if (!on_list) {
            if (!m.released[0])
                return ACT_PASS;
            release_onto_list(dw);
        }
    }
    if (s && p.screen == s) {
        FIELD_REC *e = p.element;
        if (!e) {
            if (s->flags & SF_DESIGN_MODE)
                design_click(s);
            else if (m.pressed[0])
                window_border_click(s);
            return ACT_PASS;
        }
        switch (m.hit) {
        case HIT_DATA:
        case HIT_MARK:
            if (int k = field_click(ev))
                return replace(ev, k);
            return ACT_PASS;
        default: break;
        }
        if (!press())
            return ACT_PASS;
        ARRAY_INFO *info = widget_array(e->widget);
        switch (m.hit) {
        case HIT_ARROW_UP:
        case HIT_ARROW_DOWN: {
            int page = info ? std::max<int>(info->scroll_increment, 1) : 1;
            sm_rscroll(e->widget->elements[0].field_no, m.hit == HIT_ARROW_UP ? -page : page);
            break;
        }
        case HIT_SHIFT_LEFT:
        case HIT_SHIFT_RIGHT:
            field_shift_current(m.hit == HIT_SHIFT_LEFT ? RSHF : LSHF);
            break;
        case HIT_SCROLL_BAR: array_scroll_bar_drag(e); break;
        case HIT_SHIFT_BAR: shift_bar_drag(e); break;
        case HIT_OPTION_MENU:
            if (s->cur_field != e)
                sm_gofield(e->field_no);
            if (m.pressed[0])
                return replace(ev, OPTDN);
            break;
        default: break;
        }
        return ACT_PASS;
    }
    if (s && p.screen && p.screen != s && (s->flags & SF_OUTSIDE_CLOSE)) {
        if (press())
            return replace(ev, EXIT);
        return ACT_PASS;
    }
    if (s && p.screen && p.screen != s && press())
        window_raise_at();
    return ACT_PASS;
}
