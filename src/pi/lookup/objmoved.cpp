/*
 * objmoved.cpp - an object moved by the platform. Its cells are clamped
 * so that the whole object stays on the screen; its exact pixel place is
 * written as cells ("%.2f") and routed as a property change, so that the
 * platform's position and the stored one agree.
 */
#include "objmoved.h"

#include <algorithm>
#include <cstdio>

#include "korv/display/rect.h"
#include "korv/model/addin.h"
#include "korv/model/runtime.h"
#include "korv/model/screen.h"
#include "korv/platformops.h"
#include "pigroup.h"
#include "piframe.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "propchange.h"

namespace {

// Takes over a position the platform reports for a widget, region or box. The pixel place is
// turned into a line and column for the model, then stored as fractional cells in the object's
// extension chain and announced through sm_pi_property_changed. Boxes that are not grids also get
// their right and bottom edges stored, before the new x and y are written. Each value is stored
// before its change is announced, so a handler reading the chain finds the new one.
enum { AP_X = 15, AP_Y = 16, AP_END_ROW = 37, AP_END_COLUMN = 38 };
enum { GROUP_FULL_WIDTH = 3 };

/* The object's extent in cells. */
bool extent(int kind, void *object, int *columns, int *lines)
{
    switch (kind) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        // A widget without elements has no first or last row to measure from.
        if (w->elem_count <= 0)
            return false;
        *columns = w->elem_length;
        *lines = w->elements[w->elem_count - 1].row - w->elements[0].row + 1;
        return true;
    }
    case OBJ_REGION:
        *columns = static_cast<REGION_REC *>(object)->length;
        *lines = 1;
        return true;
    case OBJ_BOX: {
        auto *b = static_cast<BOX_REC *>(object);
        *columns = b->right - b->left + 1;
        *lines = b->bottom - b->top + 1;
        return true;
    }
    default: return false;
    }
}

// Keeps the fraction that the grid position loses: 100 pixels with cells of 8 become "12.50". A
// cell size below 1 is taken as 1, which avoids dividing by zero.
void write_cells(EXT_BLOCK **chain, int code, int pixels, int cell)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(pixels) / std::max(cell, 1));
    addin_prop_set(chain, code, 0, text);
}

/* A box's right and bottom edges kept in cells, unless it is a grid. */
void box_edges(PI_SCREEN *ps, BOX_REC *b, int x, int y)
{
    if (b->box_flags & BX_GRID)
        return;
    PI_GROUP *g = sm_pi_group_of(b);
    int right = 0, bottom = 0;
    if (g && sm_pi_group_kind(g) == GROUP_FULL_WIDTH) {
        // The request names the screen and its numbers are filled in by the platform; x then
        // serves as the right edge, and the height is one cell.
        PI_XY_REQ client{ps, 0, 0};
        pi_platform(PO_CANVAS_SIZE, 0, &client);
        right = client.x;
        bottom = y + ps->cell_height;
    } else {
        // A box of 10 columns at x 20 with cells 10 wide ends at 20 + 100 + 1 = 121, stored as
        // "12.10".
        right = x + (b->right - b->left + 1) * ps->cell_width + 1;
        bottom = y + (b->bottom - b->top + 1) * ps->cell_height + 1;
    }
    write_cells(&b->h.extensions, AP_END_COLUMN, right, ps->cell_width);
    write_cells(&b->h.extensions, AP_END_ROW, bottom, ps->cell_height);
    // Announced only after both edges are stored, so neither handler sees one new edge beside an
    // old one.
    sm_pi_property_changed(AP_END_ROW, OBJ_BOX, b);
    sm_pi_property_changed(AP_END_COLUMN, OBJ_BOX, b);
}

} // namespace

int sm_pi_object_moved(WIDGET_RECT *moved)
{
    if (!moved || !moved->object)
        return 0;
    auto *h = static_cast<OBJ_HEADER *>(moved->object);
    int kind = h->obj_kind;
    SCREEN_REC *s = h->owner;
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    int columns = 0, lines = 0;
    // extent also refuses unknown kinds and empty widgets, and nothing has been changed at this
    // point.
    if (!ps || !extent(kind, moved->object, &columns, &lines))
        return 0;
    int x = moved->platform.left, y = moved->platform.top;
    if (kind == OBJ_WIDGET) {
        PI_WIDGET *pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(moved->object));
        if (pw && pw->kind == PK_GRID_COLUMN)
            return 0;
        // For a widget in a frame, the frame's first_horizontal and first_vertical are added
        // before any clamping or conversion to cells.
        if (pw && pw->frame) {
            x += pw->frame->first_horizontal;
            y += pw->frame->first_vertical;
        }
    }
    x = std::max(x, 0);
    y = std::max(y, 0);
    int column = std::max(x / std::max<int>(ps->cell_width, 1), 0);
    int line = std::max(y / std::max<int>(ps->cell_height, 1), 0);
    // With 80 screen columns, an object 20 wide at column 70 is pulled back to 60. If it is wider
    // than the screen the limit turns negative, and the outer max puts it at 0.
    column = std::max(std::min(column, s->columns - columns), 0);
    line = std::max(std::min(line, s->lines - lines), 0);
    obj_move_to(kind, moved->object, line, column);
    if (kind == OBJ_BOX)
        box_edges(ps, static_cast<BOX_REC *>(moved->object), x, y);
    write_cells(&h->extensions, AP_X, x, ps->cell_width);
    write_cells(&h->extensions, AP_Y, y, ps->cell_height);
    sm_pi_property_changed(AP_X, kind, moved->object);
    sm_pi_property_changed(AP_Y, kind, moved->object);
    return 0;
}
