/*
 * menukeys.h - key handlers of menu items, buttons, selection widgets,
 * scales and tab cards; submenus and the character-mode system menu.
 */
#ifndef KORV_MENUKEYS_H
#define KORV_MENUKEYS_H

#include <vector>

#include "inputstate.h"
#include "submenus.h"


int key_menu_mode(KEY_EVENT *event);
int key_toggle_list(KEY_EVENT *event);
int key_scale(KEY_EVENT *event);
int key_default_button(KEY_EVENT *event);
int key_cancel_button(KEY_EVENT *event);
int key_tab_card(KEY_EVENT *event);
int menu_arrow_key(int key);
/* 2 with the event's key set to what the item returns, 0 when it returns nothing. */
int item_activate(FIELD_REC *element, int occurrence, KEY_EVENT *event);
/* 0 when the occurrence has a control string; the executive binds it (or
   none) to QCTL either way. */
int item_control_string(WIDGET_REC *widget, int occurrence);
int button_activate(FIELD_REC *element, int occurrence, KEY_EVENT *event);
int system_menu_run();
void sysmenu_mark(SCREEN_REC *opener);
void sysmenu_item_disable(const char *name);

#endif
