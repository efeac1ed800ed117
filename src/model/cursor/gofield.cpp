/*
 * gofield.cpp - moving the cursor: the sm_gofield family, the change of a
 * screen's current field with its notices and repaint marks, and the
 * cursor's home in a widget.
 */
#include "korv/model/cursor.h"

#include "arraystate.h"
#include "korv/model/arrays.h"
#include "korv/wsrequests.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/containers.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/fieldacc.h"
#include "refinternal.h"

namespace {
// Moves the cursor to a field given by number, name, occurrence, object or screen position. Most
// entry points reduce their argument to a field number and end in sm_gofield, which homes the
// cursor in the widget and calls screen_set_current_field; gofield_at_position calls the latter
// directly. That function keeps the current field, its group and the top cards of the surrounding
// decks in step. The work applies to model().current_screen, and the executive and display are
// reached through the cells in cursor_state(), which are tested for null before use.
enum : uint32_t { SF_FIELD_CHANGED = 0x400000, SF_REFRESH_PENDING = 0x200000 };
enum { ENTEXT_OPTION = 37, FB3_WAITING = 0x10 };
enum : uint16_t { WF_NO_OVERLAP = 1 };

void mark_changed(FIELD_REC *e)
{
    field_mark_changed(e);
}

/* Elements of other widgets that overlap this widget's elements, or lie
   within a line of them, are marked for repainting where they overlap. */
void overlap_repaint(SCREEN_REC *s, WIDGET_REC *w)
{
    auto inval = model().cells.inval_span;
    if (!inval || (s->flags & SF_REFRESH_PENDING) || (w->widget_flags & WF_NO_OVERLAP))
        return;
    for (int k = 0; k < w->elem_count; ++k) {
        FIELD_REC *e = &w->elements[k];
        if (e->flags[3] & FB3_WAITING)
            continue;
        // A 5-wide element at column 10 covers 10 to 14; another at 12, 8 wide, covers 12 to 19,
        // so columns 12 to 14 are repainted.
        int left = e->column, right = e->column + w->elem_length - 1;
        for (int f = 0; f < s->field_count; ++f) {
            FIELD_REC *o = s->fields[f];
            // The early end relies on s->fields being in ascending order of rows.
            if (o->row > e->row + 1)
                break;
            if (o->widget == w || (o->flags[3] & FB3_WAITING) || (o->widget->widget_flags & WF_NO_OVERLAP))
                continue;
            if (o->row != e->row)
                continue;
            int ol = o->column, orr = o->column + o->widget->elem_length - 1;
            int from = ol > left ? ol : left, to = orr < right ? orr : right;
            if (from > to)
                continue;
            // On the first and last viewport line the whole visible width is repainted instead of
            // the overlap.
            if (o->row == s->vp_top || o->row == s->vp_bottom)
                inval(s, o->row, s->vp_left, s->vp_right);
            else
                inval(s, o->row, from, to);
        }
    }
}
} // namespace

CursorState &cursor_state()
{
    static CursorState state;
    return state;
}

// Puts every cell back to null. The object itself stays in place, so references from
// cursor_state() remain valid.
void cursor_state_reset() { cursor_state() = CursorState{}; }

// Does nothing if e is already current, so cards are not raised again then. A null e leaves the
// screen without a current field and group.
void screen_set_current_field(SCREEN_REC *s, FIELD_REC *e)
{
    if (!s || s->cur_field == e)
        return;
    CursorCells &c = cursor_state().cells;
    if (FIELD_REC *old = s->cur_field) {
        // The selection notice goes out only if a clear was still pending for the field being
        // left, and before cur_field changes.
        if (foundation_cells().ws_hook && c.field_clear_pending && c.field_clear_pending(old))
            foundation_cells().ws_hook(WSR_SELECTION_CLEAR, old->field_no, nullptr);
        overlap_repaint(s, old->widget);
    }
    if (e)
        overlap_repaint(s, e->widget);
    // Set before the grid cell and the cards are updated, so whatever those calls reach already
    // sees the new field.
    s->cur_field = e;
    if (e) {
        GROUP_MEMBER *m = widget_group_member(e->widget);
        s->cur_group = m ? m->group : nullptr;
        if ((e->widget->ext_bits & EXT_BITS_GRID_COLUMN) && grid_row_cells().current_cell)
            grid_row_cells().current_cell(e->widget, elem_occurrence(e));
        // A field on a covered card would take the cursor unseen, so its cards are brought to the
        // top.
        card_path_raise(e->widget);
    } else {
        s->cur_group = nullptr;
    }
    s->flags |= SF_FIELD_CHANGED;
}

// Sets the cursor offset where editing starts: fixed for the widget types in the switch, at the
// last column for right-justified elements and at the first for others. The widget needs at least
// one element.
void widget_cursor_home(WIDGET_REC *w)
{
    CursorCells &c = cursor_state().cells;
    FIELD_REC *e = &w->elements[0];
    switch (w->widget_type) {
    case 6:
    case 7: w->cursor_offset = 1; return;
    case 10:
    case 11: w->cursor_offset = 0; return;
    default: break;
    }
    int f = widget_fldno(w);
    bool shiftable = widget_shift(w) != nullptr;
    // sm_oshift gets only a field number, so the widget's own screen is made current for the call
    // and the old one is put back at the end.
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = w->h.owner;
    if (element_rtjust(e)) {
        if (shiftable)
            sm_oshift(f, 255);
        // Without the cell, data of length 8 gives offset 7; empty data gives -1, which is raised
        // to 0.
        int last = c.field_last_column ? c.field_last_column(e) : widget_data_length(w) - 1;
        w->cursor_offset = static_cast<uint16_t>(last < 0 ? 0 : last);
    } else {
        if (shiftable)
            sm_oshift(f, -255);
        w->cursor_offset = static_cast<uint16_t>(c.field_first_column ? c.field_first_column(e) : 0);
    }
    model().current_screen = saved;
}

