/*
 * gridscreen.cpp - where a grid column's cells stand on the screen: the
 * screen column of a character of a cell through the horizontal scroll,
 * and the order of the columns' elements in the field table.
 */
#include "korv/model/fieldset.h"
#include "korv/model/scrollkeys.h"
#include "korv/props/grid.h"

namespace {

GRID_COLUMN *node_of(GRID_EXT *g, const WIDGET_REC *w)
{
    for (GRID_COLUMN *c = g ? g->columns : nullptr; c; c = c->next)
        if (c->widget == w)
            return c;
    return nullptr;
}

} // namespace

int grid_cell_columns(WIDGET_REC *w, int *first, int *last)
{
    BOX_REC *grid = grid_of_widget(w);
    GRID_COLUMN *c = node_of(grid_ext_of(grid), w);
    if (!c || !c->col_width)
        return -1;
    *first = grid_cell_column(&w->elements[0], 0);
    *last = grid_cell_column(&w->elements[0], c->col_width - 1);
    return 0;
}

int grid_cell_column(FIELD_REC *element, int a)
{
    WIDGET_REC *w = element->widget;
    GRID_EXT *g = grid_ext_of(grid_of_widget(w));
    GRID_COLUMN *node = node_of(g, w);
    if (!node)
        return element->column + a;
    int c = a + node->offset;
    if (node->offset >= g->frozen_end) {
        c -= g->scroll;
        if (c < g->frozen_end - 1)
            c = g->frozen_end - 1;
    }
    if (c < 0)
        return element->column - 1;
    return element->column + (c > g->width ? g->width : c);
}

int grid_column_order_compare(const FIELD_REC *a, const FIELD_REC *b)
{
    if (a->widget == b->widget)
        return 0;
    BOX_REC *grid = grid_of_widget(a->widget);
    if (!grid || grid != grid_of_widget(b->widget))
        return 0;
    for (GRID_COLUMN *c = grid_ext_of(grid)->columns; c; c = c->next) {
        if (c->widget == a->widget)
            return -1;
        if (c->widget == b->widget)
            return 1;
    }
    return 0;
}

