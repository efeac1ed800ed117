/*
 * propstate.cpp - the state records of the property system and their resets.
 */
#include "propstate.h"
#include "guiprops.h"
#include "webprops.h"

#include "apppropstate.h"
#include "fontdesc.h"

#include "korv/foundation.h"
#include "korv/props/cells.h"
#include "korv/props/fio.h"

// Each accessor hands out one static record, built at its first call, so callers share it. A reset
// assigns a newly built value over the record, and references already handed out stay valid.
FamilyState &family_state()
{
    static FamilyState state;
    return state;
}

void family_state_reset()
{
    // The record only points to the table, so it is freed before the assignment drops the pointer.
    sm_ffree(family_state().table);
    family_state() = FamilyState{};
}

RequestState &request_state()
{
    static RequestState state;
    return state;
}

void request_state_reset() { request_state() = RequestState{}; }

PropCells &prop_cells()
{
    static PropCells cells;
    return cells;
}

void props_reset()
{
    objid_state_reset();
    family_state_reset();
    request_state_reset();
    prop_cells() = PropCells{};
    app_prop_state_reset();
    font_state_reset();
    fio_reset();
    gui_prop_state_reset();
    web_prop_state_reset();
}
