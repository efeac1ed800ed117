/*
 * pigrid.cpp - the platform's questions about grids, answered from the
 * grid record of the property system, and the column moves and widths the
 * user makes on the platform's grid. Outside the screen editor the frozen
 * columns stay where they are and a grid may forbid moving and sizing.
 */
#include "pigrid.h"

#include "focus.h"
#include "groupacc.h"
#include "korv/display/winops.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/pi/pi.h"
#include "korv/props/grid.h"
#include "korv/wsrequests.h"
#include "pigroup.h"
#include "pirecords.h"
#include "korv/platformops.h"
#include "piscreen.h"
#include "pistate.h"
#include "updates.h"

namespace {

// Walks a grid's GRID_EXT and its linked column list to answer by position, count or size.
// Positions count visible columns from 0, and a first column that serves as row titles takes -1;
// lookup, index and move share this numbering. The functions taking PI_GROUP or PI_WIDGET find the
// box or widget behind the record and hand over to those taking a BOX_REC. A move or new width
// changes the model first, then refreshes the screen's fields or the column layout, and flushes
// the platform's updates last.
enum : uint32_t { SCREEN_DESIGN = 0x8000 };
enum { ROW_TITLES_FIRST_COLUMN = 2, TELL_MOVE = 0, TELL_WIDTH = 1, TELL_DONE = 4 };

bool in_design(const BOX_REC *grid) { return grid && grid->h.owner && (grid->h.owner->flags & SCREEN_DESIGN); }

// The gate for the functions below: a null box or one without BX_GRID gives nullptr, which they
// turn into 0, -1 or a null answer instead of reading a grid record.
GRID_EXT *ext(BOX_REC *grid) { return grid && (grid->box_flags & BX_GRID) ? grid_ext_of(grid) : nullptr; }

bool visible(WIDGET_REC *w) { return !grid_column_hidden(w); }

BOX_REC *box_of(PI_GROUP *g) { return g && g->kind == GK_GRID ? g->box : nullptr; }

WIDGET_REC *widget_of(PI_WIDGET *pw) { return pw ? pw->widget : nullptr; }

} // namespace

BOX_REC *sm_pi_grid_of(WIDGET_REC *widget) { return widget ? grid_of_widget(widget) : nullptr; }

int sm_pi_is_grid_column(WIDGET_REC *widget) { return sm_pi_grid_of(widget) ? 1 : 0; }

int sm_pi_is_grid(BOX_REC *box) { return box && (box->box_flags & BX_GRID) ? 1 : 0; }

// Counts along the visible columns until n is reached. With row titles and visible columns A, B
// and C, -1 gives A, 0 gives B and 1 gives C; without row titles 0 gives A. An n past the end
// gives nullptr.
WIDGET_REC *sm_pi_grid_column(BOX_REC *grid, int n)
{
    GRID_EXT *g = ext(grid);
    if (!g)
        return nullptr;
    bool titles = g->row_titles == ROW_TITLES_FIRST_COLUMN;
    if (n == -1 && !titles)
        return nullptr;
    int at = titles ? -1 : 0;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        if (!visible(c->widget))
            continue;
        if (at == n)
            return c->widget;
        ++at;
    }
    return nullptr;
}

// The reverse of sm_pi_grid_column. The answer -1 is ambiguous: it stands for the row title column
// as well as for a hidden column or a widget outside a grid.
int sm_pi_grid_column_index(WIDGET_REC *widget)
{
    BOX_REC *grid = sm_pi_grid_of(widget);
    GRID_EXT *g = ext(grid);
    if (!g || !visible(widget))
        return -1;
    int at = g->row_titles == ROW_TITLES_FIRST_COLUMN ? -1 : 0;
    for (GRID_COLUMN *c = g->columns; c; c = c->next) {
        if (c->widget == widget)
            return at;
        if (visible(c->widget))
            ++at;
    }
    return -1;
}

