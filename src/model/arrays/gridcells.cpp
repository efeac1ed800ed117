/*
 * gridcells.cpp - the cells through which the cursor and occurrence
 * insertion reach grids' current rows; reset with the arrays.
 */
#include "korv/model/arrays.h"

GridRowCells &grid_row_cells()
{
    static GridRowCells cells;
    return cells;
}
