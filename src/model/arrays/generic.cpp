/*
 * generic.cpp - occurrence operations every data reference answers:
 * clearing, insertion and deletion (moving element texts in widgets
 * without storage), clearing an array's occurrences, and the local-data-
 * block twin that shadowed references act through.
 */
#include <cstdlib>
#include <cstring>

#include "arraystate.h"
#include "attrs.h"
#include "bits.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "korv/model.h"
#include "korv/model/ldb.h"
#include "refinternal.h"

namespace {
/* The current screen made another for the length of an operation. */
struct CurrentScreen {
    SCREEN_REC *saved;
    explicit CurrentScreen(SCREEN_REC *s) : saved(model().current_screen) { model().current_screen = s; }
    // The destructor puts the old screen back on early returns too.
    ~CurrentScreen() { model().current_screen = saved; }
};

struct Pin {
    // Pins do not nest: the destructor empties the shared state instead of restoring an earlier
    // pin.
    Pin(FIELD_REC *e)
    {
        array_state().pinned_element = e;
        array_state().pinned_occurrence = elem_occurrence(e);
    }
    ~Pin()
    {
        array_state().pinned_element = nullptr;
        array_state().pinned_occurrence = 0;
    }
};

/* Clears the stored occurrences of one array from `from` to `to`, sparing
   those protected by `spare` bits; answers the last spared occurrence. */
int clear_stored(ARRAY_INFO *x, int from, int to, int spare)
{
    int last_spared = 0;
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = array_first_elem(x);
    ref.screen = x->widget->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(x));
    for (int n = from; n <= to; ++n) {
        ref.occurrence = n;
        // With spare 0 the fetch is skipped and each occurrence in the range is blanked.
        if (spare && array_occ_fetch(&ref) >= 0 && flags_protection_bits(ref.field_flags, spare)) {
            last_spared = n;
            continue;
        }
        DATA_REF blank{};
        array_blank_occurrence(&blank, x);
        // array_blank_occurrence leaves the number alone, so it is set here, before the store.
        // Callers keep `to` within the held count, as a store beyond it would grow the ring.
        blank.occurrence = n;
        array_occ_store(&blank);
        dataref_release(&blank, 0);
    }
    dataref_release(&ref, 0);
    return last_spared;
}

/* Drops occurrence protection of its own from every held occurrence. */
void oprotect_clear(ARRAY_INFO *x)
{
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = array_first_elem(x);
    ref.screen = x->widget->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(x));
    for (uint32_t n = 1; n <= x->held_count; ++n) {
        ref.occurrence = static_cast<int32_t>(n);
        if (array_occ_fetch(&ref) >= 0 && (ref.field_flags[2] & FB2_OPROTECT)) {
            // The fetch filled text and attribute, so storing the same ref back changes just this
            // flag.
            ref.field_flags[2] &= static_cast<uint8_t>(~FB2_OPROTECT);
            array_occ_store(&ref);
        }
    }
    for (int k = 0; k < x->widget->elem_count; ++k)
        x->widget->elements[k].flags[2] &= static_cast<uint8_t>(~FB2_OPROTECT);
    dataref_release(&ref, 0);
}
} // namespace

