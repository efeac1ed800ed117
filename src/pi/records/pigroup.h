/*
 * pigroup.h - the platform records of a screen's boxes (lines, boxes,
 * grids, charts, tab cards) and text regions: made with the screen's
 * window or queued by the model's requests, measured from their add-in
 * properties and re-sent when marked changed.
 */
#ifndef KORV_PI_PIGROUP_H
#define KORV_PI_PIGROUP_H

#include <cstdint>

#include "drawnrecs.h"
#include "korv/model/screen.h"

struct PI_SCREEN;

/* 0, or -2; sizes that are 0 asked of the platform for a label that
   sizes to its contents. */
int sm_pi_label_size(PI_LABEL *label, int *width, int *height);
int sm_pi_label_flag1(PI_LABEL *label);
int sm_pi_label_flag2(PI_LABEL *label);
int sm_pi_label_flag4(PI_LABEL *label);

/* Requests of the window-system hook. */
int sm_pi_label_create_request(REGION_REC *region);
int sm_pi_label_rebuild_request(REGION_REC *region, int rebuild);
int sm_pi_label_colors_request(REGION_REC *region);
int sm_pi_label_resize_request(REGION_REC *region);
int sm_pi_label_attr_request(REGION_REC *region);
int sm_pi_group_create_request(BOX_REC *box);
int sm_pi_group_rebuild_request(BOX_REC *box, int rebuild);
/* The global grid-line width set (unless -1); the current one. */
int sm_pi_grid_line_width(int value);

/* Property changes routed from request 3081. */
int sm_pi_label_prop_changed(PI_LABEL *label, int property);
int sm_pi_group_prop_changed(PI_GROUP *group, int property);

/* Work of the screen: every label and group made with the window, the
   queued ones made (how many the sync answers) and the changed ones
   re-sent at a sync, all destroyed when the window goes. */
void sm_pi_drawn_build(PI_SCREEN *ps);
int sm_pi_drawn_sync(PI_SCREEN *ps);
void sm_pi_drawn_destroy(PI_SCREEN *ps, int keep);
/* Measured again from the attribute record (the group's geometry). */
int sm_pi_group_measure(PI_GROUP *group);

#endif
