/*
 * install.cpp - start-up of the property system: the built-in family is
 * registered and the screen model's property cells are filled, so that
 * references with "->" and object ids reach this system.
 */
#include "builtin.h"
#include "korv/props/chartdesc.h"
#include "fontdesc.h"
#include "guiprops.h"
#include "webprops.h"
#include "korv/display/window.h"
#include "korv/executive.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/syncgroups.h"
#include "korv/props/cells.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "objparse.h"

namespace {

void *objid_object(int space, int id, int *single_element)
{
    OBJID_NODE *node = sm_prop_objid_lookup(space, id);
    if (single_element)
        *single_element = node && (node->flags & PROP_F_ELEMENT) ? 1 : 0;
    return node ? node->object : nullptr;
}

int objid_convert(int id, int target_flags) { return sm_prop_objid_convert(target_flags, PROP_SPACE_QPL, id); }

int max_items(int id, int prop_id) { return sm_prop_max_items(PROP_SPACE_QPL, id, prop_id); }

int num_items(int id, int prop_id) { return sm_prop_num_items(PROP_SPACE_QPL, id, 0, prop_id); }

} // namespace

int props_install()
{
    DataCells &c = data_cells();
    c.prop_name_lookup = sm_prop_name_to_id;
    c.prop_object_id = prop_parsed_object_id;
    c.prop_objid_object = objid_object;
    c.prop_objid_convert = objid_convert;
    c.prop_fetch_str = sm_prop_fetch_str;
    c.prop_store_str = sm_prop_store_str;
    c.prop_max_items = max_items;
    c.prop_num_items = num_items;
    c.prop_last_error = sm_prop_error;
    model().cells.fonts_convert = font_convert_old;
    grid_layer_install();
    chart_fields_init();
    model().cells.chart_release = chart_block_release;
    model().cells.chart_data_read = chart_data_read;
    model().cells.chart_data_write = chart_desc_write;
    /* the web family first of all, the GUI family after the built-in one */
    int rc = web_props_register();
    if (int r = builtin_props_register(); r && !rc)
        rc = r;
    if (int r = gui_props_register(); r && !rc)
        rc = r;
    return rc;
}