// Clears the occurrences below the window and shrinks the ring's storage; the rows on screen are
// left to widget_clear_elements. CLEAR_THIS_ONLY spares the ring partners, and CLEAR_REGARDLESS
// ignores protection for this array alone.
int array_clear(ARRAY_INFO *info, int mode)
{
    FIELD_REC *e0 = array_first_elem(info);
    WIDGET_REC *w = info->widget;
    SCREEN_REC *s = w->h.owner;
    Pin pin(e0);
    // With the window at 1, the elements show occurrences 1 to elem_count, so the stored part to
    // clear begins at elem_count + 1.
    if (screen_fldno_scroll_position(s, e0->field_no, 1, 0) < 0)
        return -1;
    sync_arrays_num_occurs(info);
    int spare = bit_state().clear_protection;
    bool this_only = mode & CLEAR_THIS_ONLY;
    // Becomes the count that all arrays of the ring must still hold. With 5 elements and a partner
    // holding data up to 8, clearing this array only gives 8; without protection or partners to
    // spare it stays 5.
    int64_t keep = w->elem_count;
    if (this_only || spare) {
        ARRAY_INFO *x = info;
        do {
            x = x->ring_next;
            int64_t part;
            if (this_only && x != info) {
                part = x->data_bound;
            } else if ((mode & CLEAR_REGARDLESS) && x == info) {
                part = 0;
            } else {
                part = spare ? array_last_cprotected(x) : 0;
                if (part > x->data_bound)
                    part = x->data_bound;
            }
            if (part > keep)
                keep = part;
        } while (x != info);
    }
    if (keep != info->held_count)
        sync_arrays_set_count(info, static_cast<int>(keep));
    CurrentScreen current(s);
    ARRAY_INFO *x = info;
    do {
        bool regardless = (mode & CLEAR_REGARDLESS) && x == info;
        FIELD_REC *first = array_first_elem(x);
        uint32_t old_held = x->held_count;
        if (element_wrap(first)) {
            if (regardless || !elem_protection_bits(first, spare))
                ww_clear(x);
        } else {
            x->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
            int top = keep < x->held_count ? static_cast<int>(keep) : static_cast<int>(x->held_count);
            int last = clear_stored(x, x->widget->elem_count + 1, top, regardless ? 0 : spare);
            // The last spared row is an upper limit for data. When it is 0, array_count starts
            // from the held count, so data in the window rows is still found.
            x->data_bound = static_cast<uint32_t>(last);
            if (regardless)
                oprotect_clear(x);
            // Rows after the last spared one leave the group's range: 20 held before and 6 spared
            // last shift from row 7 by -14.
            if (x->widget->ext_bits & 4)
                group_range_shift(x->widget, last + 1, -static_cast<int>(old_held - static_cast<uint32_t>(last)));
        }
        x = x->ring_next;
    } while (!this_only && x != info);
    array_mark_scroll_redraw(e0);
    ring_elements_load(info);
    return 0;
}

int widget_clear_elements(WIDGET_REC *w, int mask)
{
    if (SHIFT_INFO *sh = widget_shift(w)) {
        int top = sh->full_length - w->elem_length;
        // A right-justified field goes back to showing its right end, as with a full length of 30
        // and 10 columns, giving offset 20; others start at 0.
        sh->offset = static_cast<uint16_t>(element_rtjust(&w->elements[0]) && top > 0 ? top : 0);
    }
    for (int k = 0; k < w->elem_count; ++k) {
        FIELD_REC *e = &w->elements[k];
        if (elem_protection_bits(e, mask))
            continue;
        element_putfield(e, "");
        element_achg(e, 0, 0xFFFFFFFF);
        e->flags[2] &= static_cast<uint8_t>(~FB2_SELECTED);
    }
    // A second pass, so elements are marked after all of them are cleared; it includes those
    // skipped for protection.
    for (int k = 0; k < w->elem_count; ++k)
        field_mark_changed(&w->elements[k]);
    widget_shift_indicator_update(w);
    if (auto hide = array_state().cells.column_arrow_hide)
        hide(w);
    return 0;
}

int widget_clear_array(WIDGET_REC *w, int this_only)
{
    SCREEN_REC *s = w->h.owner;
    CurrentScreen current(s);
    FIELD_REC *cur = s ? s->cur_field : nullptr;
    ARRAY_INFO *info = widget_array(w);
    // Taken first, because array_clear scrolls the window to 1.
    int old_first = info ? info->first_shown : 1;
    if (info && array_clear(info, this_only ? CLEAR_THIS_ONLY : 0) < 0)
        return -2;
    widget_clear_elements(w, 0);
    if (info && !this_only)
        for (ARRAY_INFO *x = info->ring_next; x != info; x = x->ring_next)
            widget_clear_elements(x->widget, bit_state().clear_protection);
    // The old window comes back only if the remaining storage still fills it: a first row of 4
    // with 5 elements needs 8 held occurrences.
    if (info && info->first_shown != old_first &&
        static_cast<int64_t>(old_first) + w->elem_count - 1 <= info->held_count)
        screen_fldno_scroll_position(s, widget_fldno(w), old_first, -1);
    // Scrolling and clearing may have moved the cursor to another field, so it is sent back.
    if (cur && s->cur_field != cur)
        sm_o_gofield(cur->field_no, 0);
    return 0;
}

