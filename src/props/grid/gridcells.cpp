/*
 * gridcells.cpp - a grid's cells as the platform layer and the display
 * reach them: a cell, row title or heading as a data reference, screen
 * rows and data-area columns turned into occurrences and cells, the
 * columns that hold data, and a member column marked for repainting.
 */
#include <cstring>

#include "korv/display/display.h"
#include "korv/executive/editmasks.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/nameindex.h"
#include "korv/props/grid.h"

namespace {

enum { ROW_NUMBERS = 1, ROW_TITLE_COLUMN = 2 };
/* A reference's length is a byte. */
constexpr int MAX_REF_LENGTH = 255;

/* The heading or row-title text in a buffer the reference owns. */
DATA_REF *heading_ref(DATA_REF *ref, BOX_REC *grid, int row, int column)
{
    char text[GRID_MAP_SIZE + 1];
    int width = row == 0 ? grid_column_heading_text(grid, column, text) : grid_row_title_text(grid, row, text);
    if (width <= 0)
        return nullptr;
    if (width > MAX_REF_LENGTH)
        width = MAX_REF_LENGTH;
    auto *copy = static_cast<char *>(sm_fmalloc(static_cast<size_t>(width) + 1));
    if (!copy)
        return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(width));
    copy[width] = '\0';
    dataref_init(ref);
    ref->kind = DR_HEADING;
    ref->length = static_cast<uint8_t>(width);
    ref->screen = grid->h.owner;
    ref->text = copy;
    ref->ref_flags = RF_OWNS_TEXT;
    return ref;
}

/* The data as its mask shows it. A reference that reads an element's own
   text has it merged already; stored data (a copy the reference owns, or
   the store of an occurrence no element shows, copied first so that the
   store is left alone) is merged here. */
DATA_REF *merged_copy(DATA_REF *ref)
{
    if (!ref->text)
        return ref;
    bool owned = ref->ref_flags & RF_OWNS_TEXT;
    if (!owned && dataref_base_kind(ref) != DR_OFFSCREEN)
        return ref;
    if (!owned) {
        auto *copy = static_cast<char *>(sm_fmalloc(static_cast<size_t>(ref->length) + 1));
        if (!copy) {
            dataref_release(ref, 0);
            return nullptr;
        }
        std::memcpy(copy, ref->text, ref->length);
        copy[ref->length] = '\0';
        ref->text = copy;
        ref->ref_flags |= RF_OWNS_TEXT;
    }
    ref->kind |= DR_PRIVATE;
    editmask_merge(ref);
    return ref;
}

} // namespace

DATA_REF *grid_heading_value(DATA_REF *ref, BOX_REC *grid, int row, int column)
{
    if (!ref || !grid_ext_of(grid) || row < 0 || column < 0)
        return nullptr;
    if (row == 0 || column == 0)
        return heading_ref(ref, grid, row, column);
    WIDGET_REC *w = grid_column_visible_at(grid, column);
    if (!w)
        return nullptr;
    dataref_init(ref);
    if (!dataref_of_widget(ref, w, row, DR_READ))
        return nullptr;
    return merged_copy(ref);
}

int grid_cell_map(BOX_REC *grid, int *row, int *column, int *position)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return -1;
    if (row && g->columns && g->columns->widget->elem_count > 0)
        *row += elem_occurrence(&g->columns->widget->elements[0]) - 1;
    if (column) {
        int i = *column;
        if (i < 0 || i >= g->width || i >= GRID_MAP_SIZE)
            return -1;
        int n = g->col_map[i];
        if (g->row_titles == ROW_TITLE_COLUMN && n > 0)
            --n;
        *column = n;
        if (position)
            *position = g->pos_map[i];
    }
    return 0;
}

int grid_columns_width(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return 0;
    int width = g->width < GRID_MAP_SIZE ? g->width : GRID_MAP_SIZE;
    int i = g->row_titles == ROW_NUMBERS && g->title_width ? g->title_width + 1 : 0;
    int count = 0;
    for (; i < width; ++i) {
        int n = g->col_map[i];
        if (n == 0) {
            /* past the last column: the rest of the area but one column */
            count += width - i - 1 > 0 ? width - i - 1 : 0;
            break;
        }
        int k = 0;
        for (GRID_COLUMN *c = g->columns; c; c = c->next)
            if (c->col_width && ++k == n) {
                if (g->pos_map[i] < c->col_width)
                    ++count;
                break;
            }
    }
    return count;
}

int grid_inval_column(WIDGET_REC *widget)
{
    BOX_REC *grid = grid_of_widget(widget);
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || widget->elem_count == 0)
        return -1;
    SCREEN_REC *s = widget->h.owner;
    FIELD_REC *first = &widget->elements[0], *last = &widget->elements[widget->elem_count - 1];
    if (g->row_titles == ROW_NUMBERS && g->title_width > 0)
        sm_inval_rect(s->origin_line + first->row, s->origin_column + first->column, s->origin_line + last->row,
                      s->origin_column + first->column + g->title_width - 1);
    for (int i = 0; i < widget->elem_count; ++i) {
        FIELD_REC *e = &widget->elements[i];
        sm_inval_window_line(s, e->row, e->column, grid->right - e->column + 1);
    }
    return 0;
}
