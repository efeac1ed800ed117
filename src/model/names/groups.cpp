/*
 * groups.cpp - field groups: members, names, shares, and occurrence
 * conversions between fields and groups on the current screen.
 */
#include "korv/model/groups.h"

#include <cstring>

#include "korv/model/edits.h"
#include "korv/model.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"

// Finds field groups by name and converts between occurrences of a group and occurrences of its
// member widgets. Group occurrences run through the members in field order, each member taking up
// as many as its share, so both conversions walk group_member_widgets and count shares. The shares
// must have been set by group_shares_compute beforehand. The sm_ functions work on the current
// screen and wrap gtof_core and ftog_core.
const char *group_name_get(GROUP_REC *group) { return obj_name(group); }

int group_index_by_name_on(const char *name, SCREEN_REC *s)
{
    if (!s || !name)
        return 0;
    // Slot 0 is skipped, which leaves 0 free to mean not found. Of two groups with one name the
    // lower slot wins.
    for (int i = 1; i < s->group_count; ++i) {
        const char *n = group_name_get(s->groups[i]);
        if (n && std::strcmp(n, name) == 0)
            return i;
    }
    return 0;
}

int group_index_by_name(const char *name)
{
    return group_index_by_name_on(name, model().current_screen);
}

GROUP_REC *group_find_by_name(const char *name, SCREEN_REC *s)
{
    int slot = group_index_by_name_on(name, s);
    return slot ? s->groups[slot] : nullptr;
}

GROUP_MEMBER *widget_group_member(WIDGET_REC *w)
{
    // The bit test spares widgets without it a search of their extension chain.
    if (!w || !(w->ext_bits & 4))
        return nullptr;
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
    return b ? ext_data<GROUP_MEMBER>(b) : nullptr;
}

// Calls fn once per member widget in field order. A nonzero result from fn ends the walk and is
// returned, which is how the conversions stop at their target; 0 means the walk ran to the end.
int group_member_widgets(GROUP_REC *g, int (*fn)(WIDGET_REC *, void *), void *user)
{
    SCREEN_REC *s = g->h.owner;
    for (int f = g->first_member; f <= g->last_member && f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        // An array has a field for each element, and only the first one passes, so the array is
        // visited once.
        if (e != &e->widget->elements[0])
            continue;
        GROUP_MEMBER *m = widget_group_member(e->widget);
        // The range from first to last member may also hold widgets of other groups or of none.
        if (!m || m->group != g)
            continue;
        if (int r = fn(e->widget, user))
            return r;
    }
    return 0;
}

int member_occurrences(WIDGET_REC *w)
{
    // The share is used rather than the widget's maximum because group_shares_compute may have
    // capped it.
    if (GROUP_MEMBER *m = widget_group_member(w))
        return m->share;
    return widget_max_occurrences(w);
}

void group_shares_compute(GROUP_REC *g)
{
    // Cleared before the member test, so a group without members ends at 0 and the cap below never
    // divides by zero.
    g->total_occurrences = 0;
    if (g->member_count <= 0)
        return;
    group_member_widgets(
        g,
        [](WIDGET_REC *w, void *user) {
            auto *group = static_cast<GROUP_REC *>(user);
            /* Capped so that the shares of all members stay within 31 bits. */
            int cap = 2147483647 / group->member_count;
            // With 3 members the cap is 715827882, and three full shares add up to 2147483646.
            int share = widget_max_occurrences(w);
            if (share > cap)
                share = cap;
            widget_group_member(w)->share = share;
            // Summed in 64 bits and clamped, so the total cannot overflow whatever the number of
            // widgets visited.
            int64_t total = static_cast<int64_t>(group->total_occurrences) + share;
            group->total_occurrences = total > 2147483647 ? 2147483647 : static_cast<int32_t>(total);
            return 0;
        },
        g);
}

