/*
 * syncpending.cpp - the temporary grouping of the transaction manager: the
 * arrays of a table view are collected while a select runs and then made
 * to scroll as one group.
 */
#include <new>

#include "arraystate.h"
#include "syncstate.h"

// The object is built on the first call and lives until the process ends, so each caller works on
// the same pending list and cells.
SyncState &sync_state()
{
    static SyncState state;
    return state;
}

// Assigns over the existing object, so references obtained earlier from sync_state() or
// sync_cells() stay valid and see the emptied state.
void sync_state_reset() { sync_state() = SyncState{}; }

SyncCells &sync_cells() { return sync_state().cells; }

namespace {
// Only forgets the pointers: an array that sync_pending_add() created on a widget stays attached
// to it.
void pending_drop()
{
    SyncState &st = sync_state();
    st.pending.clear();
    st.pending_base = nullptr;
    st.pending_group = nullptr;
}

/* Every array of a ring (or of a group) added to g; the widgets are taken
   first because adding rebuilds the rings. */
void ring_add(SYNC_REC *g, ARRAY_INFO *from)
{
    std::vector<WIDGET_REC *> widgets;
    ARRAY_INFO *a = from;
    do {
        widgets.push_back(a->widget);
        a = a->ring_next;
    } while (a != from);
    for (WIDGET_REC *w : widgets)
        sync_group_add_array(g, w);
}
} // namespace

int sync_pending_add(WIDGET_REC *w)
{
    SyncState &st = sync_state();
    try {
        // Reserving first means the push_back below cannot run out of memory after an array has
        // been created for w.
        st.pending.reserve(st.pending.size() + 1);
    } catch (const std::bad_alloc &) {
        return SYNC_REFUSED;
    }
    ARRAY_INFO *info = widget_array(w);
    if (!st.pending_base) {
        if (!info && !(info = sync_array_create(w, nullptr)))
            return SYNC_REFUSED;
        st.pending_base = w;
    }
    ARRAY_INFO *base = widget_array(st.pending_base);
    // Grouped arrays are given the same first occurrence, so their element counts must agree: with
    // a base of 10 elements, a widget of 8 is turned down.
    if (!base || w->elem_count != st.pending_base->elem_count)
        return SYNC_NO_ROOM;
    if (!info) {
        info = array_info_attach(w, w->elem_count, base->flags, base->scroll_increment);
        if (!info)
            return SYNC_REFUSED;
        if (array_scroll_init(info) < 0) {
            array_info_free(info);
            return SYNC_REFUSED;
        }
    } else if (w != st.pending_base && ((info->flags ^ base->flags) & AF_CIRCULAR)) {
        // The exclusive or leaves AF_CIRCULAR set when just one of the two arrays is circular; a
        // newly attached array copies the base's flags and needs no such test.
        return SYNC_NO_ROOM;
    }
    st.pending.push_back(w);
    if (!st.pending_group && info->sync_group)
        st.pending_group = info->sync_group;
    return 0;
}

int sync_pending_finish(int discard)
{
    SyncState &st = sync_state();
    if (discard || !st.pending_base) {
        pending_drop();
        return 0;
    }
    SYNC_REC *g = st.pending_group;
    if (!g && !(g = sync_group_new_unique(st.pending_base->h.owner))) {
        pending_drop();
        return SYNC_REFUSED;
    }
    int rc = 0;
    try {
        for (WIDGET_REC *w : st.pending) {
            ARRAY_INFO *info = widget_array(w);
            if (!info)
                continue;
            if (!info->sync_group)
                ring_add(g, info);
            else if (info->sync_group != g && info->sync_group->first_array)
                ring_add(g, info->sync_group->first_array);
        }
    } catch (const std::bad_alloc &) {
        // Arrays added before memory ran out stay in g; nothing is rolled back.
        rc = SYNC_REFUSED;
    }
    pending_drop();
    return rc;
}
