/*
 * area.h - a screen's objects as pixel rectangles: the rectangle of one
 * widget, label or group (request 5121), the area they cover (783), the
 * position text of the screen editor (1026), the canvas size written back,
 * and the built-ins that lay a screen out again from its character design
 * or shrink its window to what it shows.
 */
#ifndef KORV_PI_AREA_H
#define KORV_PI_AREA_H

#include <algorithm>
#include <cstdint>

#include "korv/model/screen.h"

struct PI_SCREEN;

/* The union of pixel rectangles, end exclusive; empty at first. */
struct PixelBounds {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    void add(int x, int y, int w, int h)
    {
        if (w <= 0 || h <= 0)
            return;
        if (empty()) {
            *this = PixelBounds{x, y, x + w, y + h};
            return;
        }
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + w);
        y1 = std::max(y1, y + h);
    }
};

/* Object kinds of an object reference, as in the object header. */
enum { PI_REF_WIDGET = 2, PI_REF_LABEL = 3, PI_REF_GROUP = 4 };
enum { PI_NO_RECT = -3, PI_EMPTY_RECT = -4 };

/* An object's pixel rectangle: 0, or -3 without a platform record or an
   answer from the platform. all: the union of every element of a widget,
   else its first element that answers. */
int sm_pi_object_rect(void *object, int all, int16_t *x, int16_t *y, int16_t *width, int16_t *height);
/* Request 5121: the display's rectangle record gets the platform's
   rectangle (inclusive ends); -4 when it is all zero. */
struct WIDGET_RECT;
int sm_pi_object_rect_request(WIDGET_RECT *rect);

/* Request 783's record. */
struct PI_BOUNDS_REQ {
    SCREEN_REC *screen;
    int32_t rows;    /* raised to the cells the objects reach */
    int32_t columns;
};
/* The largest right and bottom pixel edges of a screen's objects, from
   1 by 1. */
void sm_pi_area_bounds(PI_SCREEN *ps, int *right, int *bottom);
int sm_pi_area_bounds_request(PI_BOUNDS_REQ *req);

/* Request 1026's record. */
struct PI_OBJECT_REF {
    int16_t kind; /* PI_REF_ */
    void *object;
};
struct PI_POSITION_TEXT_REQ {
    PI_OBJECT_REF *ref;
    char text[256];
    int32_t start_column, end_column, start_line, end_line; /* defaults */
};
int sm_pi_position_text(PI_POSITION_TEXT_REQ *req);

/* A pixel value written into an add-in code as "%.2f" cells, only when
   what is stored there means another pixel value. 0 or -1. */
int sm_pi_addin_cells_write(PI_SCREEN *ps, EXT_BLOCK **chain, int code, int pixels, int axis);
/* How many characters and lines of the object fit a pixel size (3088):
   true when the platform answered. */
bool pi_fit_count(int kind, void *object, int width, int height, int *characters, int *lines);
/* The characters that fit the object's natural pixel size kept beside
   that size (add-in code 75), so a later change of its length in
   characters knows the pixel width no longer matches; nothing is written
   when the platform counts none. */
void pi_natural_count_write(int kind, void *object, EXT_BLOCK **chain, int width, int height);

/* The canvas of a screen given a new size: kept, written into the
   screen's add-in codes 14 and 13, told to the platform, and the window
   size change left for the screen's geometry work. 0 or -1. */
int sm_pi_canvas_size_write(PI_SCREEN *ps, int width, int height);

/* The window's client size: told to the platform, kept, written into the
   screen's add-in codes 24 and 25, and left for the geometry work to
   apply. A dialog window the platform does not size takes the canvas
   size. 0 or -1. */
int sm_pi_window_size_write(PI_SCREEN *ps, int width, int height);
/* Work kind 7: the canvas and window shrunk to what the screen shows. */
void sm_pi_win_shrink_work(PI_SCREEN *ps);

extern "C" {
int sm_adjust_area(void);
int sm_win_shrink(void);
}
/* Installs the area built-ins of QPL. */
void pi_area_builtins_install();

#endif
