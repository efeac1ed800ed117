/*
 * mwsplit.h - splitters and panes on Windows: the layer's handler of the
 * splitter hook, the splitter operations of the dispatcher, the windows of
 * screens shown in panes, and the frameset window procedure that a screen
 * window carrying a splitter gets.
 */
#ifndef KORV_MSWIN_MWSPLIT_H
#define KORV_MSWIN_MWSPLIT_H

#include "korv/mswin/win.h"

#include <cstdint>

#include "korv/pi/splitter.h"
#include "mwstate.h"

/* Operation 4358: where an object's rectangle (its pixel rectangle
   extension) lies among the panes, corner by corner, in grid units of the
   cell it falls in. */
struct SPLIT_GEOMETRY {
    SPLITTER_PI *platform;     /* null: the screen has no splitter */
    void *object;
    int32_t top_row;
    float top;
    int32_t left_column;
    float left;
    int32_t bottom_row;
    float bottom;
    int32_t right_column;
    float right;
};

extern "C" {
/* The layer's handler of the splitter hook: codes 200 and 204 to 209,
   every other code passed to the handler it was put in front of. */
int sm_split_win_hook(int code, void *data);
void sm_split_hooks_install(void);
/* "SmSplitterBlankPane" registered and the hook handlers installed; 0 or -1. */
int sm_split_classes_register(HINSTANCE instance);
/* A screen shown in a pane gets its window there; null when it is in no
   pane or its splitter has no window. */
HWND sm_split_pane_window(MW_SCREEN *screen, HWND *window);
/* A closing screen window in a pane leaves a blank pane: 1; else 0. */
int sm_split_window_closed(MW_SCREEN *screen);

/* The splitter operations of the dispatcher (4352-4361). */
int sm_split_realize(SPLITTER_PI *platform);
void sm_split_unrealize(int keep_window, SPLITTER_PI *platform);
int sm_split_new(SPLITTER_PI *platform);
void sm_split_delete(SPLITTER_PI *platform);
/* 1, or 0 when a corner lies in no cell or the object has no rectangle. */
int sm_split_geometry(SPLIT_GEOMETRY *request);
int sm_split_refresh(PI_SCREEN *screen);
int sm_split_sizes_back(SPLITTER_PI *platform);
int sm_split_sizes_apply(SPLITTER_PI *platform);

LRESULT CALLBACK sm_split_frameset_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
}

/* The window lies in a cell of a splitter, which places and sizes it. */
int mw_split_holds_window(HWND window);
/* Operations 4352-4361 by code. */
int mw_split_operation(int code, int value, void *data);
/* The window objects of a splitter and the ones nested in its panes made;
   0, or -1 when one fails (nothing of that one is kept). */
int mw_split_windows_make(SPLITTER_REC *splitter, PI_SCREEN *screen);
/* The frameset's first member asked to become the current screen. */
void mw_frameset_activate(HWND window);

#endif
