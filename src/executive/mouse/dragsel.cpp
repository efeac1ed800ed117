/*
 * dragsel.cpp - drag selection over a list box in a selection group: a
 * press starts a range at an item, dragging moves its far end, the release
 * selects (or clears) the range; a single-selection group's choice follows
 * the mouse instead. Painting asks whether an item lies in the range.
 */
#include <algorithm>
#include <vector>

#include "../entry/navigate.h"
#include "../validation/entryexit.h"
#include "../validation/fieldval.h"
#include "../validation/selgroup.h"
#include "korv/bitop.h"
#include "korv/display/display.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/fieldforms.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
/* Navigation flags of an occurrence that may be selected, and of one
   that may take the cursor at all. */
enum { NAV_SELECT = 16, NAV_ANY = 2064 };
/* Validation contexts: an occurrence changed by a range, the list left as
   on field exit after a range, and after a single choice. */
enum { CTX_RANGE_OCC = 517, CTX_RANGE_EXIT = 1029, CTX_SINGLE_EXIT = 5 };

// Holds the one drag selection of the process. A press fixes the widget, anchor and mode, each
// step moves current, and the finish writes the result to the selection; a cancel only repaints.
// Until then the stored selection is unchanged and drag_in_range tells painting how the items
// would look, so each move of current must mark elements for repaint. The kept fields outlive the
// drag, so that a later DRAG_EXTEND can go on from the old anchor.
struct DragState {
    bool active = false;       /* a drag selection runs */
    WIDGET_REC *widget = nullptr; /* the list box */
    int screen_id = 0;         /* id of its screen when the drag began */
    int current = 0;           /* the occurrence the drag reached */
    int previous = 0;          /* the one it reached before */
    int anchor = 0;            /* where the range began */
    int anchor_flag = 0;       /* 0x40: the range adds to or clears a selection */
    int mode = DRAG_NONE;
    /* What a widget keeps between drags: its last anchor and flag. */
    WIDGET_REC *kept_widget = nullptr;
    int kept_anchor = 0;
    int kept_flag = 0;
};

DragState &st()
{
    static DragState d;
    return d;
}

bool occ_selected(WIDGET_REC *w, int occurrence)
{
    return field_selected_bit_op(widget_fldno(w), occurrence, BIT_TST) == 1;
}

// A drag may run upwards: anchor 7 and current 3 give the range 3 to 7.
int range_low() { return std::min(st().anchor, st().current); }
int range_high() { return std::max(st().anchor, st().current); }

/* Repaints every element of the widget: the range may cover any of them. */
void selection_range_repaint(WIDGET_REC *w)
{
    for (int i = 0; w && i < w->elem_count; ++i)
        field_mark_changed(&w->elements[i]);
}

/* Repaints the elements showing the old and the new single choice. */
void selection_single_repaint(WIDGET_REC *w, int previous)
{
    for (int i = 0; w && i < w->elem_count; ++i) {
        int o = elem_occurrence(&w->elements[i]);
        if (o == previous || o == st().current)
            field_mark_changed(&w->elements[i]);
    }
}

bool in_single_group(WIDGET_REC *w)
{
    int kind = field_selection_kind(w);
    return kind == SEL_EXACTLY_ONE || kind == SEL_ZERO_OR_ONE;
}

// Returns 0 when there is no range to apply. A single choice is not handled here but in
// drag_selection_finish.
int drag_selection_apply()
{
    DragState &d = st();
    WIDGET_REC *w = d.widget;
    if (!w || d.mode == DRAG_NONE || d.mode == DRAG_SINGLE)
        return 0;
    int op = d.mode == DRAG_CLEAR ? RANGE_CLEAR : RANGE_SET;
    int range[2] = {range_low(), range_high()};
    // The count of -1 says that range holds two bounds. Only DRAG_SELECT touches items outside:
    // with 7 selected and a range of 2 to 4 it clears 7, while DRAG_ADD leaves it selected.
    int ok = selection_range_set(&w->elements[0], op, d.mode == DRAG_SELECT ? 1 : 0, -1, range);
    // The anchor is kept only after full success; otherwise a later extension still starts from
    // the earlier one.
    if (ok) {
        d.kept_widget = w;
        d.kept_anchor = d.anchor;
        d.kept_flag = d.anchor_flag;
    }
    return ok;
}
} // namespace

