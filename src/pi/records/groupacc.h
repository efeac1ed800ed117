/*
 * groupacc.h - what the platform reads of a screen's group objects (boxes,
 * lines, grids, tab cards, charts) when it draws them.
 */
#ifndef KORV_PI_GROUPACC_H
#define KORV_PI_GROUPACC_H

#include "korv/model/edits.h"

struct SCREEN_REC;
struct BOX_REC;

/* Group kinds, from a box's flags. */
enum {
    GK_BOX = 0,
    GK_HLINE = 1,
    GK_VLINE = 2,
    GK_FULL_WIDTH = 3,
    GK_GRID = 4,
    GK_CHART = 5,
    GK_TAB_CARD = 6,
};

BOX_REC *sm_pi_screen_first_group(SCREEN_REC *screen);
BOX_REC *sm_pi_group_next(BOX_REC *group);
int sm_pi_screen_group_count(SCREEN_REC *screen);
int sm_pi_group_kind_of(const BOX_REC *group);
/* The group's edit of a type; null when absent. */
edit_item *sm_pi_group_edit(BOX_REC *group, int type);

#endif
