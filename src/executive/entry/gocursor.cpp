/*
 * gocursor.cpp - the public cursor calls: the cursor to an offset of a
 * field, TAB, NL and HOME, and the cursor offset read back. Moving only
 * changes the cursor element and column; processing follows when the
 * data-entry loop synchronises.
 */
#include <algorithm>

#include "entrycells.h"
#include "fieldpos.h"
#include "keyedit.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/scrollkeys.h"
#include "navigate.h"

namespace {
// Places the cursor by field and offset, or by the next enterable position, and reads the offset
// back. The named and occurrence variants reduce their arguments to a field number and end in
// sm_off_gofield, which moves to the field, adjusts its shift and sets the widget's cursor_offset.
// That offset counts visible columns; adding the shift gives the place in the whole field. When a
// search finds nothing, the cursor can stand on no field at a bare line and column.
enum { FB1_WRAP = 0x40 };

int shift_of(WIDGET_REC *w)
{
    SHIFT_INFO *sh = widget_shift(w);
    return sh ? sh->offset : 0;
}

/* Cursor column of a widget type that puts it at a fixed place; -1 computes it. */
int fixed_column(int type)
{
    switch (type) {
    case 6:
    case 7: return 1;
    case 4:
    case 5:
    case 8:
    case 10:
    case 11:
    case 13:
    case 15:
    case 20: return 0;
    default: return -1;
    }
}

/* The cursor onto no field at a screen position. */
void cursor_to_nowhere(SCREEN_REC *s, int line, int column)
{
    // The old field is marked while cur_field still points to it.
    if (FIELD_REC *old = s->cur_field)
        field_mark_changed(old);
    s->cur_field = nullptr;
    s->cur_group = nullptr;
    s->cursor_line = static_cast<uint8_t>(line);
    s->cursor_column = static_cast<uint8_t>(column);
    s->flags |= SF_CURSOR_MOVED;
}
} // namespace

extern "C" int sm_off_gofield(int field, int offset)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || field < 1 || field > s->field_count)
        return -1;
    FIELD_REC *e = s->fields[field - 1];
    WIDGET_REC *w = e->widget;
    // Taken before sm_gofield, which may change the shift; it is restored further down.
    int saved_shift = shift_of(w);
    if (sm_gofield(field) < 0)
        return -1;
    int column = fixed_column(w->widget_type);
    if (column < 0) {
        SHIFT_INFO *sh = widget_shift(w);
        // A shifting field accepts offsets over its full length, others only over the visible
        // length. Offsets outside are clamped, not refused.
        int limit = sh && sh->increment ? sh->full_length : w->elem_length;
        offset = std::clamp(offset, 0, std::max(limit - 1, 0));
        if (e->flags[1] & FB1_WRAP)
            return wordwrap_locate(e, offset) < 0 ? -1 : 0;
        if (sh) {
            /* Back to where it was, then just far enough to show the offset. */
            sm_oshift(field, saved_shift - shift_of(w));
            // With 10 visible columns and shift 0, offset 14 lies past last = 9, so the field
            // shifts by 5 and the cursor lands in column 9. From shift 5, offset 3 shifts back by
            // 2 and lands in column 0.
            int first = shift_of(w), last = first + w->elem_length - 1;
            if (offset < first)
                sm_oshift(field, offset - first);
            else if (offset > last)
                sm_oshift(field, offset - last);
        }
        // When no column takes input, the first column is length - 1 and the last is 0; the max
        // keeps the clamp's bounds in order.
        column = std::clamp(offset - shift_of(w), field_first_column(e), std::max(field_first_column(e), field_last_column(e)));
    }
    w->cursor_offset = static_cast<uint16_t>(column);
    s->flags |= SF_CURSOR_MOVED;
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        ws(WSR_CURSOR_MOVED, field, nullptr);
    return 0;
}

extern "C" int sm_n_off_gofield(const char *name, int offset) { return sm_off_gofield(sm_e_fldno(name, 0), offset); }

extern "C" int sm_e_off_gofield(const char *name, int element, int offset)
{
    return sm_off_gofield(sm_e_fldno(name, element), offset);
}

extern "C" int sm_o_off_gofield(int field, int occurrence, int offset)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || field < 1 || field > s->field_count)
        return -1;
    // Occurrence 0 means the field as given. Otherwise an array maps the occurrence to a field
    // number, and a plain widget counts its own elements from 1.
    if (occurrence != 0) {
        WIDGET_REC *w = s->fields[field - 1]->widget;
        if (ARRAY_INFO *info = widget_array(w)) {
            field = array_occurrence_fldno(info, occurrence);
            if (field <= 0)
                return -1;
        } else {
            if (occurrence < 1 || occurrence > w->elem_count)
                return -1;
            field = w->elements[occurrence - 1].field_no;
        }
    }
    return sm_off_gofield(field, offset);
}

extern "C" int sm_i_off_gofield(const char *name, int occurrence, int offset)
{
    return sm_o_off_gofield(sm_n_fldno(name), occurrence, offset);
}

extern "C" int sm_tab(void) { return tab_forward(key_nav_flags(TAB)); }

extern "C" int sm_home(void)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return 0;
    int occ = 0;
    // The search starts at -1, ahead of index 0. It answers an index, hence the + 1 for the field
    // number; 0 is returned when no field can be entered.
    int found = field_search_enterable(-1, &occ, screen_menu_mode() ? NV_MENU : 0, SEARCH_FORWARD);
    if (found < 0) {
        cursor_to_nowhere(s, 0, 0);
        return 0;
    }
    sm_gofield(found + 1);
    return found + 1;
}

extern "C" int sm_nl(void)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return -1;
    FIELD_REC *e = cursor_element();
    int key = NL;
    // On a protected occurrence the key is offered to array scrolling as a down arrow instead of a
    // new line.
    if (e && (occurrence_protection(e->field_no, element_occurrence(e)) & (EPROTECT | TPROTECT)))
        key = DARR;
    if (array_scroll_key(key) == SCROLL_KEY_DONE)
        return 0;
    int line = e ? e->row : s->cursor_line;
    if (line >= s->lines - 1)
        return sm_home();
    // Starting at s->columns, one past the last column, puts the search behind everything on this
    // line.
    int found = search_from_position(line, s->columns, key_nav_flags(NL) | NV_NO_EDITS);
    if (found >= 0)
        return sm_gofield(found + 1);
    if (e)
        return sm_gofield(e->field_no);
    // No field to go to or stay on: the bare cursor moves down. The check against the last line
    // above keeps line + 1 on the screen.
    cursor_to_nowhere(s, line + 1, 0);
    return 0;
}

extern "C" int sm_disp_off(void)
{
    FIELD_REC *e = cursor_element();
    return e ? e->widget->cursor_offset : -1;
}

extern "C" int sm_sh_off(void)
{
    // With shift 5 and visible column 2 this is 7, where sm_disp_off gives 2.
    FIELD_REC *e = cursor_element();
    return e ? e->widget->cursor_offset + shift_of(e->widget) : -1;
}
