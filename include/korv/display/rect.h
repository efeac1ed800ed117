/*
 * rect.h - the screen area an element or widget occupies with what is drawn
 * around it (indicators, boxes, scale labels), and the window at a display
 * cell.
 */
#ifndef KORV_DISPLAY_RECT_H
#define KORV_DISPLAY_RECT_H

#include "korv/model/screen.h"

/* Widget types the display knows by number. */
enum {
    WT_FIELD = 0,
    WT_RADIO = 6,
    WT_CHECK = 7,
    WT_OPTION_MENU = 8,
    WT_HSCALE = 10,
    WT_VSCALE = 11,
    WT_COMBO = 12,
};
enum { SURROUND_BOX_EDIT = 17, IND_OPTIONS_OPT = 29 };

/* Screen coordinates, first row and column at least 0. */
struct FieldRect {
    int first_row, last_row, first_col, last_col;
};

FieldRect field_rect(FIELD_REC *element);
FieldRect widget_rect(WIDGET_REC *widget);
/* The top-most window whose visible rectangle holds the display cell. */
SCREEN_REC *window_at_pos(int line, int column);

#endif
