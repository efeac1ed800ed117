/*
 * menujoin.cpp - the menu system reached by the executive's own key reader
 * and start of the loop through their cells (the same layer: they could
 * call it directly, as the accelerators are), and the menu functions made
 * QPL builtins. The cells
 * of the layers below are in cells.def.
 */
#include "menujoin.h"

#include "korv/executive/charmenu.h"
#include "korv/executive/exec.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/executive/wsmode.h"

namespace {

int key_menu_request(int operation) { return menu_request(operation, 0, nullptr); }

} // namespace

void menus_join()
{
    KeyCells &k = key_cells();
    k.menu_dispatch = key_menu_request;
    k.char_menu = char_menu_request;
    k.menu_bar_present = char_menu_bar_present;
    k.menu_bar_busy = char_menu_open;

    ExecCells &e = exec_cells();
    e.menus_start = menu_system_start;
    e.system_item = menu_system_item;
    e.winsize = sm_winsize;

    menu_builtins_install();
}
