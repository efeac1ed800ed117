/*
 * fitcount.h - the record in which the platform tells how many characters
 * and lines of an object fit a pixel size, measured with its font.
 */
#ifndef KORV_PI_FITCOUNT_H
#define KORV_PI_FITCOUNT_H

#include <cstdint>

/* Platform 3088's record: what fits a pixel size. */
struct PI_FIT_REQ {
    void *object; /* PI_WIDGET, PI_LABEL or PI_GROUP */
    int16_t width, height;
    int32_t characters, lines; /* written */
};

#endif
