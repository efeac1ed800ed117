/*
 * metafit.cpp - what a replayed page can hold. The drivers pad a line to an
 * item's column and a page down to its line one character at a time, so a
 * report output file that places anything further than a page reaches is
 * damaged: replaying it would write without end.
 */
#include "metafile.h"

namespace {

int64_t cells(int64_t twips, int32_t cell, int32_t fallback) { return twips / (cell > 0 ? cell : fallback); }

bool across(int64_t twips, int32_t cell)
{
    int64_t n = cells(twips, cell, RW_CELL_WIDTH_DEFAULT);
    return n >= -RW_META_CELLS_MAX && n <= RW_META_CELLS_MAX;
}

bool down(int64_t twips, int32_t cell)
{
    int64_t n = cells(twips, cell, RW_CELL_HEIGHT_DEFAULT);
    return n >= -RW_META_CELLS_MAX && n <= RW_META_CELLS_MAX;
}

} // namespace

bool sm_rw_metafile_page_fits(const RW_GEOMETRY *g)
{
    /* a landscape page swaps width and height: both are checked both ways */
    int32_t cw = g->cell_width, ch = g->cell_height;
    return across(g->width, cw) && across(g->height, cw) && down(g->width, ch) && down(g->height, ch) &&
           across(g->left, cw) && across(g->right, cw) && down(g->top, ch) && down(g->bottom, ch);
}

bool sm_rw_metafile_position_fits(int64_t position, const RW_GEOMETRY *g)
{
    return down(position, g->cell_height);
}

bool sm_rw_metafile_item_fits(const RW_META_ITEM *m, const RW_GEOMETRY *g)
{
    const RW_ITEM &it = m->item;
    /* x, y, w and h count hundredths of a cell */
    auto in_cells = [](int64_t v) { return v >= -RW_META_CELLS_MAX && v <= RW_META_CELLS_MAX; };
    return sm_rw_metafile_position_fits(m->position, g) && down(m->position, it.cell_height) &&
           in_cells(int64_t{it.x} / 100 + it.lead) && in_cells(it.x / 100) && in_cells(it.y / 100) &&
           in_cells(it.w / 100) && in_cells(it.h / 100);
}
