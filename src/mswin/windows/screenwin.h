/*
 * screenwin.h - what a screen window does for its screen: the window
 * style from the core's style word, the trimmed system menu, scroll bars
 * for the contents' size, scrolling, and what the window procedure hands
 * over when the window is moved, sized, painted or shown as an icon.
 */
#ifndef KORV_MSWIN_SCREENWIN_H
#define KORV_MSWIN_SCREENWIN_H

#include "korv/mswin/win.h"

#include "mwstate.h"

/* Bits of the core's screen style word. */
enum : uint32_t {
    SWS_NO_MAXIMISE = 0x1,
    SWS_NO_MINIMISE = 0x2,
    SWS_MAXIMISED = 0x4,
    SWS_MINIMISED = 0x8,
    SWS_NO_CLOSE = 0x10,
    SWS_NO_MOVE = 0x20,
    SWS_NO_SYSMENU = 0x40,
    SWS_NO_TITLE = 0x80,
    SWS_NO_BORDER = 0x100,
    SWS_NO_SIZING = 0x200,
    SWS_TOPMOST = 0x400,
    SWS_POPUP = 0x800,
    SWS_OWNED = 0x1000,
};

/* Kinds of sm_mw_screen_of and sm_mw_screen_object_of. */
enum { MW_OF_RECORD = 100, MW_OF_WINDOW = 101 };

extern "C" {
PI_SCREEN *sm_mw_screen_of(int kind, void *object);
SCREEN_REC *sm_mw_screen_object_of(int kind, void *object);
void sm_mw_screen_attach(MW_SCREEN *screen, HWND window, HWND creator);
DWORD sm_mw_window_style(DWORD base, uint32_t style_word, int dialog);
void sm_mw_sysmenu_trim(HWND window, uint32_t style_word, int dialog);
void sm_mw_scrollbars_set(HWND window, int width, int height, int always);
void sm_mw_screen_scroll_window(HWND window, int x, int y);
HICON sm_mw_screen_icon(HWND window);
void sm_mw_screen_paint(HWND window, PAINTSTRUCT *paint);
/* WM_HSCROLL and WM_VSCROLL of the window's own bars; answers 1. */
int sm_mw_screen_scroll(HWND window, UINT message, int code, int position);
void sm_mw_screen_moved(HWND window, int x, int y);
void sm_mw_screen_sized(HWND window);
}

/* The style word of a record's screen; 0 without one. */
uint32_t mw_style_word(MW_SCREEN *screen);

#endif
