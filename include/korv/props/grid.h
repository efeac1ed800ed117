/*
 * grid.h - grids: the settings and layout record of a grid group widget
 * (extension 14), its member columns, the virtual layout of the columns
 * and the maps from screen columns to cells.
 */
#ifndef KORV_PROPS_GRID_H
#define KORV_PROPS_GRID_H

#include <cstdint>

#include "korv/model/screen.h"

/* Screen columns a grid's data area can have: the maps are kept whole in
   the record, since a width is stored in a byte. */
constexpr int GRID_MAP_SIZE = 256;
/* Largest maximum of occurrences: unbounded. */
constexpr int32_t GRID_UNBOUNDED = INT32_MAX;

/* One member column, in column order. */
struct GRID_COLUMN {
    GRID_COLUMN *next;  /* next column of the grid */
    WIDGET_REC *widget; /* the member array widget */
    int32_t offset;     /* virtual offset of the column's first character */
    int32_t col_width;  /* element length, 0 while the column is hidden */
};

/* Payload of a grid's tag-14 block. */
struct GRID_EXT {
    BOX_REC *grid;          /* the owning group widget */
    GRID_COLUMN *columns;   /* first member column */
    int32_t shown_field;    /* element last brought into view; 0 after a map rebuild */
    int32_t current_occ;    /* occurrence of the current row */
    int32_t rows;           /* data rows shown */
    int32_t width;          /* character columns of the data area */
    uint8_t hor_scroll_bar; /* yes/no settings, 0 or 1 */
    uint8_t vert_scroll_bar;
    uint8_t circular;
    uint8_t focus_protection;
    uint8_t no_validation;
    uint8_t row_separators;
    uint8_t column_separators;
    uint8_t column_move_resize;
    uint8_t stripe_current_row;
    int32_t max_occ;          /* maximum occurrences, GRID_UNBOUNDED for none */
    int32_t scroll_inc;       /* scroll increment */
    int32_t row_titles;       /* 0 none, 1 row numbers, 2 the first column */
    int32_t column_titles;    /* 0 none, 1 numbers, 2 letters, 3 member titles */
    int32_t frozen;           /* leading data columns that do not scroll */
    int32_t onscreen_columns; /* last value set, 0 when never set */
    int32_t scroll;           /* horizontal scroll offset in columns */
    int32_t frozen_end;       /* virtual offset where the scrollable part begins */
    int32_t total_width;      /* virtual width of all shown columns */
    int32_t max_scroll;       /* largest useful scroll */
    int32_t scroll_area;      /* screen columns of the scrollable part */
    int32_t thumb;            /* scroll bar thumb: 0 recompute, >0 dragged, <0 last position */
    int32_t title_width;      /* width of the row-title area */
    int32_t col_map[GRID_MAP_SIZE]; /* per screen column: member ordinal shown, 0 none */
    int32_t pos_map[GRID_MAP_SIZE]; /* per screen column: character position in the cell */
};

/* Length of the stored settings (edit 93). */
constexpr int GRID_EDIT_LENGTH = 26;

/* The record of a grid, or null. */
GRID_EXT *grid_ext_of(BOX_REC *grid);
/* Makes the record from edit 93 (removed) or from the corners; -1 when
   memory runs out. */
int grid_ext_create(BOX_REC *grid);
/* The stored form of the settings into a 26-byte edit item. */
void grid_settings_encode(const GRID_EXT *g, unsigned char item[GRID_EDIT_LENGTH]);

/* Columns, counted from 1 in list order. */
int grid_column_count(BOX_REC *grid);
WIDGET_REC *grid_column_at(BOX_REC *grid, int n);
int grid_column_hidden(WIDGET_REC *widget);
int grid_data_column_count(BOX_REC *grid);

/* Layout: offsets and widths of the columns, then the maps. */
void grid_layout_columns(BOX_REC *grid);
void grid_build_maps(BOX_REC *grid);
/* The frame's last row and column (0-based); -1 without a record. */
int grid_extent(BOX_REC *grid, int *last_row, int *last_column);
/* The rows and width the current corners allow; -1 without a record. */
int grid_fit_size(BOX_REC *grid, int *rows, int *width);
/* The most data rows the grid could show. */
int grid_max_rows(BOX_REC *grid);
/* New rows and width: 0, -1 refused. */
int grid_resize(BOX_REC *grid, int rows, int width);
/* Rows, maximum, increment and circular flag taken from group settings. */
void grid_apply_sync_settings(BOX_REC *grid, const SYNC_REC *settings);
/* The synchronised group of the first column's array, or null. */
SYNC_REC *grid_sync_group(BOX_REC *grid);

