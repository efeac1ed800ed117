/*
 * message.h - the message box the core prepared, shown modally.
 */
#ifndef KORV_MSWIN_MESSAGE_H
#define KORV_MSWIN_MESSAGE_H

#include "korv/mswin/win.h"
#include "korv/pi/platform.h"

/* Operation 2560: shown, answered, the answer's key pushed; 0. */
int mw_message_show(int kind, const PI_MESSAGE *message);
/* The custom box taken away. */
void mw_message_end();
HWND mw_message_window();

#endif
