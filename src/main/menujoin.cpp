/*
 * menujoin.cpp - the menu functions made QPL builtins. The executive reaches
 * its own menu system directly; the cells of the layers below are in
 * cells.def.
 */
#include "menujoin.h"

#include "korv/executive/menus.h"

void menus_join() { menu_builtins_install(); }
