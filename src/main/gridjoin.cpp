/*
 * gridjoin.cpp - a grid's settings and current row as data entry and
 * validation ask for them.
 */
#include "gridjoin.h"

#include <algorithm>

#include "korv/props/grid.h"

namespace join {

// Answers questions about a grid from its extension record and passes row and size changes on to
// the grid functions of the properties layer.
int grid_no_validation(BOX_REC *grid)
{
    const GRID_EXT *g = grid_ext_of(grid);
    return g && g->no_validation ? 1 : 0;
}

WIDGET_REC *grid_first_column(BOX_REC *grid) { return grid_column_at(grid, 1); }

void grid_row_set(BOX_REC *grid, int row) { grid_set_current_occ(grid, nullptr, row); }

int grid_cell_start(FIELD_REC *element) { return grid_of_widget(element->widget) ? grid_cell_column(element, 0) : -1; }

int grid_fit(BOX_REC *grid, int rows, int width)
{
    const GRID_EXT *g = grid_ext_of(grid);
    int fit_rows = 0, fit_width = 0;
    if (!g || grid_fit_size(grid, &fit_rows, &fit_width) != 0)
        return 0;
    // The caller's width leaves out the row titles: a title width of 3 adds 4 columns, none adds
    // 0.
    int titles = g->title_width ? g->title_width + 1 : 0;
    rows = std::min(rows, fit_rows);
    width = std::min(width + titles, fit_width);
    // Compared after the cut, so a request that clamps to the present size skips the resize and
    // reports no change.
    if (rows == g->rows && width == g->width)
        return 0;
    return grid_resize(grid, rows, width) == 0 ? 1 : 0;
}

} // namespace join
