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
/* 1 when the element shows the button's occurrence. */
int is_default_button(SCREEN_REC *screen, FIELD_REC *element);
int is_cancel_button(SCREEN_REC *screen, FIELD_REC *element);
/* A button's occurrence made unavailable (disable 1) or available again:
   0, -1 for a widget that is no button or a failed bit operation, 0 for a
   null screen or a field number outside it. */
int button_disable(SCREEN_REC *screen, int field_number, int occurrence, int disable);
/* 1 disabled, 0 not (or no such field), -1 no button or a failed test. */
int button_is_disabled(SCREEN_REC *screen, int field_number, int occurrence);

#endif
