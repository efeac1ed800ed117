/*
 * entrycells.cpp - the cells of data entry, and its bell.
 */
#include "entrycells.h"

#include "korv/display.h"
#include "korv/executive/fieldevents.h"

EntryCells &entry_cells()
{
    static EntryCells cells;
    return cells;
}

void entry_cells_reset() { entry_cells() = EntryCells{}; }

entry_tm_fn &entry_tm_field_event() { return entry_cells().services.field_event; }

void input_bell() { sm_bel(); }
