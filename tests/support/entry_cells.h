/*
 * entry_cells.h - what start-up puts into the screen model's and the window
 * stack's cells from data entry (the "model <- executive" and "winstack <-
 * executive" rows of the cell list), for tests of the executive and of the
 * layers between it and start-up. Header only:
 * the support library links no executive.
 */
#ifndef KORV_TEST_ENTRY_CELLS_H
#define KORV_TEST_ENTRY_CELLS_H

#include "korv/datetime.h"
#include "korv/executive.h"
#include "korv/executive/editmasks.h"
#include "korv/executive/fieldcheck.h"
#include "korv/executive/fieldforms.h"
#include "korv/executive/keys.h"
#include "korv/executive/modelservices.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/wrap.h"
#include "korv/winstack/stackcells.h"

inline void model_entry_cells_fill()
{
    StackCells &w = stack_cells();
    w.field_exit = field_exit_unvalidated;
    w.field_reenter = field_reenter;
    w.home = sm_home;
    ScrollKeyCells &k = scroll_key_cells();
    k.field_enterable = field_enterable;
    k.cursor_line_move = vertical_move;
    k.field_exit_run = field_exit_for_scroll;
    k.grid_row_exit_run = grid_row_exit_for_scroll;
    k.field_occ_validate = field_occ_validate;
    k.selection_kind = field_selection_kind;
    k.off_gofield = sm_o_off_gofield;
    array_off_gofield_cell() = sm_o_off_gofield;
    WrapCells &ww = wrap_cells();
    ww.off_gofield = sm_off_gofield;
    ww.clear_before_edit = wrap_clear_before_edit;
    ww.back_tab = wrap_back_tab;
    ww.field_clear = wrap_field_clear;
    DataCells &d = data_cells();
    d.group_ref_value = group_ref_value;
    d.group_ref_store = group_ref_store;
    group_reset_cell() = group_reset_default;
    d.editmask_strip = editmask_strip;
    d.editmask_merge = editmask_merge;
    d.sdtime = [](const char *format) -> const char * { return sm_sdtime(format); };
    d.cursor_data_position = cursor_data_position;
    model().cells.modal_state = key_modal_state;
}

#endif
