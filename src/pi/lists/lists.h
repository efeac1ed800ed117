/*
 * lists.h - option menus, combo boxes and lists as the platform shows
 * them: the item list read again after the application changed it, the
 * drop-down state and the first row shown.
 */
#ifndef KORV_PI_LISTS_H
#define KORV_PI_LISTS_H

#include <cstdint>

#include "korv/pi/platform.h"

struct FIELD_REC;
struct PI_ELEMENT;

extern "C" {
/* The item list of the option menu or combo box holding a field of the
   current screen read again: 0; -1 no such field or widget; -2 a widget
   without its list. */
int sm_upd_select(int field_number);
int sm_e_upd_select(const char *name, int element);
int sm_n_upd_select(const char *name);
}

int sm_pi_select_reread(int field_number);
/* Request 1802: the list of an option menu dropped down (open 1) or up. */
int sm_pi_option_menu_drop(int open, FIELD_REC *field);
/* Request 1803: a list shows the occurrence (from 1) as its first row. */
int sm_pi_list_set_top(int occurrence, FIELD_REC *field);
/* Event 4140: the platform's list selection taken over by the field, and
   the platform's marks set back where the field refused. */
int sm_pi_list_selection_event(int32_t screen_id, int field_number);

/* Installs sm_upd_select and sm_n_upd_select as QPL built-ins. */
void pi_lists_builtins_install();

#endif
