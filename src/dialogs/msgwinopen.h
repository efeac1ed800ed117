/*
 * msgwinopen.h - the message window of the message display, on the
 * "qmmessage" screen.
 */
#ifndef KORV_DIALOGS_MSGWINOPEN_H
#define KORV_DIALOGS_MSGWINOPEN_H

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

#endif
