/*
 * mtext.h - the layer's own multi-line text control, class
 * "VOSKAmultitext": it shows consecutive lines of a text that lives in the
 * screen model, fixed lines (one occurrence a line) or one word-wrapped
 * text, keeping only the visible lines; its state, creation record and
 * private messages.
 */
#ifndef KORV_MSWIN_MTEXT_H
#define KORV_MSWIN_MTEXT_H

#include "korv/mswin/win.h"

#include <cstdint>

/* get-line (data, line, buffer, width) -> characters written. */
typedef int (*mtext_getline_fn)(void *data, int line, char *buffer, int width);
/* position-adjust (data, line in/out, column in/out). */
typedef void (*mtext_adjust_fn)(void *data, int *line, int *column);
/* Word-wrap mode's text source: up to count characters from an offset
   into buffer; the number copied (0 past the end). */
typedef int (*mtext_read_fn)(void *data, int offset, char *buffer, int count);

/* Flag word bits. */
enum : uint32_t {
    MTF_FOCUS = 0x1,          /* the control has the caret */
    MTF_CARET_HIDDEN = 0x2,   /* caret made, not yet shown */
    MTF_HSCROLL_SHIFT = 2,    /* bits 2-3: horizontal bar mode */
    MTF_VSCROLL_SHIFT = 4,    /* bits 4-5: vertical bar mode */
    MTF_WRAP = 0x80,          /* word-wrap mode */
    MTF_GRID_EDITOR = 0x100,  /* a grid's in-cell editor */
};
/* Scroll-bar modes. */
enum { MT_BAR_NONE = 0, MT_BAR_ALWAYS = 1, MT_BAR_DISABLED_WHEN_FITS = 2 };

struct MTEXT_STATE {
    HWND window;
    int32_t last_line;       /* lines - 1 */
    int32_t visible;         /* whole lines that fit */
    int32_t top;             /* first line shown */
    int32_t line_height;     /* tmHeight */
    int32_t widest;          /* widest character in pixels */
    int32_t tab_stop;        /* pixels; word-wrap mode only */
    int32_t anchor_line, anchor_column;
    int32_t caret_line, caret_column;
    mtext_getline_fn get_line;
    mtext_adjust_fn adjust;
    void *data;              /* the field's onscreen element */
    int32_t width;           /* line width in characters */
    int32_t pending_top;
    char *buffer;            /* (visible + 1) x width + 1; row r is line top + r */
    HFONT font;              /* null: the context's system font */
    RECT text;               /* text rectangle in client pixels */
    int32_t caret_x, caret_y;
    int32_t offset, pending_offset; /* horizontal scroll in pixels */
    int32_t capacity;        /* entries of starts */
    int32_t *starts;         /* word-wrap line starts */
    uint32_t flags;          /* MTF_ bits and bar modes */
    int32_t scroll_unit;     /* lines per scroll-bar unit */
    /* The layer's own fields, after the shared ones. */
    mtext_read_fn read;      /* word-wrap mode's text source */
};

/* Style bits of the creation record. */
enum : uint32_t {
    MTS_HSCROLL_SHIFT = 1, MTS_VSCROLL_SHIFT = 3, MTS_WRAP = 0x20, MTS_GRID_EDITOR = 0x40,
};

struct MTEXT_CREATE {
    uint32_t size;
    int32_t last_line;
    mtext_getline_fn get_line;
    mtext_adjust_fn adjust;
    void *data;
    int32_t width;
    uint32_t style;
    /* The layer's own fields, after the shared ones. */
    mtext_read_fn read;
};

/* Private messages. */
enum : UINT {
    MTM_SETLINEWIDTH = 1280,
    MTM_SETANCHOR = 1281,
    MTM_SETCARET = 1282,
    MTM_GETANCHOR = 1283,
    MTM_GETCARET = 1284,
    MTM_UPDATECARET = 1285,
    MTM_LINESCHANGED = 1286,
    MTM_GETVISIBLECOLUMNS = 1287,
    MTM_APPLYSCROLL = 1288,
    MTM_HOOK_HITTEST = 1289,
    MTM_HOOK_CARETWIDTH = 1290,
    MTM_HOOK_TEXTWIDTH = 1291,
    MTM_HOOK_DRAW = 1292,
    MTM_HOOK_INVALIDATE = 1293,
    MTM_HOOK_RTL = 1294,
};

#define MW_MTEXT_CLASS "VOSKAmultitext"

extern "C" {
int sm_mw_mtext_register(HINSTANCE instance);
int sm_mw_mtext_margin(void);
LRESULT CALLBACK sm_mw_mtext_wndproc(HWND window, UINT message, WPARAM wp, LPARAM lp);
int sm_mw_mtext_char_at(HWND window, LPARAM point);
}

/* The state of a control window; null for another window. */
MTEXT_STATE *mt_state(HWND window);

#endif
