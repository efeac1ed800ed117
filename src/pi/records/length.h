/*
 * length.h - lengths with units: the parser of length texts and their
 * conversion into pixels, clamped to 0-32767.
 */
#ifndef KORV_PI_LENGTH_H
#define KORV_PI_LENGTH_H

#include "korv/pi/platform.h"

struct PI_SCREEN;
struct PI_WIDGET;


void sm_pi_parse_length(PI_LENGTH *out, const char *text);
/* 0, -1 for an unset length (pixels 0), or the platform's error. */
int sm_pi_length_to_pixels(PI_SCREEN *screen, PI_WIDGET *widget, void *label_or_group, PI_LENGTH length, int axis,
                           int *pixels);

#endif
