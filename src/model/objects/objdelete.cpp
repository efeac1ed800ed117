/*
 * objdelete.cpp - objects of any kind deleted and moved: the kind decides
 * which freeing or moving routine runs, and whether the fields of the
 * screen must be rebuilt.
 */
#include "korv/model/build.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/containers.h"
#include "korv/model/extobj.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "korv/model/syncgroups.h"

// Returns 1 for groups and widgets, the kinds whose deletion calls for the fields to be rebuilt,
// and 0 for the rest and for null. The casts are unchecked, so kind must match the record.
int obj_delete_by_kind(int kind, void *object)
{
    if (!object)
        return 0;
    switch (kind) {
    case OBJ_GROUP:
        group_delete(static_cast<GROUP_REC *>(object));
        return 1;
    case OBJ_WIDGET:
    case OBJ_WIDGET_ALIKE:
        widget_destroy(static_cast<WIDGET_REC *>(object));
        return 1;
    case OBJ_REGION: region_free(static_cast<REGION_REC *>(object)); return 0;
    case OBJ_BOX: box_free(static_cast<BOX_REC *>(object)); return 0;
    case OBJ_TVIEW: tview_free(static_cast<TVIEW_REC *>(object)); return 0;
    case OBJ_SYNC: sync_group_free(static_cast<SYNC_REC *>(object)); return 0;
    case OBJ_REPORT:
        // Reports and splitters belong to their hooks; without a hook the object is left as it is.
        if (auto hook = hook_cells().report_writer_hook)
            hook(RW_EVENT_DELETE, 0, object);
        return 0;
    case OBJ_SPLITTER:
        if (auto hook = hook_cells().splitter_hook)
            hook(SPLIT_EVENT_DELETE, object);
        return 0;
    default:
        /* an external object: its component system frees it */
        obj_component_destroy(kind, object);
        return 0;
    }
}

// Row and column are absolute positions. Kinds not listed are ignored without a sign to the
// caller, as is null.
void obj_move_to(int kind, void *object, int row, int column)
{
    if (!object)
        return;
    switch (kind) {
    case OBJ_WIDGET:
    case OBJ_WIDGET_ALIKE: {
        auto *w = static_cast<WIDGET_REC *>(object);
        // A container widget is not moved by its line and column, so it is left where it is.
        if (w->widget_type == WT_CONTAINER)
            return;
        widget_field_modify(w, FD_LINE, row);
        widget_field_modify(w, FD_COLM, column);
        return;
    }
    case OBJ_REGION: region_move(static_cast<REGION_REC *>(object), row, column); return;
    case OBJ_BOX: box_move(static_cast<BOX_REC *>(object), row, column); return;
    default: return;
    }
}

// Turns an offset into an absolute position, taking the kind from the object's own header. The
// starting point is the first element of a widget, the row and column of a region or the top left
// corner of a box: a widget whose first element is at row 5, column 10, moved by -2 and 3, goes to
// row 3, column 13.
void obj_move_by(void *object, int rows, int columns)
{
    if (!object)
        return;
    int kind = obj_kind(object);
    switch (kind) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        // Going through obj_move_to keeps its exception for container widgets in force here too.
        obj_move_to(kind, w, w->elements[0].row + rows, w->elements[0].column + columns);
        return;
    }
    case OBJ_REGION: {
        auto *r = static_cast<REGION_REC *>(object);
        region_move(r, r->row + rows, r->column + columns);
        return;
    }
    case OBJ_BOX: {
        auto *b = static_cast<BOX_REC *>(object);
        box_move(b, b->top + rows, b->left + columns);
        return;
    }
    default: return;
    }
}
