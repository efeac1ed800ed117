/*
 * msgwindow.h - what the window stack offers the message display above it:
 * the current screen's flags, origin and message and display states.
 */
#ifndef KORV_MODEL_MSGWINDOW_H
#define KORV_MODEL_MSGWINDOW_H

/* The current screen's flags (0 without one) and their change. */
int current_screen_flags();
void current_screen_flags_set(int flags);
/* The current screen's origin; -1 without one. */
int current_screen_origin(int *line, int *column);
/* Messages are off (the I_NOMSG global). */
int messages_suppressed();
/* Clears the I_NODISP global: the display shows again. */
void display_resume();

#endif
