/*
 * pixelsize.h - screens sized in pixels: their canvas comes from the
 * attribute width and height, measured in the cell they were designed
 * with, and those lengths become the window size asked for.
 */
#ifndef KORV_PI_PIXELSIZE_H
#define KORV_PI_PIXELSIZE_H

struct PI_SCREEN;
struct PI_ATTRS;

/* Properties whose change asks for the window height or width again;
   0: both. */
enum { PIXEL_PROP_ALL = 0, PIXEL_PROP_HEIGHT = 13, PIXEL_PROP_WIDTH = 14 };

/* The attributes of a pixel-sized screen as stored, read before its cell
   is measured again (which rewrites the design cell); null for others. */
PI_ATTRS *pi_pixel_design_attrs(PI_SCREEN *ps);
/* The canvas of a pixel-sized screen being built, from those attributes. */
void pi_pixel_canvas_set(PI_SCREEN *ps, const PI_ATTRS *design);
/* After the cell size was computed for a property (-1 none): the height
   and width asked for, from the attribute lengths. */
void pi_pixel_requested_size_set(PI_SCREEN *ps, const PI_ATTRS *attrs, int property);

#endif
