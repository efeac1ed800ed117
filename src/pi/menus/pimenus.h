/*
 * pimenus.h - the menu system mirrored in the platform's native menus,
 * popup menu and toolbars: a record for every menu, menu place and item
 * the platform has seen (items known to it by command id 1000 + pool
 * index), install requests and item changes collected until the flush,
 * and the platform's menu events turned back into texts and keys.
 *
 * The menu system's records map so: a MENU_NODE (a script's menu, with
 * its items and title) has a PI_MENU_REC; a MENU_INSTANCE (a place where a
 * menu is shown: the root of an installation or a submenu under an item,
 * with the toolbar entries of a root) has a PI_MENU_DEF; a MENU_ITEM has
 * a PI_MENU_ITEM_REC.
 */
#ifndef KORV_PI_MENUS_H
#define KORV_PI_MENUS_H

#include <cstdint>

#include "korv/model/screen.h"
#include "korv/pi/menus.h"
#include "menubar.h"

struct MENU_NODE;
struct MENU_ITEM;
struct MENU_INSTANCE;
struct PI_SCREEN;
struct PI_MENU_DEF;

struct PI_MENU_REC {
    EXT_BLOCK head;        /* tag 4 */
    MENU_NODE *menu;
    int32_t index;         /* in the menu pool */
    void *bar_menu;        /* native menu built for it in a menu-bar tree */
    void *popup_menu;      /* native menu built for it in the popup menu */
    PI_MENU_DEF *def;      /* the place it was built for */
};

struct PI_MENU_DEF {
    EXT_BLOCK head;        /* tag 4 */
    MENU_INSTANCE *node;
    PI_SCREEN *owner;      /* the screen whose menu-bar state installed it; null */
    int32_t index;         /* in the definition pool */
    void *toolbar;         /* built by the platform from the root's entries */
};

struct PI_MENU_ITEM_REC {
    EXT_BLOCK head;        /* tag 4 */
    MENU_ITEM *item;
    int32_t index;         /* command id - 1000 */
};

struct PI_INSTALL_REQ {
    PI_SCREEN *screen;
    MENU_INSTANCE *node;
    int32_t scope;
    PI_INSTALL_REQ *next;
};

struct PI_OVERRIDE {
    PI_MENU_REC *menu;
    PI_OVERRIDE *next;
};

struct PI_ITEM_CHANGE {
    PI_MENU_ITEM_REC *item;
    MENU_NODE *menu;          /* the menu the item belongs to */
    PI_ITEM_CHANGE *next;
    uint16_t mask;
};

/* Window-system hook requests. */
int sm_pi_menu_prop_changed(int property, MENU_NODE *menu);
int sm_pi_menu_request(int scope, SCREEN_REC *screen, MENU_INSTANCE *node);
int sm_pi_menu_unlink(MENU_NODE *menu, MENU_INSTANCE *node);
int sm_pi_menu_destroy(MENU_NODE *menu);
int sm_pi_menu_item_hide(int flags, MENU_NODE *menu, MENU_ITEM *item);
int sm_pi_menu_item_changed(int property, MENU_NODE *menu, MENU_ITEM *item);
int sm_pi_menu_show(int flags, MENU_NODE *menu, MENU_ITEM *item);
int sm_pi_menu_select();
int sm_pi_menu_popup(MENU_INSTANCE *node);
int sm_pi_menu_object_gone(MENU_INSTANCE *node);
int sm_pi_toolbar_want(int on);

/* 4141 (open) or 4142 (close) read from the input queue: the chosen item
   becomes the highlighted one for the HELP between them. */
void pi_menu_help_bracket(int word);

/* Pending work and screens. */
void sm_pi_menus_install(PI_SCREEN *screen);
void sm_pi_menus_apply_changes();
int sm_pi_screen_menu_setup(PI_SCREEN *screen);
void pi_menubar_free(PI_MENUBAR *bar);
/* A screen's menu bar freed and its records no longer owned by it. */
void pi_menus_screen_gone(PI_SCREEN *screen);
/* Every menu record and list freed (state reset). */
void pi_menus_free();

/* Records by object; null when none was made. */
PI_MENU_REC *pi_menu_rec_of(MENU_NODE *menu);
PI_MENU_DEF *pi_menu_def_of(MENU_INSTANCE *node);
PI_MENU_ITEM_REC *pi_menu_item_rec_of(MENU_ITEM *item);

#endif
