/*
 * extobj.h - component systems reached through object ids and the
 * application's properties.
 */
#ifndef KORV_PROPS_EXTOBJ_H
#define KORV_PROPS_EXTOBJ_H

#include "korv/model/extobj.h"

/* The operations of the system owning the object with this id (space 0),
   or null. */
SERVICE_OPS *obj_component_ops_by_id(int id);
/* The operations of the system the in_server property names, or null. */
SERVICE_OPS *server_ops_get();

#endif
