/*
 * follow.h - the window scrolled so that the field under the cursor shows:
 * asked for by the display when the cursor leaves the viewport (request
 * 2816), armed by the focus changes, carried out once at the end of a
 * flush.
 */
#ifndef KORV_PI_FOLLOW_H
#define KORV_PI_FOLLOW_H

#include <cstdint>

#include "followreq.h"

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
