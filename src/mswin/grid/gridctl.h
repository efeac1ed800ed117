/*
 * gridctl.h - the grid control: a window class of rows and columns with
 * a heading row, a row-title column, fixed columns, column widths and
 * row heights, selections, an in-cell editor and scrolling. It keeps no
 * texts of its own: it asks its own window for every cell's text and
 * colours, so that a subclass answers them, and tells the subclass of
 * mouse presses, column moves and resizes the same way. Columns carry
 * a pointer of the user's (null: a placeholder column).
 */
#ifndef KORV_MSWIN_GRIDCTL_H
#define KORV_MSWIN_GRIDCTL_H

#include "korv/mswin/win.h"

#include <cstdint>

#define GRIDCTL_CLASS "korgrid"

/* Requests the control sends to its own window (wParam, lParam), and what
   the control itself answers when nobody does. */
enum {
    GCM_VISIBLE_ROWS = 1216,      /* the top row or the visible rows changed */
    GCM_TOOLTIP_WINDOW = 1218,    /* wParam: a tool-tip window to use */
    GCM_CELL_TEXT = 1325,         /* lParam row * 256 + column: const char *, 0 none */
    GCM_CELL_COLOURS = 1327,      /* wParam dc, lParam as above: GRIDCTL_COLOURS *, 0 the defaults */
    GCM_IN_DESIGN = 1332,
    GCM_NEW_COLUMN = 1333,
    GCM_CANCEL = 1334,            /* a drag or resize is to be cancelled */
    GCM_EDITOR_CREATE = 1335,     /* wParam column, lParam GRIDCTL_EDITOR_REQ *: the editor */
    GCM_MAY_MOVE_RESIZE = 1336,   /* 0: columns keep their places and widths */
    GCM_ARROW_DOWN = 1340,        /* lParam column: 1 the heading's arrow points down */
    GCM_ARROW_HIDDEN = 1341,      /* lParam column: 1 no arrow */
    GCM_SET_CURSOR = 1342,        /* 0: the control sets the arrow */
    GCN_EDIT_BEGIN = 1124,        /* lParam the editor */
    GCN_EDIT_END = 1125,          /* lParam the editor */
    GCN_EDIT_CANCEL = 1126,
    GCN_MAY_DRAG = 1164,          /* wParam column: passed to the control, it answers 1 */
    GCN_RESIZED = 1165,           /* wParam column, lParam pixels: passed on, the width is taken */
    GCN_MOVED = 1168,             /* lParam column | position << 16: passed on, the column moves */
    GCN_BUTTON_DOWN = 1176,       /* wParam GCB_ bits | position << 16 | column << 24, lParam row */
    GCN_DOUBLE_CLICK = 1177,
    GCN_MOUSE_MOVE = 1178,
    GCN_BUTTON_UP = 1179,
    GCM_START_DRAG = 1184,        /* the pressed heading's column starts a drag */
    /* For readers in other processes, which cannot call the control: a
       shown column's left | right << 16 and a shown row's top | bottom <<
       16 in client pixels, -1 when scrolled away. */
    GCM_COLUMN_SPAN = 1190,       /* wParam column */
    GCM_ROW_SPAN = 1191,          /* wParam row */
    GCM_COLUMN_COUNT = 1192,      /* the last column */
    GCM_SHOWN_ROWS = 1193,        /* the top row | the rows shown whole << 16 */
};
enum { GCB_BUTTON1 = 1, GCB_BUTTON2 = 2, GCB_SHIFT = 4, GCB_CONTROL = 8 };

/* Creation flags: heading row shown, row titles shown, scroll bars always. */
enum {
    GCF_ALWAYS = 0x3070452,
    GCF_SEPARATORS = 0x20,
    GCF_HSCROLL = 0x4000,
    GCF_VSCROLL = 0x8000,
    GCF_ROW_TITLES = 0x100000,
    GCF_COLUMN_TITLES = 0x400000,
    GCF_COLUMN_TITLES_ALL = 0x800000,
    GCF_HOOKED = 0x8000000,
    GCF_AUTO_SELECT = 0x40,   /* cleared by the grid widget on a plain press */
    GCF_EXTEND_SELECT = 0x400,
};
enum { GCS_ROWS = 1, GCS_COLUMNS = 2, GCS_IN_CELL = 4 };
/* Cell attributes: right-justified. */
enum { GCA_RIGHT = 2 };

