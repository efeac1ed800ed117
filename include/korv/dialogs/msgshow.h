/*
 * msgshow.h - the message display beside the message box: a message on the
 * status line or in a message window, waiting for its acknowledgement.
 * Start-up puts message_display into the foundation's message cell.
 */
#ifndef KORV_DIALOGS_MSGSHOW_H
#define KORV_DIALOGS_MSGSHOW_H

/* Shows text (null: the text of msgno; msgno -1 for a given text) as the
   foundation's message calls ask: how holds MESSAGE_QUIET, MESSAGE_RESET. */
void message_display(const char *text, int msgno, int how);

/* Opens the message window of a yes/no question on "qmmessage"; line and
 * column -1 place it below the last message. 0 when open. */
int message_query_window_open(const char *text, int line, int column);

#endif
