/*
 * buttons.h - a screen's default and cancel buttons: the occurrence of a
 * push button that Enter or the cancel key presses, kept in the screen's
 * button edits (13 and 21) and its button fields.
 */
#ifndef KORV_MODEL_BUTTONS_H
#define KORV_MODEL_BUTTONS_H

#include "korv/model/screen.h"

/* The button of a field for an occurrence: 0, 1 for a field number
   outside the screen, or a negative edit error (the role is then clear). */
int default_button_set(SCREEN_REC *screen, int field_number, int occurrence);
int cancel_button_set(SCREEN_REC *screen, int field_number, int occurrence);
/* No button in that role: the edit's removal result. */
int default_button_clear(SCREEN_REC *screen);
int cancel_button_clear(SCREEN_REC *screen);

#endif
