/*
 * window.h - viewports and window placement: the viewport of a screen
 * within its limits and the cursor kept in view.
 */
#ifndef KORV_DISPLAY_WINDOW_H
#define KORV_DISPLAY_WINDOW_H

#include <cstdint>

#include "korv/model/screen.h"

extern "C" {
int sm_viewport(int line, int column, int rows, int columns, int offset_line, int offset_column);
int sm_window_resize(SCREEN_REC *screen, int lines, int columns);
int sm_window_resize_current(int lines, int columns);
}

/* Answer bits of the resizers: the lines or the columns had to be raised to
   hold the contents; the application manager refused. */
enum { RESIZE_LINES_RAISED = 1, RESIZE_COLUMNS_RAISED = 2, RESIZE_REFUSED = 4 };
/* Phases of the application manager's resize hook. */
enum { APPMGR_RESIZE_ASK = 0, APPMGR_RESIZE_DONE = 1 };

/* Lines and columns a screen's contents need. */
struct ContentExtent {
    int lines, columns;
};
ContentExtent screen_content_extent(SCREEN_REC *screen);
/* The same, at most the screen's size. */
ContentExtent screen_content_fit(SCREEN_REC *screen);
/* Sets a screen's size, never below its contents (answer bits as above). */
int screen_size_set(SCREEN_REC *screen, int lines, int columns);
/* At least as large as its contents and its viewport, viewport set again. */
void screen_fit_view(SCREEN_REC *screen);
/* The viewport set again at its display place with its size (after the
   screen or the display changed size). */
void viewport_reapply(SCREEN_REC *screen);
/* With a window system: the screen's platform properties forgotten. */
void platform_props_clear(SCREEN_REC *screen);

/* Grows or shrinks a widget of the current screen by the differences and
   moves what lies below or right of it; -1 for a bad field. */
int widget_grow(int field_number, int old_lines, int old_columns, int new_lines, int new_columns);
int widget_grow_by_name(const char *name, int old_lines, int old_columns, int new_lines, int new_columns);

/* Keys and control strings handed to the executive's service hook; -1
   without it. */
int input_hook_key(int key);
int input_hook_call(void *string);

void viewport_set(SCREEN_REC *screen, int line, int column, int rows, int columns, int offset_line,
                  int offset_column);
void viewport_cursor_into_view();
/* Scrolls the viewport after the cursor; non-zero when it moved. */
int sm_viewport_follow_cursor(SCREEN_REC *screen);

#endif
