/*
 * groupacc.h - what the platform reads of a screen's group objects (boxes,
 * lines, grids, tab cards, charts) when it draws them.
 */
#ifndef KORV_PI_GROUPACC_H
#define KORV_PI_GROUPACC_H

#include "korv/model/edits.h"
#include "korv/pi/groups.h"

struct SCREEN_REC;
struct BOX_REC;


BOX_REC *sm_pi_screen_first_group(SCREEN_REC *screen);
BOX_REC *sm_pi_group_next(BOX_REC *group);
int sm_pi_screen_group_count(SCREEN_REC *screen);
int sm_pi_group_kind_of(const BOX_REC *group);
/* The group's edit of a type; null when absent. */
edit_item *sm_pi_group_edit(BOX_REC *group, int type);
/* Its four corner cells: top, left, bottom, right; -2 for null. */
int sm_pi_group_cells(const BOX_REC *group, signed char out[4]);
int sm_pi_group_is_shown(const BOX_REC *group);
/* Hidden by its screen, a container or its own hidden state. */
int sm_pi_box_is_hidden(BOX_REC *box);
/* The title's mnemonic offset (edit 56), 0 when none. */
int sm_pi_widget_ext56(BOX_REC *box);

#endif
