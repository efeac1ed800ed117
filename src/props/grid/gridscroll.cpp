/*
 * gridscroll.cpp - horizontal scrolling of a grid's virtual column line:
 * the scroll bar's place and thumb, one column left or right, and the
 * scroll that brings the cursor's cell into view; the screen span of a cell.
 */
#include "korv/display/display.h"
#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"
#include "korv/wsrequests.h"

namespace {

/* Screen flag: the screen is open for design. */
constexpr uint32_t SCR_DESIGN = 0x8000;
/* The thumb cells of a bar: its ends are the arrows. */
constexpr int MIN_THUMB_BAR = 4;

// A null grid extension is allowed and finds nothing, so callers can pass the result of
// grid_ext_of unchecked.
GRID_COLUMN *node_of(GRID_EXT *g, const WIDGET_REC *w)
{
    for (GRID_COLUMN *c = g ? g->columns : nullptr; c; c = c->next)
        if (c->widget == w)
            return c;
    return nullptr;
}

bool designing(const WIDGET_REC *w) { return w->h.owner && (w->h.owner->flags & SCR_DESIGN); }

/* After the scroll changed: the maps follow, the thumb is computed once
   and kept (negated) until the next change, and the cursor follows. */
void scrolled(BOX_REC *grid, GRID_EXT *g)
{
    // Zero drops the kept thumb; otherwise grid_hscroll_geometry below would hand back the old one
    // instead of working from the new scroll.
    g->thumb = 0;
    grid_scroll_area_repaint(grid);
    grid_build_maps(grid);
    int thumb = 0;
    grid_hscroll_geometry(grid, nullptr, nullptr, nullptr, &thumb);
    // While the thumb is positive, grid_show_cell returns at once, so a cursor recompute cannot
    // scroll the grid back to the cursor's cell. The negation below lifts that block and still
    // keeps the value.
    g->thumb = thumb;
    if (grid->h.owner)
        sm_cursor_recompute(grid->h.owner);
    g->thumb = -g->thumb;
}

} // namespace

int grid_hscroll_geometry(BOX_REC *grid, int *row, int *column, int *length, int *thumb)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return -1;
    if (row)
        *row = grid->bottom;
    if (column)
        *column = grid->left + 1 + g->frozen_end;
    if (length)
        *length = g->scroll_area;
    int k;
    // Either sign is a kept thumb; 0 means it must be computed.
    if (g->thumb)
        k = g->thumb < 0 ? -g->thumb : g->thumb;
    else if (g->scroll_area < MIN_THUMB_BAR || g->max_scroll == 0 ||
             static_cast<uint32_t>(g->total_width) < static_cast<uint32_t>(g->width))
        k = 0;
    else if (g->scroll == 0)
        k = 1;
    else {
        // With scroll_area 12, max_scroll 20 and scroll 10 this gives 10 * 10 / 20 + 1 = 6; scroll
        // 20 gives 11, capped to 10. The 64-bit product cannot overflow.
        k = static_cast<int>(static_cast<int64_t>(g->scroll) * (g->scroll_area - 2) / g->max_scroll) + 1;
        if (k > g->scroll_area - 2)
            k = g->scroll_area - 2;
    }
    if (thumb)
        *thumb = k;
    return 0;
}

void grid_scroll_area_repaint(BOX_REC *grid)
{
    box_repaint(grid);
}

// The scroll is stored as given, without a range check.
void grid_hscroll_set(BOX_REC *grid, int scroll)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || scroll == g->scroll)
        return;
    g->scroll = scroll;
    scrolled(grid, g);
}

