/*
 * viewset.h - a screen's viewport set from the platform side: the first
 * and last cells shown (counted as the platform counts them, without the
 * character display's border cell), the scroll offsets, and a window
 * scrolled by the user turned into cells.
 */
#ifndef KORV_PI_VIEWSET_H
#define KORV_PI_VIEWSET_H

struct SCREEN_REC;
struct PI_SCREEN;

void sm_pi_screen_set_visible_columns(SCREEN_REC *screen, int first, int last);
void sm_pi_screen_set_visible_lines(SCREEN_REC *screen, int first, int last);
/* Where the screen's first line and column stand on the display. */
void sm_pi_screen_set_scroll_offsets(SCREEN_REC *screen, int lines, int columns);
void sm_pi_screen_add_scroll_offsets(SCREEN_REC *screen, int lines, int columns);

/* The window shows pixels [offset, offset + extent) of the canvas: the
   cells shown become the viewport, which keeps its place on the display. */
void sm_pi_screen_scroll_cols(PI_SCREEN *ps, int offset, int extent);
void sm_pi_screen_scroll_rows(PI_SCREEN *ps, int offset, int extent);

#endif
