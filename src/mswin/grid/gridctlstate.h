/*
 * gridctlstate.h - the grid control's record of one window, shared by its
 * calls, its painting and its window procedure.
 */
#ifndef KORV_MSWIN_GRIDCTLSTATE_H
#define KORV_MSWIN_GRIDCTLSTATE_H

#include <map>
#include <utility>
#include <vector>

#include "gridctl.h"

struct GridColumn {
    int width = 64;
    void *pointer = nullptr;
    uint32_t attr = 0;
};

enum GridMode { GM_IDLE, GM_HEADING, GM_DRAG, GM_RESIZE, GM_CELL };

struct GridCtl {
    HWND window = nullptr;
    uint32_t flags = 0;
    int separators = GCS_ROWS | GCS_COLUMNS;
    int rows = 0;
    std::vector<GridColumn> columns;  /* [0] the row titles */
    std::vector<int> heights;         /* [0] the heading row, then each row */
    int default_height = 18;
    int fixed = 1;                    /* columns 0 .. fixed - 1 do not scroll */
    int top = 1;                      /* first row shown */
    int left = 1;                     /* first scrolling column shown */
    int current_row = 1, current_column = 1;
    std::vector<GRIDCTL_RECT> selections;
    std::map<std::pair<int, int>, uint32_t> cell_attrs;
    COLORREF outside = 0, lines = 0;
    bool outside_set = false, lines_set = false;
    HFONT font = nullptr;
    HWND editor = nullptr;
    int edit_row = 0, edit_column = 0;
    RECT edit_cell{};                 /* the edited cell where the editor was placed */
    HWND tips = nullptr;              /* tool tips of the columns shown, one tool each */
    int tools = 0;                    /* tools 1 .. tools registered */
    GridMode mode = GM_IDLE;
    int press_column = 0;             /* the heading pressed or dragged */
    int target = 0;                   /* where a dragged column would go */
    int resize_column = 0, resize_from = 0, resize_width = 0;
    int cell_row = 0, cell_column = 0; /* the cell a press went to */
};

GridCtl *gridctl_of(HWND grid);
int gridctl_last_column(const GridCtl *g);
/* The left edge of a shown column; -1 when it is scrolled away. */
int gridctl_column_x(const GridCtl *g, int column);
/* The top of a shown row (0 the heading); -1 when scrolled away. */
int gridctl_row_y(const GridCtl *g, int row);
int gridctl_heading_height(const GridCtl *g);
int gridctl_row_pixels(const GridCtl *g, int row);
/* One tool a shown column (its control column as the tool's id) in the
   control's tool-tip window. */
void gridctl_tools(GridCtl *g);
/* Scroll bars brought up to date with the rows, columns and client area. */
void gridctl_scrollbars(GridCtl *g);
void gridctl_paint(GridCtl *g, HDC dc);
bool gridctl_is_selected(const GridCtl *g, int row, int column);

#endif