int drag_selection_begin(FIELD_REC *e, int flags)
{
    DragState &d = st();
    if (!e)
        return -1;
    WIDGET_REC *w = e->widget;
    int occurrence = elem_occurrence(e);
    // Without DRAG_REMEMBER the widget and current stay as the last drag left them, and the modes
    // below are chosen by that current.
    if (flags & DRAG_REMEMBER) {
        d.active = true;
        d.widget = w;
        d.screen_id = w->h.owner ? w->h.owner->screen_id : 0;
        d.current = d.previous = occurrence;
    }
    if (flags & DRAG_NEW_RANGE) {
        d.anchor = occurrence;
        d.anchor_flag = 0;
        d.mode = DRAG_SELECT;
    } else if (flags & DRAG_ADD_RANGE) {
        d.anchor = occurrence;
        d.anchor_flag = DRAG_ANCHOR_ADD;
        // The item pressed decides for the whole range: if it is selected the range clears,
        // otherwise it adds.
        d.mode = occ_selected(w, d.current) ? DRAG_CLEAR : DRAG_ADD;
    } else if (flags & DRAG_EXTEND) {
        bool kept = d.kept_widget == w;
        // With no anchor kept for this widget the range starts at the first item, so extending to
        // item 5 covers 1 to 5.
        d.anchor = kept ? d.kept_anchor : 1;
        d.anchor_flag = kept ? d.kept_flag : 0;
        // An extension goes on in the manner of the last range: after an adding one it adds or
        // clears by the item reached, otherwise it replaces the selection.
        d.mode = d.anchor_flag ? (occ_selected(w, d.current) ? DRAG_CLEAR : DRAG_ADD) : DRAG_SELECT;
    }
    if (flags & DRAG_REPAINT)
        selection_range_repaint(w);
    if (flags & DRAG_APPLY) {
        // Must come before the forgetting, which resets the mode that the apply depends on.
        int ok = drag_selection_apply();
        drag_selection_forget();
        return ok ? 0 : -1;
    }
    return 0;
}

int drag_selection_begin_at(FIELD_REC *e, const uint8_t modifiers[3])
{
    DragState &d = st();
    // A group with a single choice ignores the modifiers and uses no anchor.
    if (in_single_group(e->widget)) {
        d.active = true;
        d.widget = e->widget;
        d.screen_id = e->widget->h.owner ? e->widget->h.owner->screen_id : 0;
        d.current = d.previous = elem_occurrence(e);
        d.mode = DRAG_SINGLE;
        selection_single_repaint(d.widget, d.previous);
        return 0;
    }
    // modifiers[1] wins when both are set.
    int flags = modifiers[1] ? DRAG_REMEMBER | DRAG_REPAINT | DRAG_ADD_RANGE
                : modifiers[0] ? DRAG_REMEMBER | DRAG_REPAINT | DRAG_EXTEND
                               : DRAG_REMEMBER | DRAG_REPAINT | DRAG_NEW_RANGE;
    return drag_selection_begin(e, flags);
}

void drag_selection_step(FIELD_REC *e)
{
    DragState &d = st();
    // An element of another widget does not move the range, which stays at the last item reached.
    if (!d.active || !e || e->widget != d.widget)
        return;
    int occurrence = elem_occurrence(e);
    if (occurrence == d.current)
        return;
    // Saved before current changes, because a single choice repaints both the item left and the
    // item reached.
    d.previous = d.current;
    d.current = occurrence;
    if (d.mode == DRAG_SINGLE)
        selection_single_repaint(d.widget, d.previous);
    else
        selection_range_repaint(d.widget);
}

int drag_selection_finish()
{
    DragState &d = st();
    if (!d.active)
        return 0;
    int r;
    if (d.mode == DRAG_SINGLE) {
        WIDGET_REC *w = d.widget;
        int occurrence = d.current;
        // The widget and occurrence are copied first; once the drag is forgotten, drag_in_range
        // answers from the stored selection again.
        drag_selection_forget();
        r = selection_range_set(&w->elements[0], RANGE_SET, 0, 1, &occurrence) ? 0 : -1;
        selection_single_repaint(w, occurrence);
        if (r == 0)
            field_exit_check(CTX_SINGLE_EXIT);
        return r;
    }
    // Here the order is the reverse of the single choice: the apply still needs the mode, so the
    // forgetting follows it.
    r = drag_selection_apply() ? 0 : -1;
    WIDGET_REC *w = d.widget;
    drag_selection_forget();
    selection_range_repaint(w);
    if (r == 0)
        field_exit_check(CTX_RANGE_EXIT);
    return r;
}

void drag_selection_cancel()
{
    DragState &d = st();
    if (!d.active)
        return;
    WIDGET_REC *w = d.widget;
    int previous = d.current;
    bool single = d.mode == DRAG_SINGLE;
    // Nothing was stored during the drag, so ending it and repainting is enough to bring the old
    // selection back to view.
    drag_selection_forget();
    if (single)
        selection_single_repaint(w, previous);
    else
        selection_range_repaint(w);
}

// Clears only active and mode. The widget, the positions and the kept anchor stay, so active has
// to be tested before they are trusted.
void drag_selection_forget()
{
    DragState &d = st();
    d.active = false;
    d.mode = DRAG_NONE;
}

bool drag_selection_active() { return st().active; }

WIDGET_REC *drag_selection_widget() { return st().active ? st().widget : nullptr; }

