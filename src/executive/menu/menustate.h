/*
 * menustate.h - the menu system's process-wide state and the helpers its
 * files share: record allocation, text copies, the notices to the
 * window-system hook.
 */
#ifndef KORV_MENUSTATE_H
#define KORV_MENUSTATE_H

#include <cstddef>

#include "korv/executive/menus.h"

enum { MENU_TEXT_BUFFER = 260, MENU_MNEMONIC_TABLE = 256 };

struct MenuState {
    menu_dispatch_fn dispatcher = nullptr;          /* the installed dispatcher, or null */
    int last_error = MNERR_NOT_SUPPORTED;           /* read by sm_menu_bar_error */
    char text[MENU_TEXT_BUFFER] = {};               /* the text getters' buffer */
    MENU_SCRIPT *app_scripts = nullptr;             /* the application location's list */
    MENU_INSTALLED *slots[MNS_SCOPES] = {};         /* each scope's stack, top first */
    int shown_scope = -1;                           /* the slot of the shown bar, -1 none */
    int system_switch = 0;                          /* the system menu preferred when on */
    int system_saved = 0;                           /* the switch saved by request 15 */
    int serial = 0;                                 /* number of the next installation */
    unsigned char mnemonics[MENU_MNEMONIC_TABLE] = {}; /* 0 none, 1 active, 2 inactive item */
    MENU_POPUP_AT popup = {};                       /* the popup asked for at the cursor */
    bool suspended = false;                         /* keys and windows reach no menu */
    MenuCells cells;                                /* the character menu display above */
};
MenuState &menu_state();

/* Records and texts come from sm_fmalloc, zeroed. */
void *menu_alloc(size_t size);
template <class T> T *menu_new() { return static_cast<T *>(menu_alloc(sizeof(T))); }
void menu_free(void *block);
/* An own copy of text; false when memory ran out (null copies to null). */
bool menu_text_copy(char **field, const char *text, size_t length);
bool menu_text_copy(char **field, const char *text);
bool menu_text_equal(const char *a, const char *b);

void menu_item_free(MENU_ITEM *item);
void menu_node_free(MENU_NODE *menu);
MENU_ITEM *menu_item_new();
MENU_NODE *menu_node_new(uint32_t flags);
/* Every item of the script with that submenu name and no link linked to menu. */
void menu_submenu_link(MENU_SCRIPT *script, MENU_NODE *menu);
void menu_submenus_resolve(MENU_SCRIPT *script);

/* A notice to the window-system hook, when there is one. */
bool menu_ws_present();
void menu_notice(int request, int value, void *data);
void menu_notice_pair(int request, int value, void *first, void *second);

#endif
