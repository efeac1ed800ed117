/*
 * display.h - what other layers use of the character display: invalidation
 * of display areas and the change flags, the refresh of single lines, the
 * terminal state, start-up and close-down, and the emphasis of windows.
 */
#ifndef KORV_DISPLAY_DISPLAY_H
#define KORV_DISPLAY_DISPLAY_H

#include <cstdint>

#include "korv/devops.h"
#include "korv/display.h"
#include "korv/model/fieldacc.h"
#include "korv/model/screen.h"

/* Display controls: the number is the video capability's index. */
enum {
    DC_INIT = 0,
    DC_RESET = 1,
    DC_CLEAR = 4,
    DC_CLEAR_EOL = 5,
    DC_CURSOR_ON = 10,
    DC_CURSOR_OFF = 11,
    DC_MOVE = 12,
    DC_ATTR = 18,
    DC_CLEAR_RECT = 25,
    DC_STATUS_ON = 29,
    DC_STATUS_OFF = 30,
    DC_LINE = 38,
    DC_LAST_CELL = 49,
    DC_INSERT_CURSOR = 53,
    DC_OVERSTRIKE_CURSOR = 54,
    DC_BELL = 61,
};

/* Records of display controls 12, 38 and 25, and the attribute vector. */
struct DC_MOVE_REC {
    int32_t line, column;
};
struct DC_LINE_REC {
    int32_t line, first, count;
};
struct DC_RECT_REC {
    int32_t line, column, lines, columns, background, emphasis;
};
enum { ATTR_VECTOR_SLOTS = 12 };

/* Runtime options read by the display. */
enum {
    SB_OPTIONS_OPT = 31,
    SMSGPOS_OPT = 33,
    EMPHASIS_OPT = 53,
    MENU_MODE_OPT = 60,
    WWTAB_OPT = 71,
};
enum { GRAYBKGD = 1, DROPSHADOW = 2, HIBORDER = 4 };

/* Change bits of screens, widgets and fields between refreshes. */
enum : uint32_t {
    SF_SUBMENU = 0x04,
    SF_SHOWN_ACTIVE = 0x40,
    SF_EXPOSE = 0x400,
    SF_NO_CURSOR = 0x800,
    SF_DESIGN = 0x8000,
    SF_NO_TITLE = 0x40000,
    SF_CURSOR_MOVED = 0x400000,
};
enum { FB3_REPAINT = FB3_CHANGED, FB3_DROP_REGIONS = 0x80 };
enum : uint32_t {
    WC_GROUP_MARKS = 0x01,
    WC_RIGHT = 0x02,
    WC_ABOVE = 0x04,
    WC_LAST = 0x08,
    WC_LEFT = 0x10,
    WC_SYNC = 0x20,
    WC_SHIFT = 0x100,
    WC_ANY = 0x13f,
};
/* Screen border byte. */
enum { BORDER_ON = 0x80, BORDER_SYSMENU = 0x10, BORDER_STYLE = 0x0f };

/* Cells shown over every window until cleared (the window-size mode's
   corner markers); while a handle cell is given (line >= 0) the cursor
   stands on it instead of in the current window. */
struct DISPLAY_MARK {
    int line, column, ch;
    uint32_t attr;
};
void display_marks_set(const DISPLAY_MARK *marks, int count, int handle_line, int handle_column);
void display_marks_clear();

/* Prints the character screen through the print command: 0 or the
   command's answer; -1 when no file could be written. */
int screen_print();

/* Buffers and invalidation. */
void display_init();
void display_lines_reset();
void display_clear_reset();
void display_physical_clear();
void sm_inval_rect(int first_line, int first_col, int last_line, int last_col);
void sm_inval_span(int line, int col, int count);
void sm_inval_window_line(SCREEN_REC *screen, int row, int col, int count);
void sm_inval_window(SCREEN_REC *screen);
void sm_inval_widget(WIDGET_REC *widget);
void sm_inval_field(FIELD_REC *field);
void sm_line_clean(int line);
int sm_line_is_dirty(int line);
int sm_flush_changes(int full);
int screen_flush_changes(SCREEN_REC *screen, int full);
void sm_cursor_recompute(SCREEN_REC *screen);
void display_stack_changed();
/* All lines were refreshed: the next refreshes start at the current window. */
void display_stack_settled();

/* Refresh and terminal. */
void sm_line_refresh(int line);
void sm_cur_attr_set(uint32_t attr);
uint32_t attr_reverse_to_color(uint32_t attr);
void cursor_visibility_update();
void display_cursor_move(int line, int column);
int display_run_command(const char *text);
void window_exclude_dirty(SCREEN_REC *screen);
void window_deferred_refresh();
/* The full-screen part of the exposure check. */
void exposure_full_check();
/* Places the terminal cursor at the current screen's cursor and brings its
   visibility and shape up to date. */
void cursor_place_current();
/* Where that cursor stands as a physical display position (the column kept
   within the display), after ringing a pending bell; -1 when there is no
   cursor to place. */
int cursor_target_current(int *line, int *column);
void line_draw_init();
int display_device(int operation, int value, void *data);
/* The compose line: characters and attributes, 256 cells each. */
const unsigned char *display_compose_chars();
const uint32_t *display_compose_attrs();
/* One cell of the compose line marked over what was composed: a character
   (0 keeps it), attribute bits cleared, then bits flipped. */
void display_compose_cell_mark(int column, int ch, uint32_t clear, uint32_t toggle);
/* Logical line and column counts, the status line index. */
int display_lines();
int display_columns();
int display_status_line();
/* The display description record that sm_pinquire(16386) answers: the
   status line's index in byte 16, the physical column count in byte 17,
   bits 0x10 and 0x80 of byte 20 with a window-system hook. */
unsigned char *display_description_record();
int display_is_active();
/* Sets whether the engine holds the terminal, nothing else: while it does
   not (batch mode), messages, questions and message boxes go to the error
   output. Answers the previous state. */
int display_active_set(int active);
int display_suspend(int on);
void display_bell_request();
int line_to_physical(int line);
int line_from_physical(int line);

/* Emphasis of windows. */
uint32_t attr_active_map(uint32_t attr, int active, int kind);
int window_is_active(SCREEN_REC *screen);
void window_activate_colors(SCREEN_REC *shown, SCREEN_REC *other);
void window_set_active(SCREEN_REC *screen);
void window_set_inactive(SCREEN_REC *screen);

/* Test support: the display's state back to its start. */
void display_reset();

#endif
