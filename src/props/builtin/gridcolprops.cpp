/*
 * gridcolprops.cpp - a widget's place as a grid column. Moving a column
 * or taking a widget into or out of a grid reorders the screen's fields,
 * so the screen is rebuilt after each change.
 */
#include "gridcolprops.h"

#include "builtin.h"
#include "korv/model/fieldset.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"
#include "widgetuse.h"

namespace {
enum { WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_LIST_BOX = 9 };

/* Types that may be grid columns. */
bool column_type(const WIDGET_REC *w)
{
    return w->widget_type == WT_DYNAMIC_LABEL || w->widget_type == WT_SINGLE_LINE || w->widget_type == WT_LIST_BOX;
}

// A grid frame has the grid flag without the container flag. prop_widget_grid_set accepts no other
// box as a new home for a widget.
bool grid_frame(const BOX_REC *b) { return (b->box_flags & BX_GRID) && !(b->box_flags & BX_CONTAINER); }
} // namespace

int32_t prop_grid_column_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    // Columns count from 1, so a widget in no grid gets 0 here and the next test turns that into
    // PR_E_PROP.
    int n = grid_of_widget(w) ? grid_column_index(w) : 0;
    if (n < 1)
        return PR_E_PROP;
    r->type = PROP_T_INT;
    r->int_value = n;
    return 0;
}

int32_t prop_grid_column_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    BOX_REC *grid = grid_of_widget(w);
    if (!grid)
        return PR_E_PROP;
    int n = static_cast<int>(r->int_value);
    if (n < 1 || n > grid_column_count(grid))
        return PR_E_RANGE;
    // Asking for the position the widget already has ends here, which spares the screen a rebuild.
    if (n == grid_column_index(w))
        return 0;
    if (grid_member_set(grid, w, n))
        return PR_E_MALLOC;
    screen_fields_rebuild(w->h.owner);
    return 0;
}

int32_t prop_widget_grid_get(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    // The type check comes first, so a query ahead of a set refuses a widget that cannot be a
    // column. A purely interactive query of a suitable widget falls through to the ordinary answer
    // below.
    if (r->flags & (PROP_F_SETTING | PROP_F_INTERACTIVE)) {
        if (!column_type(w))
            return PR_E_NO_SET;
        /* an odd answer: the set always runs */
        if (r->flags & PROP_F_SETTING) {
            r->type = PROP_T_INT;
            r->int_value = 0;
            return 1;
        }
    }
    if (BOX_REC *grid = grid_of_widget(w))
        return sm_prop_return_objid(r, OBJ_BOX, grid);
    // Being in no grid is a valid state and no error: it answers the object id 0, the same value
    // prop_widget_grid_set takes to leave a grid.
    r->type = PROP_T_OBJID;
    r->int_value = 0;
    return 0;
}

int32_t prop_widget_grid_set(PROP_REQUEST *r)
{
    WIDGET_REC *w = request_widget(r);
    if (r->int_value == 0) {
        if (!grid_of_widget(w))
            return 0;
        if (grid_member_set(nullptr, w, 0))
            return PR_E_MALLOC;
        screen_fields_rebuild(w->h.owner);
        return 0;
    }
    if (!column_type(w))
        return PR_E_PROP;
    // An unknown id leaves node null and an object of another kind leaves box null, so both end in
    // PR_E_OBJ_TYPE below.
    OBJID_NODE *node = sm_prop_objid_lookup(static_cast<int>(r->flags & PROP_F_SPACE), static_cast<int>(r->int_value));
    auto *box = node && node->kind == OBJ_BOX ? static_cast<BOX_REC *>(node->object) : nullptr;
    if (!box || !grid_frame(box))
        return PR_E_OBJ_TYPE;
    // With both on one screen, the single rebuild at the end covers the widget and the grid.
    if (box->h.owner != w->h.owner)
        return PR_E_BEYOND_SCREEN;
    // The -1 asks for no particular position; prop_grid_column_set passes positions from 1 up.
    if (grid_member_set(box, w, -1))
        return PR_E_MALLOC;
    screen_fields_rebuild(w->h.owner);
    return 0;
}
