/*
 * colorwalk.h - a screen's colour records computed again and the changes
 * queued for its next sync.
 */
#ifndef KORV_PI_COLORWALK_H
#define KORV_PI_COLORWALK_H

struct SCREEN_REC;

/* Request 772: the screen's colours recomputed when it has them; a change
   is sent at the next sync. 0, or -2 without a record. */
int sm_pi_screen_colors_changed(SCREEN_REC *screen);
/* After the platform changed its colour table: named colours and changed
   parents count as changed; basic names the platform lost are re-applied. */
void sm_pi_colors_recheck(SCREEN_REC *screen);
/* After a palette change: everything that inherits re-applies. */
void sm_pi_colors_refresh(SCREEN_REC *screen);

#endif
