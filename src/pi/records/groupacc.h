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
/* Its four corner cells: top, left, bottom, right; -2 for null. */
int sm_pi_group_cells(const BOX_REC *group, signed char out[4]);
/* The border style of its style name (edit 88), 11 when none is known. */
int sm_pi_group_border_style(BOX_REC *group);
int sm_pi_group_is_shown(const BOX_REC *group);
/* Hidden by its screen, a container or its own hidden state. */
int sm_pi_box_is_hidden(BOX_REC *box);
/* Where the platform draws a box's title: 1 left, 2 right, 0 centred. */
int sm_pi_object_state(const BOX_REC *box);
/* The box's title (its label), null when empty; valid until the next call. */
const char *sm_pi_widget_icon_text(BOX_REC *box);
/* The title's mnemonic offset (edit 56), 0 when none. */
int sm_pi_widget_ext56(BOX_REC *box);

#endif
