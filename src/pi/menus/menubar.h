/*
 * menubar.h - the menu bar of a screen or of the application as the core
 * keeps it for the platform: install requests, the current menu, the
 * screen's own bar and its override menus.
 */
#ifndef KORV_PI_MENUBAR_H
#define KORV_PI_MENUBAR_H

#include <cstdint>

struct PI_INSTALL_REQ;
struct PI_MENU_REC;
struct PI_OVERRIDE;

enum { MB_TOOLBAR_SHOWN = 1 };

/* A screen's or the application's menu bar. */
struct PI_MENUBAR {
    PI_INSTALL_REQ *requests;
    PI_MENU_REC *current;
    int32_t flags;            /* MB_ bits */
    PI_MENU_REC *screen_menu; /* screens: the menu bar of screen scope */
    PI_OVERRIDE *overrides;   /* screens: override menus, top first */
};

#endif
