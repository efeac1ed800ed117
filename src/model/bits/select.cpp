/*
 * select.cpp - selections kept in N_SELECTED: group members selected by
 * member number, the radio rule, counts, the reset of a group, and the
 * clearing of every field that is not clear-protected.
 */
#include "arraystate.h"
#include "bits.h"
#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {
// Reads and changes the selected state of group members and clears the fields of a screen. A
// member number is turned into a field and an occurrence, and the bit operation is then done on
// N_SELECTED there. Field numbers count on the current screen, so work on a group first makes the
// group's owner current for as long as it lasts. The calls that take a name resolve it to a
// DATA_REF and release that before they return.
enum { GP_ZERO_OR_ONE = 16 };

// Scope guard: the destructor puts the earlier screen back on every return path. A null screen
// leaves the current one in place.
struct CurrentScreen {
    SCREEN_REC *saved;
    explicit CurrentScreen(SCREEN_REC *s) : saved(model().current_screen)
    {
        if (s)
            model().current_screen = s;
    }
    ~CurrentScreen() { model().current_screen = saved; }
};

// True for a group that must have a selection at all times. A GP_SINGLE group that also has
// GP_ZERO_OR_ONE may be empty.
bool keeps_one(const GROUP_REC *g) { return (g->group_flags & GP_SINGLE) && !(g->group_flags & GP_ZERO_OR_ONE); }

// Answers null for a null reference and for one that is not a group, so callers can pass on the
// result of dataref_resolve untested.
GROUP_REC *group_of(DATA_REF *ref)
{
    return ref && dataref_base_kind(ref) == DR_GROUP ? static_cast<GROUP_REC *>(ref->object) : nullptr;
}

int group_select_op(DATA_REF *ref, int member, int op)
{
    GROUP_REC *g = group_of(ref);
    if (!g || member < 1)
        return -1;
    CurrentScreen current(g->h.owner);
    int occurrence = 0;
    // Members are numbered from 1 across the whole group; a field of 0 means there is no such
    // member.
    int field = gtof_core(g->group_no, member, &occurrence);
    if (!field)
        return -1;
    return sm_o_bitop(field, occurrence, op, N_SELECTED);
}

int by_name(const char *name, int member, int op)
{
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve(&ref, name, 0, 0, 0, DR_POSITION);
    int answer = group_select_op(r, member, op);
    // The release works on the local record and not on r, so it also runs when the name did not
    // resolve.
    dataref_release(&ref, 0);
    return answer;
}

bool selection_kind(const WIDGET_REC *w)
{
    int t = w->widget_type;
    // sm_cl_unprot leaves these types out of its blanking pass. Its deselecting pass lists 5, 6, 7
    // and 9, so type 8 is left alone by both.
    return t == 5 || t == 6 || t == 7 || t == 8 || t == 9;
}
} // namespace

// Returns 1 or 0 for selected or not, and -1 when the field does not exist or its widget does not
// keep selections.
int select_state_get(int field_number, int occurrence)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = screen_widget_of(s, field_number);
    if (!w || !widget_selects(w))
        return -1;
    FIELD_REC *e = s->fields[field_number - 1];
    if (occurrence == 0)
        occurrence = elem_occurrence(e);
    GROUP_MEMBER *m = widget_group_member(w);
    // An occurrence outside sel_first to sel_last is answered without reading its flags, so that
    // range must take in each selected occurrence.
    if (m && (occurrence < m->sel_first || occurrence > m->sel_last))
        return 0;
    int k = occurrence_to_elem(occurrence, e);
    if (k < 0)
        return 0;
    if (k == 0)
        return sm_o_bitop(field_number, occurrence, BIT_TST, N_SELECTED) == 1 ? 1 : 0;
    // The flag of an element on the screen is read directly, and the range is brought up to date
    // with what was found.
    int on = (w->elements[k - 1].flags[2] & FB2_SELECTED) ? 1 : 0;
    group_range_update(w, occurrence, on);
    return on;
}

// Returns the member number of the nth selection, or 0 if there are fewer. Members are counted by
// occurrence across the widgets: with widgets of 3 and 4 occurrences, and the third of the first
// and the second of the second selected, n = 2 gives member 5.
int group_nth_selected(GROUP_REC *g, int n)
{
    if (!g || n < 1)
        return 0;
    CurrentScreen current(g->h.owner);
    struct Walk {
        int wanted;
        int member;
        int found;
    } walk{n, 0, 0};
    group_member_widgets(
        g,
        [](WIDGET_REC *w, void *user) {
            auto *wk = static_cast<Walk *>(user);
            int count = member_occurrences(w);
            for (int occ = 1; occ <= count; ++occ) {
                ++wk->member;
                if (select_state_get(widget_fldno(w), occ) == 1 && --wk->wanted == 0) {
                    wk->found = wk->member;
                    return 1;
                }
            }
            return 0;
        },
        &walk);
    return walk.found;
}

int group_selection_count(GROUP_REC *g)
{
    // A group that must keep one selection is counted as 1 without a look at its members.
    if (keeps_one(g))
        return 1;
    int n = 0;
    // Each round walks the group again from its first member, so the cost grows with members times
    // selections.
    while (group_nth_selected(g, n + 1))
        ++n;
    return n;
}

int dataref_group_selection_count(DATA_REF *ref)
{
    GROUP_REC *g = group_of(ref);
    return g ? group_selection_count(g) : 0;
}

