/*
 * menujoin.cpp - the menu system reached from the layers that call it
 * through their cells: start-up, key input, the window stack and screen
 * model, the display, and the executive's system-menu services.
 */
#include "menujoin.h"

#include "korv/display/dispcells.h"
#include "korv/executive/exec.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/foundation/startup.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"

namespace {

enum { SCREEN_MENU_EXT = 51 };

int key_menu_request(int operation) { return menu_send(operation, 0, nullptr); }

/* The window stack asks for a screen's menu block by its chain. */
int window_menu_request(int operation, EXT_BLOCK **chain)
{
    if (operation == SCREEN_MENU_EXT)
        return menu_ext_ensure_chain(chain);
    return menu_send(operation, 0, chain);
}

int bar_activate(SCREEN_REC *) { return sm_mn_bar_activate(); }

void popup_remove(FIELD_REC *element) { menu_widget_popup_remove(element->widget); }

void viewport_resize_item(int active)
{
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_viewport_menu", "sm_vp_resize", MNI_ACTIVE, active ? 1 : 0,
                       nullptr);
}

void menu_blocks_release(void *, EXT_BLOCK *block)
{
    if (block->tag == EXT_MENU || block->tag == EXT_MENU_REQUEST)
        sm_mn_free_request(block);
}

void flush() { menu_flush(); }

} // namespace

void menus_join()
{
    StartupCells &s = startup_cells();
    s.menu_dispatcher_init = sm_mncrinit6;
    s.menu_script_load = sm_mnscript_load;
    s.menu_script_unload = sm_mnscript_unload;

    KeyCells &k = key_cells();
    k.menu_accelerator = menu_key_translate;
    k.menu_dispatch = key_menu_request;

    WindowCells &w = window_cells();
    w.menu_dispatch = window_menu_request;
    w.mnscript_load = sm_mnscript_load;
    w.menu_install = sm_menu_install;
    w.menu_remove = sm_menu_remove;
    w.menu_bar_activate = bar_activate;
    w.popup_remove = popup_remove;

    model().cells.vp_resize_menu = viewport_resize_item;
    model().cells.ext_release = menu_blocks_release;
    display_cells().menu_flush = flush;

    menu_builtins_install();

    ExecCells &e = exec_cells();
    e.menus_start = menu_system_start;
    e.system_item = menu_system_item;
}
