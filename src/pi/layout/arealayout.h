/*
 * arealayout.h - a screen window laid out in pixels from its character
 * design (request 777).
 */
#ifndef KORV_PI_AREALAYOUT_H
#define KORV_PI_AREALAYOUT_H

struct PI_SCREEN;

/* 1 when items moved from where the design put them, 0, -2 without a
   window, -1 when memory ran out (the previous layout stays). */
int sm_pi_screen_layout(PI_SCREEN *ps);

#endif
