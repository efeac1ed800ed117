/*
 * fcells.cpp - the one set of cells to the services above the lowest layer.
 */
#include "korv/foundation/fcells.h"

FoundationCells &foundation_cells()
{
    static FoundationCells cells;
    return cells;
}
