/*
 * charmenu.h - menus on the character display: the menu bar at the top
 * line, pull-downs and popups shown as windows built from the menus, and
 * what the key reader, the menu system, the window stack and the display
 * ask of them.
 */
#ifndef KORV_EXECUTIVE_CHARMENU_H
#define KORV_EXECUTIVE_CHARMENU_H

struct SCREEN_REC;

/* Requests of the character menu service. */
enum {
    CM_RUN_BAR = 1,
    CM_IMAGE = 2,
    CM_CHANGED = 3,
    CM_CLOSE_TO = 4,
    CM_MNEMONIC = 5,
    CM_NOTHING = 6,
    CM_SEPARATOR = 7,
    CM_RUN_POPUP = 8,
    CM_BAR_OFF = 9,
    CM_BAR_ON = 10,
    CM_FIT_DISPLAY = 11,
};

/* The service: request, an integer and a pointer (a screen name for
   CM_IMAGE, an item's flag word for CM_SEPARATOR). Answers the request's
   integer result; CM_IMAGE answers through char_menu_image. */
int char_menu_service(int request, int value, const void *pointer);
/* The screen image of a name while a menu level is open, or null. */
const char *char_menu_image(const char *name);
/* Installed at start-up without a window-system hook: 1 when it was. */
int char_menu_install();
int char_menu_installed();

/* The forms the cells take. */
int char_menu_request(int request);     /* CM_RUN_BAR, CM_RUN_POPUP, CM_CHANGED (level 0) */
int char_menu_key(int key);             /* an alt-held letter: MNBR or 0 */
int char_menu_open();                   /* a menu level is open */
/* The bar marked idle while help runs over it (the level it had is
   answered), and its level given back. */
int char_menu_idle_mark();
void char_menu_idle_restore(int level);
int char_menu_bar_present();            /* a bar screen exists */
SCREEN_REC *char_menu_bar_window();     /* the bar screen, or null */
/* The bar drawn below a window: the stack's lowest (or none), while the
   bar does not run on top. */
SCREEN_REC *char_menu_bar_below(SCREEN_REC *screen);
int menu_bar_lines_set();               /* reserves the bar line; answers it */
int char_menu_reserved_lines();         /* lines kept above all windows now */
int char_submenu_open(const char *name);
void char_submenus_close();

/* Test support. */
void char_menu_reset();

#endif
