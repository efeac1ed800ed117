/*
 * fsetstate.cpp - the cells of field settings.
 */
#include "fsetint.h"

FieldSetCells &fieldset_cells()
{
    static FieldSetCells cells;
    return cells;
}

void fieldset_state_reset() { fieldset_cells() = FieldSetCells{}; }
