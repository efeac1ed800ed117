/*
 * scrollfam.cpp - the exported scrolling calls: scroll an array to an
 * occurrence or by a count, set its maximum, find the element of the next
 * array of the ring, and bring an occurrence into view.
 */
#include "arraystate.h"
#include "korv/model.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/syncgroups.h"

namespace {

// Field numbers count from 1, so number f sits at fields[f - 1]. The table is read only after
// screen_widget_of has found a widget for the number; otherwise the result is null.
FIELD_REC *field_of(int f)
{
    SCREEN_REC *s = model().current_screen;
    return screen_widget_of(s, f) ? s->fields[f - 1] : nullptr;
}

// The walk ends when it comes back to its start, so it needs a closed ring; an array that scrolls
// alone points to itself and is compared once.
bool same_ring(ARRAY_INFO *info, WIDGET_REC *w)
{
    ARRAY_INFO *a = info;
    do {
        if (a->widget == w)
            return true;
        a = a->ring_next;
    } while (a != info);
    return false;
}
} // namespace

// Brings occurrence n onto element e as nearly as the ends allow and returns the occurrence worked
// out for e, or -1. With maximum 20, 5 elements and e at index 2, n = 10 makes 8 the first shown
// and returns 10; n = 1 gives c = -1, raised to 1, and returns 3.
int array_scroll_to(FIELD_REC *e, int n)
{
    ARRAY_INFO *info = elem_array_info(e);
    if (!info || n < 1 || n > info->maximum)
        return -1;
    WIDGET_REC *w = e->widget;
    int i = static_cast<int>(e - w->elements);
    int64_t c = static_cast<int64_t>(n) - i;
    int64_t top = static_cast<int64_t>(info->maximum) - w->elem_count + 1;
    if (c < 1)
        c = 1;
    if (c > top)
        c = top;
    if (fldno_scroll_position(widget_fldno(w), static_cast<int>(c), -1) < 0)
        return -1;
    SCREEN_REC *s = model().current_screen;
    // Only when the cursor is already on this element does it follow; the shift offset is added so
    // that the position counts from the start of the text and not from its visible part.
    if (s && s->cur_field == e)
        if (auto go = array_state().cells.off_gofield) {
            SHIFT_INFO *sh = widget_shift(w);
            go(e->field_no, n, w->cursor_offset + (sh ? sh->offset : 0));
        }
    return static_cast<int>(c) + i;
}

// Returns the number of the field that shows occurrence n, scrolling no further than needed, or 0
// when n is out of range or the scroll fails.
int array_occurrence_fldno(ARRAY_INFO *info, int n)
{
    WIDGET_REC *w = info->widget;
    // Wrapping needs a circular array filled to its maximum, and covers one lap. With 10 of 10
    // held, 0 becomes 10 and 11 becomes 1, but 25 becomes 15 and is turned down below.
    if ((info->flags & AF_CIRCULAR) && info->held_count == static_cast<uint32_t>(info->maximum)) {
        if (n <= 0)
            n += static_cast<int>(info->held_count);
        else if (n > info->maximum)
            n -= static_cast<int>(info->held_count);
    }
    if (n < 1 || n > info->maximum)
        return 0;
    // c is the 1-based element that would show n. With 4 shown first and 5 elements, n = 6 gives
    // element 3 without scrolling, n = 2 scrolls to 2 and uses element 1, and n = 12 scrolls to 8
    // and uses element 5.
    int64_t c = static_cast<int64_t>(n) - info->first_shown + 1;
    int64_t first = info->first_shown;
    if (c <= 0) {
        first = n;
        c = 1;
    } else if (c > w->elem_count) {
        first = static_cast<int64_t>(n) - w->elem_count + 1;
        if (first <= 0)
            first += info->maximum;
        c = w->elem_count;
    }
    if (first != info->first_shown &&
        screen_fldno_scroll_position(w->h.owner, widget_fldno(w), static_cast<int>(first), 0) < 0)
        return 0;
    return w->elements[c - 1].field_no;
}

int array_occurrence_goto(ARRAY_INFO *info, int n)
{
    int f = array_occurrence_fldno(info, n);
    if (!f)
        return -1;
    return sm_o_gofield(f, 0);
}

