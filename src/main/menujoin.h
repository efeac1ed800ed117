/*
 * menujoin.h - the menu functions joined to QPL as builtins.
 */
#ifndef KORV_MAIN_MENUJOIN_H
#define KORV_MAIN_MENUJOIN_H

void menus_join();

#endif
