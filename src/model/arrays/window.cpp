/*
 * window.cpp - the window of occurrences an array's elements show: the
 * scroll core that moves it for the whole ring, the transfer between
 * elements and storage around every move, and the element/occurrence
 * mapping.
 */
#include <cstring>

#include "arraystate.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model/datacells.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "korv/model/fieldacc.h"
#include "refinternal.h"

namespace {
enum : uint32_t { SF_CURSOR_UPDATE = 0x400000 };
enum { FB3_MASK_OCC = 0x0F, KEY_SELECTED_NOTICE = 25 };

/* Calls fn for each array of the ring, beginning with the one after info. */
template <class F> void ring_each_from_next(ARRAY_INFO *info, F fn)
{
    ARRAY_INFO *a = info->ring_next;
    for (;;) {
        // The link is read after fn returns, so fn must leave this array in the ring.
        fn(a);
        if (a == info)
            break;
        a = a->ring_next;
    }
}

/* A storage-view reference to the occurrence an element shows. */
bool storage_ref(DATA_REF *ref, FIELD_REC *e, ARRAY_INFO *info)
{
    *ref = DATA_REF{};
    ref->kind = DR_OFFSCREEN;
    ref->object = e;
    ref->screen = e->widget->h.owner;
    ref->length = static_cast<uint8_t>(array_data_length(info));
    ref->occurrence = elem_occurrence(e);
    return array_occ_fetch(ref) >= 0;
}
} // namespace

int element_save(FIELD_REC *e)
{
    ARRAY_INFO *info = elem_array_info(e);
    // Wrapped text is not saved element by element; array_elements_save() handles it through
    // ww_elements_save_flags().
    if (!info || element_wrap(e))
        return -1;
    DATA_REF st;
    if (!storage_ref(&st, e, info)) {
        dataref_release(&st, 0);
        return -1;
    }
    // The notice goes out before the copy, while storage still has the old text, and only if the
    // text differs.
    if (data_cells().data_change && std::memcmp(st.text, e->text, st.length) != 0)
        data_change_notify(DCH_STORE, st.length, e->field_no, st.occurrence, e);
    std::memcpy(st.text, e->text, st.length);
    // Only the masked bits come from the element, the rest keep their stored value: stored 0x83
    // and element 0x65 give 0xE3. element_load() uses the same masks in the other direction.
    st.field_flags[0] = static_cast<uint8_t>((st.field_flags[0] & ~0x60) | (e->flags[0] & 0x60));
    st.field_flags[2] = static_cast<uint8_t>((st.field_flags[2] & ~0x90) | (e->flags[2] & 0x90));
    st.field_flags[3] = static_cast<uint8_t>((st.field_flags[3] & ~0x0F) | (e->flags[3] & 0x0F));
    st.attr_override = e->attr_override;
    int rc = array_occ_commit(&st);
    dataref_release(&st, 0);
    return rc < 0 ? -1 : 0;
}

int element_load(FIELD_REC *e)
{
    ARRAY_INFO *info = elem_array_info(e);
    if (!info)
        return -1;
    // For wrapped text one call loads the flags of the whole array, whichever element was passed.
    if (element_wrap(e)) {
        ww_elements_load_flags(array_first_elem(info));
        return 0;
    }
    DATA_REF st;
    if (!storage_ref(&st, e, info)) {
        dataref_release(&st, 0);
        return -1;
    }
    uint32_t attribute = st.attr_override;
    // The notices must precede the assignment of attr_override below, as the test compares the
    // stored attribute with the one the element still has. An override of zero reports the
    // element's own attribute.
    if (foundation_cells().ws_hook) {
        if (attribute != e->attr_override)
            ws_elem_notice(WSR_OCC_ATTRIBUTE, 0, e, static_cast<int32_t>(attribute ? attribute : e->attribute), 1);
        ws_elem_notice(WSR_FIELD_TEXT, 0, e, -1);
        ws_elem_notice(WSR_FIELD_BIT, KEY_SELECTED_NOTICE, e, 0, (st.field_flags[2] & FB2_SELECTED) ? 1 : 0);
    }
    e->attr_override = attribute;
    // The merge works on the fetched reference, so it has to run before the text is copied into
    // the element.
    if ((st.field_flags[0] & FB0_KIND) == N_EDMASK && data_cells().editmask_merge)
        data_cells().editmask_merge(&st);
    std::memcpy(e->text, st.text, st.length);
    e->flags[0] = static_cast<uint8_t>((e->flags[0] & ~0x60) | (st.field_flags[0] & 0x60));
    e->flags[2] = static_cast<uint8_t>((e->flags[2] & ~0x90) | (st.field_flags[2] & 0x90));
    e->flags[3] = static_cast<uint8_t>((e->flags[3] & ~FB3_MASK_OCC) | (st.field_flags[3] & FB3_MASK_OCC));
    dataref_release(&st, 0);
    if ((e->widget->ext_bits & 4) && array_state().cells.group_mark_draw)
        array_state().cells.group_mark_draw(e);
    field_mark_changed(e);
    return 0;
}

