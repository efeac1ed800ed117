/*
 * gridlayout.cpp - the virtual line of a grid's columns, the maps from
 * screen columns to cells, resizing, and the settings a synchronised group
 * gives a grid.
 */
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/grid.h"

namespace {

/* Window-system request 3081 with codes for changed rows and width. */
enum { PROPERTY_ROWS = 54, PROPERTY_WIDTH = 55 };
enum { OBJ_KIND_BOX = 4 };
constexpr int MAX_TITLE_DIGITS = 5;

struct PROPERTY_NOTICE {
    int32_t kind;
    void *object;
};

void tell(BOX_REC *grid, int code)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook) {
        // The notice lives on the stack, so its address is good only during the hook call.
        PROPERTY_NOTICE notice{OBJ_KIND_BOX, grid};
        hook(WSR_PROPERTY_CHANGED, code, &notice);
    }
}

// Width of the row numbers: 999 needs 3 and 1000 needs 4. Unbounded and anything longer than five
// digits get 5.
int digits(int32_t value)
{
    if (value == GRID_UNBOUNDED)
        return MAX_TITLE_DIGITS;
    int n = 1;
    for (; value >= 10 && n < MAX_TITLE_DIGITS; value /= 10)
        ++n;
    return n;
}

/* The frame's last row or column follows the settings. */
void frame_follow(BOX_REC *grid, bool rows)
{
    int last_row = 0, last_column = 0;
    if (grid_extent(grid, &last_row, &last_column) == 0) {
        if (rows)
            grid->bottom = static_cast<uint8_t>(last_row);
        else
            grid->right = static_cast<uint8_t>(last_column);
    }
}

} // namespace

// Places the columns on one virtual line, ignoring scrolling, then rebuilds the screen maps from
// it. It has to run again after a change to the width, the maximum, the titles or the columns.
void grid_layout_columns(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return;
    GRID_COLUMN *first = g->columns;
    g->title_width = g->row_titles == 1   ? digits(g->max_occ)
                     : g->row_titles == 2 ? (first ? first->widget->elem_length : 0)
                                          : 0;
    int32_t offset = g->row_titles == 1 ? g->title_width + 1 : 0;
    // Starting at -1 keeps the row-title column out of the frozen count; the first data column is
    // then 0.
    int i = g->row_titles == 2 ? -1 : 0;
    GRID_COLUMN *last_shown = nullptr;
    g->frozen_end = 0;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        // A hidden column gets width 0, which grid_build_maps skips, and does not advance i. The
        // row-title column, at i = -1, is laid out even when hidden.
        if (grid_column_hidden(c->widget) && i >= 0) {
            c->offset = 0;
            c->col_width = 0;
            continue;
        }
        // Overwritten until the first unfrozen column, whose start it keeps. Widths 5, 8, 6 with
        // frozen 1 and no titles start at 0, 6 and 15, and frozen_end stays 6.
        if (i <= g->frozen)
            g->frozen_end = offset;
        c->offset = offset;
        c->col_width = c->widget->elem_length;
        offset += c->col_width + 1;
        ++i;
        last_shown = c;
    }
    // When the frozen count covers all shown columns, the frozen part reaches to the end of the
    // line.
    if (i <= g->frozen)
        g->frozen_end = offset;
    g->scroll_area = g->width - g->frozen_end;
    g->total_width = offset;
    g->max_scroll = 0;
    if (static_cast<uint32_t>(g->width) < static_cast<uint32_t>(g->total_width)) {
        g->max_scroll = g->total_width - g->width;
        // Extra scroll lets the last shown column reach the left edge of the scrolling area. In
        // the example above the total is 22; at width 15 the base is 7, spare is 9 - 7 = 2, and at
        // scroll 9 the column lands at 15 - 9 - 6 = 0.
        int spare = g->scroll_area - ((last_shown ? last_shown->col_width : 0) + 1);
        if (spare > 0)
            g->max_scroll += spare;
    }
    grid_build_maps(grid);
}

