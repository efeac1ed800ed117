/*
 * selgroup.h - selection widgets and field groups as choices: the kind of
 * choice, selecting and toggling items, walking a group's members, the
 * default selection, and a group's value read and written like a field.
 */
#ifndef KORV_SELGROUP_H
#define KORV_SELGROUP_H

#include "korv/bitop.h"
#include "korv/executive/fieldforms.h"
#include "korv/executive/modelservices.h"
#include "korv/model/dataref.h"
#include "korv/model/screen.h"

/* Walk flags: only selected items; only the first item of each widget. */
enum { WALK_SELECTED = 1, WALK_FIRST_ITEM = 2 };
/* Group flag: zero or one item selected. */
enum { GP_ZERO_OR_ONE = 0x10 };

int field_in_radio_group(FIELD_REC *element);
int field_in_check_group(FIELD_REC *element);
int field_selected_bit_op(int field_number, int occurrence, int op);

using member_fn = int (*)(int field_number, int occurrence, void *data);
/* The member number at which fn answered non-zero, 0 when it never did,
   -1 for a bad index. Group index 0 stands for the ungrouped radio buttons. */
int group_members_walk(int group_index, member_fn fn, void *data, int flags);
int group_members_walk_on(SCREEN_REC *screen, int group_index, member_fn fn, void *data, int flags);
int group_default_select(int group_index);


#endif
