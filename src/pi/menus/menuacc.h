/*
 * menuacc.h - what the platform's menus read of the menu system: the
 * properties of menus and items by property id, which items show in the
 * native menus, and an item's position among them.
 */
#ifndef KORV_PI_MENUACC_H
#define KORV_PI_MENUACC_H

struct MENU_NODE;
struct MENU_ITEM;
struct MENU_INSTALLED;

#include "korv/pi/menus.h"

/* 0, or -2 for a missing object or an id not in the table. */
int sm_pi_menu_prop(MENU_NODE *menu, int property, PI_PROP_VALUE *out);
int sm_pi_item_prop(MENU_ITEM *item, int property, PI_PROP_VALUE *out);
/* Shown in the native menus: not "neither/toolbar only", or a window item. */
int sm_pi_item_is_shown(const MENU_ITEM *item);
/* Shown items before the item; -1 when it is not found (a hidden item is
   found only with count_all). */
int sm_pi_item_position(MENU_NODE *menu, MENU_ITEM *item, int count_all);
/* The installed menu of the application (flag 1) or of the current scope. */
MENU_INSTALLED *sm_pi_menu_of_scope(int flag);

#endif
