/*
 * install.cpp - start-up of the property system: the families are
 * registered; and the answers to the screen model's object-id requests,
 * which start-up puts in the model's cells.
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
#include "korv/props/modelrequests.h"
#include "objparse.h"

void *prop_model_objid_object(int space, int id, int *single_element)
{
    OBJID_NODE *node = sm_prop_objid_lookup(space, id);
    if (single_element)
        *single_element = node && (node->flags & PROP_F_ELEMENT) ? 1 : 0;
    return node ? node->object : nullptr;
}

int prop_model_objid_convert(int id, int target_flags)
{
    return sm_prop_objid_convert(target_flags, PROP_SPACE_QPL, id);
}

int prop_model_max_items(int id, int prop_id) { return sm_prop_max_items(PROP_SPACE_QPL, id, prop_id); }

int prop_model_num_items(int id, int prop_id) { return sm_prop_num_items(PROP_SPACE_QPL, id, 0, prop_id); }

int props_install()
{
    chart_fields_init();
    /* the web family first of all, the GUI family after the built-in one */
    int rc = web_props_register();
    if (int r = builtin_props_register(); r && !rc)
        rc = r;
    if (int r = gui_props_register(); r && !rc)
        rc = r;
    return rc;
}
