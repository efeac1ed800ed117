/*
 * gridview.cpp - what the character display asks of a grid: the columns
 * shown through the horizontal scroll with their headings and sort
 * arrows, the row titles, the scroll bars; the repaint of a member
 * column, the cursor's screen column, a cell's span and the cell under a
 * screen column.
 */
#include <cstring>

#include "korv/display/compose.h"
#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/grid.h"

namespace {

enum { ROW_NUMBERS = 1, ROW_TITLE_COLUMN = 2 };
enum { ARROW_SHOWN_EDIT = 111, ARROW_UP_EDIT = 112, BYTE_ON = 1 };
constexpr uint32_t SCR_DESIGN = 0x8000;

/* Texts handed to the painter live until the next view is made. */
struct GridViewTexts {
    char heading[GRID_COLUMNS_MAX][GRID_MAP_SIZE + 1]; /* column headings */
    char row_title[GRID_MAP_SIZE + 1];                 /* the last row title asked for */
};
GridViewTexts &texts()
{
    static GridViewTexts t;
    return t;
}

int byte_edit(WIDGET_REC *w, int type)
{
    int length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(w), type, &length);
    return p && length > 0 ? p[0] : 0;
}

/* The n-th column with a width, counted from 1 in list order. */
GRID_COLUMN *shown_column(GRID_EXT *g, int n)
{
    for (GRID_COLUMN *c = g->columns; c; c = c->next)
        if (c->col_width && --n == 0)
            return c;
    return nullptr;
}

const char *row_title(BOX_REC *grid, int row)
{
    char *out = texts().row_title;
    if (grid_row_title_text(grid, row + 1, out) < 0)
        out[0] = '\0';
    return out;
}

int arrow_of(WIDGET_REC *w)
{
    if (byte_edit(w, ARROW_SHOWN_EDIT) != BYTE_ON)
        return -1;
    return byte_edit(w, ARROW_UP_EDIT) == BYTE_ON ? 1 : 0;
}

} // namespace

int grid_view_fill(BOX_REC *grid, GRID_VIEW *v)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return 0;
    v->column_separators = g->column_separators;
    v->row_separators = g->row_separators;
    v->titles = g->column_titles != 0;
    v->stripe = g->stripe_current_row;
    v->current_row = g->current_occ - 1;
    v->row_title_width = g->row_titles ? g->title_width : 0;
    v->row_title = row_title;
    WIDGET_REC *first = g->columns ? g->columns->widget : nullptr;
    ARRAY_INFO *info = first ? widget_array(first) : nullptr;
    v->first_row = info ? info->first_shown - 1 : 0;
    int width = g->width < GRID_MAP_SIZE ? g->width : GRID_MAP_SIZE;
    int i = g->title_width ? g->title_width + 1 : 0;
    v->columns = 0;
    while (i < width && v->columns < GRID_COLUMNS_MAX) {
        int n = g->col_map[i];
        if (n == 0)
            break;
        int start = i;
        while (i < width && g->col_map[i] == n)
            ++i;
        GRID_COLUMN *c = shown_column(g, n);
        if (!c)
            break;
        int run = i - start;
        bool separator = g->pos_map[i - 1] >= c->col_width;
        int k = v->columns++;
        v->member[k] = c->widget;
        v->first_char[k] = g->pos_map[start];
        v->width[k] = separator ? run - 1 : run;
        v->arrow[k] = arrow_of(c->widget);
        char *h = texts().heading[k];
        int visible = grid_column_visible_index(c->widget);
        if (grid_column_heading_text(grid, visible, h) < 0)
            h[0] = '\0';
        v->title[k] = h;
    }
    int column = 0, length = 0, thumb = 0;
    grid_hscroll_geometry(grid, nullptr, &column, &length, &thumb);
    v->hbar = g->hor_scroll_bar;
    v->hbar_left = column - grid->left;
    v->hbar_width = length;
    v->hbar_thumb = thumb > 0 ? thumb : -1;
    v->vbar = g->vert_scroll_bar;
    int t = info ? array_thumb(info) : 255;
    v->vbar_thumb = t == 255 ? -1 : t + 1;
    return 1;
}

int grid_member_inval(WIDGET_REC *widget) { return grid_inval_column(widget) == 0; }

int grid_cursor_column(FIELD_REC *element, int offset)
{
    if (!grid_of_widget(element->widget))
        return -1;
    grid_show_cell(element);
    return grid_cell_column(element, offset);
}

int grid_cell_span(FIELD_REC *element, int rect[4])
{
    if (grid_cell_rect(element, &rect[0], &rect[1], &rect[2], &rect[3]) != 0)
        return 0;
    /* A cell repainted takes its row's title and the vertical bar's cell
       with it: both change when the rows scroll. */
    BOX_REC *grid = grid_of_widget(element->widget);
    rect[2] = grid->left;
    rect[3] = grid->right;
    return 1;
}

int grid_column_at_pos(FIELD_REC *element, int column)
{
    WIDGET_REC *w = element->widget;
    BOX_REC *grid = grid_of_widget(w);
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return -1;
    int i = column - element->column;
    if (i < 0 || i >= g->width || i >= GRID_MAP_SIZE || g->col_map[i] == 0)
        return -1;
    GRID_COLUMN *c = shown_column(g, g->col_map[i]);
    if (!c || c->widget != w)
        return -1;
    bool title = g->row_titles == ROW_TITLE_COLUMN && c == g->columns;
    if (title && c->offset == 0 && !(w->h.owner && (w->h.owner->flags & SCR_DESIGN)))
        return -1;
    return g->pos_map[i];
}

void grid_paint_separators(BOX_REC *grid, int from, int to, int ch, uint32_t attr)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g || !grid->h.owner)
        return;
    int width = g->width < GRID_MAP_SIZE ? g->width : GRID_MAP_SIZE;
    int start = grid->left + grid->h.owner->origin_column + 1;
    /* The maps give each column its cell positions and one more, the
       separator; the row-title area ends the same way. */
    int title = g->title_width ? g->title_width + 1 : 0;
    for (int i = 0; i < width && start + i <= to; ++i) {
        bool separator;
        if (i < title) {
            separator = g->pos_map[i] == g->title_width;
        } else {
            GRID_COLUMN *c = g->col_map[i] ? shown_column(g, g->col_map[i]) : nullptr;
            separator = c && g->pos_map[i] == c->col_width;
        }
        if (separator && start + i >= from)
            line_fill_span(from, to, start + i, ch, 1, attr);
    }
}
