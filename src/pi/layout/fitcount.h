/*
 * fitcount.h - the record in which the platform tells how many characters
 * and lines of an object fit a pixel size, measured with its font.
 */
#ifndef KORV_PI_FITCOUNT_H
#define KORV_PI_FITCOUNT_H

#include "korv/pi/platform.h"

#endif