int sm_pi_grid_visible_columns(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    if (!g)
        return 0;
    int n = 0;
    for (GRID_COLUMN *c = g->columns; c; c = c->next)
        if (visible(c->widget))
            ++n;
    // The row title column is not counted, so the highest index is this count less one with or
    // without titles.
    if (n > 0 && g->row_titles == ROW_TITLES_FIRST_COLUMN)
        --n;
    return n;
}

int sm_pi_grid_occurrences(BOX_REC *grid)
{
    // The first column in the list speaks for the whole grid, even when it is hidden.
    GRID_EXT *g = ext(grid);
    return g && g->columns && g->columns->widget ? widget_max_occurrences(g->columns->widget) : 0;
}

int sm_pi_grid_onscreen_rows(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->rows : 0;
}

int sm_pi_grid_length(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->width : 0;
}

int sm_pi_grid_row_titles(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->row_titles : 0;
}

int sm_pi_grid_column_titles(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->column_titles : 0;
}

int sm_pi_grid_frozen_columns(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->frozen : 0;
}

int sm_pi_grid_stripe_current_row(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->stripe_current_row : 0;
}

int sm_pi_grid_column_move_resize(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->column_move_resize : 0;
}

int sm_pi_grid_extent_rows(BOX_REC *grid)
{
    int row = 0, column = 0;
    // Both ends are inclusive, hence the 1: a grid with top 3 whose extent ends at row 7 covers 5
    // rows.
    return ext(grid) && grid_extent(grid, &row, &column) == 0 ? row - grid->top + 1 : 0;
}

int sm_pi_grid_extent_columns(BOX_REC *grid)
{
    int row = 0, column = 0;
    return ext(grid) && grid_extent(grid, &row, &column) == 0 ? column - grid->left + 1 : 0;
}

int sm_pi_grid_current_row(BOX_REC *grid)
{
    GRID_EXT *g = ext(grid);
    return g ? g->current_occ : 0;
}

PI_GROUP *sm_pi_widget_grid(PI_WIDGET *widget) { return sm_pi_group_of(sm_pi_grid_of(widget_of(widget))); }

PI_WIDGET *sm_pi_grid_column_widget(PI_GROUP *grid, int n)
{
    WIDGET_REC *w = sm_pi_grid_column(box_of(grid), n);
    return w ? sm_pi_widget_of(w) : nullptr;
}

int sm_pi_widget_column_index(PI_WIDGET *widget) { return sm_pi_grid_column_index(widget_of(widget)); }

int sm_pi_widget_is_column_zero(PI_WIDGET *widget)
{
    // With row titles this is the second visible column, since the title column has index -1.
    return widget && sm_pi_grid_of(widget->widget) && sm_pi_widget_column_index(widget) == 0 ? 1 : 0;
}

int sm_pi_group_grid_rows(PI_GROUP *grid)
{
    BOX_REC *b = box_of(grid);
    int rows = sm_pi_grid_onscreen_rows(b);
    // An on-screen row count of 0 means none was set, so the number of occurrences stands in for
    // it.
    return rows ? rows : sm_pi_grid_occurrences(b);
}

int sm_pi_group_grid_width_columns(PI_GROUP *grid)
{
    BOX_REC *b = box_of(grid);
    if (!b)
        return PI_NO_RECORD;
    int length = sm_pi_grid_length(b);
    return length ? length : sm_pi_grid_visible_columns(b);
}

int sm_pi_group_grid_occurrences(PI_GROUP *grid) { return sm_pi_grid_occurrences(box_of(grid)); }
int sm_pi_group_grid_row_titles(PI_GROUP *grid) { return sm_pi_grid_row_titles(box_of(grid)); }
int sm_pi_group_grid_column_titles(PI_GROUP *grid) { return sm_pi_grid_column_titles(box_of(grid)); }
int sm_pi_group_grid_frozen_columns(PI_GROUP *grid) { return sm_pi_grid_frozen_columns(box_of(grid)); }

// Reads the measured pixels straight from the record, so unlike its neighbours it does not check
// that the group is a grid. Either pointer may be null.
int sm_pi_group_grid_size(PI_GROUP *grid, int *width, int *height)
{
    if (!grid)
        return PI_NO_RECORD;
    if (width)
        *width = grid->width;
    if (height)
        *height = grid->height;
    return 0;
}

