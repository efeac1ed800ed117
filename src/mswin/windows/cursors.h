/*
 * cursors.h - the three cursors of the layer (arrow, busy, help), the most
 * specific one shown; cursors and icons by name: the system's by their
 * Windows names, else from the executable, the loaded libraries or an
 * icon file; a screen's own cursor and icon.
 */
#ifndef KORV_MSWIN_CURSORS_H
#define KORV_MSWIN_CURSORS_H

#include "korv/mswin/win.h"

#include "korv/pi/platform.h"

enum { MW_CURSOR_ARROW = 0, MW_CURSOR_BUSY = 1, MW_CURSOR_HELP = 2 };

/* A system cursor or icon by its Windows name ("IDC_WAIT", "IDI_HAND");
   null for another name. */
HCURSOR mw_system_cursor(const char *name);
HICON mw_system_icon(const char *name);

extern "C" {
int sm_mw_busy_cursor(int state);
void sm_mw_help_cursor(int on);
void sm_mw_cursor_apply(void);
int sm_mw_cursor_override(void);
int sm_mw_screen_cursor_set(PI_SCREEN *screen);
int sm_mw_screen_icon_set(PI_SCREEN *screen);
HCURSOR sm_mw_cursor_load(const char *name);
HICON sm_mw_icon_load(const char *name);
HICON sm_mw_icon_file_load(const char *name);
void sm_mw_window_icon_set(HWND window, HICON icon, int which);
}

#endif