// Finds the member that holds a group occurrence by taking off shares until the rest fits. With
// shares of 3 and 5, group occurrence 6 leaves 3 after the first member and so is occurrence 3 of
// the second. A bad slot, or an occurrence past the last share, returns 0.
int gtof_core(int slot, int group_occurrence, int *occurrence_out)
{
    SCREEN_REC *s = model().current_screen;
    *occurrence_out = 0;
    if (!s || slot < 1 || slot >= s->group_count)
        return 0;
    struct Walk {
        // Group occurrences below 1 are taken as the first.
        int remaining;
        WIDGET_REC *holder;
    } walk{group_occurrence < 1 ? 1 : group_occurrence, nullptr};
    group_member_widgets(
        s->groups[slot],
        [](WIDGET_REC *w, void *user) {
            auto *wk = static_cast<Walk *>(user);
            int count = member_occurrences(w);
            if (wk->remaining > count) {
                wk->remaining -= count;
                return 0;
            }
            wk->holder = w;
            return 1;
        },
        &walk);
    if (!walk.holder)
        return 0;
    int occurrence = walk.remaining;
    // Sets occurrence to 0 when the element is on show; otherwise the number stays and the field
    // returned is the array's first or last element.
    int fldno = fldno_of_occurrence(widget_fldno(walk.holder), &occurrence);
    *occurrence_out = occurrence;
    return fldno;
}

// The inverse of gtof_core: adds up the shares of the members ahead of the widget. With shares of
// 3 and 5, occurrence 3 of the second member is group occurrence 6. Returns the group's number, or
// 0 when the field, the occurrence or the membership is missing.
int ftog_core(int field_number, int occurrence, int *group_occurrence_out)
{
    *group_occurrence_out = 0;
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *w = screen_widget_of(s, field_number);
    if (!w || occurrence < 0 || occurrence > widget_max_occurrences(w))
        return 0;
    // Occurrence 0 stands for the one the given field shows at the moment, which depends on how
    // far the array is scrolled.
    if (occurrence == 0)
        occurrence = elem_occurrence(s->fields[field_number - 1]);
    GROUP_MEMBER *m = widget_group_member(w);
    if (!m)
        return 0;
    struct Walk {
        WIDGET_REC *target;
        int64_t before;
    } walk{w, 0};
    group_member_widgets(
        m->group,
        [](WIDGET_REC *member, void *user) {
            auto *wk = static_cast<Walk *>(user);
            if (member == wk->target)
                return 1;
            wk->before += member_occurrences(member);
            return 0;
        },
        &walk);
    int64_t total = walk.before + occurrence;
    *group_occurrence_out = total > 2147483647 ? 2147483647 : static_cast<int>(total);
    return m->group->group_no;
}

extern "C" int sm_i_gtof(const char *group_name, int group_occurrence, int *occurrence_out)
{
    // Lets callers pass null when they do not want the occurrence.
    int dummy;
    if (!occurrence_out)
        occurrence_out = &dummy;
    *occurrence_out = 0;
    return gtof_core(group_index_by_name(group_name), group_occurrence, occurrence_out);
}

// A positive slot comes from ftog_core, which has by then found a widget on the current screen, so
// that screen is used without a test.
static char *group_name_of_slot(int slot)
{
    if (slot <= 0)
        return nullptr;
    return const_cast<char *>(group_name_get(model().current_screen->groups[slot]));
}

extern "C" char *sm_o_ftog(int field_number, int occurrence, int *group_occurrence_out)
{
    int dummy;
    if (!group_occurrence_out)
        group_occurrence_out = &dummy;
    return group_name_of_slot(ftog_core(field_number, occurrence, group_occurrence_out));
}

extern "C" char *sm_ftog(int field_number, int *group_occurrence_out)
{
    return sm_o_ftog(field_number, 0, group_occurrence_out);
}

extern "C" char *sm_n_ftog(const char *name, int *group_occurrence_out)
{
    return sm_o_ftog(sm_n_fldno(name), 0, group_occurrence_out);
}

// The element counts positions on show, while sm_i_ftog counts occurrences of the whole array; the
// two differ once the array is scrolled.
extern "C" char *sm_e_ftog(const char *name, int element, int *group_occurrence_out)
{
    return sm_o_ftog(sm_e_fldno(name, element), 0, group_occurrence_out);
}

extern "C" char *sm_i_ftog(const char *name, int occurrence, int *group_occurrence_out)
{
    return sm_o_ftog(sm_n_fldno(name), occurrence, group_occurrence_out);
}
