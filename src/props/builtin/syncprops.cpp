/*
 * syncprops.cpp - properties of synchronised-scrolling groups. The row's
 * argument tells the setting; sets go to the arrays layer's group service.
 */
#include <climits>

#include "builtin.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/request.h"
#include "syncargs.h"

namespace {

// Bit tested in the group's flags word; SYNC_CIRCULAR_ARG is the row argument for the same setting
// and is not a bit in that word.
enum : uint32_t { SYNC_CIRCULAR = 0x20 };

/* The arrays of the group's ring, in ring order, until fn answers true. */
template <class Fn> void each_member(SYNC_REC *g, Fn fn)
{
    const ARRAY_INFO *first = g->first_array;
    int guard = 0;
    // A group without arrays has a null first_array, so fn is not called. The walk also ends at a
    // null link, and guard bounds it if the links never lead back to first.
    for (const ARRAY_INFO *a = first; a && guard < INT_MAX; ++guard) {
        if (fn(a))
            return;
        // Stepping before the comparison lets a ring of one array be visited once.
        a = a->ring_next;
        if (a == first)
            return;
    }
}

int most_occurrences(SYNC_REC *g)
{
    int most = 0;
    each_member(g, [&](const ARRAY_INFO *a) {
        // The member's own screen is current only while its array is counted, then the previous
        // one is put back, so members on different screens can be compared. Arrays without a
        // widget are passed over, and a group with none gives 0.
        if (a->widget) {
            SCREEN_REC *previous = model().current_screen;
            model().current_screen = a->widget->h.owner;
            int n = array_count(widget_array(a->widget));
            model().current_screen = previous;
            most = n > most ? n : most;
        }
        return false;
    });
    return most;
}

} // namespace

int32_t prop_sync_get(PROP_REQUEST *r)
{
    auto *g = static_cast<SYNC_REC *>(r->object);
    r->type = PROP_T_INT;
    switch (prop_row_arg(r)) {
    case SYNC_ROWS: r->int_value = g->rows; return 0;
    case SYNC_MAXIMUM: r->int_value = g->maximum; return 0;
    case SYNC_INCREMENT: r->int_value = g->increment; return 0;
    case SYNC_CIRCULAR_ARG:
        r->type = PROP_T_BOOL;
        r->int_value = (g->flags & SYNC_CIRCULAR) != 0;
        return 0;
    case SYNC_OCCURRENCES: r->int_value = most_occurrences(g); return 0;
    case SYNC_MEMBER: {
        // Members count from 1 in ring order, and an element of 0 or less means the first. In a
        // ring of three, element 4 is never reached, so found stays null and the answer is
        // PR_E_PROP_ITEM.
        int wanted = r->element > 0 ? r->element : 1, n = 0;
        WIDGET_REC *found = nullptr;
        each_member(g, [&](const ARRAY_INFO *a) {
            if (++n == wanted)
                found = a->widget;
            return n == wanted;
        });
        return found ? sm_prop_return_objid(r, OBJ_WIDGET, found) : PR_E_PROP_ITEM;
    }
    default: return PR_E_PROP;
    }
}

int32_t prop_sync_set(PROP_REQUEST *r)
{
    auto *g = static_cast<SYNC_REC *>(r->object);
    int attribute = prop_row_arg(r);
    int value = r->int_value;
    switch (attribute) {
    case SYNC_ROWS: {
        // The group can show no more rows than its smallest member can hold, so that capacity is
        // the upper bound of the check.
        int most = sync_group_min_capacity(g);
        if (most < 1)
            most = INT_MAX; /* an empty group has no member to fit */
        int rc = sm_prop_range_check(r, 1, most);
        if (rc < 0)
            return rc;
        break;
    }
    case SYNC_MAXIMUM:
        if (value == 0)
            value = INT_MAX; /* no limit */
        break;
    case SYNC_INCREMENT:
    case SYNC_CIRCULAR_ARG: break;
    // SYNC_OCCURRENCES and SYNC_MEMBER end here: both are worked out from the ring and cannot be
    // stored.
    default: return PR_E_NO_SET;
    }
    return sync_group_set(g, attribute, value) ? PR_E_PROP_VAL : 0;
}
