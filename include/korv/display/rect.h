/*
 * rect.h - the screen area an element or widget occupies with what is drawn
 * around it (indicators, boxes, scale labels), and the window at a display
 * cell.
 */
#ifndef KORV_DISPLAY_RECT_H
#define KORV_DISPLAY_RECT_H

#include <cstdint>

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

/* The rectangle of a widget, text region or box in screen coordinates, and
   the one the window system gives for it. */
struct RECT16 {
    int16_t left, top, right, bottom;
};
struct WIDGET_RECT {
    int32_t kind;           /* object kind */
    void *object;           /* the object */
    int32_t platform_valid; /* the platform rectangle is filled */
    RECT16 chars;           /* character cells */
    RECT16 platform;        /* filled by the window-system hook */
};
/* Fills rect for an object; 0 for kinds without a rectangle. */
int widget_rect_get(void *object, WIDGET_RECT *rect);
/* 1 when rect begins before the object's rectangle in reading order, 0
   when the object's rectangle contains it, else -1. */
int rect_compare(void *object, const WIDGET_RECT *rect);
/* 1 when other's rectangle contains object's. */
int rect_inside(void *object, void *other);
/* The innermost box whose flags meet kinds around an object (a grid
   member's grid with BOX_GRID in kinds), or null. */
BOX_REC *widget_enclosing_group(void *object, uint32_t kinds);
/* The grid box a member widget belongs to, or null. */
BOX_REC *grid_of_member(WIDGET_REC *member);

#endif
