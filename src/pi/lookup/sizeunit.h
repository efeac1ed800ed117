/*
 * sizeunit.h - whether a screen's size is counted in grid cells or in
 * pixels; a pixel-sized screen keeps its window size when the font's cell
 * changes.
 */
#ifndef KORV_PI_SIZEUNIT_H
#define KORV_PI_SIZEUNIT_H

struct SCREEN_REC;

/* 0 for a null screen. */
int sm_pi_screen_sized_in_pixels(SCREEN_REC *screen);
int sm_pi_screen_sized_in_cells(SCREEN_REC *screen);
void sm_pi_screen_set_pixel_sizing(SCREEN_REC *screen);
void sm_pi_screen_set_cell_sizing(SCREEN_REC *screen);

#endif
