/*
 * syncstate.h - process-wide state of synchronised groups: the cells of the
 * layers above, and the arrays collected by the temporary grouping.
 */
#ifndef KORV_SYNCSTATE_H
#define KORV_SYNCSTATE_H

#include <vector>

#include "korv/model/syncgroups.h"

struct SyncState {
    SyncCells cells;
    WIDGET_REC *pending_base = nullptr;  /* first array widget of the temporary grouping */
    SYNC_REC *pending_group = nullptr;   /* first group met among the pending arrays */
    std::vector<WIDGET_REC *> pending;   /* array widgets collected, in the order added */
};

SyncState &sync_state();
/* Test support: empties the cells and drops the pending arrays. */
void sync_state_reset();

/* The members of a group in ring order from its first array. */
std::vector<ARRAY_INFO *> sync_members(SYNC_REC *group);
/* Makes a widget a scrolling array for a group (its first array's flags
   and increment, when it has one); null on failure. */
ARRAY_INFO *sync_array_create(WIDGET_REC *widget, SYNC_REC *group);

#endif
