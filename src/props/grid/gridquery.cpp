/*
 * gridquery.cpp - the visible columns of a grid (the title column counted
 * apart), columns and grids hidden or inside hidden decks, what fits in
 * the width, the columns the cursor passes over, grid-level edits,
 * inserting among the visible columns, and a copied grid's settings.
 */
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"

namespace {

/* The title column of a grid whose first column gives the row titles. */
bool title_column(const GRID_EXT *g, const GRID_COLUMN *c) { return g->row_titles == 2 && c == g->columns; }

} // namespace

// Counts from 1 over the columns that are neither hidden nor the title column. A number past the
// last one gives nullptr, which callers such as grid_column_drag use to end their loop.
WIDGET_REC *grid_column_visible_at(BOX_REC *grid, int n)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || n <= 0)
        return nullptr;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        if (grid_column_hidden(c->widget) || title_column(g, c))
            continue;
        if (--n == 0)
            return c->widget;
    }
    return nullptr;
}

// The reverse of grid_column_visible_at. With a shown title column followed by A and B, the
// results are 0, 1 and 2. A hidden column, or a widget outside any grid, gives -1.
int grid_column_visible_index(WIDGET_REC *widget)
{
    GRID_EXT *g = grid_ext_of(grid_of_widget(widget));
    if (!g || grid_column_hidden(widget))
        return -1;
    int n = 0;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        if (!grid_column_hidden(c->widget))
            ++n;
        if (c->widget == widget)
            return g->row_titles == 2 ? n - 1 : n;
    }
    return -1;
}

// Each column takes its length plus one for the separator, and the title column is charged through
// title_width. With width 30, title width 5 and three columns of 10, used goes 6, 17, 28, 39, so
// two fit. Counting stops at the first that does not, even if a narrower one follows.
int grid_fitting_columns(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return 0;
    int used = g->title_width ? g->title_width + 1 : 0;
    int n = 0;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        if (grid_column_hidden(c->widget) || title_column(g, c))
            continue;
        used += c->widget->elem_length + 1;
        if (used > g->width)
            break;
        ++n;
    }
    return n;
}

// With focus_protection set, every column of the grid is skipped; otherwise only the title column
// is.
int grid_column_skipped(WIDGET_REC *widget)
{
    GRID_EXT *g = grid_ext_of(grid_of_widget(widget));
    if (!g)
        return 0;
    return g->focus_protection || (g->row_titles == 2 && g->columns && g->columns->widget == widget) ? 1 : 0;
}

// An edit on the widget itself wins over the grid's edit of the same type, which serves as the
// default for all members.
unsigned char *grid_member_ext_find(FIELD_REC *element, int type)
{
    WIDGET_REC *w = element->widget;
    if (unsigned char *own = edit_find(&w->h.extensions, type))
        return own;
    BOX_REC *grid = grid_of_widget(w);
    return grid ? edit_find(&grid->h.extensions, type) : nullptr;
}

int grid_member_insert_visible(BOX_REC *grid, WIDGET_REC *widget, int n)
{
    WIDGET_REC *at = n > 0 ? grid_column_visible_at(grid, n) : nullptr;
    // Turns the visible number into a place in the full list, which also holds the title and
    // hidden columns. With a title, a hidden column, A and B, n = 2 means B at place 4. If there
    // is no such column, -1 appends.
    int position = at ? grid_column_index(at) : -1;
    if (grid_member_set(grid, widget, position) != 0)
        return -1;
    if (widget->h.owner)
        screen_fields_rebuild(widget->h.owner);
    return 0;
}

// Copies the settings only: the member columns, the current row and the scroll position of the
// copy are left alone. The copy gets a grid extension if it has none, and the layout is computed
// last because it depends on the copied values.
int grid_copy_settings(BOX_REC *source, BOX_REC *copy)
{
    GRID_EXT *from = grid_ext_of(source);
    if (!from || (!grid_ext_of(copy) && grid_ext_create(copy) != 0))
        return -1;
    GRID_EXT *to = grid_ext_of(copy);
    to->rows = from->rows;
    to->width = from->width;
    to->hor_scroll_bar = from->hor_scroll_bar;
    to->vert_scroll_bar = from->vert_scroll_bar;
    to->circular = from->circular;
    to->focus_protection = from->focus_protection;
    to->no_validation = from->no_validation;
    to->row_separators = from->row_separators;
    to->column_separators = from->column_separators;
    to->column_move_resize = from->column_move_resize;
    to->stripe_current_row = from->stripe_current_row;
    to->max_occ = from->max_occ;
    to->scroll_inc = from->scroll_inc;
    to->row_titles = from->row_titles;
    to->column_titles = from->column_titles;
    to->frozen = from->frozen;
    to->title_width = from->title_width;
    grid_layout_columns(copy);
    return 0;
}

// Covers a column hidden itself as well as one inside a hidden container.
int grid_column_concealed(WIDGET_REC *widget)
{
    return grid_column_hidden(widget) || container_first_hidden(widget) ? 1 : 0;
}

// Takes a member widget, not the grid, and answers for the grid it belongs to; a widget outside
// any grid gives 0.
int grid_is_hidden(WIDGET_REC *widget)
{
    BOX_REC *grid = grid_of_widget(widget);
    return grid && ((grid->box_flags & HIDDEN) || container_first_hidden(grid)) ? 1 : 0;
}

int grid_holds_current_field(BOX_REC *grid)
{
    const SCREEN_REC *s = grid->h.owner;
    FIELD_REC *e = s ? s->cur_field : nullptr;
    return e && grid_of_widget(e->widget) == grid && !grid_column_concealed(e->widget) ? 1 : 0;
}
