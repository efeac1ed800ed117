/*
 * autoresize.h - a window's size change shared among the objects that
 * resize with it: widths within each horizontal band, heights among the
 * bands that may all grow, each in proportion to its size and within its
 * limits; and how small the window may become.
 */
#ifndef KORV_PI_AUTORESIZE_H
#define KORV_PI_AUTORESIZE_H

#include <cstdint>

enum { AXIS_H = 0, AXIS_V = 1, RESIZE_NO_MAX = 32767 };

/* One object that resizes with the window. */
struct RESIZE_ITEM {
    void *object;          /* null ends the array */
    int16_t position[2];   /* pixels, per axis */
    int16_t anchor[2];     /* twice the anchor fraction */
    int16_t size[2];       /* pixels */
    int32_t new_size[2];   /* out */
    int16_t minimum[2];    /* at most the size, at least 1 */
    int16_t maximum[2];    /* RESIZE_NO_MAX when unlimited */
    int16_t resizes[2];    /* 0 or 1 */
};

/* Items sorted by vertical, then horizontal position. */
void pi_resize_sort(RESIZE_ITEM *items, int count);
/* Shares dw and dh out into new_size: 0, or -1 when a band does not line
   up (nothing is resized then). */
int pi_resize_distribute(RESIZE_ITEM *items, int count, int dw, int dh);
/* How much smaller than its objects' bounds a window may become: the
   amount each axis may shrink (0, or -1 when a band does not line up). */
int pi_resize_slack(const RESIZE_ITEM *items, int count, int *width, int *height);
/* The change of one axis to distribute, given the old and new client
   size, the canvas, the minimum and whether the screen is scrolled there. */
int pi_resize_change(int old_size, int new_size, int canvas, int minimum, bool scrolled);

#endif
