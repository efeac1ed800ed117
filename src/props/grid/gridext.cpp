/*
 * gridext.cpp - a grid's settings record: made from the stored settings or
 * the corners, the stored form, the column queries and the geometry.
 */
#include <climits>
#include <cstring>

#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/props/grid.h"

namespace {

/* Stored maxima of 32767 and above are unbounded. */
constexpr int STORED_UNBOUNDED = 32767;
constexpr int DEFAULT_MAX_OCC = 999;
/* Rows a grid may reach with a window system. */
constexpr int PLATFORM_ROWS = 255;
/* Screen flag: the screen is open for design (hidden columns are shown). */
constexpr uint32_t SCR_DESIGN = 0x8000;

/* Offsets of the stored settings. */
enum {
    // S_MAX covers two bytes, 5 and 6, high byte first. Offset 15 has no name;
    // grid_settings_encode leaves it zero.
    S_LENGTH = 0, S_TYPE = 1, S_ROWS = 2, S_WIDTH = 3, S_HSB = 4, S_MAX = 5, S_INC = 7, S_VSB = 8, S_CIRC = 9,
    S_FOCUS = 10, S_NOVAL = 11, S_MOVE = 12, S_ROWSEP = 13, S_COLSEP = 14, S_RTITLES = 16, S_CTITLES = 17,
    S_ONCOLS = 18, S_FROZEN = 19, S_STRIPE = 20,
};

uint8_t yes_no(unsigned char c) { return c ? 1 : 0; }

void settings_decode(GRID_EXT *g, const unsigned char *p)
{
    g->rows = p[S_ROWS];
    g->width = p[S_WIDTH];
    g->hor_scroll_bar = yes_no(p[S_HSB]);
    // Bytes 3 and 231 give 3 * 256 + 231 = 999. From 32767 upwards the value becomes
    // GRID_UNBOUNDED.
    int max = (p[S_MAX] << 8) | p[S_MAX + 1];
    g->max_occ = max >= STORED_UNBOUNDED ? GRID_UNBOUNDED : max;
    g->scroll_inc = p[S_INC];
    g->vert_scroll_bar = yes_no(p[S_VSB]);
    g->circular = yes_no(p[S_CIRC]);
    g->focus_protection = yes_no(p[S_FOCUS]);
    g->no_validation = yes_no(p[S_NOVAL]);
    g->column_move_resize = yes_no(p[S_MOVE]);
    g->row_separators = yes_no(p[S_ROWSEP]);
    g->column_separators = yes_no(p[S_COLSEP]);
    g->row_titles = p[S_RTITLES];
    g->column_titles = p[S_CTITLES];
    g->onscreen_columns = p[S_ONCOLS];
    g->frozen = p[S_FROZEN];
    g->stripe_current_row = yes_no(p[S_STRIPE]);
}

/* The sizes a grid gets from its corners when nothing was stored. */
void settings_default(GRID_EXT *g, const BOX_REC *b)
{
    // The corners are the frame, so the inside is what lies strictly between them: top 5 and
    // bottom 10 give 4 rows. Corners too close together still give 1, as does the width below.
    g->rows = b->top + 1 < b->bottom ? b->bottom - b->top - 1 : 1;
    g->width = b->left + 1 < b->right ? b->right - b->left - 1 : 1;
    g->max_occ = DEFAULT_MAX_OCC;
    g->scroll_inc = g->rows >= 2 ? g->rows - 1 : 1;
    g->hor_scroll_bar = 1;
    g->vert_scroll_bar = 1;
}

// With the top at 5, data starts at row 6, at 7 when there are column titles, and at 8 when a
// separator follows those titles.
int first_data_row(const BOX_REC *b, const GRID_EXT *g)
{
    if (!g->column_titles)
        return b->top + 1;
    return b->top + (g->row_separators ? 3 : 2);
}

} // namespace

// Null for no grid as well as for a grid without a record; the other functions here rely on that
// for their early returns.
GRID_EXT *grid_ext_of(BOX_REC *grid)
{
    EXT_BLOCK *b = grid ? ext_block_find(grid->h.extensions, EXT_GRID) : nullptr;
    return b ? ext_data<GRID_EXT>(b) : nullptr;
}

// Pushes a new record without looking for an existing one, so callers check grid_ext_of first, as
// grid_area_read does. Answers -1 if the block cannot be had.
int grid_ext_create(BOX_REC *grid)
{
    EXT_BLOCK *block = ext_block_new(EXT_GRID, EXT_HEAD + sizeof(GRID_EXT));
    if (!block)
        return -1;
    GRID_EXT *g = ext_data<GRID_EXT>(block);
    g->grid = grid;
    g->current_occ = 1;
    // The block has to be on the chain before grid_layout_columns runs, because that function
    // finds the record through grid_ext_of.
    ext_block_push(&grid->h.extensions, block);
    int length = 0;
    edit_item *stored = edit_find_len(&grid->h.extensions, GRID_PROP, &length);
    // The length found excludes the two leading bytes, hence the - 2. A shorter item is not
    // decoded, and the corners decide instead.
    if (stored && length >= GRID_EDIT_LENGTH - 2) {
        /* the lookup answers the bytes after the item's length and type */
        unsigned char item[GRID_EDIT_LENGTH] = {GRID_EDIT_LENGTH, GRID_PROP};
        std::memcpy(item + 2, stored, GRID_EDIT_LENGTH - 2);
        settings_decode(g, item);
        // The settings now live in the record, and grid_settings_encode produces the stored form
        // from there. The bytes were copied and decoded beforehand, so stored is not read after
        // this call.
        edit_put(&grid->h.extensions, GRID_PROP, nullptr, 0);
    } else {
        settings_default(g, grid);
    }
    grid_layout_columns(grid);
    return 0;
}