int group_max_selections(GROUP_REC *g) { return (g->group_flags & GP_SINGLE) ? 1 : g->total_occurrences; }

void group_reset_selection(GROUP_REC *g)
{
    CurrentScreen current(g->h.owner);
    int saved = bit_state().clear_protection;
    // A mask of 0 lets the reset reach clear-protected members too. The caller's mask is put back
    // afterwards, whether or not a reset function is set.
    bit_state().clear_protection = 0;
    if (auto reset = array_state().cells.group_reset)
        reset(g);
    bit_state().clear_protection = saved;
}

// Returns a reference, so assigning to it installs the function that group_reset_selection calls.
group_reset_fn &group_reset_cell() { return array_state().cells.group_reset; }

extern "C" int sm_select(const char *name, int member)
{
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve(&ref, name, 0, 0, 0, DR_POSITION);
    GROUP_REC *g = group_of(r);
    int result;
    if (g && (g->group_flags & GP_SINGLE)) {
        // The old selection is looked up before the new one is set, because afterwards the walk
        // could find either of them. It is cleared only after a result of 0, so a bad member
        // number, which gives -1, does not empty the group.
        int previous = group_nth_selected(g, 1);
        result = group_select_op(r, member, BIT_SET);
        if (result == 0 && previous)
            group_select_op(r, previous, BIT_CLR);
    } else {
        result = group_select_op(r, member, BIT_SET);
    }
    dataref_release(&ref, 0);
    return result;
}

extern "C" int sm_deselect(const char *name, int member)
{
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve(&ref, name, 0, 0, 0, DR_POSITION);
    GROUP_REC *g = group_of(r);
    // A group that must keep one selection refuses with -1; there the choice changes only by
    // selecting another member.
    int result = g && keeps_one(g) ? -1 : group_select_op(r, member, BIT_CLR);
    dataref_release(&ref, 0);
    return result;
}

extern "C" int sm_isselected(const char *name, int member) { return by_name(name, member, BIT_TST); }

// Returns the number of fields blanked in the first pass; deselected members are not counted.
extern "C" int sm_cl_unprot(void)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return 0;
    int spare = bit_state().clear_protection;
    FIELD_REC *cur = s->cur_field;
    if (cur && !widget_group_member(cur->widget) &&
        !fldno_occurrence_test(cur->field_no, elem_occurrence(cur), N_EPROTECT_BIT))
        sm_o_gofield(cur->field_no, 0);
    int cleared = 0;
    for (int i = 1; i <= s->field_count; ++i) {
        FIELD_REC *e = s->fields[i - 1];
        WIDGET_REC *w = e->widget;
        if (selection_kind(w))
            continue;
        // Work that concerns the whole widget, the shift offset and the array, is done once, at
        // its first element.
        bool first = e == &w->elements[0];
        if (first) {
            if (SHIFT_INFO *sh = widget_shift(w)) {
                // A right-justified field shows its end: a full length of 30 in an element of 10
                // gives offset 20. Others, and fields that do not shift, go to 0.
                int top = sh->full_length - w->elem_length;
                sh->offset = static_cast<uint16_t>((e->flags[2] & FB2_RTJUST) && top > 0 ? top : 0);
                widget_shift_indicator_update(w);
            }
            if (ARRAY_INFO *info = widget_array(w))
                array_clear(info, 0);
        }
        bool wrap = e->flags[1] & 0x40;
        // A wrapped widget is blanked through its first element only. With a mask of 0 protection
        // is not tested at all.
        if ((!wrap || first) && (spare == 0 || !elem_protection_bits(e, spare))) {
            sm_putfield(i, nullptr);
            ++cleared;
        }
    }
    for (int i = 1; i <= s->field_count; ++i) {
        FIELD_REC *e = s->fields[i - 1];
        WIDGET_REC *w = e->widget;
        int t = w->widget_type;
        if (e != &w->elements[0] || !(t == 5 || t == 6 || t == 7 || t == 9))
            continue;
        if (spare && elem_protection_bits(e, spare))
            continue;
        if (ARRAY_INFO *info = widget_array(w)) {
            int n = array_count(info);
            // The operation is a toggle, so the state must be tested first; an unselected
            // occurrence would otherwise become selected.
            for (int occ = 1; occ <= n; ++occ)
                if ((spare == 0 || !fldno_occurrence_test(i, occ, spare)) && select_state_get(i, occ) == 1)
                    sm_o_bitop(i, occ, BIT_TOGL, N_SELECTED);
        } else {
            for (int k = 0; k < w->elem_count; ++k) {
                FIELD_REC *x = &w->elements[k];
                if ((spare == 0 || !(x->flags[2] & N_CPROTECT_BIT)) && (x->flags[2] & FB2_SELECTED))
                    sm_bitop(x->field_no, BIT_TOGL, N_SELECTED);
            }
        }
    }
    // This comes last because the pass above may have emptied a group that must keep one
    // selection. Its first field is then selected; first_member counts from 0, field numbers from
    // 1.
    for (int slot = 1; slot < s->group_count; ++slot) {
        GROUP_REC *g = s->groups[slot];
        if (!g || g->member_count == 0 || !keeps_one(g) || group_nth_selected(g, 1))
            continue;
        if (g->first_member >= 0 && g->first_member < s->field_count)
            sm_o_bitop(g->first_member + 1, 1, BIT_TOGL, N_SELECTED);
    }
    return cleared;
}
