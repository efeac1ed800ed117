/*
 * msgcells.h - what the message display needs of the layers above it: key
 * input of the executive, the status line of the character display, the
 * current screen, and the message window on the "qmmessage" screen. Each
 * cell is filled by its owner; an empty cell is that service absent.
 * Without the status line (no display) messages go to the error output.
 */
#ifndef KORV_MSGCELLS_H
#define KORV_MSGCELLS_H

#include <cstdint>

#include "korv/install.h"

/* A message window to open on the "qmmessage" screen. */
struct MSGWIN_REQ {
    const char *label;        /* null: none */
    const char *const *lines; /* text lines, one occurrence each */
    int line_count;
    int width;  /* text width: the display's columns less 2, at most 78 */
    int widest; /* the widest line */
    int line, column;
    int kind;                /* 1 message, 2 sm_mwindow, 3 yes/no question */
    const char *window_kind; /* the %T text, or null */
};

struct MessageCells {
    /* Executive and key input. */
    int (*isabort)(int how) = nullptr; /* sm_isabort */
    void (*key_input_reset)() = nullptr;
    int (*getkey)() = nullptr;
    void (*ungetkey)(int key) = nullptr;
    int (*keyhit)(int tenths) = nullptr;
    int (*input)(int how) = nullptr; /* sm_input, for character-mode windows */
    void (*bel)() = nullptr;
    int (*keyoption)(int key, int mode, int value) = nullptr; /* answers the old value */
    int (*mouse_pressed)() = nullptr;

    /* Status line of the character display. */
    int (*line_enable)(int on) = nullptr; /* answers the previous setting */
    void (*line_compose)() = nullptr;     /* recompose the status line */
    /* Forgets the message put on the status line before: an error shown
       after it has made it out of date. */
    void (*message_drop)() = nullptr;
    /* Puts text into the message section from start to end column with an
     * attribute; the end column, with 0x100 when text was left over. */
    int (*compose)(const char *text, int start, int end, int attribute) = nullptr;
    void (*section_flush)() = nullptr;
    void (*section_clear)() = nullptr;
    void (*output_flush)() = nullptr;
    int (*columns)() = nullptr;
    int (*status_line)() = nullptr;
    int (*screen_lines)() = nullptr;
    int (*cursor_display_on)() = nullptr;
    void (*delay_cursor)(int how) = nullptr;
    void (*close_window)() = nullptr;        /* closes a message window opened here */
    void (*key_options_restore)() = nullptr; /* after such a window */

    /* The current screen. */
    int (*screen_flags)() = nullptr;            /* its flags; 0 without one */
    void (*screen_flags_set)(int flags) = nullptr;
    int (*screen_origin)(int *line, int *column) = nullptr; /* 0 when there is one */
    void *(*zoom_raise)() = nullptr;                         /* token for zoom_restore */
    void (*zoom_restore)(void *token) = nullptr;
    int (*no_messages)() = nullptr;         /* the I_NOMSG global */
    void (*display_resume)() = nullptr;     /* clears the I_NODISP global */
    int (*in_web)() = nullptr; /* PR_IN_WEB */

    /* The "qmmessage" window: 0, or a negative error. */
    int (*window_open)(const MSGWIN_REQ *request) = nullptr;
};
MessageCells &message_cells();

/* Opens the message window of a yes/no question on "qmmessage"; line and
 * column -1 place it below the last message. 0 when open. */
int message_query_window_open(const char *text, int line, int column);

#endif