void array_elements_save(ARRAY_INFO *info)
{
    WIDGET_REC *w = info->widget;
    if (element_wrap(&w->elements[0])) {
        ww_elements_save_flags(&w->elements[0]);
        return;
    }
    // Elements past the last held occurrence have nothing to be saved to. With 12 held, the window
    // at 10 and 5 elements, only the first 3 are saved.
    int64_t n = static_cast<int64_t>(info->held_count) - info->first_shown + 1;
    if (n > w->elem_count)
        n = w->elem_count;
    for (int k = 0; k < n; ++k)
        element_save(&w->elements[k]);
}

void array_elements_load(ARRAY_INFO *info)
{
    WIDGET_REC *w = info->widget;
    if (element_wrap(&w->elements[0])) {
        element_load(&w->elements[0]);
        return;
    }
    // Unlike the save, this visits all elements, including those past the held count, so none is
    // left out after a move.
    for (int k = 0; k < w->elem_count; ++k)
        element_load(&w->elements[k]);
}

void ring_elements_save(ARRAY_INFO *info) { ring_each_from_next(info, array_elements_save); }

void ring_elements_load(ARRAY_INFO *info) { ring_each_from_next(info, array_elements_load); }

// Returns the element number from 1, 0 for an occurrence outside the window, or -1 for one that
// cannot exist. With the window at 4 and 5 elements, occurrence 4 gives 1, 8 gives 5, and 3 or 9
// gives 0.
int occurrence_to_elem(int n, FIELD_REC *e)
{
    if (n < 1)
        return -1;
    WIDGET_REC *w = e->widget;
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return n > w->elem_count ? -1 : n;
    // The limit is the maximum, not the held count, so an occurrence not yet held can still map to
    // an element.
    if (n > info->maximum)
        return -1;
    if (n < info->first_shown)
        return 0;
    int k = n - info->first_shown + 1;
    return k <= w->elem_count ? k : 0;
}

int elem_occurrence_current(FIELD_REC *e)
{
    ArrayState &st = array_state();
    // While an element is pinned, its recorded occurrence is the answer, whatever the window
    // shows.
    if (e && e == st.pinned_element)
        return st.pinned_occurrence;
    return e ? elem_occurrence(e) : 0;
}

int array_last_shown(FIELD_REC *e, ARRAY_INFO *info)
{
    // Taken from the window alone, so the result can lie beyond the held count.
    return info ? info->first_shown + e->widget->elem_count - 1 : 0;
}

ARRAY_INFO *fldno_array_info(int field_number)
{
    return widget_array(screen_widget_of(model().current_screen, field_number));
}

int occurrence_element_save(FIELD_REC *e, int occurrence)
{
    // Occurrence 0 means the element passed in. Any other must be in the window, since both 0 and
    // -1 from the mapping are refused.
    if (occurrence) {
        int k = occurrence_to_elem(occurrence, e);
        if (k <= 0)
            return -1;
        e = &e->widget->elements[k - 1];
    }
    return element_wrap(e) ? 0 : element_save(e);
}

int occurrence_element_load(FIELD_REC *e, int occurrence)
{
    if (occurrence) {
        int k = occurrence_to_elem(occurrence, e);
        if (k <= 0)
            return -1;
        e = &e->widget->elements[k - 1];
    }
    return element_load(e);
}

int sync_arrays_num_occurs(ARRAY_INFO *info)
{
    int most = 0;
    ring_each_from_next(info, [&](ARRAY_INFO *a) {
        int n = array_count(a);
        if (n > most)
            most = n;
    });
    return most;
}

int fldno_scroll_position(int field_number, int first_shown, int shift_offset)
{
    return screen_fldno_scroll_position(model().current_screen, field_number, first_shown, shift_offset);
}

