/*
 * occinsert.cpp - insertion and deletion of occurrences across the
 * synchronised ring of a scrolling array, with the storage grown or cut
 * around it and the elements saved and reloaded.
 */
#include "arraystate.h"
#include "korv/model/arrays.h"
#include "bits.h"
#include "korv/model/datacells.h"
#include "refinternal.h"

namespace {
// Holds a blank occurrence for one array and releases it at the end of the scope, early returns
// included.
struct Blank {
    DATA_REF ref{};
    Blank(ARRAY_INFO *info, int occurrence)
    {
        array_blank_occurrence(&ref, info);
        ref.occurrence = occurrence;
    }
    ~Blank() { dataref_release(&ref, 0); }
};

bool clear_protected(const ARRAY_INFO *a) { return a->element_flags[2] & N_CPROTECT_BIT; }

/* Arrays of the ring in order from the starting one. */
template <class F> void ring_each(ARRAY_INFO *info, F fn)
{
    // The ring is circular, so the walk ends on coming back to the start. A return inside fn
    // leaves only that one call, which is why callers carry a failed flag to skip the remaining
    // arrays.
    ARRAY_INFO *a = info;
    do {
        fn(a);
        a = a->ring_next;
    } while (a != info);
}
} // namespace

// Works in two passes over the ring: the first lowers b until it fits and finds the count needed,
// the second shifts. Returns the number inserted in the starting array, 0 when there is no room,
// or -1.
int array_occ_insert(ARRAY_INFO *info, int a, int b)
{
    FIELD_REC *e0 = array_first_elem(info);
    bool all = data_change_notify(DCH_ASK, DCH_ASK_ALL, e0->field_no, 0, e0) != 0;
    sync_arrays_num_occurs(info);
    // Clear-protected arrays stay put unless the notice answered nonzero; the starting array takes
    // part regardless.
    auto takes_part = [&](ARRAY_INFO *x) { return x == info || all || !clear_protected(x); };
    int64_t most = 0;
    ring_each(info, [&](ARRAY_INFO *x) {
        if (!takes_part(x))
            return;
        // While all held occurrences fit in the elements, blank ones after the data can be used
        // up. With 5 elements, 5 held, data_bound 4 and b = 3, 7 are needed; a maximum of 6 lowers
        // b to 2.
        int64_t base = x->held_count <= static_cast<uint32_t>(x->widget->elem_count) ? x->data_bound : x->held_count;
        int64_t needed = base + b > x->held_count ? base + b : x->held_count;
        if (needed > x->maximum) {
            b -= static_cast<int>(needed - x->maximum);
            needed = x->maximum;
        }
        if (needed > most)
            most = needed;
    });
    if (b <= 0)
        return 0;
    // Storage grows before the shift, because a scroll method such as sm_mbscroll inserts only
    // into room it already holds.
    if (info->held_count < most)
        sync_arrays_set_count(info, static_cast<int>(most));
    int done = 0;
    bool failed = false;
    ring_each(info, [&](ARRAY_INFO *x) {
        if (failed || !takes_part(x))
            return;
        if (!x->scroll_method) {
            failed = true;
            return;
        }
        Blank blank(x, a);
        SCROLL_REQ r;
        scroll_req_build(&r, x, &blank.ref);
        r.count = b;
        int c = x->scroll_method(&r, SCROLL_INSERT);
        if (c < 0) {
            failed = true;
            return;
        }
        if (c > 0)
            ws_notice(WSR_OCC_INSERT, c, &blank.ref);
        occ_props_insert(x->widget, a, c);
        /* the word-wrap engine counts its lines itself */
        if (!element_wrap(array_first_elem(x)) && x->data_bound >= static_cast<uint32_t>(a))
            x->data_bound += static_cast<uint32_t>(c);
        group_range_shift(x->widget, a, c);
        if (x == info)
            done = c;
    });
    if (failed)
        return -1;
    // The second call, all zeros, closes the notice opened by the first.
    data_change_notify(DCH_INSERT, done, e0->field_no, a, e0);
    data_change_notify(DCH_INSERT, 0, 0, 0, e0);
    return done;
}

