/*
 * screens.h - screen windows: the MW_SCREEN of a screen, its window (an
 * MDI child of the frame, or a popup for a dialog screen) and what the
 * core asks of it.
 */
#ifndef KORV_MSWIN_SCREENS_H
#define KORV_MSWIN_SCREENS_H

#include "korv/mswin/win.h"

#include "mwstate.h"

extern "C" {
int sm_mw_screen_record_new(PI_SCREEN *screen);
void sm_mw_screen_record_free(PI_SCREEN *screen);
int sm_mw_screen_open(PI_SCREEN *screen);
LRESULT CALLBACK sm_mw_form_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK sm_mw_dialog_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
}

/* The MW_SCREEN of a PI_SCREEN, or of a screen window; null without one. */
MW_SCREEN *mw_screen_rec(PI_SCREEN *screen);
MW_SCREEN *mw_screen_of_window(HWND window);
/* Screen operations 770-800 by code; -2 without a record or window. */
int mw_screen_operation(int code, int value, void *data);
/* The application font's cell (character width, line height). */
void mw_app_cell(int *width, int *height);

#endif