/* Membership: the grid a widget is a column of (null: none), its
   1-based place (0: none), and joining at a 1-based place (-1 or past the
   end: last) or, with no grid, leaving; 0, or -1 when memory runs out. */
BOX_REC *grid_of_widget(WIDGET_REC *widget);
int grid_column_index(WIDGET_REC *widget);
int grid_member_set(BOX_REC *grid, WIDGET_REC *widget, int position);
/* Whether the grid may join the group; the grid's settings given to it. */
int grid_sync_compatible(BOX_REC *grid, SYNC_REC *group);
void grid_push_sync_settings(GRID_EXT *g, SYNC_REC *group);

/* Visible columns from 1, the title column (row titles 2) left out;
   a visible column's number (-1: hidden or not a column); how many
   leading data columns fit wholly in the width; whether the cursor passes
   a column over; a column's edit of a type, else its grid's. */
WIDGET_REC *grid_column_visible_at(BOX_REC *grid, int n);
int grid_column_visible_index(WIDGET_REC *widget);
int grid_fitting_columns(BOX_REC *grid);
int grid_column_skipped(WIDGET_REC *widget);
unsigned char *grid_member_ext_find(FIELD_REC *element, int type);
/* A column hidden or inside a hidden or not-current deck; a widget's grid
   hidden or inside one; the screen's current field in a column of the
   grid that is not concealed. */
int grid_column_concealed(WIDGET_REC *widget);
int grid_is_hidden(WIDGET_REC *widget);
int grid_holds_current_field(BOX_REC *grid);
/* Joins at the place of the n-th visible column (n <= 0 or none: last),
   then the field table follows. 0 or -1. */
int grid_member_insert_visible(BOX_REC *grid, WIDGET_REC *widget, int n);
/* A new grid's record with the source's settings but onscreen_columns
   and the current row. 0 or -1. */
int grid_copy_settings(BOX_REC *source, BOX_REC *copy);

/* Screen column of character a of an element's cell, through the
   horizontal scroll. */
int grid_cell_column(FIELD_REC *element, int a);
/* -1 when a's column comes before b's in one grid, 1 after, 0 when they
   are not columns of one grid (or of one widget). */
int grid_column_order_compare(const FIELD_REC *a, const FIELD_REC *b);

/* The current row: set from a cell entered (and given to the other grids
   of the group), and moved after occurrences from `first` on were
   inserted (delta > 0) or deleted in the member's ring. */
void grid_set_current_occ(BOX_REC *grid, WIDGET_REC *widget, int occurrence);
void grid_occ_shift(WIDGET_REC *member, int first, int delta);

/* What the screen model asks of grids through its cells, put there at
   start-up: grid blocks released with a grid or a member (the other side
   unlinked); whether a widget is a column, its grid laid out again; a
   grid's settings and columns read from and written to its box record;
   the first and last screen columns of a column's cells; the grid of a
   column, how many rows it may hold, a synchronised group's settings
   given to it; the current row following the cell entered. */
void grid_blocks_release(void *object, EXT_BLOCK *block);
int widget_is_grid_column(WIDGET_REC *widget);
void grid_column_relayout(WIDGET_REC *widget);
int grid_area_read(BOX_REC *box, const uint16_t *members, int count, const unsigned char *rest, int rest_length);
int grid_area_write(BOX_REC *box, unsigned char *item, uint16_t *members, int *count);
int grid_cell_columns(WIDGET_REC *widget, int *first, int *last);
void *grid_of_column(WIDGET_REC *widget);
int grid_row_capacity(void *grid);
void grid_sync_apply(void *grid, SYNC_REC *group);
void grid_cell_entered(WIDGET_REC *widget, int occurrence);

/* Texts around the data cells, each as wide as its cell and written with
   a NUL after it (buffer of width + 1; none: only the width): the row
   title of an occurrence (0 the corner cell), the heading of the n-th
   visible column (0 the corner); the width, 0 for a corner cell that has
   none, or -1. A member's column title (edit 92), or null. */
int grid_row_title_text(BOX_REC *grid, int occurrence, char *buffer);
int grid_column_heading_text(BOX_REC *grid, int n, char *buffer);
const char *grid_column_title(WIDGET_REC *widget);

