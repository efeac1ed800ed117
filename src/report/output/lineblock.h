/*
 * lineblock.h - output items collected into lines and lines into blocks,
 * with the block's height and the lowest point any item reaches.
 */
#ifndef KORV_REPORT_LINEBLOCK_H
#define KORV_REPORT_LINEBLOCK_H

#include <cstdint>

#include "korv/report/rwtypes.h"

enum { RW_JUSTIFY_NONE = 0, RW_JUSTIFY_CENTRE = 1, RW_JUSTIFY_LEFT = 2, RW_JUSTIFY_RIGHT = 3 };

struct RW_LINE {
    int32_t x_offset; /* indent, twips */
    int32_t justification;
    int32_t height; /* twips */
    RW_ITEM *items; /* the head item (flag 0x4) first */
    RW_LINE *next;
};

struct RW_LINE_BLOCK {
    int32_t total;    /* heights of the finished lines, twips */
    int32_t deepest;  /* lowest point of any item from the block's top, twips */
    int32_t finished; /* the next item goes to the line of this index */
    RW_LINE *lines;
};

RW_HANDLE sm_rw_line_block_new();
void sm_rw_line_block_free(RW_HANDLE block);
RW_LINE *sm_rw_line_block_first(RW_HANDLE block);
int32_t sm_rw_line_block_depth(RW_HANDLE block);
/* The block takes the item (made with sm_rw_item_new). */
int sm_rw_line_block_item(RW_HANDLE block, RW_ITEM *item);
int sm_rw_line_block_marker(RW_HANDLE block, int32_t flags);
int sm_rw_line_block_finish(RW_HANDLE block, int justification, int32_t x_offset, int32_t *height, int skip_at_top,
                            int shrink);

/* Items and their payloads. */
RW_ITEM *sm_rw_item_new(int32_t flags);
/* A text item owning copies of the text and face. */
RW_ITEM *sm_rw_text_item_new(const char *text, const char *font, int32_t style, int32_t size);
RW_ITEM *sm_rw_box_item_new(int32_t box_kind, int32_t widget_kind);
void sm_rw_item_free(RW_ITEM *item);

#endif
