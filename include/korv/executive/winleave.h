/*
 * winleave.h - what the executive forgets of a screen that leaves the
 * window stack after its exit processing, and what it releases of a screen
 * whose records are freed.
 */
#ifndef KORV_EXECUTIVE_WINLEAVE_H
#define KORV_EXECUTIVE_WINLEAVE_H

struct SCREEN_REC;

/* The screen is closing: a drag selection on it ends and, unless a modal
   state (a message, question or menu) holds the keyboard, its field timers
   stop. */
void screen_leaving(SCREEN_REC *screen, int modal);

/* The screen's records are about to be freed (flags WS_FREE_ of
   screenstack.h): unless kept, the popup menus of its widgets go and the
   item lists of its option menus are freed; when it leaves the stack, the
   menu bar it installed is removed. */
void screen_freeing(SCREEN_REC *screen, int flags);

#endif
