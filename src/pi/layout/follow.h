/*
 * follow.h - the window scrolled so that the field under the cursor shows:
 * asked for by the display when the cursor leaves the viewport (request
 * 2816), armed by the focus changes, carried out once at the end of a
 * flush.
 */
#ifndef KORV_PI_FOLLOW_H
#define KORV_PI_FOLLOW_H

#include <cstdint>

struct SCREEN_REC;

/* The viewport as the display hands it over with 2816. */
struct PI_VIEWPORT {
    SCREEN_REC *screen;
    int32_t first_line, last_line, first_column, last_column;
};

/* The follow-cursor request. */
enum { FOLLOW_PENDING = 1, FOLLOW_ARMED = 4 };
struct PI_FOLLOW {
    int32_t flags;     /* FOLLOW_ bits */
    int32_t field_no;  /* 0: the field at the cursor */
    int32_t screen_id;
    PI_VIEWPORT viewport;
};

/* Platform 2816 and 3331's record: the caret's or the current grid cell's
   rectangle, pixels of the canvas. */
struct PI_AREA_RECT_REQ {
    void *object; /* PI_ELEMENT */
    int16_t x, y, width, height;
};

int sm_pi_follow_cursor_request(const PI_VIEWPORT *viewport);
/* Run at the end of a flush: scrolls as little as brings the cursor's
   field into view. */
void sm_pi_follow_cursor();

#endif
