/*
 * commit.h - the pixel geometry kept in the platform records made true on
 * the platform and written into the objects' add-in properties (request
 * 778); full-width bands stretched over the canvas after the screen's
 * geometry work; a window shrunk to what it shows (work kind 7).
 */
#ifndef KORV_PI_COMMIT_H
#define KORV_PI_COMMIT_H

struct PI_SCREEN;

/* 0, or -2 when the screen has no window. */
int sm_pi_geometry_commit(PI_SCREEN *ps);
void sm_pi_band_fit(PI_SCREEN *ps);

#endif
