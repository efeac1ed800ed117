/*
 * entrycells.cpp - the cells of data entry, and the bell rung through them.
 */
#include "entrycells.h"

EntryCells &entry_cells()
{
    static EntryCells cells;
    return cells;
}

void entry_cells_reset() { entry_cells() = EntryCells{}; }

void input_bell()
{
    if (auto bell = entry_cells().services.bell)
        bell();
}
