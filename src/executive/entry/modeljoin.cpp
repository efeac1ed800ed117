/*
 * modeljoin.cpp - what the model's window stack and scrolling keys call of
 * data entry: field exit and re-entry around windows, and the field checks
 * of a scroll.
 */
#include "entryexit.h"
#include "fieldval.h"
#include "korv/executive/execinstall.h"
#include "korv/model/scrollkeys.h"
#include "modeljoin.h"
#include "actions.h"
#include "korv/executive.h"
#include "navigate.h"
#include "selgroup.h"

/* A window opened over the field or closed off it: its exit, without
   validation. */
int field_exit_unvalidated(int flags) { return field_exit_run(flags, 0); }

void field_reenter(int flags) { field_entry_run(flags); }

namespace {

/* Scrolling keys give the exit context and the value of the validation
   option, 0 meaning that such exits validate. */
int field_exit_for_scroll(int context, int valid_option) { return field_exit_run(context, valid_option == 0); }

/* A row's exit does not validate. */
int grid_row_exit_for_scroll(int context, int) { return grid_row_exit_run(context); }
} // namespace

void entry_model_join()
{
    window_entry_join();

    ScrollKeyCells &k = scroll_key_cells();
    k.field_enterable = field_enterable;
    k.field_exit_run = field_exit_for_scroll;
    k.grid_row_exit_run = grid_row_exit_for_scroll;
    k.field_occ_validate = field_occ_validate;
    k.selection_kind = field_selection_kind;
    k.off_gofield = sm_o_off_gofield;
    k.cursor_line_move = vertical_move;
}