/* The cursor follows its occurrence when the window of its array moves. */
static void cursor_follow(SCREEN_REC *s, ARRAY_INFO *a, int old_first, int new_first)
{
    FIELD_REC *cur = s->cur_field;
    WIDGET_REC *w = a->widget;
    if (!cur || cur->widget != w)
        return;
    int i = static_cast<int>(cur - w->elements);
    // The distance its occurrence travels on the screen, held within the widget. If the window
    // goes from 4 to 6, d is -2; a cursor on the second element can rise only 1 and ends on the
    // first, now on another occurrence.
    int d = old_first - new_first;
    if (d < -i)
        d = -i;
    if (d > w->elem_count - i - 1)
        d = w->elem_count - i - 1;
    s->cursor_line = static_cast<uint8_t>(s->cursor_line + d);
    s->cur_field = &w->elements[i + d];
    if (element_wrap(s->cur_field))
        s->flags |= SF_CURSOR_UPDATE;
}

int screen_fldno_scroll_position(SCREEN_REC *s, int f, int a, int shift)
{
    return scroll_position_set(s, f, a, shift, true);
}

// Applies the shift first, then clamps the occurrence, grows the ring if allowed, and moves the
// windows. Returns 0 also when nothing had to move, and -1 when the field has neither array nor
// shift or when growing fails; a shift already applied then stays.
int scroll_position_set(SCREEN_REC *s, int f, int a, int shift, bool grow)
{
    WIDGET_REC *w = screen_widget_of(s, f);
    if (!w)
        return -1;
    ARRAY_INFO *info = widget_array(w);
    SHIFT_INFO *sh = widget_shift(w);
    if (!info && !sh)
        return -1;
    FIELD_REC *e = s->fields[f - 1];
    // A negative shift leaves the offset alone. With a full length of 30 and 10 shown, the largest
    // offset is 20, so 25 becomes 20.
    if (shift >= 0 && sh) {
        int top = sh->full_length - w->elem_length;
        if (shift > top)
            shift = top < 0 ? 0 : top;
        if (shift != sh->offset) {
            sh->offset = static_cast<uint16_t>(shift);
            ws_elem_notice(WSR_SHIFT_OFFSET, 0, e, shift);
            widget_shift_indicator_update(w);
        }
    }
    if (!info)
        return 0;
    // The last window ends at the maximum: 20 occurrences and 5 elements allow a start of at most
    // 16.
    int64_t top = static_cast<int64_t>(info->maximum) - w->elem_count + 1;
    if (a > top)
        a = static_cast<int>(top);
    // Must follow the upper limit, which falls below 1 when the maximum is smaller than the
    // element count.
    if (a < 1)
        a = 1;
    int64_t last = static_cast<int64_t>(a) + w->elem_count - 1;
    if (last > info->maximum)
        last = info->maximum;
    // Growing comes before any window changes, so a failure leaves the old position. It also comes
    // before the test for an unchanged position, so a call may grow the arrays without scrolling.
    if (grow && info->held_count < last && sync_arrays_set_count(info, static_cast<int>(last)) < 0)
        return -1;
    if (a == info->first_shown)
        return 0;
    // Must run while first_shown still has the old value, or the elements' text would be stored
    // under the wrong occurrences.
    ring_elements_save(info);
    ws_notice(WSR_SCROLL_BRACKET, 1, nullptr);
    if (auto recompute = array_state().cells.cursor_recompute)
        recompute(s);
    ARRAY_INFO *x = info;
    do {
        int old = x->first_shown;
        // Every array of the ring gets the same start, which was clamped by the values of info
        // alone.
        x->first_shown = a;
        if (element_wrap(&x->widget->elements[0]))
            ww_reposition(x);
        // Ring members may belong to different screens, so the cursor is adjusted on the screen
        // owning each array.
        if (SCREEN_REC *owner = x->widget->h.owner)
            cursor_follow(owner, x, old, a);
        ws_elem_notice(WSR_FIRST_SHOWN, 0, &x->widget->elements[0], a);
        x = x->ring_next;
    } while (x != info);
    // Loading waits until the whole ring has its new start; the scroll bracket is closed only
    // after the elements have their new contents.
    ring_elements_load(info);
    ws_notice(WSR_SCROLL_BRACKET, 0, nullptr);
    array_mark_scroll_redraw(e);
    x = info;
    do {
        widget_shift_indicator_update(x->widget);
        x = x->ring_next;
    } while (x != info);
    return 0;
}
