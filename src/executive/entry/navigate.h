/*
 * navigate.h - which field occurrence may take the cursor, and the search
 * for the next or previous one that every navigation key uses.
 */
#ifndef KORV_NAVIGATE_H
#define KORV_NAVIGATE_H

#include "korv/executive/modelservices.h"

/* Navigation flags. Bits 4-128 are the upper bits of a key's routing byte. */
enum {
    NV_MENU = 0x1,
    NV_HIDDEN_CARDS = 0x2,
    NV_GROUP = 0x4,
    NV_LEAVE_GROUP = 0x8,
    NV_OCCURRENCES = 0x10,
    NV_TPROTECT_NEEDS_E = 0x20,
    NV_LABELS = 0x40,
    NV_WRAP_AS_ONE = 0x80,
    NV_IN_CARD = 0x100,
    NV_CONTAINER_TEST = 0x200,
    NV_NO_EDITS = 0x400,
    NV_BLANK_MEMBERS = 0x800,
};

/* Search directions: 1 forward, -1 backward; 2 and -2 the first candidate only. */
enum { SEARCH_FORWARD = 1, SEARCH_BACKWARD = -1, SEARCH_ONE_FORWARD = 2, SEARCH_ONE_BACKWARD = -2 };

/* Field edits that name the next and previous field. */
enum { NEXTFLD = 4, PREVFLD = 49 };

/* IN_RESET values. */
enum { OK_RESET = 1, OK_TO_END = 2 };

/* Options read by navigation. */
enum { IN_WRAP = 4, IN_RESET = 5, IN_ENDCHAR = 6, IN_VALID = 7, IN_VARROW = 8, IN_HARROW = 9,
       IN_SUBMENU = 13, CHAR_VAL_OPT = 69, AUTO_TOGGLE = 70, XMIT_LAST = 72, QOR5_COMPATIBLE = 81,
       WW_COMPATIBLE = 86 };

int field_search_enterable(int index, int *occurrence, int flags, int direction);
int tab_forward(int flags);
int search_from_position(int line, int column, int flags);
/* The navigation flags of a key: its routing byte without the two low bits,
   plus the menu bit in menu mode. */
int key_nav_flags(int key);
/* The current screen is in menu mode. */
bool screen_menu_mode();

#endif
