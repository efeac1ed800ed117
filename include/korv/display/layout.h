/*
 * layout.h - laying a text out into a character line and an attribute line
 * between two columns: tabs, line breaks, word wrap and the percent escapes
 * of messages. The text comes through a source callback, so a long text can
 * be laid out one line per call.
 */
#ifndef KORV_DISPLAY_LAYOUT_H
#define KORV_DISPLAY_LAYOUT_H

#include <cstdint>

struct LAYOUT_CTX;
/* The next byte of the text, 0 at its end. */
using layout_source_fn = int (*)(LAYOUT_CTX *ctx);

struct LAYOUT_CTX {
    layout_source_fn next_char; /* answers the next byte, 0 at the end */
    unsigned char *chars;       /* destination characters */
    uint32_t *attrs;            /* destination attributes */
    unsigned char *src_count;   /* per cell: source bytes consumed, or null */
    unsigned char *cell_flags;  /* per cell: LC_ bits, or null */
    int column;                 /* in: first column; out: where layout stopped */
    int end;                    /* column limit (exclusive) */
    int attr;                   /* current attribute */
    int default_attr;           /* attribute of the blank fill; 0: the current one */
    int attr_mask;              /* attribute bits kept */
    int flags;                  /* escape mode and LF_ bits */
    int pending;                /* out: bytes read ahead, not yet laid out */
};

/* Escape modes (low four bits of flags) and flag bits. */
enum {
    LE_NONE = 0,
    LE_STATUS = 1,
    LE_PLAIN = 2,
    LF_ESCAPE_MASK = 0x0f,
    LF_LINE_FEED = 0x10,
    LF_RETURN = 0x20,
    LF_TABS = 0x40,
    LF_ATTR_CELLS = 0x1000,
    LF_CONTINUE = 0x2000,
};
/* Cell flag bits. */
enum { LC_TEXT = 0x80, LC_TAB = 0x40, LC_BREAK = 0x20 };
/* Answers of text_layout. */
enum { LAYOUT_MORE = 0, LAYOUT_DONE = 1, LAYOUT_BREAK = 2 };

int text_layout(LAYOUT_CTX *ctx);

/* The key areas a status-line layout records: one per key label. */
using key_area_fn = void (*)(int column, int key);
key_area_fn &layout_key_area_cell();

/* Test support: the look-ahead buffer forgotten. */
void layout_reset();

#endif