// Counterpart of settings_decode. Single-byte values are clamped to 0..255, so a width of 300 is
// stored as 255. A maximum above 32767 is stored as 32767, which decoding turns back into
// unbounded.
void grid_settings_encode(const GRID_EXT *g, unsigned char p[GRID_EDIT_LENGTH])
{
    std::memset(p, 0, GRID_EDIT_LENGTH);
    auto byte = [](int32_t v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
    int max = g->max_occ > STORED_UNBOUNDED ? STORED_UNBOUNDED : g->max_occ;
    p[S_LENGTH] = GRID_EDIT_LENGTH;
    p[S_TYPE] = GRID_PROP;
    p[S_ROWS] = byte(g->rows);
    p[S_WIDTH] = byte(g->width);
    p[S_HSB] = g->hor_scroll_bar;
    p[S_MAX] = static_cast<unsigned char>(max >> 8);
    p[S_MAX + 1] = static_cast<unsigned char>(max);
    p[S_INC] = byte(g->scroll_inc);
    p[S_VSB] = g->vert_scroll_bar;
    p[S_CIRC] = g->circular;
    p[S_FOCUS] = g->focus_protection;
    p[S_NOVAL] = g->no_validation;
    p[S_MOVE] = g->column_move_resize;
    p[S_ROWSEP] = g->row_separators;
    p[S_COLSEP] = g->column_separators;
    p[S_RTITLES] = byte(g->row_titles);
    p[S_CTITLES] = byte(g->column_titles);
    p[S_ONCOLS] = byte(g->onscreen_columns);
    p[S_FROZEN] = byte(g->frozen);
    p[S_STRIPE] = g->stripe_current_row;
}

int grid_column_count(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    int n = 0;
    for (GRID_COLUMN *c = g ? g->columns : nullptr; c; c = c->next)
        ++n;
    return n;
}

// Counts from 1 and includes hidden columns. Zero, a negative number or one past the end gives
// null.
WIDGET_REC *grid_column_at(BOX_REC *grid, int n)
{
    GRID_EXT *g = grid_ext_of(grid);
    for (GRID_COLUMN *c = g ? g->columns : nullptr; c && n > 0; c = c->next)
        if (--n == 0)
            return c->widget;
    return nullptr;
}

// A column marked hidden still counts as shown while its screen is open for design; a widget
// without a screen is judged by its mark alone.
int grid_column_hidden(WIDGET_REC *w)
{
    const SCREEN_REC *s = w->h.owner;
    bool design = s && (s->flags & SCR_DESIGN);
    return (w->ext_bits & HIDDEN) && !design ? 1 : 0;
}

int grid_data_column_count(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return 0;
    int n = 0;
    bool first = true;
    // first is cleared in the loop step, so only the leading column can be left out as the
    // row-title column (row_titles 2).
    for (GRID_COLUMN *c = g->columns; c; c = c->next, first = false)
        if (!grid_column_hidden(c->widget) && !(first && g->row_titles == 2))
            ++n;
    return n;
}

// Works out the frame from the sizes. With top 5 and 4 rows the last row is 10, with column titles
// 11, with separators too 12. The outputs are untouched on -1.
int grid_extent(BOX_REC *grid, int *last_row, int *last_column)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return -1;
    *last_row = g->column_titles ? grid->top + g->rows + 2 + (g->row_separators ? 1 : 0)
                                 : grid->top + g->rows + 1;
    *last_column = grid->left + g->width + 1;
    return 0;
}

// Reverses grid_extent: for top 5, a bottom of 10, 11 or 12 under those same settings gives 4 rows
// again. Results below 1 are raised to 1.
int grid_fit_size(BOX_REC *grid, int *rows, int *width)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return -1;
    int span = grid->bottom - grid->top;
    int r = g->column_titles ? span - 3 + (g->row_separators ? 0 : 1) : span - 1;
    int w = grid->right - grid->left - 1;
    *rows = r < 1 ? 1 : r;
    *width = w < 1 ? 1 : w;
    return 0;
}

int grid_max_rows(BOX_REC *grid)
{
    GRID_EXT *g = grid_ext_of(grid);
    if (!g)
        return 0;
    const SCREEN_REC *s = grid->h.owner;
    // On 24 lines without a window system the limit is 23; an untitled grid with top 0 starts its
    // data at row 1 and may have 22 rows, which puts its bottom frame on row 23. The result is not
    // clamped and can fall below 1.
    int limit = foundation_cells().ws_hook ? PLATFORM_ROWS : (s ? s->lines : 0) - 1;
    return limit - first_data_row(grid, g);
}

// The first column's array stands for the whole grid; null when there is no column or that column
// has no array record.
SYNC_REC *grid_sync_group(BOX_REC *grid)
{
    WIDGET_REC *first = grid_column_at(grid, 1);
    if (!first || !first->array_info)
        return nullptr;
    return ext_data<ARRAY_INFO>(first->array_info)->sync_group;
}
