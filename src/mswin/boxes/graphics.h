/*
 * graphics.h - the drawing records of a screen's boxes, lines and widget
 * frames (MW_GRAPHIC, chained on the screen's MW_SCREEN in creation
 * order): made, evaluated, moved, changed and destroyed as the core asks,
 * and painted into the screen's window or a tab control.
 */
#ifndef KORV_MSWIN_GRAPHICS_H
#define KORV_MSWIN_GRAPHICS_H

#include "korv/mswin/win.h"

#include <cstdint>

#include "korv/pi/groups.h"
#include "mwstate.h"

struct MW_GRAPHIC {
    void *object;             /* the PI_GROUP, or the PI_FRAME */
    MW_SCREEN *screen;
    MW_WIDGET *widget;        /* a frame's framed widget; null for groups */
    int32_t mix;              /* R2_COPYPEN, or R2_NOTMERGEPEN without a pen colour */
    LOGPEN pen;
    LOGBRUSH fill;            /* BS_SOLID with the fill colour, or BS_HOLLOW */
    int32_t x, y, width, height; /* content pixels */
    HWND window;              /* the tab control (or chart) window; null */
    char *foreground, *background; /* copies of the core's colour texts; null */
    uint8_t colour_flags;     /* the core's; bit 0: the pen falls back to the frame colour */
    HWND grid;                /* a grid group's control; null */
    int32_t is_frame;         /* the object is a PI_FRAME */
    MW_GRAPHIC *next;         /* next record of the screen */
    int32_t kind;             /* group kind; 255 for a frame */
    LOGFONTA *own_font;       /* from the group's attribute 0; null */
    HFONT font;               /* the shared font of own_font */
    int32_t border;           /* the border style the pen came from */
    HBITMAP chart_picture;    /* a chart's rendered picture; null */
    int32_t chart_rendered;   /* the chart was rendered */
};

enum { MW_FRAME_KIND = 255 };

/* A box's colours as 16-bit channels (each 8-bit channel c as c x 256). */
struct MW_GROUP_RGB16_REQ {
    BOX_REC *object;
    uint16_t pen[3];
    uint16_t fill[3];
};
/* Platform 3840's request: its first member the object's kind. */
enum { MW_REQUEST_BOX = 4 };
struct MW_BOX_COLOR_REQ {
    int32_t kind;
    MW_GROUP_RGB16_REQ colours;
};

extern "C" {
void sm_mw_graphics_draw(MW_SCREEN *screen, MW_GRAPHIC *container, HDC dc);
int sm_mw_group_colors_rgb16(void *request);
int sm_mw_box_colors(void *request);
}

/* Group and frame operations 1536-1543, 1792, 1793 and 1796 by code. */
int mw_group_operation(int code, int value, void *data);
/* Every record of a screen destroyed without invalidation (its close). */
void mw_graphics_free_all(MW_SCREEN *screen);
/* The record of a group or frame object; null without one. */
MW_GRAPHIC *mw_graphic_of_group(PI_GROUP *group);
/* Drawn three-dimensional: a raised, sunken or etched border style on a
   screen with the three-dimensional look. */
bool mw_graphic_is_3d(const MW_GRAPHIC *g);
/* The pen style of a border style. */
int mw_pen_style(int border, bool three_d);
/* The area less the scroll offsets, as it is invalidated. */
RECT mw_graphic_dirty_rect(const MW_GRAPHIC *g);

#endif
