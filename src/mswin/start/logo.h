/*
 * logo.h - the start-up logo and the MDI wallpaper, both bitmap
 * files named in the settings.
 */
#ifndef KORV_MSWIN_LOGO_H
#define KORV_MSWIN_LOGO_H

#include "korv/mswin/win.h"

extern "C" {
/* The "IntroPixmap" picture in a bordered top-most window centred on
   the display until the first input wait; nothing without one. */
void sm_mw_logo_show(void);
LRESULT CALLBACK sm_mw_logo_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
/* "MDIWallpaperPixmap" loaded, centred or tiled as "MDIWallpaperStyle"
   says. */
void sm_mw_wallpaper_init(void);
}

/* The MDI client's procedure: its background is the wallpaper. */
LRESULT CALLBACK mw_mdi_client_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

#endif
