/*
 * menujoin.h - the menu system joined to the layers that reach it through
 * their cells.
 */
#ifndef KORV_MAIN_MENUJOIN_H
#define KORV_MAIN_MENUJOIN_H

void menus_join();

#endif