// Field numbers start at 1, so f 1 is fields[0]; anything outside 1 to field_count returns -1 with
// nothing changed.
extern "C" int sm_gofield(int f)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || f < 1 || f > s->field_count)
        return -1;
    FIELD_REC *e = s->fields[f - 1];
    widget_cursor_home(e->widget);
    // Set here as well because screen_set_current_field returns early when the field is already
    // current.
    s->flags |= SF_FIELD_CHANGED;
    // Must be read before the change, so that the field being left can be marked too.
    FIELD_REC *old = s->cur_field;
    screen_set_current_field(s, e);
    mark_changed(old);
    mark_changed(e);
    if (foundation_cells().ws_hook && cursor_state().cells.cursor_line_forget)
        cursor_state().cells.cursor_line_forget();
    return 0;
}

// Occurrence 0 means the field itself. A widget with array information is left to
// array_occurrence_goto; otherwise occurrence 3 is elements[2], and numbers beyond elem_count
// fail.
extern "C" int sm_o_gofield(int f, int occurrence)
{
    if (occurrence == 0)
        return sm_gofield(f);
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = screen_widget_of(s, f);
    if (!w)
        return -1;
    if (ARRAY_INFO *info = widget_array(w))
        return array_occurrence_goto(info, occurrence) < 0 ? -1 : 0;
    if (occurrence < 1 || occurrence > w->elem_count)
        return -1;
    return sm_gofield(w->elements[occurrence - 1].field_no);
}

extern "C" int sm_e_gofield(const char *name, int element) { return sm_gofield(sm_e_fldno(name, element)); }

// Accepts references to an element or a group, and only on the current screen; everything else
// returns -1.
int gofield_ref(DATA_REF *ref, int occurrence)
{
    if (!ref)
        return -1;
    SCREEN_REC *s = model().current_screen;
    int kind = dataref_base_kind(ref);
    if (FIELD_REC *e = dataref_element(ref)) {
        if (e->widget->h.owner != s)
            return -1;
        return sm_o_gofield(e->field_no, occurrence);
    }
    if (kind == DR_GROUP) {
        auto *g = static_cast<GROUP_REC *>(ref->object);
        if (g->h.owner != s)
            return -1;
        int field_occurrence = 0;
        // Turns the group's occurrence into a field number and an occurrence within that field; a
        // field number of 0 means there is none.
        int f = gtof_core(g->group_no, occurrence, &field_occurrence);
        return f ? sm_o_gofield(f, field_occurrence) : -1;
    }
    return -1;
}

extern "C" int sm_i_gofield(const char *name, int occurrence)
{
    DataState &st = data_state();
    // A counter, so that suspensions can nest; it covers only the lookup and is lowered before the
    // cursor moves.
    ++st.shadow_suspend;
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve(&ref, name, 0, 0, 0, DR_POSITION);
    --st.shadow_suspend;
    int answer = gofield_ref(r, occurrence);
    // Released only after gofield_ref, which still uses the resolved reference.
    dataref_release(&ref, 0);
    return answer;
}

// The property decides between occurrence 1 and occurrence 0, which goes to the named field as it
// stands.
extern "C" int sm_n_gofield(const char *name)
{
    auto scroll = cursor_state().cells.gofield_scroll;
    return sm_i_gofield(name, scroll && scroll() ? 1 : 0);
}

int gofield_element(FIELD_REC *e) { return e ? sm_gofield(e->field_no) : -1; }

int gofield_widget_occurrence(WIDGET_REC *w, int occurrence) { return w ? sm_o_gofield(widget_fldno(w), occurrence) : -1; }

// Line and column count from 0. The cursor position is stored even if no field lies there; the
// current field is then cleared and the answer is still 0.
int gofield_at_position(int line, int column)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || line < 0 || column < 0 || line >= s->lines || column >= s->columns)
        return -1;
    s->cursor_line = static_cast<uint8_t>(line);
    s->cursor_column = static_cast<uint8_t>(column);
    auto at = cursor_state().cells.field_at_position;
    screen_set_current_field(s, at ? at(s, line, column) : nullptr);
    return 0;
}

int obj_id_gofield(int space, int id, int occurrence)
{
    // The old value is kept and put back after the move, also when the object was not found and
    // the answer is -1.
    int saved = sm_option(ENTEXT_OPTION, 1);
    auto find = data_cells().prop_objid_object;
    void *object = find ? find(space, id, nullptr) : nullptr;
    DATA_REF ref{};
    DATA_REF *r = object ? dataref_of_object(&ref, object, 0, DR_POSITION, 0) : nullptr;
    int answer = gofield_ref(r, occurrence);
    dataref_release(&ref, 0);
    sm_option(ENTEXT_OPTION, saved);
    return answer;
}
