/*
 * message.h - the message the platform shows the user: prepared from a
 * request of the message routines (1536), shown at the end of the next
 * flush when no input waits, taken down by request 1537.
 */
#ifndef KORV_PI_MESSAGE_H
#define KORV_PI_MESSAGE_H

struct MSGBOX_REQUEST;

/* Request 1536: 0, or -1 when memory runs out (nothing stays prepared). */
int sm_pi_message_prepare(const MSGBOX_REQUEST *request);
/* Request 1537. */
void sm_pi_message_end();
/* The end of a flush: a prepared message is shown. */
void sm_pi_message_show();
/* Its copied texts freed (state reset). */
void pi_message_free();

#endif