/* The creation parameter. */
struct GRIDCTL_CREATE {
    int32_t flags;
    int32_t separators;
    int32_t visible_rows;
    int32_t columns;
    int32_t zero[4];
    int32_t group;
};

/* A cell's colours as the control's user answers them. */
struct GRIDCTL_COLOURS {
    COLORREF text;
    COLORREF background;
    HFONT font;
    HBRUSH brush;
    HBRUSH brush2;
    int32_t delete_brush; /* the control deletes brush after drawing */
    int32_t focus;        /* the cell shows the focus */
};

struct GRIDCTL_EDITOR_REQ {
    int32_t zero[2];
    int32_t row;
    HWND parent;
    int32_t height, width, y, x;
};

struct GRIDCTL_RECT {
    int32_t top, left, bottom, right; /* rows and columns, inclusive */
};

bool gridctl_register(HINSTANCE instance);

/* Rows count from 1 (0 the heading row), columns from 1 (0 the row titles). */
void gridctl_set_fixed_columns(HWND grid, int columns);
int gridctl_fixed_columns(HWND grid);
void gridctl_column_pointer_set(HWND grid, int column, void *pointer);
void gridctl_column_pointer_remove(HWND grid, int column);
void *gridctl_column_pointer(HWND grid, int column);
void gridctl_set_column_width(HWND grid, int column, int pixels);
int gridctl_column_width(HWND grid, int column);
/* row -1: every row; 0 the heading row. */
void gridctl_set_row_height(HWND grid, int row, int pixels);
int gridctl_row_height(HWND grid, int row);
void gridctl_set_default_row_height(HWND grid, int pixels);
int gridctl_default_row_height(HWND grid);
/* The height a row needs for its cells' fonts, taken as the row's. */
int gridctl_update_row_height(HWND grid, int row);
void gridctl_set_rows(HWND grid, int rows);
int gridctl_rows(HWND grid);
void gridctl_insert_rows_after(HWND grid, int row, int count);
void gridctl_remove_rows(HWND grid, int first, int last);
void gridctl_insert_columns_after(HWND grid, int column, int count);
void gridctl_remove_columns(HWND grid, int first, int last);
/* Columns after the row-title column. */
int gridctl_columns(HWND grid);
void gridctl_set_outside_colour(HWND grid, COLORREF colour);
void gridctl_set_grid_colour(HWND grid, COLORREF colour);
int gridctl_top_row(HWND grid);
/* The first row shown whole. */
int gridctl_full_top_row(HWND grid);
/* Rows shown whole. */
int gridctl_visible_rows(HWND grid);
void gridctl_scroll_to_row(HWND grid, int row);
void gridctl_show_cell(HWND grid, int row, int column);
int gridctl_current_row(HWND grid);
int gridctl_current_column(HWND grid);
void gridctl_set_current_cell(HWND grid, int row, int column);
void gridctl_invalidate_cell(HWND grid, int row, int column);
void gridctl_invalidate_column(HWND grid, int column);
int gridctl_selection_count(HWND grid);
bool gridctl_selection(HWND grid, int index, GRIDCTL_RECT *rect);
void gridctl_change_selection(HWND grid, int index, const GRIDCTL_RECT *rect);
void gridctl_delete_selections(HWND grid);
void gridctl_modify_attr(HWND grid, int row, int column, uint32_t attr, uint32_t mask);
void gridctl_modify_rect_attr(HWND grid, const GRIDCTL_RECT *rect, uint32_t attr, uint32_t mask);
uint32_t gridctl_attr(HWND grid, int row, int column);
HWND gridctl_edit_handle(HWND grid);
bool gridctl_in_edit(HWND grid);
/* The cell being edited; false when no edit runs. */
bool gridctl_edit_cell(HWND grid, int *row, int *column);
void gridctl_end_edit(HWND grid);
/* The editor asked for and started on the cell with the text. */
bool gridctl_start_edit(HWND grid, int row, int column, const char *text);
/* false outside every cell; row 0 and column 0 are the headings. */
bool gridctl_cell_under_point(HWND grid, POINT p, int *row, int *column);
bool gridctl_cell_rect(HWND grid, int row, int column, RECT *rect);
int gridctl_label_rows(HWND grid);
bool gridctl_column_fully_visible(HWND grid, int column);
bool gridctl_is_move_resizing(HWND grid);
uint32_t gridctl_flags(HWND grid);
void gridctl_set_flags(HWND grid, uint32_t flags);

#endif
