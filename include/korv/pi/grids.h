/*
 * grids.h - grids as a platform's grid widget sees them: settings,
 * onscreen columns (the row-title column is -1, the others count from 0
 * over the visible members), through the widget and group records; the
 * user's column moves and width changes carried back into the model; and
 * the heading click queued as an event.
 */
#ifndef KORV_PI_GRIDS_H
#define KORV_PI_GRIDS_H

#include <cstdint>

#include "korv/model/screen.h"

struct PI_GROUP;
struct PI_WIDGET;

BOX_REC *sm_pi_grid_of(WIDGET_REC *widget);
int sm_pi_is_grid_column(WIDGET_REC *widget);
int sm_pi_is_grid(BOX_REC *box);
/* The member at onscreen column n; -1 the row-title column. */
WIDGET_REC *sm_pi_grid_column(BOX_REC *grid, int n);
/* Onscreen column of a member; -1 hidden or no column. */
int sm_pi_grid_column_index(WIDGET_REC *widget);
/* Visible members less the row-title column. */
int sm_pi_grid_visible_columns(BOX_REC *grid);
int sm_pi_grid_occurrences(BOX_REC *grid);
int sm_pi_grid_onscreen_rows(BOX_REC *grid);
int sm_pi_grid_length(BOX_REC *grid);
int sm_pi_grid_row_titles(BOX_REC *grid);
int sm_pi_grid_column_titles(BOX_REC *grid);
int sm_pi_grid_frozen_columns(BOX_REC *grid);
int sm_pi_grid_stripe_current_row(BOX_REC *grid);
int sm_pi_grid_column_move_resize(BOX_REC *grid);
/* Rows and columns the grid's frame spans; 0 without a frame. */
int sm_pi_grid_extent_rows(BOX_REC *grid);
int sm_pi_grid_extent_columns(BOX_REC *grid);
int sm_pi_grid_current_row(BOX_REC *grid);

PI_GROUP *sm_pi_widget_grid(PI_WIDGET *widget);
PI_WIDGET *sm_pi_grid_column_widget(PI_GROUP *grid, int n);
int sm_pi_widget_column_index(PI_WIDGET *widget);
int sm_pi_widget_is_column_zero(PI_WIDGET *widget);
int sm_pi_group_grid_rows(PI_GROUP *grid);
/* -2 for a group that is not a grid. */
int sm_pi_group_grid_width_columns(PI_GROUP *grid);
int sm_pi_group_grid_occurrences(PI_GROUP *grid);
int sm_pi_group_grid_row_titles(PI_GROUP *grid);
int sm_pi_group_grid_column_titles(PI_GROUP *grid);
int sm_pi_group_grid_frozen_columns(PI_GROUP *grid);
int sm_pi_group_grid_size(PI_GROUP *grid, int *width, int *height);

/* Platform 3328's record. */
struct PI_GRID_ROWS_REQ {
    PI_GROUP *grid;
    int32_t first_row;
};
/* Rows inserted (count > 0) or deleted from first_row (from 0). */
int sm_pi_group_grid_rows_inserted(PI_GROUP *grid, int first_row, int count);
/* 1 done or nothing to do, 0 refused. */
int sm_pi_grid_column_move(PI_WIDGET *column, int index);
int sm_pi_grid_column_width(PI_WIDGET *column, int width);

/* A click on a column's heading (event 4144): 0, -1 when pushing failed
   or the screen is not the current one or shown with it, -2 without an
   object or screen. */
int sm_pi_queue_event_4144(SCREEN_REC *screen, BOX_REC *grid, WIDGET_REC *column);

#endif
