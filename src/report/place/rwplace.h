/*
 * rwplace.h - text placement for graphic drivers: a driver measures each
 * text in twips and hands it here with its item; texts whose place is
 * known are drawn at once, right-floating ones wait for the line's end so
 * that they close up against the texts after them.
 */
#ifndef KORV_REPORT_RWPLACE_H
#define KORV_REPORT_RWPLACE_H

#include <cstdint>

#include "korv/report/rwtypes.h"
#include "rwgeom.h"

/* A text waiting for the line's end (placement 2), or one already drawn
   that still takes part in the spans. */
struct RW_PLACED_TEXT {
    int32_t style; /* style word; bit 30 once drawn, bit 31 blank */
    RW_RECT rect;  /* the item's rectangle in twips */
    int32_t spare; /* width it does not use */
    int32_t x, y;  /* where it is, or will be, drawn */
    char *text;
    char *font;
    int32_t size;
    RW_PLACED_TEXT *next; /* older texts */
};

/* A vertical range of the current line and the width a floating text in
   it may take up. */
struct RW_SPAN {
    int32_t offset, height; /* twips inside the line */
    int32_t spare;
    RW_SPAN *next;
};

/* Owned by the driver; both lists empty after sm_rw_placement_init. */
struct RW_PLACEMENT_CTX {
    RW_PLACED_TEXT *pending; /* newest first */
    RW_SPAN *spans;
};

/* The driver's drawing: non-zero on failure. */
typedef int (*RW_DRAW_FN)(void *data, int32_t x, int32_t y, const char *text, const char *font, int32_t size,
                          int32_t style);

void sm_rw_placement_init(RW_PLACEMENT_CTX *context);
/* Places one text item on the line whose top is y (twips), given its
   measured width; a null item flushes the line. Answers the last draw's
   answer (0 when nothing was drawn), -1 when memory runs out. */
int sm_rw_text_place(const RW_ITEM *item, RW_PLACEMENT_CTX *context, int32_t y, int32_t text_width,
                     RW_DRAW_FN draw, void *data);
/* The smallest spare of the spans holding the rectangle's top or bottom
   (all spans for null); 0 when there is none. */
int32_t sm_rw_span_min(const RW_PLACEMENT_CTX *context, const RW_RECT *rect);
/* Drops the spans lying wholly in the rectangle's vertical range (all for
   null), then adds the rectangle's span. 0, or -1 out of memory. */
int sm_rw_span_add(RW_PLACEMENT_CTX *context, const RW_RECT *rect, int32_t spare);
/* Red, green and blue of a pixel; 0, or -1 outside the picture. */
int sm_rw_picture_pixel(const RW_PICTURE *picture, int32_t x, int32_t y, unsigned char rgb[3]);

#endif
