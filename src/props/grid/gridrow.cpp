/*
 * gridrow.cpp - a grid's current row: set when the cursor enters a cell,
 * shared with the other grids of the same synchronised group, and moved
 * when occurrences are inserted or deleted above it.
 */
#include "korv/model/arrays.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"

namespace {

struct SharedRow {
    BOX_REC *from;
    SYNC_REC *group;
    int occurrence;
};

/* Striped grids show the current row: both rows are repainted. */
void stripe_repaint(BOX_REC *grid, GRID_EXT *g)
{
    if (g->stripe_current_row)
        box_repaint(grid);
}

int share_row(int, void *object, void *data)
{
    auto *row = static_cast<SharedRow *>(data);
    auto *b = static_cast<BOX_REC *>(object);
    GRID_EXT *g = b != row->from ? grid_ext_of(b) : nullptr;
    if (g && row->group && grid_sync_group(b) == row->group && g->current_occ != row->occurrence) {
        g->current_occ = row->occurrence;
        stripe_repaint(b, g);
    }
    return 0;
}

} // namespace

void grid_cell_entered(WIDGET_REC *widget, int occurrence)
{
    if (BOX_REC *grid = grid_of_widget(widget))
        grid_set_current_occ(grid, widget, occurrence);
}

void grid_set_current_occ(BOX_REC *grid, WIDGET_REC *widget, int occurrence)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || g->current_occ == occurrence)
        return;
    (void)widget; /* every grid of the group takes the occurrence itself */
    g->current_occ = occurrence;
    stripe_repaint(grid, g);
    SharedRow row{grid, grid_sync_group(grid), occurrence};
    if (row.group && grid->h.owner)
        screen_visit_boxes(grid->h.owner, share_row, &row);
}

void grid_occ_shift(WIDGET_REC *member, int first, int delta)
{
    ARRAY_INFO *start = member->array_info ? ext_data<ARRAY_INFO>(member->array_info) : nullptr;
    ARRAY_INFO *a = start;
    BOX_REC *grid = nullptr;
    do {
        grid = a ? grid_of_widget(a->widget) : nullptr;
        a = a ? a->ring_next : nullptr;
    } while (!grid && a && a != start);
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || g->current_occ < first)
        return;
    int moved = g->current_occ + delta;
    g->current_occ = moved < first ? first : moved;
}