// Unlike the widget getter this does not test for a running drag, and afterwards it still gives
// the last occurrence.
int drag_selection_occurrence() { return st().current; }

bool drag_selection_still_valid()
{
    DragState &d = st();
    if (!d.active)
        return false;
    SCREEN_REC *s = model().current_screen;
    // The screen is compared by id, and the cursor must still be in the list box the drag began
    // on.
    return s && s->screen_id == d.screen_id && s->cur_field && s->cur_field->widget == d.widget;
}

// A negative count means that occurrences holds a low and a high bound, both included; otherwise
// it is a list of count items. With outside set, items not listed get the opposite of op. Returns
// 0 if some item could not be changed, though others may have been.
int selection_range_set(FIELD_REC *e, int op, int outside, int count, const int *occurrences)
{
    if (!e || !occurrences)
        return 0;
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = s;
    int base = widget_fldno(w);
    bool ok = true;
    if (in_single_group(w)) {
        // The result tells only that exactly one item was given; one already selected or not
        // enterable is left as it is and still counts as success.
        if (count == 1 && field_enterable(base, occurrences[0], NAV_SELECT) > 0 && !occ_selected(w, occurrences[0]))
            field_select_item(base, occurrences[0]);
        model().current_screen = saved;
        return count == 1;
    }
    auto listed = [&](int o) {
        if (count < 0)
            return o >= occurrences[0] && o <= occurrences[1];
        // The binary search needs the list in ascending order.
        return std::binary_search(occurrences, occurrences + count, o);
    };
    int last = widget_max_occurrences(w);
    // 0 when the cursor is not in this list; occurrences count from 1.
    int cursor = s->cur_field && s->cur_field->widget == w ? elem_occurrence(s->cur_field) : 0;
    std::vector<int> order;
    // Works from the last item down and leaves the cursor's item to the end: with five items and
    // the cursor on 3 the order is 5, 4, 2, 1, 3.
    for (int o = last; o >= 1; --o)
        if (o != cursor)
            order.push_back(o);
    if (cursor > 0)
        order.push_back(cursor);
    for (int o : order) {
        bool in = listed(o);
        if (!in && !outside)
            continue;
        bool want = in ? op == RANGE_SET : op != RANGE_SET;
        // The change below is a toggle, so an item already in the wanted state must be passed over
        // or it would flip to the wrong one.
        if (occ_selected(w, o) == want)
            continue;
        // An item that may not be entered makes the result 0, but the rest are still worked on.
        if (field_enterable(base, o, NAV_ANY) <= 0) {
            ok = false;
            continue;
        }
        field_selected_bit_op(base, o, BIT_TOGL);
        // A failed validation alone does not stop the loop; it stops when the validation has also
        // made another screen current.
        if (field_occ_validate(base, o, CTX_RANGE_OCC) != 0 && model().current_screen != s) {
            ok = false;
            break;
        }
    }
    // Puts the caller's screen back only if the list's screen is still current, so a switch made
    // by a validation stands.
    if (model().current_screen == s)
        model().current_screen = saved;
    return ok;
}

int drag_in_range(FIELD_REC *e)
{
    DragState &d = st();
    WIDGET_REC *w = e->widget;
    // What the element shows by its own flag; this is the answer whenever the drag does not
    // concern it.
    bool own = (e->flags[2] & FB2_SELECTED) != 0;
    if (!d.active || !w->h.owner || w->h.owner->screen_id != d.screen_id)
        return own;
    if (w != d.widget) {
        /* The other lists of a single choice show no choice meanwhile. */
        GROUP_MEMBER *a = widget_group_member(w), *b = widget_group_member(d.widget);
        if (d.mode == DRAG_SINGLE && a && b && a->group == b->group)
            return 0;
        return own;
    }
    int o = elem_occurrence(e);
    bool in = o >= range_low() && o <= range_high();
    // With items 2 and 4 selected and a range of 3 to 5, DRAG_SELECT shows 3 to 5, DRAG_ADD shows
    // 2 to 5 and DRAG_CLEAR shows only 2.
    switch (d.mode) {
    case DRAG_SELECT: return in;
    case DRAG_ADD: return own || in;
    case DRAG_CLEAR: return own && !in;
    case DRAG_SINGLE: return o == d.current;
    default: return 0;
    }
}

// Has to run while the screen's widgets still exist, as it reads their owner. The two pointers are
// tested separately because the kept widget may lie on another screen than the dragged one.
void drag_selection_screen_gone(SCREEN_REC *screen)
{
    DragState &d = st();
    if (!screen)
        return;
    if (d.widget && d.widget->h.owner == screen)
        drag_selection_forget(), d.widget = nullptr;
    if (d.kept_widget && d.kept_widget->h.owner == screen)
        d.kept_widget = nullptr;
}

// Drops the kept anchor too, so the next DRAG_EXTEND starts from item 1.
void drag_selection_reset() { st() = DragState{}; }
