/*
 * regionops.cpp - text regions and boxes found by position and by name,
 * moved, resized and copied; display text written at a position of the
 * current screen (sm_do_region).
 */
#include <algorithm>
#include <cstring>

#include "korv/model/build.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"

namespace {
/* Fourth flag byte: overlay regions lie over the element. */
constexpr uint8_t FB3_OVERLAY = 0x80;
// Region lengths are kept in a uint8_t, so 255 is the longest a region can be. The local buffers
// are sized from it, with room left for a terminator.
constexpr int REGION_MAX = 255;
constexpr int DO_REGION_FAILED = -5;
// Label for a copied layout area that could not keep its source's name.
const char unnamed_area[] = "^ Unnamed Layout Area ^";

void ws_tell(int request, void *object)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, 0, object);
}

// When a ws_hook is installed nothing is painted here. A zero-length region gives right = left - 1
// and is dropped as an empty span.
void span_repaint(SCREEN_REC *s, int row, int left, int right)
{
    if (!s || foundation_cells().ws_hook || !model().cells.inval_span || right < left)
        return;
    model().cells.inval_span(s, row, left, right);
}

void region_repaint(REGION_REC *r) { span_repaint(r->h.owner, r->row, r->column, r->column + r->length - 1); }

void region_insert(SCREEN_REC *s, REGION_REC *r)
{
    // Row and column make one sort key: row 2, column 5 gives 517. The <= in the walk puts the
    // region after others at the same position, so the newest comes last.
    long key = r->row * 256L + r->column;
    REGION_REC **link = &s->regions;
    while (*link && (*link)->row * 256L + (*link)->column <= key)
        link = &(*link)->next;
    r->next = *link;
    *link = r;
}

// A null name on either side matches nothing, so unnamed objects are not found by a null search.
bool same_name(void *object, const char *name)
{
    const char *n = obj_name(object);
    return name && n && std::strcmp(n, name) == 0;
}

/* The element of the current screen's fields that covers the position. */
FIELD_REC *field_at(SCREEN_REC *s, int line, int column)
{
    // The width tested is elem_length, the part on screen, not the data length. Where elements
    // overlap, the first in field order wins.
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (e && e->row == line && column >= e->column && column < e->column + e->widget->elem_length)
            return e;
    }
    return nullptr;
}

/* The first column after column on the line where a field or region starts. */
int next_start(SCREEN_REC *s, int line, int column)
{
    // With nothing further on the line the screen's width is returned, so a gap reaches to the
    // right edge.
    int next = s->columns;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (e && e->row == line && e->column > column)
            next = std::min(next, static_cast<int>(e->column));
    }
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (r->row == line && r->column > column)
            next = std::min(next, static_cast<int>(r->column));
    return next;
}

/* Text put into one element from offset on; a shiftable widget's value is
   written at its shift offset. */
int field_write(FIELD_REC *e, int offset, const char *work, int n)
{
    WIDGET_REC *w = e->widget;
    int length = widget_data_length(w);
    // From here on offset counts in the whole value, not in the part shown.
    if (SHIFT_INFO *shift = (w->ext_bits & 1) ? widget_shift(w) : nullptr)
        offset += shift->offset;
    char value[REGION_MAX + 2];
    int have = e->text ? static_cast<int>(std::strlen(e->text)) : 0;
    // Blanks fill the gap between a short old text and the place written to.
    std::memset(value, ' ', sizeof value);
    std::memcpy(value, e->text ? e->text : "", static_cast<size_t>(std::min(have, REGION_MAX)));
    length = std::min(length, REGION_MAX);
    // Cuts the new text at the data length: with length 10, offset 8 and n 5, two characters are
    // copied. An offset past the end copies nothing.
    if (offset < length)
        std::memcpy(value + offset, work, static_cast<size_t>(std::min(n, length - offset)));
    value[length] = 0;
    return element_putfield(e, value);
}

