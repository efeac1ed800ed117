/*
 * menuread.h - answers of the menu script reader besides 0 and the
 * version message number.
 */
#ifndef KORV_MENUREAD_H
#define KORV_MENUREAD_H

enum { MENU_READ_HEADER = -1, MENU_READ_BAD = -6 };

#endif
