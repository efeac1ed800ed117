/*
 * msgshowint.h - the message display's numbers and its two halves: where a
 * message goes (status line or window) and the window itself.
 */
#ifndef KORV_DIALOGS_MSGSHOWINT_H
#define KORV_DIALOGS_MSGSHOWINT_H

/* Options of the message display. */
enum { ER_ACK_KEY = 14, ER_KEYUSE = 15, ER_SP_WIND = 16, EMSGATT = 17, QUIETATT = 18, MESSAGE_WINDOW = 77 };
enum { SM_SP1_MSG = 32788, SM_SP2_MSG = 32789, SM_MESSAGE_TITLE_MSG = 33148 };
enum { SCREEN_KEEP_ZOOM = 0x800 };

int message_window_show(const char *label, const char *text, int line, int column, int kind,
                        const char *window_kind);
int message_needs_window(const char **text, int start, int width, int attribute, int *line, int *column,
                         int timed_or_keyuse);

#endif
