/*
 * wsmode.h - the keyboard's window-size mode on the current window.
 */
#ifndef KORV_EXECUTIVE_WSMODE_H
#define KORV_EXECUTIVE_WSMODE_H

/* 0 when the mode ended with the window as the user left it, -1 when it
   was refused. */
extern "C" int sm_winsize(void);
/* The same going straight on to the next sibling window and stopping
   there. */
extern "C" int sm_winsize_next(void);
/* The same driven by the mouse from a press on a window's border: mode 0
   moves the window with the mouse, 1 its bottom right corner, until
   button 1 is released; -1 when refused. */
int winsize_mouse(int mode);

#endif
