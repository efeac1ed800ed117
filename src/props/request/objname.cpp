/*
 * objname.cpp - the display text of an object id: "*" for the application,
 * else the object's name (a widget without one: "#n" with its first field
 * number), qualified "screen!name" when its screen is not the current one.
 */
#include <cstdio>

#include "korv/foundation/smmem.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "propids.h"

const char *sm_prop_object_name(int space, int id)
{
    space &= PROP_F_SPACE;
    OBJID_NODE *node = sm_prop_objid_lookup(space, id);
    if (!node) {
        sm_prop_error_set(PR_E_OBJECT);
        return nullptr;
    }
    if (node->kind == OBJ_APPLICATION)
        return "*";
    void *object = node->object;
    int kind = node->kind;
    const char *name = sm_prop_fetch_str(space, id, 0, PR_NAME, 0);
    char *text = scratch_buffer();
    if (name && *name) {
        std::snprintf(text, SCRATCH_SIZE, "%s", name);
    } else if (kind == OBJ_WIDGET) {
        std::snprintf(text, SCRATCH_SIZE, "#%d", widget_fldno(static_cast<WIDGET_REC *>(object)));
    } else {
        sm_prop_error_set(PR_E_OBJECT);
        return nullptr;
    }
    /* A screen names itself; the objects of a screen are qualified by it. */
    SCREEN_REC *current = model().current_screen;
    SCREEN_REC *screen = current;
    switch (kind) {
    case OBJ_SCREEN: screen = static_cast<SCREEN_REC *>(object); break;
    case OBJ_GROUP:
    case OBJ_WIDGET:
    case OBJ_REGION:
    case OBJ_BOX:
    case OBJ_TVIEW: screen = static_cast<OBJ_HEADER *>(object)->owner; break;
    default: break;
    }
    if (!screen || screen == current || !screen->name || !*screen->name)
        return text;
    char *qualified = scratch_buffer();
    std::snprintf(qualified, SCRATCH_SIZE, "%s!%s", screen->name, text);
    return qualified;
}
