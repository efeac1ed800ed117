/*
 * gridcolprops.h - a widget's place as a grid column: its grid and its
 * position among the grid's columns.
 */
#ifndef KORV_PROPS_GRIDCOLPROPS_H
#define KORV_PROPS_GRIDCOLPROPS_H

#include "korv/props.h"

enum { PR_GRID_COLUMN = 132, PR_GRID_OF_WIDGET = 329 };

int32_t prop_grid_column_get(PROP_REQUEST *r);
int32_t prop_grid_column_set(PROP_REQUEST *r);
int32_t prop_widget_grid_get(PROP_REQUEST *r);
int32_t prop_widget_grid_set(PROP_REQUEST *r);

#endif