int array_occ_delete(ARRAY_INFO *info, int a, int b)
{
    FIELD_REC *e0 = array_first_elem(info);
    WIDGET_REC *w = info->widget;
    bool all = data_change_notify(DCH_ASK, DCH_ASK_ALL, e0->field_no, 0, e0) != 0;
    // Taken before the sync and passed as the data bound of each delete, so the shift runs over
    // all occurrences held at the start and not just those up to the last data.
    uint32_t start_held = info->held_count;
    sync_arrays_num_occurs(info);
    // The count is never cut below the number of elements; the loop raises keep to the largest
    // need found in the ring.
    int64_t keep = w->elem_count;
    bool failed = false;
    /* The end notice waits until the rows have moved: what moves them is
       no change a user made. */
    bool notified = false;
    struct EndNotice {
        bool &sent;
        FIELD_REC *e0;
        // Runs on every return, failures included, but sends nothing unless the opening notice
        // went out.
        ~EndNotice()
        {
            if (sent)
                data_change_notify(DCH_INSERT, 0, 0, 0, e0);
        }
    } end_notice{notified, e0};
    ring_each(info, [&](ARRAY_INFO *x) {
        if (failed)
            return;
        // A clear-protected array whose data ends before a joins in too, as none of its counted
        // data is touched.
        bool part = x == info || all || !clear_protected(x) || x->data_bound < static_cast<uint32_t>(a);
        int64_t remaining = x->data_bound;
        if (part) {
            if (!x->scroll_method) {
                failed = true;
                return;
            }
            Blank blank(x, a);
            SCROLL_REQ r;
            scroll_req_build(&r, x, &blank.ref);
            r.data_bound = start_held;
            r.count = b;
            if (x == info) {
                data_change_notify(DCH_INSERT, -b, e0->field_no, a, e0);
                notified = true;
            }
            int d = x->scroll_method(&r, SCROLL_DELETE);
            if (d < 0) {
                failed = true;
                return;
            }
            occ_props_delete(x->widget, a, d);
            ws_notice(WSR_OCC_INSERT, -d, &blank.ref);
            int64_t bound = x->data_bound;
            if (element_wrap(array_first_elem(x))) {
                /* the word-wrap engine counts its lines itself */
            } else if (bound >= static_cast<int64_t>(a) + d - 1) {
                x->data_bound = static_cast<uint32_t>(bound - d < 0 ? 0 : bound - d);
            } else if (bound >= a) {
                x->data_bound = static_cast<uint32_t>(a - 1);
                x->flags &= static_cast<uint8_t>(~AF_COUNT_KNOWN);
            }
            group_range_shift(x->widget, a, -d);
            remaining = static_cast<int64_t>(x->held_count) - (element_wrap(array_first_elem(x)) ? 0 : d);
        }
        if (remaining > keep)
            keep = remaining;
    });
    if (failed)
        return -1;
    ring_elements_load(info);
    // Scrolls back before the cut so that the last element still has an occurrence: keeping 10
    // with 4 elements allows 7 as the highest first row.
    if (keep - w->elem_count + 1 < info->first_shown)
        screen_fldno_scroll_position(w->h.owner, e0->field_no, static_cast<int>(keep - w->elem_count + 1), -1);
    if (keep < info->held_count) {
        data_change_notify(DCH_LOST, 0, 0, 0, e0);
        sync_arrays_set_count(info, static_cast<int>(keep));
        data_change_notify(DCH_LOST, 0, 0, 0, e0);
    }
    return b;
}

// A positive count inserts before a, any other deletes from a on. The result is a positive number
// of rows in both directions, or -1.
int array_insert_delete(ARRAY_INFO *info, int a, int count)
{
    FIELD_REC *e0 = array_first_elem(info);
    sync_arrays_num_occurs(info);
    // The shift works on storage, so the elements are saved into it first and reloaded afterwards,
    // even when the shift failed.
    ring_elements_save(info);
    ws_elem_notice(WSR_SHIFT_BRACKET, 1, e0, 0);
    int n = count > 0 ? array_occ_insert(info, a, count) : array_occ_delete(info, a, -count);
    ring_elements_load(info);
    ws_elem_notice(WSR_SHIFT_BRACKET, 0, e0, 0);
    if (n > 0) {
        array_mark_scroll_redraw(e0);
        if (auto shift = grid_row_cells().row_shift)
            shift(info->widget, a, count > 0 ? n : -n);
    }
    return n;
}
