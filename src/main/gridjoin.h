/*
 * gridjoin.h - a grid's settings and current row as data entry and
 * validation ask for them.
 */
#ifndef KORV_MAIN_GRIDJOIN_H
#define KORV_MAIN_GRIDJOIN_H

struct BOX_REC;
struct FIELD_REC;
struct WIDGET_REC;

namespace join {
/* The grid's no_validation setting: 1 set, 0 not or no grid record. */
int grid_no_validation(BOX_REC *grid);
/* The grid's first column in column order, or null. */
WIDGET_REC *grid_first_column(BOX_REC *grid);
/* The row made the grid's current row (repainted with the old one). */
void grid_row_set(BOX_REC *grid, int row);
/* The screen column where a grid column's cell starts, -1 for an element
   of no grid. */
int grid_cell_start(FIELD_REC *element);
/* Shrinking: the grid resized to show rows data rows and columns width
   wide (row titles not counted), cut to what its rectangle fits; non-zero
   when it changed. */
int grid_fit(BOX_REC *grid, int rows, int width);
} // namespace join

#endif
