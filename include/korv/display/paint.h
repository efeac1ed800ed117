/*
 * paint.h - how each widget looks on the character display: the effective
 * attribute of an element, and the painters of fields, marks, scales,
 * boxes and grids into the compose line.
 */
#ifndef KORV_DISPLAY_PAINT_H
#define KORV_DISPLAY_PAINT_H

#include <cstdint>

#include "korv/model/screen.h"

/* Runtime options of the element looks. */
enum {
    HILIGHT_CURRENT_OPT = 3,
    GA_SELMASK_OPT = 47,
    GA_SELATT_OPT = 48,
    GA_CURMASK_OPT = 49,
    GA_CURATT_OPT = 50,
    FE_KEEPATTRS_OPT = 54,
    FE_SETATTRS_OPT = 55,
    FE_SWATTRS_OPT = 56,
    AC_KEEPATTRS_OPT = 57,
    AC_SETATTRS_OPT = 58,
    AC_SWATTRS_OPT = 59,
    TXT_SELECT_MASK_OPT = 79,
    TXT_SELECT_ATTR_OPT = 80,
    MB_ACCATT_OPT = 87,
};

/* Box flags of the painter. */
enum : uint32_t {
    BOX_AFTER_FIELDS = 0x01,
    BOX_LABEL_LEFT = 0x02,
    BOX_LABEL_RIGHT = 0x04,
    BOX_NO_LABEL = 0x08,
    BOX_GRID = 0x40,
    BOX_HIDDEN = 0x8000,
};

uint32_t field_effective_attr(FIELD_REC *element);
void window_fields_paint(SCREEN_REC *screen, int line, int first, int last, int active);
void widget_paint(WIDGET_REC *widget, int line, int first, int last, int active);
void element_paint(FIELD_REC *element, int first, int last, int active);
void boxes_paint(SCREEN_REC *screen, int pass, int line, int first, int last, int active);
void box_paint(BOX_REC *box, int line, int first, int last, int active);

/* What the grid painter needs of a grid (the property system fills it). */
enum { GRID_COLUMNS_MAX = 64 };
struct GRID_VIEW {
    int columns;                          /* visible columns, from the left */
    int width[GRID_COLUMNS_MAX];          /* their widths */
    const char *title[GRID_COLUMNS_MAX];  /* their heading texts */
    WIDGET_REC *member[GRID_COLUMNS_MAX]; /* their member widgets */
    int first_char[GRID_COLUMNS_MAX];     /* first visible character */
    int arrow[GRID_COLUMNS_MAX];          /* sort arrow: -1 hidden, 0 down, 1 up */
    int column_separators;                /* separators between columns */
    int row_separators;                   /* a separator under the titles */
    int titles;                           /* a title row */
    int row_title_width;                  /* 0: no row titles */
    const char *(*row_title)(BOX_REC *grid, int row); /* row title text */
    int first_row;                        /* first grid row shown (0-based) */
    int current_row;                      /* -1: none */
    int stripe;                           /* the current row is striped */
    int hbar;                             /* a horizontal scroll bar in the bottom border */
    int hbar_left, hbar_width;            /* its first column (from the grid's left) and width */
    int hbar_thumb;                       /* its thumb cell, -1 none */
    int vbar;                             /* a vertical scroll bar at the right edge */
    int vbar_thumb;                       /* its thumb among the inside rows, -1 none */
};
/* Fills the view of a grid box; non-zero when it is a grid it knows. */
using grid_view_fn = int (*)(BOX_REC *grid, GRID_VIEW *view);
grid_view_fn &grid_view_cell();
void grid_paint(BOX_REC *grid, int line, int first, int last, int active);

#endif