// Finds the object of the same name in the local data blocks and runs the operation on it. Answers
// -1 when there is no name or no twin, or when the twin is the object itself, which would
// otherwise be handled twice.
int twin_apply(DATA_REF *ref, int (*operation)(DATA_REF *twin, int argument), int argument)
{
    DATA_REF twin{};
    DATA_REF *found = nullptr;
    if (FIELD_REC *e = dataref_element(ref)) {
        const char *name = obj_name(e->widget);
        FIELD_REC *t = name ? ldb_field_named(name) : nullptr;
        if (t && t->widget != e->widget)
            found = dataref_fill_element(&twin, t, 1, DR_POSITION);
    } else if (dataref_base_kind(ref) == DR_GROUP) {
        const char *name = obj_name(ref->object);
        GROUP_REC *g = name ? ldb_group_named(name) : nullptr;
        if (g && g != ref->object)
            found = dataref_of_object(&twin, g, 1, DR_POSITION, 0);
    }
    if (!found)
        return -1;
    int answer = operation(found, argument);
    dataref_release(&twin, 0);
    return answer;
}

int dataref_clear(DATA_REF *ref, int this_only)
{
    if (!ref)
        return -1;
    SCREEN_REC *s = dataref_screen(ref);
    // Tested before the twin is touched, so a refused clear changes neither side.
    if (s && (s->flags & SF_LDB_READ_ONLY))
        return -1;
    // The twin's answer is dropped; the result reports only the clearing of ref itself.
    if (ref->ref_flags & RF_SHADOWED)
        twin_apply(ref, dataref_clear, this_only);
    DataCells &c = data_cells();
    switch (dataref_base_kind(ref)) {
    case DR_ELEMENT:
    case DR_SHOWN:
    case DR_OFFSCREEN: return widget_clear_array(dataref_element(ref)->widget, this_only);
    case DR_GROUP: group_reset_selection(static_cast<GROUP_REC *>(ref->object)); return 0;
    case DR_VARIABLE: return c.var_clear ? c.var_clear(static_cast<VAR_DESC *>(ref->object)) : -1;
    case DR_PROPERTY: {
        // For a property reference the object pointer holds the property number, not an address.
        int prop = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
        for (int k = dataref_num_occurs(ref); k >= 1 && c.prop_store_str; --k)
            c.prop_store_str(1, ref->object_id, ref->item, prop, k, "");
        return 0;
    }
    default: return 0;
    }
}

int widget_num_occurs(WIDGET_REC *w)
{
    DATA_REF ref{};
    if (!w || !dataref_fill_element(&ref, &w->elements[0], 1, DR_POSITION))
        return -1;
    int n = dataref_num_occurs(&ref);
    dataref_release(&ref, 0);
    return n;
}

/* Moves the text and selection of occurrence `from` to `to` of a widget
   without storage; an empty `from` (0) stores an empty text. */
static int element_move(WIDGET_REC *w, int from, int to)
{
    // Initialised empty, which is the text stored when `from` is 0.
    char text[256] = "";
    bool selected = false;
    if (from) {
        FIELD_REC *src = &w->elements[from - 1];
        field_copy_text(text, src);
        selected = src->flags[2] & FB2_SELECTED;
    }
    DATA_REF ref{};
    FIELD_REC *dst = &w->elements[to - 1];
    if (!dataref_of_element(&ref, dst, to, DR_WRITE))
        return -1;
    int rc = dataref_store(&ref, text);
    dataref_release(&ref, 0);
    if (rc < 0)
        return -1;
    // The selection follows only after the text was stored, so a failed store leaves the target's
    // mark unchanged.
    if (selected)
        dst->flags[2] |= FB2_SELECTED;
    else
        dst->flags[2] &= static_cast<uint8_t>(~FB2_SELECTED);
    return 0;
}

