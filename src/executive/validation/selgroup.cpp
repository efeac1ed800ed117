/*
 * selgroup.cpp - choices made of selection widgets: kinds, selecting and
 * toggling, walking a group's members in member order, the default
 * selection, and a group's value as data.
 */
#include "selgroup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

namespace {

// Keeps the selections of radio buttons, check boxes, toggles and list boxes, alone or in groups,
// as the N_SELECTED bit of each occurrence. field_selection_kind says how many items may be
// chosen, and field_select_item applies that rule. group_members_walk is the shared engine:
// finding, clearing and counting selections are callbacks passed to it. It works on the current
// screen, so functions given a group first make the group's owner current through Switch.
enum { WT_PLAIN = 0, WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7, WT_LIST_BOX = 9 };
enum { VALUE_MAX = 272 };

SCREEN_REC *current() { return model().current_screen; }

int group_kind(const GROUP_REC *g)
{
    // Tested first, so a group carrying both flags counts as zero-or-one.
    if (g->group_flags & GP_ZERO_OR_ONE)
        return SEL_ZERO_OR_ONE;
    return (g->group_flags & GP_SINGLE) ? SEL_EXACTLY_ONE : SEL_ANY;
}

// Any answer other than 1 from the bit operation counts as not selected.
bool selected(int field, int occurrence) { return sm_o_bitop(field, occurrence, BIT_TST, N_SELECTED) == 1; }

/* Items a widget contributes to its group. */
int item_count(WIDGET_REC *w)
{
    if (GROUP_MEMBER *m = widget_group_member(w))
        return m->share;
    return widget_max_occurrences(w);
}

// Makes a screen current for a scope and puts the earlier one back on every way out. A null screen
// leaves the current one in place.
struct Switch {
    SCREEN_REC *saved;
    explicit Switch(SCREEN_REC *s) : saved(current())
    {
        if (s)
            model().current_screen = s;
    }
    ~Switch() { model().current_screen = saved; }
};

/* The group index of a widget's choice: its group's, or 0 for an
   ungrouped radio button. */
int choice_of(SCREEN_REC *s, WIDGET_REC *w)
{
    GROUP_MEMBER *m = widget_group_member(w);
    if (!m)
        return 0;
    // Starts at 1 because index 0 stands for the ungrouped radio buttons.
    for (int i = 1; i < s->group_count; ++i)
        if (s->groups[i] == m->group)
            return i;
    return 0;
}

struct Found {
    int field, occurrence;
};

// Answering 1 ends the walk, so the record holds the first item reached.
int first_found(int field, int occurrence, void *data)
{
    *static_cast<Found *>(data) = {field, occurrence};
    return 1;
}

} // namespace

// Membership decides first: a grouped widget takes its group's kind. On its own a radio button is
// exactly-one, a toggle or check box is free, and a list box needs its option extension to be
// selectable.
int field_selection_kind(WIDGET_REC *w)
{
    if (!w)
        return SEL_NONE;
    GROUP_MEMBER *m = widget_group_member(w);
    switch (w->widget_type) {
    case WT_PLAIN: return m ? group_kind(m->group) : SEL_NONE;
    case WT_TOGGLE:
    case WT_CHECK: return m ? group_kind(m->group) : SEL_ANY;
    case WT_RADIO: return m ? group_kind(m->group) : SEL_EXACTLY_ONE;
    case WT_LIST_BOX:
        if (m)
            return group_kind(m->group);
        return ext_block_find(w->h.extensions, EXT_WIDGET_OPTION) ? SEL_ANY : SEL_NONE;
    default: return SEL_NONE;
    }
}

int field_in_radio_group(FIELD_REC *e) { return e && field_selection_kind(e->widget) == SEL_EXACTLY_ONE; }
int field_in_check_group(FIELD_REC *e) { return e && field_selection_kind(e->widget) == SEL_ANY; }

int field_selected_bit_op(int field, int occurrence, int op) { return sm_o_bitop(field, occurrence, op, N_SELECTED); }

