/*
 * groupxfer.cpp - field groups carried between the current screen and their
 * twin groups in the blocks: a group travels as the member numbers of its
 * selections, stored one by one into the other group's occurrences.
 */
#include <algorithm>
#include <string>

#include "bits.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/ldbint.h"

namespace {
/* A group the user changed (its modified tag) keeps its selections when
   refilled with a non-zero mode, as a modified field occurrence does. */
enum { GF_MDT = 0x40, GP_ZERO_OR_ONE = 16 };

bool keeps_one(const GROUP_REC *g) { return (g->group_flags & GP_SINGLE) && !(g->group_flags & GP_ZERO_OR_ONE); }

/* The twin group of a screen group, in the request's block or in the
   newest active block holding one. */
GROUP_REC *twin_group(const LdbTransfer &request, GROUP_REC *g)
{
    const char *name = group_name_get(g);
    if (!name || !*name)
        return nullptr;
    SCREEN_REC *block = request.block;
    int index = 0;
    return ldb_group_find(name, &block, &index) ? block->groups[index] : nullptr;
}

/* Stores into occurrences 1..max(s, t) of `to` the selected member numbers
   of `from` (an empty text past t). `s` is what `to` held, m the smaller
   maximum of the two; false when a store failed. */
bool selections_copy(GROUP_REC *from, GROUP_REC *to, int s)
{
    int m = group_max_selections(to);
    int other = group_max_selections(from);
    if (other < m) {
        m = other;
        s = std::min(s, m);
    }
    int t = std::clamp(group_selection_count(from), 0, std::max(m, 0));
    DATA_REF ref{};
    if (!dataref_of_object(&ref, to, 1, DR_POSITION, 0))
        return true;
    bool ok = true;
    for (int k = 1; k <= std::max(s, t); ++k) {
        int member = k <= t ? group_nth_selected(from, k) : 0;
        if (!dataref_set_occurrence(&ref, k, DR_WRITE))
            continue;
        std::string value = member > 0 ? std::to_string(member) : "";
        if (dataref_store(&ref, value.c_str()) < 0)
            ok = false;
    }
    dataref_release(&ref, 0);
    return ok;
}
} // namespace

void ldb_fill_groups(LdbTransfer &request, SCREEN_REC *screen)
{
    for (int i = 1; i < screen->group_count; ++i) {
        GROUP_REC *g = screen->groups[i];
        if (!g || (request.mode && (g->group_flags & GF_MDT)))
            continue;
        GROUP_REC *twin = twin_group(request, g);
        if (!twin)
            continue;
        if (request.mode && group_nth_selected(g, 1) > (keeps_one(g) ? 1 : 0))
            continue;
        if (request.mode == 0 && !keeps_one(g))
            group_reset_selection(g);
        selections_copy(twin, g, group_selection_count(g));
    }
}

void ldb_store_groups(LdbTransfer &request, SCREEN_REC *screen)
{
    for (int i = 1; i < screen->group_count; ++i) {
        GROUP_REC *g = screen->groups[i];
        GROUP_REC *twin = g ? twin_group(request, g) : nullptr;
        if (!twin || (twin->h.owner->flags & SF_LDB_RDONLY))
            continue;
        int held = group_selection_count(twin);
        group_reset_selection(twin);
        if (!selections_copy(g, twin, held))
            request.error = LDB_STORE_FAILED;
    }
}
