/*
 * mouse.h - mouse input: the driver chosen from the mouse-driver list, its
 * reports turned into the published mouse state and into the logical keys
 * MOUS, MDBL and the soft keys, what a routed mouse key does (cursor
 * placement, scrolling, shifting, yes/no fields, scales), and the
 * terminal's own driver, which reads the reports a terminal sends.
 */
#ifndef KORV_EXECUTIVE_MOUSE_H
#define KORV_EXECUTIVE_MOUSE_H

#include <cstdint>

#include "korv/model/inquiry.h"
#include "korv/model/screen.h"

extern "C" {
int sm_mouse_init(void);
int sm_mouse_divisors(int units_per_line, int units_per_column);
int sm_set_help(void);
}

/* Operations of a mouse driver (a row of install list 24). */
enum {
    MD_START = 0,
    MD_END = 1,
    MD_SUSPEND = 2,
    MD_RESUME = 3,
    MD_CAPABILITIES = 4,
    MD_LEAD_IN = 5,
    MD_SHOW = 6,
    MD_HIDE = 7,
    MD_RECT_WRITE = 8,
    MD_RESHOW = 9,
    MD_POLL = 10,
    MD_READ = 11,
    MD_REPORT = 12,
    MD_RESET = 17,
};
/* Capability bits: draws its pointer; reports in the keyboard stream;
   names the screen; names the element. */
enum { MC_POINTER = 1, MC_IN_KEYS = 2, MC_SCREEN = 4, MC_ELEMENT = 8 };
using mouse_driver_fn = int (*)(int operation, void *data);

/* What a driver reports (op 12). */
struct MOUSE_REPORT {
    int32_t vertical, horizontal; /* driver units */
    uint8_t buttons[3];           /* nonzero: down */
    SCREEN_REC *screen;           /* screen under the mouse, or null */
    FIELD_REC *element;           /* element under the mouse, or null */
    uint8_t modifiers[3];         /* shift, control, a third */
    uint32_t time;                /* milliseconds; 0 not given */
};

/* Hit kinds of the element under the mouse. */
enum {
    HIT_NONE = -1,
    HIT_DATA = 0,
    HIT_MARK = 1,
    HIT_ARROW_UP = 2,
    HIT_ARROW_DOWN = 3,
    HIT_SHIFT_LEFT = 4,
    HIT_SHIFT_RIGHT = 5,
    HIT_SCROLL_BAR = 6,
    HIT_SHIFT_BAR = 7,
    HIT_OPTION_MENU = 8,
};

/* Operations of the mouse hook. */
enum { MH_START = 0, MH_END = 1, MH_SUSPEND = 2, MH_RESUME = 3, MH_SHOW = 6, MH_HIDE = 7, MH_RECT_WRITE = 8,
       MH_RESHOW = 9, MH_POLL = 10, MH_READ = 11, MH_AREAS = 13, MH_TRANSLATE = 14, MH_ACT = 15, MH_PAINT_CELL = 16,
       MH_RESET = 17 };
int mouse_hook(int operation, void *data);
/* The form key input calls (value: the wait, the key). */
int mouse_key_hook(int operation, int value);
/* Operation 15 on a routed key (the data-entry loop's KEY_EVENT). */
struct KEY_EVENT;
int mouse_key_action(KEY_EVENT *event);

const MOUSE_STATE *mouse_state();
/* The current screen and field are the ones under the mouse: a click
   pushed back until the cursor got there still counts. */
int mouse_click_current();
/* The last report pressed button 2 on the current screen: its popup menu
   is asked for, at the mouse (mouse_popup_record). */
int mouse_popup_pending();
void mouse_popup_record();
/* The hit kind and the occurrence of the last report. */
int mouse_hit_kind();
/* The element under a screen-relative cell, with its hit kind. */
FIELD_REC *mouse_hit_test(SCREEN_REC *screen, int line, int column, int *kind);
/* The character of an element under a screen-relative column (of a grid
   cell: through the grid's scroll; -1 when the column is not the cell's). */
int mouse_cell_offset(FIELD_REC *element, int column);
/* The soft key (SFT1 upward) under a column of the label line, or MOUS. */
int mouse_soft_key(int column, int columns, int labels, int width);
/* Help mode: the next click asks for help on the field under it. */
int help_mode_set(int on);
int help_mode_get();

/* The terminal's driver: reports read from the keyboard stream. */
int tty_mouse_driver(int operation, void *data);
/* Wheel notches it read since the last call: down positive. */
int tty_mouse_wheel_take();
/* Adds it as the last row of the mouse-driver list (once). */
void tty_mouse_install();

/* Test support. */
void mouse_reset();

#endif