void grid_build_maps(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return;
    int width = g->width < GRID_MAP_SIZE ? g->width : GRID_MAP_SIZE;
    int t = g->title_width ? g->title_width + 1 : 0;
    if (t > width)
        t = width;
    // A row-title column takes cell number 1 and data columns follow from 2, which grid_cell_map
    // evens out by subtracting one. Row numbers use cell 0.
    int k = g->row_titles == 2 ? 1 : 0;
    int at = 0;
    for (; at < t; ++at) {
        g->col_map[at] = k;
        g->pos_map[at] = at;
    }
    GRID_COLUMN *c = g->columns;
    if (k && c)
        c = c->next; /* the title column has the title area */
    int number = k;
    for (; c && at < width; c = c->next) {
        if (!c->col_width)
            continue;
        ++number;
        // One more than the column's width, for the gap after it; there pos equals col_width,
        // which is how grid_columns_width tells gap from data.
        int n = c->col_width + 1;
        int o = c->offset;
        // Frozen columns keep their offset; the others are measured from the edge of the scrolling
        // area.
        if (o >= g->frozen_end)
            o -= g->scroll + g->frozen_end;
        int pos = 0;
        // Partly scrolled out on the left: a width of 6 at o = -3 leaves 7 - 3 = 4 places,
        // starting at position 3. A column wholly out is skipped but has already used up its
        // number.
        if (o < 0) {
            n += o;
            if (n < 1)
                continue;
            pos = -o;
        }
        for (; n > 0 && at < width; --n, ++at, ++pos) {
            g->col_map[at] = number;
            g->pos_map[at] = pos;
        }
    }
    // Cell 0 marks the area past the last column, where grid_columns_width stops looking.
    for (; at < width; ++at) {
        g->col_map[at] = 0;
        g->pos_map[at] = at;
    }
    box_repaint(grid);
    g->shown_field = 0;
}

int grid_resize(BOX_REC *grid, int rows, int width)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || rows <= 0 || width <= 0 || width >= GRID_MAP_SIZE)
        return -1;
    // With columns present a new row count goes through the synchronised group; no group, or a
    // refusal, ends the resize before the width is touched.
    if (rows != g->rows && g->columns) {
        SYNC_REC *group = grid_sync_group(grid);
        if (!group || sync_group_set(group, SYNC_SET_ROWS, rows) != 0)
            return -1;
    } else {
        // Same rows or no columns: the grid's own settings are applied back with the requested
        // rows, so nothing else changes.
        SYNC_REC scratch{};
        scratch.rows = rows;
        scratch.maximum = g->max_occ;
        scratch.increment = g->scroll_inc;
        scratch.flags = g->circular ? SYNC_FLAG_CIRCULAR : 0u;
        grid_apply_sync_settings(grid, &scratch);
    }
    // True for any change of width, narrower included; it must be taken before g->width is
    // overwritten.
    bool wider = width != g->width;
    g->thumb = 0;
    g->width = width;
    grid_layout_columns(grid);
    frame_follow(grid, false);
    box_repaint(grid);
    if (wider)
        tell(grid, PROPERTY_WIDTH);
    return 0;
}

void grid_apply_sync_settings(BOX_REC *grid, const SYNC_REC *settings)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return;
    // Called while the frame still has its old bottom, and again below once the frame has moved.
    box_repaint(grid);
    g->scroll_inc = settings->increment;
    g->circular = (settings->flags & SYNC_FLAG_CIRCULAR) ? 1 : 0;
    // The maximum decides how wide row numbers are: going from 999 to 1000 shifts the columns by
    // one, so they are laid out again.
    if (settings->maximum != g->max_occ) {
        g->max_occ = settings->maximum;
        grid_layout_columns(grid);
    }
    bool changed = settings->rows != g->rows;
    g->rows = settings->rows;
    frame_follow(grid, true);
    box_repaint(grid);
    if (changed)
        tell(grid, PROPERTY_ROWS);
}

// Null when the widget carries no grid link, that is, when it is not a grid's column.
void *grid_of_column(WIDGET_REC *w)
{
    EXT_BLOCK *link = ext_block_find(w->h.extensions, EXT_GRID_COLUMN);
    return link ? *ext_data<BOX_REC *>(link) : nullptr;
}

// Takes the untyped pointer that grid_of_column returns; it must point to a BOX_REC.
int grid_row_capacity(void *grid) { return grid_max_rows(static_cast<BOX_REC *>(grid)); }

void grid_sync_apply(void *grid, SYNC_REC *group) { grid_apply_sync_settings(static_cast<BOX_REC *>(grid), group); }