// Puts a region with the new attribute over part of a field and fills it with the field's own text
// there. The caller has already cut n at the field's end. FB3_OVERLAY is set again once the region
// exists, so a failure leaves it clear.
int overlay_make(SCREEN_REC *s, FIELD_REC *e, int column, int n, int attribute)
{
    e->flags[3] = static_cast<uint8_t>(e->flags[3] & ~(static_cast<int>(FB3_CHANGED) | FB3_OVERLAY));
    int offset = column - e->column;
    char shown[REGION_MAX + 1];
    std::memset(shown, ' ', sizeof shown);
    int have = e->text ? static_cast<int>(std::strlen(e->text)) : 0;
    if (offset < have)
        std::memcpy(shown, e->text + offset, static_cast<size_t>(std::min(n, have - offset)));
    // shown needs no terminator, since region_insert copies exactly n bytes and adds its own.
    REGION_REC *r = region_new(s, e->row, column, n, attribute, shown);
    if (!r)
        return -1;
    r->generated = REGION_OVERLAY;
    e->flags[3] |= FB3_OVERLAY;
    return 0;
}
} // namespace

// The walk goes on after a hit, so the last match in chain order wins: the one starting furthest
// right, or the newest at an equal start. Hidden regions are passed over.
REGION_REC *region_find_at(SCREEN_REC *s, int line, int column)
{
    REGION_REC *found = nullptr;
    for (REGION_REC *r = s ? s->regions : nullptr; r; r = r->next)
        if (r->row == line && column >= r->column && column < r->column + r->length && !container_first_hidden(r))
            found = r;
    return found;
}

REGION_REC *region_find_by_name(const char *name, SCREEN_REC *s)
{
    for (REGION_REC *r = s ? s->regions : nullptr; r; r = r->next)
        if (same_name(r, name))
            return r;
    return nullptr;
}

void region_move(REGION_REC *r, int line, int column)
{
    SCREEN_REC *s = r->h.owner;
    // Unlinking must come before the new position is stored: region_unlink repaints the cells at
    // the old place, and the chain is sorted by position. Without an owner just the position
    // changes.
    if (s)
        region_unlink(s, r);
    r->row = static_cast<uint8_t>(line);
    r->column = static_cast<uint8_t>(column);
    if (s)
        region_insert(s, r);
    ws_tell(WSR_LABEL_MOVE, r);
    region_repaint(r);
}

void region_resize(REGION_REC *r, int length)
{
    if (length < 0 || length > REGION_MAX)
        return;
    // Growing needs a new buffer, while shrinking keeps the old one. If the allocation fails the
    // region stays as it was. Text cut by an earlier shrink does not return: 10 to 4 to 7 leaves
    // three blanks at the end.
    if (length > r->length) {
        auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
        if (!text)
            return;
        std::memcpy(text, r->text, r->length);
        std::memset(text + r->length, ' ', static_cast<size_t>(length - r->length));
        sm_ffree(r->text);
        r->text = text;
    }
    if (length != r->length) {
        // Repainted at the old length and again at the new one, so cells given up by a shrink are
        // redrawn too.
        region_repaint(r);
        r->length = static_cast<uint8_t>(length);
        r->text[length] = 0;
        region_repaint(r);
    }
    ws_tell(WSR_LABEL_SIZE, r);
}

REGION_REC *region_copy(SCREEN_REC *s, REGION_REC *from)
{
    const char *name = obj_name(from);
    // Asked before the copy is made, or the copy's own name could be what is found.
    bool taken = name && screen_object_exists(name, s);
    REGION_REC *r = region_new(s, from->row, from->column, from->length, from->attribute, from->text);
    if (!r)
        return nullptr;
    r->generated = from->generated;
    edit_item *items = edits_list_find(&from->h.extensions);
    // A region without its edits is not handed out; the half-made copy is freed and null returned.
    if (items && edit_list_set(&r->h.extensions, items, edits_list_size(items)) != 0) {
        region_free(r);
        return nullptr;
    }
    if (taken)
        edit_put_item(&r->h.extensions, NAMED, -1, 0, nullptr, 0);
    return r;
}

// Edges count as inside. Enclosing boxes come first among those at one corner and the last match
// wins, so the inner box is found there. BX_RUNTIME boxes are skipped.
BOX_REC *box_find_at(SCREEN_REC *s, int line, int column)
{
    BOX_REC *found = nullptr;
    for (BOX_REC *b = s ? s->boxes : nullptr; b; b = b->next)
        if (!(b->box_flags & BX_RUNTIME) && line >= b->top && line <= b->bottom && column >= b->left &&
            column <= b->right && !container_first_hidden(b))
            found = b;
    return found;
}

BOX_REC *box_find_by_name(const char *name, SCREEN_REC *s)
{
    for (BOX_REC *b = s ? s->boxes : nullptr; b; b = b->next)
        if (same_name(b, name))
            return b;
    return nullptr;
}

