/*
 * screenmarks.h - changes of a screen window's settings (title, style,
 * wallpaper, pointer, icon, extension 91, font and grid) marked on its
 * PI_SCREEN and sent once each at the next sync.
 */
#ifndef KORV_PI_SCREENMARKS_H
#define KORV_PI_SCREENMARKS_H

#include "korv/model/screen.h"

struct PI_SCREEN;

/* Requests 781, 785, 786: the mark set and a sync queued; -2 without a
   PI_SCREEN. */
int sm_pi_screen_title_changed(SCREEN_REC *screen);
int sm_pi_screen_style_changed(SCREEN_REC *screen);
int sm_pi_screen_ext91_changed(SCREEN_REC *screen);
/* An add-in property of the screen changed (request 782 and the property
   routing): the cell size measured again and the matching marks set. */
int sm_pi_screen_prop_changed(PI_SCREEN *screen, int property);
/* Sync: every object made again when the font or grid changed, then the
   marked settings sent in their order. */
void pi_screen_marks_send(PI_SCREEN *screen);
/* The window title through the output table, into buffer (at least 256
   bytes); null without a screen. */
char *sm_pi_screen_title(PI_SCREEN *screen, char *buffer);
/* The SC_ inquiry of a screen as the platform sees it: no border cell, so
   a viewport origin counts one less. */
int sm_pi_screen_inquire(SCREEN_REC *screen, int code);

#endif
