/*
 * menuops.h - what the menu system's files call of each other: the script
 * locations and lookups, the property tables, the requests on scripts,
 * menus and items, and the installed menus with their instance trees.
 */
#ifndef KORV_MENUOPS_H
#define KORV_MENUOPS_H

#include "menustate.h"

/* Locations and lookups (menulookup.cpp). */
bool menu_location_valid(int location);
/* The script list of a location (MNERR_LOCATION when its screen, field or
   extension block is missing; create makes the block). */
int menu_location_scripts(int location, bool create, MENU_SCRIPT ***list);
MENU_EXT *menu_object_ext(void *object, int tag, bool create);
void *menu_current_field_widget();
MENU_SCRIPT *menu_script_find(MENU_SCRIPT *list, const char *name);
int menu_find_in_scope(int location, MENU_SCRIPT *known, const char *script_name, const char *menu_name,
                       MENU_NODE **menu, MENU_SCRIPT **script);
/* The item of a request (MNERR_ITEM leaves *link at the end of the list,
   where a new item is appended). */
int menu_item_find(const MENU_REQUEST *request, MENU_SCRIPT **script, MENU_NODE **menu, MENU_ITEM ***link);
MENU_ITEM *menu_item_at(MENU_NODE *menu, const char *name, int position);

/* Properties (menuprops.cpp). */
enum { MENU_PROP_TEXT = 's', MENU_PROP_INT = 'i' };
int menu_prop_value_type(int property);
bool menu_item_prop_allowed(int type, int property);
int menu_prop_set(MENU_NODE *menu, MENU_ITEM *item, const MENU_REQUEST *request, bool *changed);
int menu_prop_get(MENU_NODE *menu, MENU_ITEM *item, MENU_REQUEST *request);

/* Requests on scripts, menus and items (menuedit.cpp). */
int menu_script_load(int location, const char *name);
int menu_script_unload(int location, const char *name);
int menu_create(MENU_REQUEST *request);
int menu_change(MENU_REQUEST *request);
int menu_get(MENU_REQUEST *request);
int menu_delete(MENU_REQUEST *request);
int menu_item_create(MENU_REQUEST *request);
int menu_item_change(MENU_REQUEST *request);
int menu_item_get(MENU_REQUEST *request);
int menu_item_delete(MENU_REQUEST *request);

/* Installed menus (menuinstall.cpp, menubar.cpp). */
int menu_install(int scope, MENU_REQUEST *request);
int menu_remove(int scope);
int menu_scope_top(int scope, MENU_REQUEST *request);
int menu_scope_push_request(int scope, MENU_REQUEST *request);
int menu_scope_pop_request(int scope);
int menu_installed_free_request(MENU_REQUEST *request);
int menu_screen_popup_drop_request(SCREEN_REC *screen);
int menu_ext_ensure_request(void *object);
int menu_ext_free_request(EXT_BLOCK *block);
int menu_popup_choose_request(MENU_REQUEST *request);
void menu_installed_check();
void menu_bar_select();
int menu_system_switch();
int menu_system_set(int value);
/* A menu leaves every tree that shows it, before it is freed. */
void menu_detach(MENU_NODE *menu);
/* An item's child instances freed (with notices), before the item goes. */
void menu_item_children_free(MENU_ITEM *item);
/* An item's child instances rebuilt for every node that shows its menu. */
int menu_item_children_rebuild(MENU_NODE *menu, MENU_ITEM *item);
/* Toolbar lists of every tree that shows the menu. */
void menu_toolbar_add(MENU_NODE *menu, MENU_ITEM *item);
void menu_toolbar_remove(MENU_NODE *menu, MENU_ITEM *item);
void menu_toolbar_resort(MENU_NODE *menu, MENU_ITEM *item);

#endif
