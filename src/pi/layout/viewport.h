/*
 * viewport.h - a screen's window on a pixel display: where it stands,
 * how far its canvas is scrolled, and the window state kept for it; the
 * arithmetic of following the cursor and of placing a window.
 */
#ifndef KORV_PI_VIEWPORT_H
#define KORV_PI_VIEWPORT_H

#include <cstdint>

#include "korv/pi/winstate.h"

enum { WINDOW_STATE_UNREAD = -12, KEEP_REACHABLE = 100 };

int sm_pi_window_state_get(WINDOW_STATE *state);
int sm_pi_window_state_set(const WINDOW_STATE *state);

/* One axis of a scroll into view: the client of length `client` at offset
   o0 (where the scroll started), the target [start, end). Moves *offset
   as little as brings the target into view; true when it moved. */
bool pi_scroll_into_view(int o0, int client, int start, int end, int *offset);
/* An offset kept inside the viewport's cell: canvas and client in pixels,
   the viewport's first cell and the screen's cells on that axis. */
int pi_clamp_to_viewport(int offset, int canvas, int client, int first, int cells);
/* Where the canvas should be scrolled for a viewport starting at cell
   `first` of `cells`, with cells of `cell` pixels. */
int pi_scroll_target(int canvas, int client, int first, int cells, int cell);
/* A window's position on one axis: centred, inside the area when first
   shown, else keeping KEEP_REACHABLE pixels reachable; never negative. */
int pi_window_place(int wanted, int area, int client, int border, bool centre, bool shown);

#endif
