/*
 * geometry.h - a screen's platform window sized, placed and scrolled from
 * its character viewport (the screen's pending geometry work), a centring
 * request, and the character viewport brought back in step with the
 * window after the user scrolled or sized it.
 */
#ifndef KORV_PI_GEOMETRY_H
#define KORV_PI_GEOMETRY_H

#include <cstdint>

#include "followreq.h"

struct PI_SCREEN;
struct SCREEN_REC;

/* The data of a screen's geometry work item (owned by the item). */
struct PI_GEOMETRY_REQ {
    int32_t next_id;     /* the next screen in the display list; 0 none */
    PI_VIEWPORT viewport;
    int32_t shown;       /* the screen had a window and is not being designed */
    int32_t centre;      /* place the window in the middle of its area */
};

/* The viewport of a screen as the platform counts it: no border cell. */
struct PI_SCREEN_VIEW {
    int lines, columns;
    int first_line, first_column; /* of the screen shown in the viewport */
    int last_line, last_column;
    int display_line, display_column; /* where the viewport stands on the display */
};
PI_SCREEN_VIEW pi_screen_view(const SCREEN_REC *screen);
/* The viewport's first and last cell on one axis (0 columns, 1 lines)
   stored in the screen, counted as the platform counts them. */
void pi_screen_view_store(SCREEN_REC *screen, int axis, int first, int last);

/* Geometry work of one screen; req null only applies a pending window
   size. Ends with the full-width bands fitted to the canvas. */
void sm_pi_geometry_work(PI_SCREEN *ps, PI_GEOMETRY_REQ *req);
/* Request 790: the screen's pending geometry work centres its window. */
int sm_pi_geometry_centre_request(SCREEN_REC *screen);
/* The character viewport from the window's canvas, client size and scroll
   offset; record_place: the window's place in cells is recorded too. */
void sm_pi_viewport_sync(PI_SCREEN *ps, int record_place);
/* The window's place on the display recorded in the screen in cells. */
void sm_pi_screen_viewport_update(PI_SCREEN *ps);

#endif