extern "C" int sm_t_scroll(int f)
{
    FIELD_REC *e = field_of(f);
    return e && elem_array_info(e) ? 1 : 0;
}

extern "C" int sm_ascroll(int f, int occurrence) { return array_scroll_to(field_of(f), occurrence); }
extern "C" int sm_n_ascroll(const char *name, int occurrence) { return sm_ascroll(sm_n_fldno(name), occurrence); }

// The result is the difference of first_shown before and after, so a scroll cut short at an end
// reports what really moved.
extern "C" int sm_rscroll(int f, int count)
{
    FIELD_REC *e = field_of(f);
    ARRAY_INFO *info = elem_array_info(e);
    if (!info)
        return 0;
    int64_t k = count;
    if (k > info->maximum - 1)
        k = info->maximum - 1;
    int old = info->first_shown;
    int64_t fresh = old + k;
    // Without wrapping, a downward scroll stops with the last held occurrence on the last element:
    // 12 held and 5 elements give 8. With 3 held, top is -1 and the test for less than 1 brings it
    // back to 1.
    int64_t top = static_cast<int64_t>(info->held_count) - e->widget->elem_count + 1;
    if (!(info->flags & AF_CIRCULAR) && k > 0 && fresh > top)
        fresh = top;
    if (fresh < 1)
        fresh = 1;
    fldno_scroll_position(widget_fldno(e->widget), static_cast<int>(fresh), -1);
    SCREEN_REC *s = model().current_screen;
    // The cursor's element may now show an occurrence that cannot be entered, also when another
    // array of the ring was the one scrolled.
    if (s && s->cur_field && same_ring(info, s->cur_field->widget))
        cursor_field_validate(k > 0);
    return info->first_shown - old;
}
extern "C" int sm_n_rscroll(const char *name, int count) { return sm_rscroll(sm_n_fldno(name), count); }

extern "C" int sm_sc_max(int f, int m)
{
    FIELD_REC *e = field_of(f);
    ARRAY_INFO *info = elem_array_info(e);
    if (m <= 0 || !info)
        return 0;
    // The maximum is not set below the occurrences already held; the raised value is what the
    // caller gets back.
    if (static_cast<uint32_t>(m) < info->held_count)
        m = static_cast<int>(info->held_count);
    // The group detaches its members and adds them again, which calls this function for a member
    // whose maximum differs. By then sync_group is null, so that call takes the loop below instead
    // of coming back here.
    if (SYNC_REC *g = info->sync_group) {
        return sync_group_set(g, SYNC_SET_MAXIMUM, m) == 0 ? m : -1;
    }
    ARRAY_INFO *a = info;
    do {
        a->maximum = m;
        if (GROUP_MEMBER *member = widget_group_member(a->widget)) {
            GROUP_REC *g = member->group;
            // The group total is summed afresh in 64 bits and capped to fit its 32-bit field.
            int64_t total = 0;
            group_member_widgets(
                g,
                [](WIDGET_REC *w, void *user) {
                    *static_cast<int64_t *>(user) += widget_max_occurrences(w);
                    return 0;
                },
                &total);
            g->total_occurrences = static_cast<int32_t>(total > 2147483647 ? 2147483647 : total);
        }
        occ_props_set_max(a->widget, m);
        a = a->ring_next;
    } while (a != info);
    if (info->flags & AF_CIRCULAR)
        array_mark_scroll_redraw(e);
    return m;
}
extern "C" int sm_n_sc_max(const char *name, int m) { return sm_sc_max(sm_n_fldno(name), m); }

extern "C" int sm_next_sync(int f)
{
    FIELD_REC *e = field_of(f);
    ARRAY_INFO *info = elem_array_info(e);
    if (!info)
        return f;
    int k = static_cast<int>(e - e->widget->elements);
    WIDGET_REC *next = info->ring_next->widget;
    // The same row of the next array is wanted; a shorter array answers with its first element. An
    // array alone in its ring finds itself.
    return k < next->elem_count ? next->elements[k].field_no : next->elements[0].field_no;
}
