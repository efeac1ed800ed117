/*
 * groupsel.cpp - field groups for the platform, read from the screen
 * model and selected through the executive's selection rules.
 */
#include "groupsel.h"

#include <algorithm>
#include <new>
#include <vector>

#include "korv/executive/dragsel.h"
#include "korv/executive/fieldforms.h"
#include "korv/model/groups.h"
#include "korv/model/screen.h"

namespace {
// Answers the platform's questions about field groups and passes a list's selection on to the
// executive. Group data is read straight from the screen's group table, while finding the selected
// member and changing a selection go through the executive's functions.
enum { NOT_ANSWERED = -1 };
}

int sm_pi_group_inquire(SCREEN_REC *screen, const char *name, int code)
{
    int index = screen && name ? group_index_by_name_on(name, screen) : -1;
    // Slot 0 is refused along with negative and too large indexes, so the first usable group is
    // number 1.
    if (index < 1 || index >= screen->group_count || !screen->groups[index])
        return NOT_ANSWERED;
    const GROUP_REC *g = screen->groups[index];
    return code == PI_GP_FLAGS ? g->group_flags : code == PI_GP_NOCCS ? g->total_occurrences : NOT_ANSWERED;
}

int sm_pi_group_selected(GROUP_REC *group, int *occurrence)
{
    int index = group_find_selected(group, occurrence);
    // Shifted by one so that 0 can mean no selection: member index 0 is answered as 1.
    return index >= 0 ? index + 1 : 0;
}

int sm_pi_field_selection_apply(SCREEN_REC *, FIELD_REC *field, int count, const int *occurrences)
{
    if (!field || !field->widget || count < 0 || (count > 0 && !occurrences))
        return 0;
    try {
        /* the executive looks occurrences up in order */
        std::vector<int> sorted(occurrences, occurrences + count);
        std::sort(sorted.begin(), sorted.end());
        int none = 0;
        // An empty vector may hand out a null data pointer, so a count of 0 goes with the address
        // of a dummy instead.
        return selection_range_set(field, RANGE_SET, 1, count, sorted.empty() ? &none : sorted.data()) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}
