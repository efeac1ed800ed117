/*
 * winresize.h - a screen window sized by the user: the objects that
 * follow the window share the change, the screen takes the lines and
 * columns the window now shows, and the window is laid out again.
 */
#ifndef KORV_PI_WINRESIZE_H
#define KORV_PI_WINRESIZE_H

struct PI_SCREEN;

/* Called by the platform layer when the window's client area changed. */
void sm_pi_screen_resized(PI_SCREEN *ps);

#endif
