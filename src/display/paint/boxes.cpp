/*
 * boxes.cpp - boxes, lines and layout areas with their labels, and the box
 * drawn around a widget by its edit 17.
 */
#include "korv/display/paint.h"

#include <algorithm>
#include <cstring>

#include "dispstate.h"
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/video.h"
#include "korv/model/containers.h"
#include "paintint.h"

namespace {
// Draws one display line of boxes into the compose line, limited to columns first to last. Frame
// characters come from the terminal's table or a plain fallback, and the frame and label painters
// are shared by screen boxes and the box around a widget. Screen boxes are painted in two passes,
// split by whether they belong after the fields. Screen positions are shifted by the window's
// origin before anything is drawn.
enum { VC_BOX_CHARS = 65, BOX_STYLES = 10, BOX_STYLE_BYTES = 13, LABEL_EDIT = 70 };

void put(int col, int first, int last, unsigned char ch, uint32_t attr)
{
    // The frame and label painters write their cells through this test alone, so the caller's
    // first and last must stay inside the compose arrays.
    if (col >= first && col <= last) {
        dlines().compose_chars[col] = ch;
        dlines().compose_attrs[col] = attr;
    }
}
} // namespace

BoxChars box_chars(int style)
{
    BoxChars b{};
    const unsigned char fallback[BOX_STYLE_BYTES] = {'+', '+', '+', '+', '+', '+', '-', '+', '|', '|', '+', '-', '+'};
    std::memcpy(b.c, fallback, BOX_STYLE_BYTES);
    const unsigned char *p = video_entry(VC_BOX_CHARS);
    size_t n = video_entry_size(VC_BOX_CHARS);
    // The table must hold the whole style: style 2 starts at byte 26 and needs 39 bytes. Otherwise
    // the fallback characters remain.
    if (!p || style < 0 || style >= BOX_STYLES || n < static_cast<size_t>(BOX_STYLE_BYTES * (style + 1)))
        return b;
    std::memcpy(b.c, p + BOX_STYLE_BYTES * style, BOX_STYLE_BYTES);
    // The attribute words follow all ten styles, high byte first, so style 2 has its word at byte
    // 134. A table that ends earlier still supplies its characters.
    size_t at = BOX_STYLE_BYTES * BOX_STYLES + 2 * static_cast<size_t>(style);
    if (n >= at + 2)
        b.attr = static_cast<uint32_t>((p[at] << 8) | p[at + 1]);
    return b;
}

void box_frame_paint(const BoxChars &b, int top, int left, int bottom, int right, int line, int first, int last,
                     uint32_t attr, bool fill)
{
    if (line < top || line > bottom || right < first || left > last)
        return;
    // A box of one row is a horizontal line without corners; the one-column case below is its
    // vertical counterpart.
    if (top == bottom) {
        for (int c = left; c <= right; ++c)
            put(c, first, last, b.c[6], attr);
        return;
    }
    if (left == right) {
        put(left, first, last, b.c[8], attr);
        return;
    }
    unsigned char l, m, r;
    if (line == top)
        l = b.c[5], m = b.c[6], r = b.c[7];
    else if (line == bottom)
        l = b.c[10], m = b.c[11], r = b.c[12];
    else
        l = b.c[8], m = ' ', r = b.c[9];
    put(left, first, last, l, attr);
    // Without fill, the inner cells of a middle row keep what is already composed there.
    if (line == top || line == bottom || fill)
        for (int c = left + 1; c < right; ++c)
            put(c, first, last, m, attr);
    put(right, first, last, r, attr);
}

void box_label_paint(const char *label, int left, int right, int align, int first, int last, uint32_t attr)
{
    if (!label || !*label)
        return;
    // Room leaves out both corners, and a longer label is cut to it. Between 10 and 20 the room is
    // 9; a label of 4 starts at 13 when centred and at 16 when right-aligned.
    int room = right - left - 1;
    int len = std::min(static_cast<int>(std::strlen(label)), std::max(room, 0));
    int start;
    if (align & BOX_LABEL_LEFT)
        start = left + 1;
    else if (align & BOX_LABEL_RIGHT)
        start = right - len;
    else
        start = left + 1 + (room - len) / 2;
    for (int i = 0; i < len; ++i)
        put(start + i, first, last, static_cast<unsigned char>(label[i]), attr);
}

void box_paint(BOX_REC *box, int line, int first, int last, int active)
{
    SCREEN_REC *s = box->h.owner;
    bool design = s->flags & SF_DESIGN;
    // Design mode shows a box that is hidden itself, but not one inside a hidden container.
    if (((box->box_flags & BOX_HIDDEN) && !design) || container_first_hidden(box))
        return;
    if (box->box_flags & BOX_GRID) {
        grid_paint(box, line, first, last, active);
        return;
    }
    int top = box->top + s->origin_line, bottom = box->bottom + s->origin_line;
    int left = box->left + s->origin_column, right = box->right + s->origin_column;
    if (line < top || line > bottom || right < first || left > last)
        return;
    BoxChars b = box_chars(box->line_style);
    // The blank bit is removed so that the frame remains visible even when the box's attribute has
    // it.
    uint32_t attr = (attr_active_map(box->attribute, active, 1) & ~A_BLANK) | b.attr;
    bool after = box->box_flags & BOX_AFTER_FIELDS;
    // A box painted after the fields is not filled, as filling would wipe out the fields composed
    // inside it.
    box_frame_paint(b, top, left, bottom, right, line, first, last, attr, !after);
    // A box of one row gets no label, since its only row is the line itself.
    if (line == top && top != bottom && !(box->box_flags & BOX_NO_LABEL))
        if (edit_item *label = edit_find(&box->h.extensions, LABEL_EDIT))
            box_label_paint(reinterpret_cast<const char *>(label + 2), left, right, static_cast<int>(box->box_flags),
                            first, last, box->attribute);
}

void boxes_paint(SCREEN_REC *s, int pass, int line, int first, int last, int active)
{
    // Boxes are painted in list order, so where two overlap in the same pass the later one covers
    // the earlier.
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if (((b->box_flags & BOX_AFTER_FIELDS) != 0) == (pass == 1))
            box_paint(b, line, first, last, active);
}

void surround_box_paint(WIDGET_REC *w, const edit_item *box, int length, int line, int first, int last, int active)
{
    SCREEN_REC *s = w->h.owner;
    FIELD_REC *f = &w->elements[0], *l = &w->elements[w->elem_count - 1];
    // Min and max make the result independent of the element order. Elements of length 8 at column
    // 10 on rows 5 and 7 get a frame over rows 4 to 8 and columns 9 to 18.
    int top = std::min(f->row, l->row) - 1 + s->origin_line;
    int bottom = std::max(f->row, l->row) + 1 + s->origin_line;
    int left = std::min(f->column, l->column) - 1 + s->origin_column;
    int right = std::max(f->column, l->column) + w->elem_length + s->origin_column;
    // The first item of the edit data is the style and the rest is the label; with no data, style
    // 0 is used.
    int style = length > 0 ? box[0] : 0;
    BoxChars b = box_chars(style);
    // Underlining is taken off so that the field's underline does not carry over to the frame and
    // label.
    uint32_t attr = attr_active_map(field_effective_attr(f) & ~A_UNDERLN, active, 1);
    box_frame_paint(b, top, left, bottom, right, line, first, last, attr, false);
    if (line == top && length > 1)
        box_label_paint(reinterpret_cast<const char *>(box + 1), left, right, 0, first, last, attr);
}
