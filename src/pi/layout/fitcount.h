/*
 * fitcount.h - how many characters and lines of an object fit a pixel
 * size, as the platform measures them with the object's font.
 */
#ifndef KORV_PI_FITCOUNT_H
#define KORV_PI_FITCOUNT_H

#include <cstdint>

struct EXT_BLOCK;

/* Platform 3088's record: what fits a pixel size. */
struct PI_FIT_REQ {
    void *object; /* PI_WIDGET, PI_LABEL or PI_GROUP */
    int16_t width, height;
    int32_t characters, lines; /* written */
};

/* True when the platform answered; the counts are then its answer. */
bool pi_fit_count(void *object, int width, int height, int *characters, int *lines);
/* The characters that fit the object's natural pixel size kept beside
   that size (add-in code 75), so a later change of its length in
   characters knows the pixel width no longer matches; nothing is written
   when the platform counts none. */
void pi_natural_count_write(void *object, EXT_BLOCK **chain, int width, int height);

#endif
