/*
 * notify.h - notifications of controls on a screen (WM_COMMAND) turned
 * into input for the screen manager.
 */
#ifndef KORV_MSWIN_NOTIFY_H
#define KORV_MSWIN_NOTIFY_H

#include "korv/mswin/win.h"

extern "C" {
/* 1 when the notification was handled. */
int sm_mw_control_notify(HWND screen_window, WPARAM wparam, HWND control);
}

#endif
