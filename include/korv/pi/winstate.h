/*
 * winstate.h - a screen window's place, size and scroll offset as read
 * from the platform and remembered for its next geometry work.
 */
#ifndef KORV_PI_WINSTATE_H
#define KORV_PI_WINSTATE_H

#include <cstdint>

struct SCREEN_REC;

/* Requests 774 and 775. Scroll positions as the platform reports them:
   the negated scroll offsets. */
struct WINDOW_STATE {
    SCREEN_REC *screen;
    int32_t x, y;          /* outer top-left in the parent area */
    int32_t width, height; /* client size */
    int32_t scroll_x, scroll_y;
};

/* The one window state remembered for the next geometry work. */
struct PI_REMEMBERED_STATE {
    int32_t screen_id; /* 0: none */
    int16_t x, y, width, height, scroll_x, scroll_y;
};

#endif
