/*
 * submenus.h - the submenu windows that menu items open, and the state
 * of the menu keys they share with the system menu.
 */
#ifndef KORV_SUBMENUS_H
#define KORV_SUBMENUS_H

#include <vector>

#include "korv/model/screen.h"

struct MenuKeyState {
    int depth = 0;                        /* submenu windows opened from menu items */
    int submenu_flag = 0;                 /* 1: submenus do not open by themselves */
    std::vector<WIDGET_REC *> disabled;   /* unavailable items of the open system menu */
};
MenuKeyState &menu_key_state();
void menu_key_state_reset();

/* Opens the submenu of the item under the cursor: 1 opened, else 0. */
int submenu_open();
/* Closes every submenu window; submenus open by themselves again as the
   option says. */
void submenus_close_all();

#endif