// Answers 0 when the item was newly selected, 1 when it was already selected, and -1 when it
// cannot be selected. Occurrence 0 means the one the element shows.
int field_select_item(int field, int occurrence)
{
    SCREEN_REC *s = current();
    if (!s || field < 1 || field > s->field_count)
        return -1;
    FIELD_REC *e = s->fields[field - 1];
    WIDGET_REC *w = e->widget;
    int kind = field_selection_kind(w);
    if (kind == SEL_NONE)
        return -1;
    int base = widget_fldno(w);
    int occ = occurrence ? occurrence : elem_occurrence(e);
    if (selected(base, occ)) {
        // Choosing the selected item again clears it, except where one item must remain selected.
        if (kind == SEL_EXACTLY_ONE)
            return 1;
        field_selected_bit_op(base, occ, BIT_TOGL);
        return 1;
    }
    // The old choice is cleared before the new one is set. In the other order the walk could find
    // the new item first and clear that instead.
    if (kind == SEL_ZERO_OR_ONE || kind == SEL_EXACTLY_ONE) {
        Found was{0, 0};
        if (group_members_walk(choice_of(s, w), first_found, &was, WALK_SELECTED) > 0)
            field_selected_bit_op(was.field, was.occurrence, BIT_TOGL);
    }
    field_selected_bit_op(base, occ, BIT_TOGL);
    return 0;
}

int group_members_walk(int index, member_fn fn, void *data, int flags)
{
    SCREEN_REC *s = current();
    // Index 0 stays valid on a screen without groups.
    if (!s || index < 0 || index >= (s->group_count > 0 ? s->group_count : 1))
        return -1;
    GROUP_REC *g = index ? s->groups[index] : nullptr;
    if (index && (!g || g->member_count <= 0))
        return 0;
    int first = g ? g->first_member : 0, last = g ? g->last_member : s->field_count - 1;
    int member = 0;
    for (int i = first; i <= last && i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        WIDGET_REC *w = e->widget;
        // A widget is visited once, at its first element; its occurrences are handled by the inner
        // loop.
        if (e != &w->elements[0])
            continue;
        GROUP_MEMBER *m = widget_group_member(w);
        if (g ? (!m || m->group != g) : (m || w->widget_type != WT_RADIO))
            continue;
        int items = item_count(w);
        int from = 1, to = widget_array(w) ? widget_num_occurs(w) : w->elem_count;
        if (to > items)
            to = items;
        if ((flags & WALK_SELECTED) && m) {
            // No selection recorded for this widget. Its items are still added, so that later
            // member numbers do not shift.
            if (m->sel_first <= 0) {
                member += items;
                continue;
            }
            from = m->sel_first;
            to = m->sel_last < to ? m->sel_last : to;
        }
        if (flags & WALK_FIRST_ITEM)
            to = from;
        // The bounds are fixed before the loop, so a callback that clears selections does not
        // change them.
        for (int o = from; o <= to; ++o) {
            // fldno_of_occurrence gets a pointer, so it works on a copy and o keeps the occurrence
            // for the callback.
            int shown_occurrence = o;
            int shown = fldno_of_occurrence(e->field_no, &shown_occurrence);
            int field = shown > 0 ? shown : e->field_no;
            if ((flags & WALK_SELECTED) && !selected(e->field_no, o))
                continue;
            if (fn(field, o, data))
                return member + o;
        }
        // Adds the full share, even if fewer occurrences exist now. After a widget with a share of
        // 3, occurrence 2 of the next is member 5.
        member += items;
    }
    return 0;
}

int group_members_walk_on(SCREEN_REC *s, int index, member_fn fn, void *data, int flags)
{
    Switch to(s);
    return group_members_walk(index, fn, data, flags);
}

// Answers the field's index from 0, so field 7 gives 6, with its occurrence in *occurrence; both
// are -1 when nothing is selected.
int group_find_selected(GROUP_REC *g, int *occurrence)
{
    SCREEN_REC *s = g ? g->h.owner : nullptr;
    if (occurrence)
        *occurrence = -1;
    if (!s)
        return -1;
    int index = 0;
    for (int i = 1; i < s->group_count; ++i)
        if (s->groups[i] == g)
            index = i;
    Found f{0, 0};
    // Index 0 must be refused here, or an unlisted group would be answered with an ungrouped radio
    // button.
    if (!index || group_members_walk_on(s, index, first_found, &f, WALK_SELECTED) <= 0)
        return -1;
    if (occurrence)
        *occurrence = f.occurrence;
    return f.field - 1;
}

