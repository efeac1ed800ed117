/*
 * wwstate.h - records of the word-wrap engine: the per-array state with its
 * line list, the layout of one line, and the engine-wide state (shared
 * layout buffers, cells to layers above).
 */
#ifndef KORV_WWSTATE_H
#define KORV_WWSTATE_H

#include <cstdint>

#include "korv/model/datacells.h"
#include "korv/model/wrap.h"
#include "scrollops.h"

using text_store_fn = int (*)(int operation, TEXT_STORE_REQ *request);

/* One laid-out line of the text. */
struct WW_LINE {
    WW_LINE *next;  /* next line, or null */
    int32_t length; /* text characters the line covers */
};

/* The array's method handle. */
struct WW_STATE {
    text_store_fn store;  /* text-store function */
    void *store_handle;   /* its handle */
    uint32_t flags;       /* WW_MARKERS */
    WW_LINE *first_line;  /* line list */
    int32_t line_count;   /* lines in it, at least 1 once laid out */
    ARRAY_INFO *info;     /* the array */
};
enum : uint32_t { WW_MARKERS = 1 }; /* line breaks and tabs shown as "<" and ">" */

/* Column classes of a laid-out line. */
enum : uint8_t {
    WC_FILLER = 0,
    WC_END = 14,     /* just after the end of the text */
    WC_BEYOND = 15,  /* beyond the end of the text */
    WC_TEXT = 0x80,
    WC_TAB = 0x40,
    WC_BREAK = 0x20,
};
enum { WW_WIDTH_MAX = 255 };

/* The layout of one line. */
struct WW_LAYOUT {
    int width;                            /* columns W */
    int length;                           /* text characters covered */
    bool ended;                           /* the text ended on this line */
    char chars[WW_WIDTH_MAX + 1];         /* the shown characters */
    uint8_t consumed[WW_WIDTH_MAX + 2];   /* per column, characters it takes */
    uint8_t classes[WW_WIDTH_MAX + 2];    /* per column, its class */
};

/* Engine-wide state. */
struct WrapState {
    WrapCells cells;
    WW_LAYOUT layout;   /* the shared layout buffer; layouts never nest */
    int quiet = 0;      /* non-zero while a screen's initial text is written: no MDT */
    int tab_width = 8;  /* columns a tab advances to a multiple of */
};
WrapState &wrap_state();

/* Store calls. */
int ww_store_call(WW_STATE *state, int operation, char *buffer, int count, int position);
int ww_store_read(WW_STATE *state, char *buffer, int count, int position);

/* Lines. */
WW_LINE *ww_line(WW_STATE *state, int n, bool create, int *start_out);
WW_LINE *ww_line_append(WW_STATE *state);
/* The same, searching for the end from a known line (null: the first). */
WW_LINE *ww_line_append_after(WW_STATE *state, WW_LINE *tail);
void ww_lines_free(WW_STATE *state);
void ww_lines_truncate(WW_STATE *state, int keep);
/* The lines lose the count characters deleted at a text position. */
void ww_lines_remove(WW_STATE *state, int position, int count);
int ww_width(const WW_STATE *state);
FIELD_REC *ww_first_element(const WW_STATE *state);

/* Lays out the line starting at that position into the shared buffer. */
WW_LAYOUT *ww_layout_line(WW_STATE *state, int position);

/* Elements. */
void ww_element_refresh(WW_STATE *state, int line, bool mark);
void ww_elements_refresh(WW_STATE *state, bool mark);
void ww_mark_changed(WW_STATE *state);
void ww_bound_set(WW_STATE *state, int lines, bool last_empty);

/* The cursor's column in the whole data of its element. */
int ww_cursor_column(const FIELD_REC *element);
/* Lays out and refreshes without marking the text changed. */
void ww_relayout_shown(WW_STATE *state);

/* Notices. */
void ww_notify_text(WW_STATE *state, int code);
void ww_platform_change(FIELD_REC *element, int start, int end, int count);

#endif
