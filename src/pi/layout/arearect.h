/*
 * arearect.h - an object's rectangle in pixels of the canvas, exchanged
 * with the platform by address: the caret's or the current grid cell's
 * (platform 2816 and 3331), a frame's around its widget.
 */
#ifndef KORV_PI_AREARECT_H
#define KORV_PI_AREARECT_H

#include <cstdint>

struct PI_AREA_RECT_REQ {
    void *object; /* PI_ELEMENT, or the frame */
    int16_t x, y, width, height;
};

#endif
