/*
 * paintint.h - helpers the painters share: blank texts, the box around a
 * widget, scales, and the line characters of a box style.
 */
#ifndef KORV_PAINTINT_H
#define KORV_PAINTINT_H

#include <cstdint>

#include "korv/model/edits.h"
#include "korv/model/screen.h"

bool paint_blank(const char *text);
/* box: the payload of edit 17 (style byte, then the label) of length bytes. */
void surround_box_paint(WIDGET_REC *w, const edit_item *box, int length, int line, int first, int last,
                        int active);
void scale_paint(FIELD_REC *e, int line, int first, int last, int active);

/* Thirteen characters of a box style: 0-4 the tees and the crossing of
 * grids, 5-12 top-left, horizontal, top-right, left, right, bottom-left,
 * bottom, bottom-right; and the style's attribute value. */
struct BoxChars {
    unsigned char c[13];
    uint32_t attr;
};
BoxChars box_chars(int style);
/* Paints a box of a style over rows top..bottom, columns left..right
 * (display coordinates) on one line; fill puts spaces inside. */
void box_frame_paint(const BoxChars &b, int top, int left, int bottom, int right, int line, int first, int last,
                     uint32_t attr, bool fill);
/* Writes a label on a box's top line: centred, or left or right aligned. */
void box_label_paint(const char *label, int left, int right, int align, int first, int last, uint32_t attr);

#endif
