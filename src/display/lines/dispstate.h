/*
 * dispstate.h - the character display's process-wide state: the geometry,
 * the compose line with the status-line copy and the dirty column ranges,
 * and what the display knows of the terminal.
 */
#ifndef KORV_DISPSTATE_H
#define KORV_DISPSTATE_H

#include <cstdint>
#include <vector>

#include "korv/display/display.h"

enum { DISPLAY_CELLS = 256, DIRTY_CLEAN = 255, NORMAL_ATTR = 7 };

/* Display attribute bits. */
enum : uint32_t {
    A_COLOUR = 0x7,
    A_BLANK = 0x8,
    A_REVERSE = 0x10,
    A_UNDERLN = 0x20,
    A_BLINK = 0x40,
    A_HILIGHT = 0x80,
    A_BACKGROUND = 0x700,
    A_STANDOUT = 0x800,
    A_DIM = 0x1000,
    A_ALTCHAR = 0x2000,
    A_INHERITED = 0x4000,
    A_B_HILIGHT = 0x8000,
    A_ALWAYS_COMPARED = 0x1010,
};

struct DisplayGeometry {
    int phys_lines = 0;      /* lines of the terminal */
    int status_line = 0;     /* L: logical line of the status line */
    int columns = 0;         /* N: logical columns, at most 254 */
    int phys_columns = 0;    /* equal to N */
    int separate_status = 0; /* the terminal has a separate status line */
    int resized_from_lines = 0;   /* while a resize re-applies viewports: L before it */
    int resized_from_columns = 0; /* and N before it; 0 otherwise */
};

struct DISPLAY_LINES {
    unsigned char compose_chars[DISPLAY_CELLS]; /* the line being recomposed */
    uint32_t compose_attrs[DISPLAY_CELLS];      /* attribute of each compose cell */
    unsigned char status_chars[DISPLAY_CELLS];  /* what the status line holds */
    uint32_t status_attrs[DISPLAY_CELLS];       /* attributes of the status line */
    uint8_t first_dirty[DISPLAY_CELLS];         /* per line; 255 clean */
    uint8_t last_dirty[DISPLAY_CELLS];          /* per line; 0 when clean */
    char bk_status[DISPLAY_CELLS];              /* background status text */
    int stack_changed;                          /* next refreshes walk every window */
    int created;                                /* display_init has run once */
};

struct TermState {
    uint32_t cur_attr = NORMAL_ATTR; /* attribute last sent, masked to the supported bits */
    int cursor_line = -1;            /* terminal cursor when known */
    int cursor_column = -1;
    int cursor_shown = 1;            /* last visibility sent; -1 none sent yet */
    int last_shape = -1;             /* insert mode last sent as a cursor shape */
    int display_active = 0;          /* the engine owns the terminal */
    int suspended = 0;               /* the terminal is borrowed by outside code */
    int bell_pending = 0;            /* a bell waits for the next flush */
    int exposure_pending = 0;        /* a newly opened window waits for its check */
    uint32_t supported_mask = 0;     /* attribute bits the terminal shows */
    int cursor_flag = 1;             /* the global cursor flag of sm_c_on/sm_c_off */
    int line_draw_on = 0;            /* some line-drawing class has an attribute */
    uint32_t line_draw_attrs[7] = {}; /* attribute added per line-drawing class */
    uint8_t line_draw_class[256] = {}; /* class of each character (low 4 bits) */
    uint32_t underline_substitute = 0; /* UNDERLN when the terminal lacks it */
};

/* Cells drawn over every window, and the cell the cursor stands on while
   they show (line -1: none). */
struct DisplayMarks {
    std::vector<DISPLAY_MARK> cells;
    int handle_line = -1, handle_column = -1;
};

struct DisplayState {
    DisplayGeometry geo;
    DISPLAY_LINES lines;
    TermState term;
    DisplayMarks marks;
};

DisplayState &display_state();
inline DisplayGeometry &dgeo() { return display_state().geo; }
inline DISPLAY_LINES &dlines() { return display_state().lines; }
inline TermState &dterm() { return display_state().term; }

#endif