BOX_REC *box_copy(SCREEN_REC *s, BOX_REC *from)
{
    const char *name = obj_name(from);
    bool taken = name && screen_object_exists(name, s);
    bool area = from->box_flags & BX_LAYOUT;
    int last_column = s->columns > 0 ? s->columns - 1 : 0;
    // A layout area is copied as one row over the screen's full width, whatever the source's
    // height.
    BOX_REC *b = area ? box_new(s, from->top, 0, from->top, last_column, static_cast<int>(from->attribute))
                      : box_new(s, from->top, from->left, from->bottom, from->right,
                                static_cast<int>(from->attribute));
    if (!b)
        return nullptr;
    // box_new sets flags from the shape alone, so the source's flags replace them.
    b->box_flags = from->box_flags;
    edit_item *items = edits_list_find(&from->h.extensions);
    if (items && edit_list_set(&b->h.extensions, items, edits_list_size(items)) != 0) {
        box_free(b);
        return nullptr;
    }
    if (taken) {
        edit_put_item(&b->h.extensions, NAMED, -1, 0, nullptr, 0);
        if (area && edit_put_text(&b->h.extensions, BOXLABEL, unnamed_area) != 0) {
            box_free(b);
            return nullptr;
        }
    }
    // box_new applied a style before the edits were copied; this second call picks up the copied
    // LB_STYLE.
    box_style_apply(b);
    if ((from->box_flags & BX_CONTAINER) && box_member_list(from) && !deck_list_copy(from, b)) {
        box_free(b);
        return nullptr;
    }
    return b;
}

// Covers the span piece by piece: a field first, else a region, else a new region in the gap.
// Columns 10 to 29 with a field at 15 to 19 give pieces of 5, 5 and 10. On failure the pieces
// already done stay.
int region_write(int line, int column, int length, int attribute, const char *text)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || length <= 0)
        return 0;
    length = std::min(length, REGION_MAX);
    char buffer[REGION_MAX + 1];
    std::memset(buffer, ' ', sizeof buffer);
    if (text) {
        size_t n = strnlen(text, static_cast<size_t>(length));
        std::memcpy(buffer, text, n);
    }
    buffer[length] = 0;
    span_repaint(s, line, column, column + length - 1);
    const char *work = buffer;
    while (length > 0) {
        int n = length;
        if (FIELD_REC *e = field_at(s, line, column)) {
            n = std::min(n, e->column + e->widget->elem_length - column);
            // With text the field's value changes and attribute is not used; with null text the
            // field keeps its value and gets an overlay.
            if (text)
                field_write(e, column - e->column, work, n);
            else if (overlay_make(s, e, column, n, attribute) != 0)
                return DO_REGION_FAILED;
        } else if (REGION_REC *r = region_find_at(s, line, column)) {
            n = std::min(n, r->column + r->length - column);
            if (text) {
                ws_tell(WSR_LABEL_ATTRIBUTE, r);
                std::memcpy(r->text + (column - r->column), work, static_cast<size_t>(n));
                region_repaint(r);
            }
        } else {
            n = std::min(n, next_start(s, line, column) - column);
            // At or past the screen's edge the gap is zero or negative; a piece of one column
            // keeps the loop moving to its end.
            if (n <= 0)
                n = 1;
            if (!region_new(s, line, column, n, attribute, work))
                return DO_REGION_FAILED;
        }
        column += n;
        length -= n;
        work += n;
    }
    return 0;
}

extern "C" int sm_do_region(int line, int column, int length, int attribute, const char *text)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return 0;
    // An origin of 255 counts as no offset.
    line -= s->origin_line == 255 ? 0 : s->origin_line;
    column -= s->origin_column == 255 ? 0 : s->origin_column;
    if (line < 0 || line >= s->lines)
        return 0;
    // Cuts at the right edge: column 75, length 10 on 80 columns leaves 5.
    if (column + length > s->columns)
        length = s->columns - column;
    length = std::min(length, REGION_MAX);
    // Cuts at the left edge and skips the same number of characters: column -3 with "ABCDEF" and
    // length 6 writes "DEF" at column 0. strnlen stops the skip at the end of a shorter text.
    if (column < 0) {
        int skip = -column;
        length -= skip;
        column = 0;
        if (text) {
            size_t have = strnlen(text, static_cast<size_t>(skip));
            text += have;
        }
    }
    // A span wholly off the screen counts as done, not as a failure.
    if (length <= 0)
        return 0;
    return region_write(line, column, length, attribute, text);
}
