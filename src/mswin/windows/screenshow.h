/*
 * screenshow.h - which window a screen gets (an MDI child, a popup or a
 * modal dialog) and that window's life on the desktop: shown, hidden,
 * activated, sized, placed, restyled and closed; a dialog disables what
 * lies under it until another window is activated.
 */
#ifndef KORV_MSWIN_SCREENSHOW_H
#define KORV_MSWIN_SCREENSHOW_H

#include "korv/mswin/win.h"

#include "mwstate.h"

enum { MW_SHOW = 5, MW_HIDE = 0 };

extern "C" {
HWND sm_mw_mdichild_create(MW_SCREEN *screen, HWND *window);
HWND sm_mw_dialog_create(MW_SCREEN *screen, HWND *window);
int sm_mw_under_mdi_client(HWND window);
void sm_mw_owner_enable(void);
/* 0, or -6 without a window. */
int sm_mw_screen_activate(MW_SCREEN *screen);
void sm_mw_mdichild_activate(MW_SCREEN *screen);
void sm_mw_popup_activate(MW_SCREEN *screen);
void sm_mw_screen_show(MW_SCREEN *screen, int command);
/* The client size asked for, reduced to what fits. */
int sm_mw_screen_size_set(MW_SCREEN *screen, int16_t *width, int16_t *height);
/* The position asked for, kept inside or centred as the options say. */
int sm_mw_screen_move(MW_SCREEN *screen, int16_t *x, int16_t *y);
int sm_mw_screen_restyle(MW_SCREEN *screen);
int sm_mw_screen_close(MW_SCREEN *screen);
void sm_mw_window_icons_free(HWND window, int which);
/* The largest outer size a window may take; -1 for no limit. */
void sm_mw_display_limits(int whole_display, int *width, int *height);
}

/* The owner of dialogs and owned popups: the frame window. */
HWND mw_owner();

#endif
