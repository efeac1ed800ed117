/*
 * length.h - lengths with units: the parser of length texts and their
 * conversion into pixels, clamped to 0-32767.
 */
#ifndef KORV_PI_LENGTH_H
#define KORV_PI_LENGTH_H

struct PI_SCREEN;
struct PI_WIDGET;

enum { LU_NONE = 0, LU_PIXELS = 1, LU_CHARACTERS = 2, LU_GRID = 3, LU_INCHES = 4, LU_MM = 5 };
enum { AXIS_HORIZONTAL = 0, AXIS_VERTICAL = 1 };
enum { PI_PIXELS_MAX = 32767 };

struct PI_LENGTH {
    float value;
    int unit; /* LU_ */
};

/* What platform 3077 converts. */
struct PI_LENGTH_REQ {
    int spare;
    PI_WIDGET *widget;
    PI_SCREEN *screen;
    PI_LENGTH length;
    int pixels; /* written */
};

void sm_pi_parse_length(PI_LENGTH *out, const char *text);
/* 0, -1 for an unset length (pixels 0), or the platform's error. */
int sm_pi_length_to_pixels(PI_SCREEN *screen, PI_WIDGET *widget, void *label_or_group, PI_LENGTH length, int axis,
                           int *pixels);

#endif