/* A cell of the grid as a data reference: the data of the column-th
   visible column at occurrence row (stored data merged with its edit
   mask), the row title of a row (column 0) or the heading of a column
   (row 0), a heading text copied into a buffer the reference owns; null
   when there is no such cell or text, or memory runs out. */
struct DATA_REF;
DATA_REF *grid_heading_value(DATA_REF *ref, BOX_REC *grid, int row, int column);
/* A 1-based onscreen row made an occurrence, and an index into the data
   area made the member among the visible data columns (0 none or the
   title column) and the character within its cell; 0, or -1 without a
   grid or for an index outside the area. */
int grid_cell_map(BOX_REC *grid, int *row, int *column, int *position);
/* Screen columns of the data area that hold data characters. */
int grid_columns_width(BOX_REC *grid);
/* A member column marked for repainting: its row titles and its rows to
   the grid's end column; 0, or -1 for no member of a grid. */
int grid_inval_column(WIDGET_REC *widget);

/* Horizontal scrolling: the bar's row, first column, length and thumb
   cell (0 none); one column left (0) or right (1); a new scroll offset;
   the scrollable part marked for repainting; the cursor's cell brought
   into view. 0, or -1 for no grid. */
int grid_hscroll_geometry(BOX_REC *grid, int *row, int *column, int *length, int *thumb);
void grid_hscroll_step(BOX_REC *grid, int direction);
void grid_hscroll_set(BOX_REC *grid, int scroll);
void grid_scroll_area_repaint(BOX_REC *grid);
void grid_show_cell(FIELD_REC *element);
/* The screen span to highlight for a cell: rows and first and last
   columns; 0, or -1 for no grid member. */
int grid_cell_rect(FIELD_REC *element, int *first_row, int *last_row, int *first_column, int *last_column);

/* What the character display asks of a grid (its cells): the view the
   painter draws (non-zero for a grid), a member column marked for
   repainting (non-zero for a member), the cursor's screen column after
   its cell was brought into view (-1: no member), a cell's span as
   {first row, last row, first column, last column}, and the cell position
   under a screen column (-1: none of this member's). */
struct GRID_VIEW;
int grid_view_fill(BOX_REC *grid, GRID_VIEW *view);
int grid_member_inval(WIDGET_REC *widget);
int grid_cursor_column(FIELD_REC *element, int offset);
int grid_cell_span(FIELD_REC *element, int rect[4]);
/* Writes ch and attr into the display line being composed at every
   column separator of the grid's line that falls within from..to
   (display columns). */
void grid_paint_separators(BOX_REC *grid, int from, int to, int ch, uint32_t attr);
int grid_column_at_pos(FIELD_REC *element, int column);

/* The mouse on a grid in character mode. A mouse event: display position,
   screen and element under it, a button went down or came up. */
struct GRID_MOUSE {
    int line, column;
    SCREEN_REC *screen;
    FIELD_REC *element;
    bool pressed, released;
};
/* Where events come from: the event now, and the next one waited for
   (reading keys until a mouse key); 0, or -1 when input ended. */
struct GridMouseSource {
    int (*now)(GRID_MOUSE *event);
    int (*next)(GRID_MOUSE *event);
};
GridMouseSource &grid_mouse_source();
void grid_mouse_source_reset();
/* The handler of a button event: 0 when a grid's bars, borders or
   headings took it, 1 to let the ordinary mouse action run. */
int grid_mouse_press();
/* The same for a plain click (0) or the second press of a double click
   (1), which counts as a press of its own. */
int grid_mouse_click(int double_click);
/* Bar clicks at a screen-relative row and column: 1 when the grid
   scrolled (vertical) or the bar took the click (horizontal). */
int grid_vscroll_click(BOX_REC *grid, int row, int column);
int grid_hscroll_click(BOX_REC *grid, int row, int column);
/* Drags a column's border (mode 0, resize) or heading (1, move) until the
   button comes up; a heading clicked without moving runs the click action.
   1 when the grid changed. */
int grid_column_drag(BOX_REC *grid, WIDGET_REC *widget, int mode, void (*callback)(int mode, SCREEN_REC *screen));
/* Runs the click action of the column holding a field of the current
   screen: sorting ("sm_obj_sort_auto(id)") or the column's function. */
int grid_column_click(int field_number);

#endif