int sm_pi_group_grid_rows_inserted(PI_GROUP *grid, int first_row, int count)
{
    BOX_REC *b = box_of(grid);
    GRID_EXT *g = ext(b);
    if (!g)
        return PI_NO_RECORD;
    PI_GRID_ROWS_REQ req{grid, first_row};
    int answer = pi_platform(PO_GRID_ROWS, count, &req);
    // A refusal goes back unchanged, and a count of 0 or less leaves no new rows to fill.
    if (answer != 0 || count <= 0)
        return answer;
    /* the platform made empty rows: their texts are sent again */
    for (GRID_COLUMN *c = g->columns; c; c = c->next)
        if (c->widget && c->widget->elem_count > 0)
            sm_pi_element_refill_range(sm_pi_element_of_field(&c->widget->elements[0]), first_row + 1, count);
    return 0;
}

int sm_pi_grid_column_move(PI_WIDGET *column, int index)
{
    WIDGET_REC *w = widget_of(column);
    BOX_REC *grid = sm_pi_grid_of(w);
    GRID_EXT *g = ext(grid);
    if (!g)
        return 0;
    bool design = in_design(grid);
    int current = sm_pi_grid_column_index(w);
    // The row title column and hidden columns have index -1, which is below even a frozen count of
    // 0, so outside the editor they are refused too.
    if (!design && (current < g->frozen || !g->column_move_resize))
        return 0;
    // The target is given in the order before the move. Taking the column out shifts those after
    // it down: with A B C D, moving B from 1 to 3 aims at index 2, which is D once B is gone, and
    // gives A C B D.
    if (index > current)
        --index;
    if (index == current)
        return 1;
    SCREEN_REC *s = grid->h.owner;
    ws_request(WSR_COLUMN_MOVE, TELL_MOVE, s);
    // A drop among the frozen columns lands on the first place after them.
    if (!design && index < g->frozen)
        index = g->frozen;
    /* the column is taken out first: it goes before whatever then stands
       at the target, or last */
    WIDGET_REC *before = nullptr;
    int at = g->row_titles == ROW_TITLES_FIRST_COLUMN ? -1 : 0;
    for (GRID_COLUMN *c = g->columns; c && !before; c = c->next) {
        if (c->widget == w || !visible(c->widget))
            continue;
        if (at++ == index)
            before = c->widget;
    }
    // From here the position is that in the grid's own list, where hidden columns may lie between
    // visible ones; -1 puts the column last. If the column stood before its target, its removal
    // moves the target down by one.
    int place = before ? grid_column_index(before) : -1;
    if (place > 0 && place > grid_column_index(w))
        --place;
    if (grid_member_set(grid, w, place) != 0)
        return 0;
    if (s)
        screen_fields_rebuild(s);
    ws_request(WSR_COLUMN_WIDTH, TELL_DONE, s);
    sm_pi_flush();
    return 1;
}

int sm_pi_grid_column_width(PI_WIDGET *column, int width)
{
    WIDGET_REC *w = widget_of(column);
    BOX_REC *grid = sm_pi_grid_of(w);
    GRID_EXT *g = ext(grid);
    if (!g || width < 1)
        return 0;
    SCREEN_REC *s = grid->h.owner;
    // The editor changes the field's length itself, with no upper limit here. Elsewhere FD_TLENG
    // alone is set and stops at the data length: asking for 35 on a field of 20 gives 20.
    if (in_design(grid)) {
        ws_request(WSR_COLUMN_MOVE, TELL_WIDTH, s);
        widget_field_modify(w, FD_LENG, width);
    } else {
        if (sm_pi_grid_column_index(w) < g->frozen || !g->column_move_resize)
            return 0;
        int data = widget_data_length(w);
        widget_field_modify(w, FD_TLENG, width < data ? width : data);
    }
    // The layout must follow the new width before the flush, so that the platform is sent the
    // columns' final places.
    grid_layout_columns(grid);
    ws_request(WSR_COLUMN_WIDTH, TELL_DONE, s);
    sm_pi_flush();
    return 1;
}