int group_default_select(int index)
{
    SCREEN_REC *s = current();
    if (!s)
        return -1;
    GROUP_REC *g = index > 0 && index < s->group_count ? s->groups[index] : nullptr;
    if (!g || g->member_count <= 0)
        return 0;
    bool one = group_kind(g) == SEL_EXACTLY_ONE;
    int first = g->first_member + 1;
    // An exactly-one group whose first item is already selected is left as it is.
    if (one && selected(first, 1))
        return 0;
    struct Kept {
        bool any;
    } kept{false};
    // Clears the selected items but keeps those with N_CPROTECT set. The lambda captures nothing,
    // since member_fn is a plain function pointer, so the result travels through data.
    group_members_walk(
        index,
        [](int field, int occurrence, void *data) {
            if (sm_o_bitop(field, occurrence, BIT_TST, N_CPROTECT) == 1)
                static_cast<Kept *>(data)->any = true;
            else
                field_selected_bit_op(field, occurrence, BIT_CLR);
            return 0;
        },
        &kept, WALK_SELECTED);
    // A protected selection that was kept takes the place of the default, so a second item is not
    // selected.
    if (one && !kept.any)
        field_selected_bit_op(first, 1, BIT_SET);
    return 0;
}

DATA_REF *group_ref_value(DATA_REF *ref, int occurrence)
{
    if (!ref || dataref_base_kind(ref) != DR_GROUP)
        return nullptr;
    auto *g = static_cast<GROUP_REC *>(ref->object);
    if (occurrence == 0)
        occurrence = 1;
    // A free group has a value for each possible selection, the other kinds just one.
    int most = group_kind(g) == SEL_ANY ? g->total_occurrences : 1;
    if (occurrence < 0 || occurrence > (most > 0 ? most : 1))
        return nullptr;
    SCREEN_REC *s = g->h.owner;
    int index = 0;
    for (int i = 1; s && i < s->group_count; ++i)
        if (s->groups[i] == g)
            index = i;
    struct Nth {
        int wanted;
    } nth{occurrence};
    // Counts selected items down to the wanted one. For occurrence 2, wanted goes 2, 1, 0 and the
    // walk stops at the second selected item, giving its member number, or 0 if there are fewer.
    int member = index ? group_members_walk_on(s, index, [](int, int, void *data) {
        return --static_cast<Nth *>(data)->wanted == 0 ? 1 : 0;
    }, &nth, WALK_SELECTED) : 0;
    if (member < 0)
        member = 0;
    char value[VALUE_MAX];
    // Precision 0 prints a zero as no digits, so no selection becomes blanks: with length 3,
    // member 12 gives " 12" and member 0 three spaces.
    std::snprintf(value, sizeof value, "%*.0d", static_cast<int>(ref->length), member);
    char *text = static_cast<char *>(sm_fmalloc(std::strlen(value) + 1));
    // Returning before the old text is freed leaves the reference unchanged when memory runs out.
    if (!text)
        return nullptr;
    std::strcpy(text, value);
    if (ref->ref_flags & RF_OWNS_TEXT)
        sm_ffree(ref->text);
    ref->text = text;
    ref->ref_flags |= RF_OWNS_TEXT;
    ref->occurrence = occurrence;
    return ref;
}

// Treats the texts as member numbers, with null or blank as 0. Answers 0 when they are equal and 1
// when they differ, whether or not the select succeeded.
int group_ref_store(DATA_REF *ref, const char *text)
{
    if (!ref || dataref_base_kind(ref) != DR_GROUP)
        return -1;
    auto *g = static_cast<GROUP_REC *>(ref->object);
    int old_member = ref->text ? std::atoi(ref->text) : 0;
    int new_member = text ? std::atoi(text) : 0;
    if (old_member == new_member)
        return 0;
    const char *name = group_name_get(g);
    Switch to(g->h.owner);
    int chosen = new_member > 0 ? sm_select(name, new_member) : -1;
    // The old member is deselected once the new one is chosen, or when the new value is 0 and the
    // group may be empty. A failed select leaves the old choice alone.
    if ((chosen >= 0 || (new_member == 0 && group_kind(g) != SEL_EXACTLY_ONE)) && old_member > 0)
        sm_deselect(name, old_member);
    return 1;
}

/* A group's reset, on whichever screen holds the group. */
void group_reset_default(GROUP_REC *g)
{
    SCREEN_REC *s = g ? g->h.owner : nullptr;
    for (int i = 1; s && i < s->group_count; ++i)
        if (s->groups[i] == g) {
            // group_default_select looks up the index on the current screen, so the owner must be
            // current until it returns.
            Switch to(s);
            group_default_select(i);
            return;
        }
}
