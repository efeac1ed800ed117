/*
 * gridservices.h - what data entry and validation ask of grids. A grid is
 * a group box whose columns are array widgets; the grid layer sits above
 * the executive, so start-up fills these cells. Empty: no grid layer, and
 * no widget is a grid column.
 */
#ifndef KORV_EXECUTIVE_GRIDSERVICES_H
#define KORV_EXECUTIVE_GRIDSERVICES_H

struct BOX_REC;
struct FIELD_REC;
struct WIDGET_REC;

struct GridServices {
    /* The grid a widget is a column of, or null. */
    BOX_REC *(*grid_of)(WIDGET_REC *column) = nullptr;
    /* A column whose grid is hidden or lies in a hidden container; a
       column the cursor does not enter (focus protection). */
    int (*grid_hidden)(WIDGET_REC *column) = nullptr;
    int (*grid_no_cursor)(WIDGET_REC *column) = nullptr;
    /* The grid's no_validation setting; its first column; the row made
       its current row. */
    int (*grid_no_validation)(BOX_REC *grid) = nullptr;
    WIDGET_REC *(*grid_first_column)(BOX_REC *grid) = nullptr;
    void (*grid_row_set)(BOX_REC *grid, int row) = nullptr;
    /* The screen column where a column's cell starts (the grid lays its
       columns out and scrolls them), -1 for no grid column; the order of
       two elements at one position: columns of one grid in column order
       (negative, 0 or positive). */
    int (*cell_column)(FIELD_REC *element) = nullptr;
    int (*column_order)(const FIELD_REC *a, const FIELD_REC *b) = nullptr;
};

GridServices &grid_services();
void grid_services_reset();

/* The grid a widget is a column of; null for none, for a null widget or
   without a grid layer. */
BOX_REC *grid_holding(WIDGET_REC *widget);

#endif
