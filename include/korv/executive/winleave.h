/*
 * winleave.h - what the executive forgets of a screen that leaves the
 * window stack after its exit processing.
 */
#ifndef KORV_EXECUTIVE_WINLEAVE_H
#define KORV_EXECUTIVE_WINLEAVE_H

struct SCREEN_REC;

/* The screen is closing: a drag selection on it ends and, unless a modal
   state (a message, question or menu) holds the keyboard, its field timers
   stop. */
void screen_leaving(SCREEN_REC *screen, int modal);

#endif
