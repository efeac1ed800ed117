/*
 * menutree.h - instance trees: a root made for an installation, the tree
 * built below a node, an instance freed (quiet: without the toolbar
 * notices), and an item entered into the toolbar list of its tree's root.
 */
#ifndef KORV_MENUTREE_H
#define KORV_MENUTREE_H

#include "menuops.h"

MENU_INSTANCE *menu_root_new(MENU_NODE *menu, int scope, int serial);
int menu_tree_build(MENU_SHOW_NODE *node);
void menu_instance_free(MENU_INSTANCE *instance, bool quiet);
bool menu_toolbar_insert(MENU_ITEM *item, MENU_SHOW_NODE *node);

#endif
