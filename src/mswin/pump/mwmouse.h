/*
 * mwmouse.h - mouse actions on the native controls turned into the core's
 * mouse records.
 */
#ifndef KORV_MSWIN_MOUSE_H
#define KORV_MSWIN_MOUSE_H

#include "mwstate.h"

extern "C" {
/* A mouse message on a control (or, without a widget record, on the
   screen's own window behind it). */
void sm_mw_widget_mouse(MW_SCREEN *screen, MW_WIDGET *widget, HWND window, UINT message, WPARAM key_flags, int x,
                        int y);
/* A mouse message on a screen's own surface, at a client point: 1 when
   it went to the core. */
int sm_mw_screen_mouse(HWND window, UINT message, WPARAM key_flags, int x, int y);
/* The 1-based character position of the selection end nearer the caret
   in a text window showing the element. */
int sm_mw_caret_char_pos(PI_ELEMENT *element, HWND window);
/* A click on the message line, as the window tells it: 1 when it went to
   the core, 0 for a release without a press. */
int sm_mw_msgline_mouse(HWND window);
/* Ends a held left button: the core sees every button up. */
void sm_mw_mouse_release(void);
/* Calls sm_mw_mouse_release when the left button is up. */
void sm_mw_mouse_idle_check(void);
/* The first of left, middle, right down in the key flags marked in the
   record; 1 when one is down. */
int sm_mw_mouse_button_pick(WPARAM key_flags, PI_MOUSE_REC *record);
}

/* Test support: no double click pending. */
void mw_mouse_reset();

#endif
