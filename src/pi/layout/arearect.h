/*
 * arearect.h - an object's rectangle in pixels of the canvas, exchanged
 * with the platform by address: the caret's or the current grid cell's
 * (platform 2816 and 3331), a frame's around its widget.
 */
#ifndef KORV_PI_AREARECT_H
#define KORV_PI_AREARECT_H

#include "korv/pi/platform.h"

#endif
