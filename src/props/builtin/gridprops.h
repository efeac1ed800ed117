/*
 * gridprops.h - the settings rows of grids (group-widget entry).
 */
#ifndef KORV_PROPS_GRIDPROPS_H
#define KORV_PROPS_GRIDPROPS_H

#include "korv/props.h"

extern const PROP_ROW_ID grid_settings[];
/* A form other than a grid answers PR_E_PROP; a grid without its
   settings record PR_E_OBJ_TYPE. */
int32_t prop_grid_get(PROP_REQUEST *r);
int32_t prop_grid_set(PROP_REQUEST *r);
/* member of a grid or a tab deck, and a grid's synchronised group. */
int32_t prop_box_member_get(PROP_REQUEST *r);
int32_t prop_grid_sync_get(PROP_REQUEST *r);
int32_t prop_grid_sync_set(PROP_REQUEST *r);

#endif