void grid_hscroll_step(BOX_REC *grid, int direction)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return;
    // f is the end of the frozen columns and l the first scrolled position in view. With f 5,
    // scroll 10 and columns at 5, 15 and 25, a step left (0) ends at scroll 0 and a step right (1)
    // at scroll 20.
    uint32_t f = static_cast<uint32_t>(g->frozen_end);
    uint32_t l = static_cast<uint32_t>(g->scroll) + f;
    uint32_t candidate = f;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        if (!c->col_width)
            continue;
        uint32_t o = static_cast<uint32_t>(c->offset);
        if (o < l) {
            if (o >= f)
                candidate = o;
            continue;
        }
        if (direction == 0)
            break;
        candidate = o;
        if (o > l)
            break;
    }
    int scroll = static_cast<int>(candidate - f);
    // No column starts further right, so the step goes to the end of the scroll range.
    if (direction == 1 && scroll <= g->scroll)
        scroll = g->max_scroll;
    if (scroll < 0)
        scroll = 0;
    grid_hscroll_set(grid, scroll);
}

void grid_show_cell(FIELD_REC *element)
{
    WIDGET_REC *w = element->widget;
    BOX_REC *grid = grid_of_widget(w);
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || g->thumb > 0)
        return;
    GRID_COLUMN *node = node_of(g, w);
    if (!node)
        return;
    int offset = w->cursor_offset;
    // grid_cell_column returns clamped positions: below 0 or at width when outside the view,
    // frozen_end - 1 when hidden behind the frozen columns. The test below takes these as not
    // visible.
    int c = grid_cell_column(element, offset) - element->column;
    grid_set_current_occ(grid, w, elem_occurrence_current(element));
    if (c >= 0 && c < g->width && c != g->frozen_end - 1) {
        if (g->shown_field == element->field_no)
            return;
        // In design the field is not remembered, so the check of the whole cell runs on each call.
        if (!designing(w))
            g->shown_field = element->field_no;
        int first = grid_cell_column(element, 0), last = grid_cell_column(element, node->col_width - 1);
        int left = element->column, right = element->column + g->width - 1;
        if ((first >= left && last <= right) || node->col_width >= g->width)
            return;
    }
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(WSR_CURSOR_MOVED, 0, element);
    // The scroll is about to change, so the next grid_hscroll_geometry must compute the thumb
    // afresh.
    g->thumb = 0;
    int f = g->frozen_end;
    int o = node->offset >= f ? node->offset - f : node->offset;
    int t = o + offset;
    if (o < g->scroll) {
        g->scroll = o;
    } else if (o > g->scroll) {
        // The smallest offset that can lead the scrolled part with the whole cell still in view.
        // With f 5, width 30 and a cell of 10 at 40 it is 25, so a column at 30 is chosen over one
        // at 20.
        uint32_t reach = static_cast<uint32_t>(node->offset + node->col_width + f - g->width);
        for (GRID_COLUMN *k = g->columns; k; k = k->next) {
            if (!k->col_width || k->offset < f)
                continue;
            if (k == node || static_cast<uint32_t>(k->offset) >= reach) {
                g->scroll = k->offset - f;
                break;
            }
        }
    }
    // A cell wider than the view may still hide the cursor: with f 5, width 30 and t 40 the scroll
    // must be at least 16.
    if (g->scroll + g->width - f - 1 < t)
        g->scroll = t + f - g->width + 1;
    grid_scroll_area_repaint(grid);
    grid_build_maps(grid);
    if (!designing(w))
        g->shown_field = element->field_no;
}

int grid_cell_rect(FIELD_REC *element, int *first_row, int *last_row, int *first_column, int *last_column)
{
    WIDGET_REC *w = element->widget;
    BOX_REC *grid = grid_of_widget(w);
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return -1;
    *first_row = *last_row = element->row;
    // A striped current row is drawn across the grid, so the span is the full row.
    if (g->stripe_current_row) {
        *first_column = grid->left;
        *last_column = grid->right;
        return 0;
    }
    GRID_COLUMN *node = node_of(g, w);
    int a, b;
    if (node) {
        // Frozen columns do not move with the scroll. A column scrolled wholly out ends up with
        // its last column before its first.
        a = node->offset >= g->frozen_end ? node->offset - g->scroll : node->offset;
        b = a + node->col_width - 1;
        if (a < 0)
            a = 0;
        if (b > g->width - 1)
            b = g->width - 1;
    } else {
        a = 0;
        b = w->elem_length - 1;
    }
    *first_column = element->column + a;
    *last_column = element->column + b;
    return 0;
}
