/*
 * entryinstall.cpp - data entry made reachable from the layers that call
 * it through their cells: the executive loop, key input, the field checks
 * and the field store.
 */
#include "editmask.h"
#include "edstate.h"
#include "actions.h"
#include "entrycells.h"
#include "inputstate.h"
#include "menukeys.h"
#include "navigate.h"
#include "optkey.h"
#include "korv/executive/charmenu.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keys.h"
#include "korv/executive/zoom.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "maskref.h"

namespace {
/* Data offset of the cursor in the cursor element (edit masks mapped). */
int cursor_data_position()
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return 0;
    SHIFT_INFO *sh = widget_shift(e->widget);
    int display = e->widget->cursor_offset + (sh ? sh->offset : 0);
    return field_mask(e->widget, e->flags) ? editmask_data_offset(e, display) : display;
}
} // namespace

void data_entry_install()
{
    ExecCells &x = exec_cells();
    x.input = sm_input;
    EditCells &ed = edit_state().cells;
    ed.off_gofield = sm_off_gofield;
    ed.o_gofield = sm_o_gofield;
    data_cells().cursor_data_position = cursor_data_position;
    actions_install();
    cursor_builtins_install();
    filebox_builtins_install();
}

void actions_install()
{
    ActionCells &a = entry_cells().actions;
    a.backtab = sm_backtab;
    a.last = [] { return sm_last(), 0; };
    a.backtab_core = backtab_core;
    a.vertical_move = [](int key) { return vertical_move(key, key_nav_flags(key) & ~NV_MENU); };
    a.horizontal_move = [](int key) { return horizontal_move(key, key_nav_flags(key) & ~NV_MENU); };
    a.first_letter_select = first_letter_select;
    a.field_data_begin_end = field_data_begin_end;
    a.word_move = word_move;
    a.line_begin_end = line_begin_end;
    a.shift = [](int key) { return field_shift_current(key) ? 0 : -1; };
    a.field_start_pending = field_start_pending;
    a.system_menu = system_menu_run;
    ServiceCells &sv = entry_cells().services;
    sv.submenu_open_flag = [] { return menu_key_state().submenu_flag; };
    sv.submenu_open = submenu_open;
    sv.submenu_window_open = char_submenu_open;
    sv.submenus_close = char_submenus_close;
    sv.combo_key = optmenu_key;
    sv.zoom_suspend = zoom_suspend;
    sv.zoom_resume = [] { zoom_resume(); };
    sv.zoom_update = zoom_update;
}