// Inserts for a positive count and deletes for a negative one. Answers the number of occurrences
// after limiting, 0 when there is nothing to do, or -1 on failure.
int dataref_insert_occurrences(DATA_REF *ref, int count)
{
    FIELD_REC *e = ref ? dataref_element(ref) : nullptr;
    if (!e)
        return -1;
    WIDGET_REC *w = e->widget;
    int a = ref->occurrence;
    int m = widget_max_occurrences(w);
    if (a < 1 || a > m)
        return -1;
    if (count <= 0) {
        // Deletion reaches at most to the last possible occurrence: a = 3 of m = 10 allows 8. The
        // 64-bit negation also holds for the smallest int.
        if (static_cast<int64_t>(-static_cast<int64_t>(count)) > static_cast<int64_t>(m) - a + 1)
            count = -(m - a + 1);
    } else {
        if (m == 1)
            return 0;
        if (count > m - a)
            count = m - a;
    }
    if (count == 0)
        return 0;
    if (ARRAY_INFO *info = widget_array(w))
        return array_insert_delete(info, a, count);
    int n = widget_num_occurs(w);
    // Past the last occurrence with data there is nothing to move, and the request counts as done.
    if (a > n)
        return std::abs(count);
    // Without storage no text may be pushed off the end: 10 elements with 8 in use turn an
    // insertion of 5 into one of 2.
    if (count > 0 && count > w->elem_count - n)
        count = w->elem_count - n;
    if (count == 0)
        return 0;
    FIELD_REC *e0 = &w->elements[0];
    group_range_shift(w, a, count);
    data_change_notify(DCH_INSERT, count, e0->field_no, a, e0);
    int rc = 0;
    if (count > 0) {
        // Works from the end down so each text is read before it is overwritten: with a = 2, n = 4
        // and count = 1 the moves are 4 to 5, 3 to 4, 2 to 3, and then 2 is emptied.
        for (int k = n; k >= a && rc == 0; --k)
            rc = element_move(w, k, k + count);
        for (int k = a; k < a + count && rc == 0; ++k)
            rc = element_move(w, 0, k);
    } else {
        int k = -count;
        int to = a;
        // Deletion works upward for the same reason: a = 2, n = 5 and two deleted move 4 to 2 and
        // 5 to 3, and the loop below empties 4 and 5.
        for (int from = a + k; from <= n && rc == 0; ++from, ++to)
            rc = element_move(w, from, to);
        for (; to <= n && rc == 0; ++to)
            rc = element_move(w, 0, to);
    }
    // Closes the notice sent before the moves, on failure too. Moves made before a failure are not
    // undone.
    data_change_notify(DCH_INSERT, 0, 0, 0, e0);
    return rc < 0 ? -1 : std::abs(count);
}

int obj_id_clear(int space, int id, int this_only)
{
    auto find = data_cells().prop_objid_object;
    void *object = find ? find(space, id, nullptr) : nullptr;
    DATA_REF ref{};
    // A missing lookup hook, an unknown id and an object that gives no reference all answer -1.
    if (!object || !dataref_of_object(&ref, object, 0, DR_POSITION, 1))
        return -1;
    int answer = dataref_clear(&ref, this_only);
    dataref_release(&ref, 0);
    return answer;
}

int obj_id_insert_occurrences(int space, int id, int occurrence, int count)
{
    auto find = data_cells().prop_objid_object;
    void *object = find ? find(space, id, nullptr) : nullptr;
    DATA_REF ref{};
    if (!object || !dataref_of_object(&ref, object, occurrence, DR_POSITION, 1))
        return -1;
    int answer = dataref_insert_occurrences(&ref, count);
    dataref_release(&ref, 0);
    return answer;
}
