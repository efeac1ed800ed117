/*
 * wsmode.h - the keyboard's window-size mode on the current window.
 */
#ifndef KORV_EXECUTIVE_WSMODE_H
#define KORV_EXECUTIVE_WSMODE_H

/* 0 when the mode ended with the window as the user left it, -1 when it
   was refused. */
extern "C" int sm_winsize(void);

#endif
