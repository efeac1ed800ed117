/*
 * msgwindow.h - what the window stack offers the message display below it:
 * the message window on the "qmmessage" screen and the current screen's
 * flags, origin and message and display states. Start-up puts these into
 * the message cells.
 */
#ifndef KORV_MODEL_MSGWINDOW_H
#define KORV_MODEL_MSGWINDOW_H

struct MSGWIN_REQ;

/* Opens the message window at the request's place, titled, its buttons
   labelled and its lines shown; 0 or the open's error. */
int message_window_open(const MSGWIN_REQ *request);
void message_window_close();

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
