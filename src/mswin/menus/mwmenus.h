/*
 * mwmenus.h - the core's menus as native Windows menus: the frame's menu
 * bars with their submenus, the one popup menu, the MDI window menu and
 * the window-arrangement items, and the frame's command, menu-select and
 * help messages routed back to the core.
 */
#ifndef KORV_MSWIN_MWMENUS_H
#define KORV_MSWIN_MWMENUS_H

#include "korv/mswin/win.h"

#include <string>

#include "korv/pi/menus.h"

/* Native ids of the items the layer makes itself. */
enum {
    MW_ID_ARRANGE_ICONS = 100,
    MW_ID_TILE = 101,
    MW_ID_CASCADE = 102,
    MW_ID_ITEM_LAST = 0xEFFF,
};
/* Widget-hook codes told about menus. */
enum { MW_HOOK_MENU_BAR = 1002, MW_HOOK_MENU_FLAGS = 1003 };
/* Submenus deeper than this stay empty. */
enum { MW_MENU_DEPTH_MAX = 11 };

/* A menu bar the layer built. */
struct MW_MENUBAR_NODE {
    HMENU bar;
    HMENU window_menu;      /* its submenu listing the MDI children; null */
    int window_position;    /* that submenu's position */
    MW_MENUBAR_NODE *next;
};

/* The menu record of the layer. */
struct MW_MENUS {
    HMENU current;               /* the frame's current menu bar; null */
    HMENU placeholder;           /* the frame menu while no bar is current */
    HMENU window_menu;           /* the current MDI window menu; null */
    int depth;                   /* nesting of the submenu being built */
    int placeholder_installed;   /* the placeholder went to the MDI client last */
    MW_MENUBAR_NODE *bars;       /* every menu bar built, newest first */
    int selected_item;           /* the item highlighted last (WM_MENUSELECT) */
    int selected_flags;
    HMENU selected_menu;
};

MW_MENUS &mw_menus();
/* Forgets the record; menus are not destroyed (tests). */
void mw_menus_reset();

extern "C" {
int sm_mw_popup_menu(int rebuild, PI_MENU_DEF *menu);
int sm_mw_menu_item_delete(PI_MENU_OP *item);
int sm_mw_menu_destroy(int flag, HMENU menu);
int sm_mw_menu_item_build(PI_MENU_OP *item);
int sm_mw_menubar_install(PI_MENU_SHOW *record);
int sm_mw_menu_item_update(PI_MENU_OP *item);
int sm_mw_menu_command(int id);
void sm_mw_menu_select(int item, int flags, HMENU menu);
void sm_mw_menu_help(int item, int flags, HMENU menu);
void sm_mw_frame_menu_init(void);
void sm_mw_menus_free(void);
void sm_mw_mdi_setmenu(void);
void sm_mw_frame_menu_install(void);
void sm_mw_mdi_setmenu_real(void);
void sm_mw_menu_refresh(void);
int sm_mw_menu_has_child_sysmenu(HMENU menu);
void sm_mw_client_offset(HWND window, int *x, int *y);
}

/* The native position of the n-th core item of a menu: the three
   arrangement items count as the one core item they stand for, and a
   maximised child's system menu in the bar is passed over. */
int mw_menu_native_position(HMENU menu, int position);
/* The text of an item: "&" before its mnemonic, a tab and its key label
   when shown and the menu is no menu bar. */
std::string mw_menu_item_text(PI_MENU_ITEM_REC *item, bool in_bar);

#endif
