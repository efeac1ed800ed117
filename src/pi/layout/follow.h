/*
 * follow.h - the window scrolled so that the field under the cursor shows:
 * asked for by the display when the cursor leaves the viewport (request
 * 2816), armed by the focus changes, carried out once at the end of a
 * flush.
 */
#ifndef KORV_PI_FOLLOW_H
#define KORV_PI_FOLLOW_H

#include <cstdint>

#include "arearect.h"
#include "followreq.h"

int sm_pi_follow_cursor_request(const PI_VIEWPORT *viewport);
/* Run at the end of a flush: scrolls as little as brings the cursor's
   field into view. */
void sm_pi_follow_cursor();

#endif
