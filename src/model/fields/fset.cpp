/*
 * fset.cpp - sm_fset and its addressing forms: one characteristic of a
 * field changed at run time, after the checks of its code; and
 * widget_field_modify, the internal form the property system and the
 * synchronised groups use.
 */
#include "arraystate.h"
#include "attrs.h"
#include "fsetint.h"
#include "korv/wsrequests.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/inquiry.h"
#include "korv/model/objects.h"

namespace {
/* Widget types that can be grid columns. */
bool grid_column_type(int type) { return type == 1 || type == 2 || type == WT_LIST_BOX; }

// Without the hook no widget counts as a grid column, and the column restrictions in accepted()
// fall away.
bool grid_column(WIDGET_REC *w)
{
    auto is_column = fieldset_cells().is_grid_column;
    return is_column && is_column(w);
}

/* The screen a call works on made current for its length. */
struct ScreenCurrent {
    // The destructor puts the saved screen back on each return path. Instances may nest: the one
    // in apply() gives way to the one in widget_field_modify.
    SCREEN_REC *saved;
    explicit ScreenCurrent(SCREEN_REC *s) : saved(model().current_screen) { model().current_screen = s; }
    ~ScreenCurrent() { model().current_screen = saved; }
};

/* Whether the code is accepted for this reference before anything changes. */
bool accepted(DATA_REF *ref, int code, int value, bool internal)
{
    // apply() relies on these answers and does not repeat the tests: the shift codes are let
    // through only with a shift block, the scrolling codes only with an array. Loosening a case
    // here would let apply() follow a null pointer.
    FIELD_REC *e = dataref_element(ref);
    if (!e)
        return false;
    WIDGET_REC *w = e->widget;
    // The two attribute codes take negative values, since the value is used as a bit pattern, and
    // they also work on an off-screen occurrence. The other codes need a value of 0 or more and an
    // occurrence on the screen.
    if (code != FD_ATTR && code != FD_SCATTR) {
        if (value < 0 || dataref_base_kind(ref) == DR_OFFSCREEN)
            return false;
    }
    // The grid places its own columns, so outside calls may not move or resize them in the refused
    // ways; internal calls are exempt.
    bool column = !internal && grid_column(w);
    bool array = widget_array(w) != nullptr;
    switch (code) {
    case FD_ATTR:
    case FD_SCATTR: return true;
    case FD_LINE:
    case FD_COLM: return !column;
    case FD_LENG:
    case FD_TLENG: return true;
    case FD_ASIZE:
    case FD_TASIZE:
    case FD_HOFF:
    case FD_VOFF: return !column && !is_scale(w);
    case FD_SHLENG: return !is_scale(w);
    case FD_SHINCR:
    case FD_SHOFS: return widget_shift(w) != nullptr;
    case FD_SCINCR:
    case FD_SCFLAG:
    case FD_FELT:
    case FD_SCOCC: return array;
    case FD_ELINE: return w->widget_type == WT_SCALE_V;
    case FD_ECOLM: return w->widget_type == WT_SCALE_H;
    case FD_WIDGET: return !column || grid_column_type(value);
    default: return false; /* FD_ELT, FD_LUID and unknown codes */
    }
}

// Moves the whole widget by working out a start and a step between elements, then writing each
// element's place from them. The limits are tested on the last element before anything is written,
// so a refusal leaves the positions as they were. A container is answered with 0 and stays where
// it is.
int position_set(WIDGET_REC *w, int code, int value, bool internal)
{
    if (w->widget_type == WT_CONTAINER)
        return 0;
    SCREEN_REC *s = w->h.owner;
    int row_step, column_step;
    element_steps(w, &row_step, &column_step);
    int row = w->elements[0].row, column = w->elements[0].column;
    int property = ADDIN_GAPS;
    switch (code) {
    case FD_LINE: row = value, property = ADDIN_LINE; break;
    case FD_COLM: column = value, property = ADDIN_COLUMN; break;
    // The value is the number of blank columns between elements. With length 10, offset 2 and a
    // start at column 5, three elements land on columns 5, 17 and 29.
    case FD_HOFF: column_step = value + w->elem_length, row_step = 0; break;
    // For FD_VOFF the value is the row step itself; 0 would put the elements on top of each other.
    default:
        if (value == 0)
            return -1;
        row_step = value, column_step = 0;
        break;
    }
    int last_row = row + (w->elem_count - 1) * row_step;
    int last_column = column + (w->elem_count - 1) * column_step;
    /* rows and columns are kept in a byte */
    if (last_row > 255 || last_column > 255)
        return -1;
    // The screen's edge binds only outside calls without a window system. On 80 columns an element
    // of length 10 may start at column 70 but not at 71.
    if (ws_present())
        ws_notice(WSR_WIDGET_MOVE, 0, w);
    else if (!internal && (last_row >= s->lines || last_column + w->elem_length > s->columns))
        return -1;
    // Marked once at the old place and once at the new one, as the function reads the current
    // positions; dropping the first call would leave the old image standing.
    widget_rect_mark(w);
    for (int i = 0; i < w->elem_count; ++i) {
        w->elements[i].row = static_cast<uint8_t>(row + i * row_step);
        w->elements[i].column = static_cast<uint8_t>(column + i * column_step);
    }
    widget_rect_mark(w);
    if (s->cur_field && s->cur_field->widget == w)
        s->flags |= SF_CURSOR_UPDATE;
    if (!ws_present() && !(w->widget_flags & WF_NO_CONTAINER))
        container_member_rehome(w, 0);
    if (!internal)
        platform_property_changed(w, property);
    return 0;
}

// Synchronised arrays scroll together, so the setting goes to each array of the ring. The walk
// ends back at the start or at a null link, which covers an array outside a ring. An increment
// above 255 is cut to 255, while a shift increment that large is refused.
int ring_set(ARRAY_INFO *info, int code, int value)
{
    ARRAY_INFO *a = info;
    do {
        if (code == FD_SCINCR)
            a->scroll_increment = static_cast<uint8_t>(value > 255 ? 255 : value);
        else
            a->flags = static_cast<uint8_t>(value ? a->flags | AF_CIRCULAR : a->flags & ~AF_CIRCULAR);
        a = a->ring_next;
    } while (a && a != info);
    return 0;
}

int scale_end_line(WIDGET_REC *w, int value)
{
    // The value is the last row the scale covers, itself included: a scale starting at row 3 and
    // ending at row 12 has a track of 10.
    int track = value + 1 - w->elements[0].row;
    if (value >= sm_inquire(I_MXLINES) || track <= 0 || track > 255)
        return -1;
    if (track != scale_track_of(w)) {
        ws_notice(WSR_WIDGET_LENGTH, 0, w);
        widget_rect_mark(w);
        if (scale_track_store(w, track) != 0)
            return -1;
    }
    widget_rect_mark(w);
    return 0;
}

int scale_end_column(WIDGET_REC *w, int value)
{
    // Both end columns count: from column 10 to column 29 is a length of 20.
    int length = value + 1 - w->elements[0].column;
    if (value >= sm_inquire(I_MXCOLMS) || length <= 0 || length > FSET_MAX_LENGTH)
        return -1;
    if (length != w->elem_length) {
        ws_notice(WSR_WIDGET_LENGTH, 0, w);
        widget_rect_mark(w);
        if (data_length_set(w, length) != 0)
            return -1;
        w->elem_length = static_cast<uint8_t>(length);
        // data_length_set leaves elem_length alone and keeps the new length in a shift block. Once
        // elem_length has caught up, the two agree and the block has no more use.
        if (SHIFT_INFO *sh = widget_shift(w); sh && sh->full_length == w->elem_length)
            shift_block_remove(w);
    }
    widget_rect_mark(w);
    return 0;
}

// Changes the type while keeping the visible width and the content. The snapshot is taken under
// the old type, the type is switched so that element_length_set applies the new type's mark width,
// and the content is then put back. If the resize fails, the old type returns and the snapshot is
// freed.
int widget_type_set(WIDGET_REC *w, int type)
{
    if (type == w->widget_type)
        return 0;
    if (type > 255)
        return -1;
    ws_notice(WSR_WIDGET_REBUILD, 1, w);
    /* the selection mark's four characters leave or join the element; the
       texts are resized with it so that they always cover the element */
    int visible = w->elem_length - (is_check_type(w) ? CHECK_MARK_WIDTH : 0);
    int old = w->widget_type, old_length = widget_data_length(w);
    /* taken under the old type, whose data length the references follow */
    WIDGET_SNAPSHOT *snap = widget_snapshot_take(&w->elements[0]);
    w->widget_type = static_cast<uint8_t>(type);
    if (visible < 1 || element_length_set(w, visible, true) != 0) {
        w->widget_type = static_cast<uint8_t>(old);
        widget_snapshot_free(snap);
        return -1;
    }
    widget_snapshot_restore(&w->elements[0], old_length, snap);
    widget_repaint(w);
    const FieldSetCells &c = fieldset_cells();
    if (c.grid_relayout && grid_column(w))
        c.grid_relayout(w);
    return 0;
}

int count_set(WIDGET_REC *w, int code, int value, bool internal)
{
    if (value == 0)
        return -1;
    // Showing fewer elements of a plain widget turns it into a scrolling array, so that the hidden
    // ones keep their data. Going from 10 elements to 4 attaches a block for 10 occurrences with
    // an increment of 3, one less than the visible count. This must come before element_count_set,
    // while the old elements still exist.
    if (code == FD_TASIZE && !widget_array(w) && value < w->elem_count) {
        uint8_t flags = w->widget_type == WT_LIST_TEXT || w->widget_type == WT_LIST_BOX ? AF_VSCROLL_BAR : 0;
        int increment = value > 1 ? value - 1 : 1;
        ARRAY_INFO *info = array_info_attach(w, w->elem_count, flags, static_cast<uint8_t>(increment));
        if (!info)
            return -1;
        if (array_scroll_init(info) < 0) {
            array_info_free(info);
            return -1;
        }
        /* the elements' data becomes the array's first occurrences */
        array_elements_save(info);
    }
    if (!internal && (w->widget_type == WT_LIST_TEXT || w->widget_type == WT_LIST_BOX))
        platform_property_changed(w, ADDIN_HEIGHT);
    return element_count_set(w, value, internal);
}

int length_set(WIDGET_REC *w, int code, int value, bool internal)
{
    if (value == 0)
        return -1;
    // The block records the present length as the data length, so it has to be attached before the
    // shrink. Going from 20 to 12 then shows 12 characters of a 20 character text that can be
    // shifted; with FD_LENG the text itself would be cut.
    if (code == FD_TLENG && !widget_shift(w) && value < w->elem_length && !shift_block_attach(w, 1))
        return -1;
    return element_length_set(w, value, internal);
}

// Must follow a successful accepted() on the same reference. The owning screen is made current
// because the sm_ calls below take only a field number.
int apply(DATA_REF *ref, int code, int value, bool internal)
{
    FIELD_REC *e = dataref_element(ref);
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    ScreenCurrent current(s);
    ARRAY_INFO *info = widget_array(w);
    switch (code) {
    case FD_LINE:
    case FD_COLM:
    case FD_HOFF:
    case FD_VOFF: return position_set(w, code, value, internal);
    case FD_ATTR: return dataref_mod_attr(ref, static_cast<uint32_t>(value), 0xFFFFFFFF) < 0 ? -1 : 0;
    case FD_SCATTR: return dataref_achg(ref, static_cast<uint32_t>(value), 0xFFFFFFFF) < 0 ? -1 : 0;
    case FD_SHINCR:
        if (value > 255)
            return -1;
        widget_shift(w)->increment = static_cast<uint8_t>(value);
        return 0;
    case FD_SHOFS:
        // sm_oshift takes a distance, not a target: to reach offset 5 from offset 8 it is given
        // -3.
        sm_oshift(widget_fldno(w), value - widget_shift(w)->offset);
        return 0;
    case FD_SCINCR:
    case FD_SCFLAG: return ring_set(info, code, value);
    case FD_FELT: return screen_fldno_scroll_position(s, widget_fldno(w), value, -1) < 0 ? -1 : 0;
    // sm_sc_max reports failure as 0, the reverse of the steps around it.
    case FD_SCOCC: return sm_sc_max(widget_fldno(w), value) == 0 ? -1 : 0;
    case FD_ELINE: return scale_end_line(w, value);
    case FD_ECOLM: return scale_end_column(w, value);
    case FD_WIDGET: return widget_type_set(w, value);
    case FD_LENG:
    case FD_TLENG: return length_set(w, code, value, internal);
    case FD_ASIZE:
    case FD_TASIZE: return count_set(w, code, value, internal);
    case FD_SHLENG: return value == 0 ? -1 : data_length_set(w, value);
    default: return -1;
    }
}

/* Checks and applies a setting on a resolved reference (null: refused),
   then rebuilds the screen's field order; the reference is released. */
int fset_ref(DATA_REF *storage, DATA_REF *ref, int code, int value)
{
    /* the screen is taken first: a reshaping may replace the element */
    SCREEN_REC *s = ref && dataref_element(ref) ? dataref_element(ref)->widget->h.owner : nullptr;
    // An unresolved reference leaves s null and is refused before accepted() or apply() runs.
    // Fields are sorted and renumbered only after a success, so field numbers a caller holds may
    // be out of date after this call.
    int answer = s && accepted(ref, code, value, false) ? apply(ref, code, value, false) : FSET_REFUSED;
    if (answer == FSET_OK)
        screen_fields_rebuild(s);
    dataref_release(storage, 0);
    return answer < 0 ? FSET_REFUSED : FSET_OK;
}

int fset_core(const char *name, int field_number, int element, int occurrence, int code, int value)
{
    DATA_REF ref{};
    // FD_SCATTR is resolved for reading instead of by position, in line with accepted(), which
    // does not demand an on-screen occurrence for it.
    int mode = code == FD_SCATTR ? DR_READ : DR_POSITION;
    return fset_ref(&ref, dataref_resolve(&ref, name, field_number, element, occurrence, mode), code, value);
}
} // namespace

