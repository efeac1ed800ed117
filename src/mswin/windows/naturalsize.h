/*
 * naturalsize.h - sizes of element windows: the pixels a text extent in
 * characters and lines needs per kind, the size an element's own text
 * needs, how many characters and lines fit a pixel size, and lengths in
 * characters, inches and millimetres as pixels.
 */
#ifndef KORV_MSWIN_NATURALSIZE_H
#define KORV_MSWIN_NATURALSIZE_H

#include "korv/mswin/win.h"

#include "mwstate.h"

/* The element font's measures. */
struct MW_FONT_METRICS {
    int width;   /* "0" less the overhang, at least the average width */
    int height;  /* text height and external leading */
    int widest;  /* the widest character */
    int line;    /* text height */
};

extern "C" {
/* Platform 1031: lines and characters in, height and width out. */
int sm_mw_widget_natural_size(int kind, PI_EXTENT_REQ *request);
void sm_mw_element_text_extent(PI_ELEMENT *element, const char *text, int *width, int *height);
/* Platform 3077: 0, or -2 for a unit it does not convert or nothing to
   measure characters with. */
int sm_mw_length_to_pixels(int vertical, PI_LENGTH_REQ *request);
/* How many characters of the window's text fit the width; at least 1. */
int sm_mw_text_fit(HWND window, int width, HFONT font);
}

void mw_font_metrics(HFONT font, MW_FONT_METRICS *metrics);
/* Text-box frame width and height, and the check glyph's width. */
void mw_control_metrics(int *frame_width, int *frame_height, int *glyph_width);
/* Platform 3093 with 2: the zero sizes filled from the element's text. */
int mw_natural_from_text(PI_SIZE_REQ *request);
/* Platform 3088. */
int mw_fit_count(PI_FIT_REQ *request);

#endif
