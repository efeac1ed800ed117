/*
 * Stores the property system's functions in the cells of the model and the window stack, so those
 * layers can reach it without a direct call upward. Nothing is called through the cells here, so
 * the assignments do not depend on each other's order. The fill has to come before the code under
 * test uses a cell, and repeating it does no harm.
 */
#include "props_cells.h"

#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/syncgroups.h"
#include "korv/props.h"
#include "korv/props/chartdesc.h"
#include "korv/props/grid.h"
#include "korv/props/fonts.h"
#include "korv/props/modelrequests.h"
#include "korv/props/request.h"
#include "korv/winstack/stackcells.h"

void props_model_cells_fill()
{
    DataCells &c = data_cells();
    c.prop_name_lookup = sm_prop_name_to_id;
    c.prop_object_id = prop_parsed_object_id;
    c.prop_objid_object = prop_model_objid_object;
    c.prop_objid_convert = prop_model_objid_convert;
    c.prop_fetch_str = sm_prop_fetch_str;
    c.prop_store_str = sm_prop_store_str;
    c.prop_max_items = prop_model_max_items;
    c.prop_num_items = prop_model_num_items;
    c.prop_last_error = sm_prop_error;
    // These cells are a member of the object model() returns, so they are filled for that object
    // alone.
    ModelCells &m = model().cells;
    m.chart_release = chart_block_release;
    m.chart_data_write = chart_desc_write;
    m.grid_release = grid_blocks_release;
    m.box_area_write = grid_area_write;
    // The chart and box-area readers go here while their writers went into the model's cells
    // above; a change to either format has to look at both places.
    StackCells &w = stack_cells();
    w.chart_data_read = chart_data_read;
    w.fonts_convert = font_convert_old;
    w.box_area_read = grid_area_read;
    FieldSetCells &f = fieldset_cells();
    f.is_grid_column = widget_is_grid_column;
    f.grid_relayout = grid_column_relayout;
    f.grid_column_order = grid_column_order_compare;
    scroll_key_cells().grid_cell_columns = grid_cell_columns;
    SyncCells &s = sync_cells();
    s.grid_of_column = grid_of_column;
    s.grid_row_capacity = grid_row_capacity;
    s.grid_sync_apply = grid_sync_apply;
    // Both grid row hooks sit in a record of their own, apart from the grid functions given to the
    // field set and the sync groups.
    grid_row_cells().current_cell = grid_cell_entered;
    grid_row_cells().row_shift = grid_occ_shift;
}
