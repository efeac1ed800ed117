/*
 * window.h - viewports and window placement: the viewport of a screen
 * within its limits, the cursor kept in view, the options recorded for the
 * next window open, and opening a window from a text with a position list.
 */
#ifndef KORV_DISPLAY_WINDOW_H
#define KORV_DISPLAY_WINDOW_H

#include <cstdint>

#include "korv/model/screen.h"

extern "C" {
int sm_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column);
int sm_setsibling(void);
}

void viewport_set(SCREEN_REC *screen, int line, int column, int rows, int columns, int offset_line,
                  int offset_column);
void viewport_cursor_into_view();
/* Scrolls the viewport after the cursor; non-zero when it moved. */
int sm_viewport_follow_cursor(SCREEN_REC *screen);

/* Options for the next window open. */
struct WOPEN_OPTS {
    int32_t sibling;        /* the next window opens as a sibling */
    int32_t post_back;      /* its entry runs with K_ENTRY plus K_WEBPOST */
    uint8_t viewport_pending; /* the viewport below applies */
    uint8_t line, column, rows, columns, offset_line, offset_column; /* as sm_viewport takes them */
    int32_t defer_entry;    /* the opener runs the entry processing */
};
void wopen_opts_clear_sibling();
int wopen_opts_sibling_get();
void wopen_opts_set_flag();
void wopen_opts_clear_flag();
int wopen_opts_flag_get();
void wopen_opts_set_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column);
void wopen_opts_clear_viewport();
/* The pending viewport, or null. */
const WOPEN_OPTS *wopen_opts_get();
void wopen_opts_set_defer();
void wopen_opts_clear_defer();

/* Mode 0 opens a window (at the position, else at the cursor), mode 2 a
   form; 0 on success, -1 for an empty name, else the opener's error. */
enum { WOPEN_WINDOW = 0, WOPEN_FORM = 2 };
int sm_window_open_spec(const char *text, int mode);

/* Test support. */
void window_opts_reset();

#endif
