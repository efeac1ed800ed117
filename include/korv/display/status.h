/*
 * status.h - the status line: its sections, the message line's priorities,
 * and the layout of texts into it.
 */
#ifndef KORV_DISPLAY_STATUS_H
#define KORV_DISPLAY_STATUS_H

#include <cstdint>

#include "korv/foundation/ostime.h"
#include "korv/model/screen.h"

/* Section types. */
enum {
    SBS_MSGLINE = 0,
    SBS_TEXT = 1,
    SBS_SEPARATOR = 2,
    SBS_SYSTEM_TIME = 3,
    SBS_ELAPSED_TIME = 4,
    SBS_OVERLAY = 5,
    SBS_CAPS = 6,
    SBS_NUM = 7,
    SBS_SCROLL = 8,
    SBS_TYPES = 9,
};
/* Answer bits of status_text_layout. */
enum { STL_MORE = 0x100, STL_BREAK = 0x200 };
/* Runtime options of the status line. */
enum { STEXTATT_OPT = 19, SMSGBKATT_OPT = 32 };

extern "C" {
int sm_sb_insert(int position, int type, int width);
int sm_sb_delete(int index);
int sm_sb_format(int index, const char *format);
int sm_sb_settext(int index, const char *text);
char *sm_sb_gettext(int index);
int sm_sb_push(void);
int sm_sb_pop(void);
void sm_d_msg_line(const char *text, int attr);
void sm_setbkstat(const char *text, int attr);
void sm_setstatus(int on);
int sm_delay_cursor(int state);
void sm_msg(int column, int width, const char *text);
void sm_c_vis(int on);
}

/* A section of the current layout as a platform lays it out. */
struct SB_SECTION_INFO {
    int width;       /* columns; -1 takes what is left */
    int type;        /* SBS_ */
    int last_column; /* on the status line */
};
/* The current layout's sections, at most max of them written: their
   count, or -1 when there is no layout. */
int sb_current(SB_SECTION_INFO *out, int max);
int sb_layout_create();
void sb_section_columns(int index, int *first, int *last);
void sb_section_put(int index, int offset, int width, const char *text);
/* The section index of a type that occurs at most once; -1 when absent. */
int sb_type_index(int type);

/* The clock and elapsed-time sections written again (the status-bar timer). */
void sb_time_sections_refresh();
/* The section of a type that shows a mode (SBS_OVERLAY: insert or
   overstrike) written again after the mode changed. */
void sb_section_refresh(int type);
/* Where the time sections read the time (the system clock unless a test
   gives its own). */
struct StatusClockCells {
    int (*local_time)(OS_LOCAL_TIME *out) = os_local_time;
    int64_t (*now_seconds)() = os_now_seconds;
};
StatusClockCells &status_clock_cells();

void msg_line_put(const char *text, int attr);
int msg_line_put_range(const char *text, int from, int to, int attr, int relative);
void msg_line_flush_range(int from, int to);
int status_text_layout(const char *text, int from, int to, int attr, int key_mode);
void status_range_flush(int from, int to);
void msg_line_compose();
void msg_line_refresh();
int msg_line_enable(int on);
/* A message on the message section: composes text from start to end column
   in an attribute and answers the end column, with 0x100 when text was
   left over; flushes or clears the whole section. */
int msg_section_compose(const char *text, int start, int end, int attribute);
void msg_section_flush();
void msg_section_clear();
/* Forgets the message put on the line before: a newer one made it stale. */
void msg_line_drop();
/* The display's lines, the status line included. */
int display_screen_lines();
const char *msg_line_get(int *attr);
/* The attribute the background status text is shown in. */
int bk_status_attr();
/* The background status text (empty when none). */
const char *bk_status_text();
/* The busy state is shown. */
int msg_state_busy();
/* The status line's characters as they stand (for tests and the hooks). */
const unsigned char *status_line_chars();
/* The status line as sm_pinquire and sm_pset see it: its text (as wide as
   the display), and its attributes, one 32-bit word a column over 1,024
   bytes. A set copies in (the text cut to the width and blank-filled)
   and marks the line for repainting. */
const char *status_line_text();
void status_line_text_set(const char *text);
const unsigned char *status_line_attrs();
void status_line_attrs_set(const unsigned char *attrs);

/* Test support. */
void status_reset();
void cursor_vis_reset();

#endif