// Unlike sm_fset this does not put the field table back in order, so after a move or a change of
// element count that is left to the caller. Internal mode also skips the grid column refusals, the
// screen edge test and the property notices.
int widget_field_modify(WIDGET_REC *w, int code, int value)
{
    if (!w || w->elem_count == 0 || !w->h.owner)
        return FSET_REFUSED;
    SCREEN_REC *s = w->h.owner;
    ScreenCurrent current(s);
    const FieldSetCells &c = fieldset_cells();
    // Read once before the change, so that showing and refreshing the marks stay paired; the
    // refresh runs after a refusal too.
    bool marks = !(s->flags & SF_NO_GROUP_MARKS);
    if (marks && c.group_marks_show)
        c.group_marks_show(s);
    DATA_REF ref{};
    int answer = FSET_REFUSED;
    if (dataref_of_element(&ref, &w->elements[0], 0, DR_POSITION) && accepted(&ref, code, value, true))
        answer = apply(&ref, code, value, true);
    dataref_release(&ref, 0);
    if (marks && c.group_marks_refresh)
        c.group_marks_refresh(s);
    return answer < 0 ? FSET_REFUSED : FSET_OK;
}

// The object may be missing or have no element; fset_ref refuses both and still releases the
// reference.
int obj_id_fset(int space, int id, int occurrence, int code, int value)
{
    auto lookup = data_cells().prop_objid_object;
    int single = 0;
    void *object = lookup ? lookup(space, id, &single) : nullptr;
    DATA_REF ref{};
    int mode = code == FD_SCATTR ? DR_READ : DR_POSITION;
    return fset_ref(&ref, object ? dataref_of_object(&ref, object, occurrence, mode, 0) : nullptr, code, value);
}

extern "C" int sm_fset(int f, int code, int value) { return fset_core(nullptr, f, 0, 0, code, value); }
extern "C" int sm_n_fset(const char *name, int code, int value) { return fset_core(name, 0, 0, 0, code, value); }
extern "C" int sm_e_fset(const char *name, int element, int code, int value)
{
    return fset_core(name, 0, element, 0, code, value);
}
extern "C" int sm_i_fset(const char *name, int occurrence, int code, int value)
{
    return fset_core(name, 0, 0, occurrence, code, value);
}
extern "C" int sm_o_fset(int f, int occurrence, int code, int value) { return fset_core(nullptr, f, 0, occurrence, code, value); }
