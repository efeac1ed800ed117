/*
 * entrycells.cpp - the cells of data entry, and its bell.
 */
#include "entrycells.h"

#include "korv/display.h"

EntryCells &entry_cells()
{
    static EntryCells cells;
    return cells;
}

void entry_cells_reset() { entry_cells() = EntryCells{}; }

void input_bell() { sm_bel(); }
