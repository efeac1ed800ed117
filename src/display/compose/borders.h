/*
 * borders.h - border characters and attributes of a window style, and the
 * scroll indicators drawn into a window's border.
 */
#ifndef KORV_BORDERS_H
#define KORV_BORDERS_H

#include <cstdint>

#include "korv/model/screen.h"
#include "winstack.h"

struct BorderChars {
    unsigned char top_left, top, top_right, left, right, bottom_left, bottom, bottom_right;
};

/* What the border painter left in the border cells of a line. */
struct Edges {
    BorderChars chars;
    uint32_t attr;
};

BorderChars border_chars(int style);
uint32_t border_attr(const SCREEN_REC *screen);
void horizontal_indicators(SCREEN_REC *s, ViewRect v, int line, int first, int last, const Edges &edges);
void vertical_indicators(SCREEN_REC *s, ViewRect v, int offset, int line, const Edges &edges);

#endif
