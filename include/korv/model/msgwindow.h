/*
 * msgwindow.h - what the window stack offers the message display above it:
 * the message window on the "qmmessage" screen and the current screen's
 * flags, origin and message and display states.
 */
#ifndef KORV_MODEL_MSGWINDOW_H
#define KORV_MODEL_MSGWINDOW_H

/* A message window to open on the "qmmessage" screen. */
struct MSGWIN_REQ {
    const char *label;        /* null: none */
    const char *const *lines; /* text lines, one occurrence each */
    int line_count;
    int width;  /* text width: the display's columns less 2, at most 78 */
    int widest; /* the widest line */
    int line, column;
    int kind;                /* 1 message, 2 sm_mwindow, 3 yes/no question */
    const char *window_kind; /* the %T text, or null */
};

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
