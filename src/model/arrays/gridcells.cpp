/*
 * gridcells.cpp - the cells through which the cursor and occurrence
 * insertion reach grids' current rows, filled by the grid layer.
 */
#include "arraystate.h"
#include "cursor.h"
#include "korv/model/arrays.h"

void grid_row_cells_set(void (*current_cell)(WIDGET_REC *widget, int occurrence),
                        void (*row_shift)(WIDGET_REC *widget, int first, int count))
{
    cursor_state().cells.grid_current_cell = current_cell;
    array_state().cells.grid_current_row_shift = row_shift;
}
