/*
 * Stores QPL's functions in cells of the layers below it. It shares the data and stack cells with
 * props_model_cells_fill but sets other members, so a test can run both in either order.
 */
#include "qpl_cells.h"

#include "korv/foundation/fncall.h"
#include "korv/model/datacells.h"
#include "korv/model/screenstack.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/modelcells.h"
#include "korv/winstack/stackcells.h"

void qpl_model_cells_fill()
{
    DataCells &c = data_cells();
    c.ref_parse = calc_reference_eval;
    c.var_find = qpl_var_find;
    c.var_clear = qpl_var_clear;
    stack_cells().qpl_run = qpl_screen_text_run;
    stack_cells().qpl_unload = qpl_screen_unload;
    // This accessor gives a single assignable cell, not a record with members.
    installed_call_cell() = installed_row_call;
}
