/*
 * groups.h - field groups: the member link, lookup by name, occurrence
 * shares, and the conversions between field occurrences and group
 * occurrences.
 */
#ifndef KORV_GROUPS_H
#define KORV_GROUPS_H

#include "korv/model/screen.h"

const char *group_name_get(GROUP_REC *group);
int group_index_by_name(const char *name);
int group_index_by_name_on(const char *name, SCREEN_REC *screen);
GROUP_REC *group_find_by_name(const char *name, SCREEN_REC *screen);
/* The group a widget belongs to, or null. */
GROUP_MEMBER *widget_group_member(WIDGET_REC *widget);
/* Calls fn for each member widget of a group in field order; stops at the
   first non-zero answer and returns it. */
int group_member_widgets(GROUP_REC *group, int (*fn)(WIDGET_REC *, void *), void *user);
/* Occurrences a member counts in its group. */
int member_occurrences(WIDGET_REC *widget);
void group_shares_compute(GROUP_REC *group);
/* The group table's member ranges, counts and shares after members
   changed. */
void screen_groups_rebuild(SCREEN_REC *screen);
/* Whether an occurrence (0: the one its element shows) of a field's
   selection widget is selected: 1 or 0; -1 for no selection widget. */
int select_state_get(int field_number, int occurrence);
int gtof_core(int group_slot, int group_occurrence, int *occurrence_out);
int ftog_core(int field_number, int occurrence, int *group_occurrence_out);
/* The executive's default selection, run when a group's selections are
   reset (clearing a group, the transfer with local data blocks). */
using group_reset_fn = void (*)(GROUP_REC *group);
group_reset_fn &group_reset_cell();

#endif
