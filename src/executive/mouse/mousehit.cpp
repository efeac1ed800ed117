/*
 * mousehit.cpp - which element of a screen lies under a cell, and which
 * part of it: its data, its group mark, the scroll arrows above and below
 * an array, the shift indicators, the scroll bar and the shift bar.
 */
#include "korv/executive/mouse.h"

#include "korv/display/dispcells.h"
#include "korv/executive/scale.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
enum : uint32_t { SF_DESIGN = 0x8000 };
enum { WT_PLAIN = 0, WT_OPTION = 8, WT_COMBO = 12 };
enum { ARROW_UP_BIT = 1, ARROW_DOWN_BIT = 2 };
enum { SHIFT_BAR_SHOWN = 0x01, LEFT_SHOWN = 0x01, RIGHT_SHOWN = 0x02 };
enum { CKBOX_EDIT = 55 };

GROUP_REC *group_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
    return b ? ext_data<GROUP_MEMBER>(b)->group : nullptr;
}

// Gives the distance from the element's first data column leftward to its mark, read from the
// first byte of the group's CKBOX_EDIT. Zero means no mark: no group, a group without GP_CKBOX, or
// an edit that is absent or empty.
int mark_offset(WIDGET_REC *w)
{
    GROUP_REC *g = group_of(w);
    if (!g || !(g->group_flags & GP_CKBOX))
        return 0;
    int length = 0;
    edit_item *ck = edit_find_len(&g->h.extensions, CKBOX_EDIT, &length);
    return ck && length >= 1 ? ck[0] : 0;
}

/* The kind of a hit on one element, or HIT_NONE. */
int element_hit(SCREEN_REC *s, FIELD_REC *e, int line, int column)
{
    WIDGET_REC *w = e->widget;
    // Hidden widgets take no hits in normal use, but a screen being designed must still let them
    // be picked.
    if ((w->ext_bits & HIDDEN) && !(s->flags & SF_DESIGN))
        return HIT_NONE;
    if (w->ext_bits & EXT_BITS_GRID_COLUMN)
        return line == e->row && mouse_cell_offset(e, column) >= 0 ? HIT_DATA : HIT_NONE;
    int height = w->widget_type == WT_SCALE_VERTICAL ? scale_track_cells(w) : 1;
    bool first = e == &w->elements[0], last = e == &w->elements[w->elem_count - 1];
    // One row above and one below the data stay in play for arrows and the shift bar. The next two
    // tests give the row above to the first element and the row below to the last: with elements
    // on rows 5 to 7, row 4 belongs to the first and row 8 to the third.
    if (line < e->row - 1 || line > e->row + height)
        return HIT_NONE;
    if (line == e->row - 1 && !first)
        return HIT_NONE;
    if (line == e->row + height && !last)
        return HIT_NONE;
    int d = w->elem_length, offset = column - e->column;
    // Offset d, one column past the data, is kept because the scroll bar, the option mark and the
    // right shift indicator stand there.
    if (offset > d)
        return HIT_NONE;
    bool on_rows = line >= e->row && line < e->row + height;
    if (on_rows) {
        int mark = mark_offset(w);
        // The mark lies left of the data, so it must be tested before the check that drops offsets
        // below -1.
        if (mark && w->widget_type == WT_PLAIN && offset == -mark)
            return HIT_MARK;
        if (offset >= 0 && offset < d)
            return w->widget_type == WT_OPTION && !(s->flags & SF_DESIGN) ? HIT_OPTION_MENU : HIT_DATA;
        if (offset == d && (w->widget_type == WT_OPTION || w->widget_type == WT_COMBO))
            return HIT_OPTION_MENU;
    }
    if (offset < -1 || (w->ext_bits & EXT_BITS_GRID_COLUMN))
        return HIT_NONE;
    ARRAY_INFO *info = widget_array(w);
    SHIFT_INFO *shift = widget_shift(w);
    if (info && (info->flags & AF_VSCROLL_BAR) && on_rows && offset == d)
        return HIT_SCROLL_BAR;
    if (shift && (shift->options & SHIFT_BAR_SHOWN) && line == e->row + 1 && offset >= 0 && offset < d)
        return HIT_SHIFT_BAR;
    // The arrow bits are held per data column, so the offset has to be within 0 to d - 1 before it
    // indexes them.
    if (info && !(info->flags & AF_VSCROLL_BAR) && offset >= 0 && offset < d) {
        uint8_t bits = array_cells(info)[offset];
        if (line == e->row - 1 && (bits & ARROW_UP_BIT))
            return HIT_ARROW_UP;
        if (line == e->row + 1 && (bits & ARROW_DOWN_BIT))
            return HIT_ARROW_DOWN;
    }
    if (shift && !(shift->options & SHIFT_BAR_SHOWN) && on_rows) {
        // Indicators are held one byte per element, indexed by the element's place in its widget.
        uint8_t cell = shift->indicators[e - w->elements];
        if (offset == -1 && (cell & LEFT_SHOWN))
            return HIT_SHIFT_LEFT;
        if (offset == d && (cell & RIGHT_SHOWN))
            return HIT_SHIFT_RIGHT;
    }
    return HIT_NONE;
}
} // namespace

// The result may be negative or beyond the element's length, so callers check or clamp it. A grid
// column without a grid hook answers -1, which element_hit takes as a miss.
int mouse_cell_offset(FIELD_REC *e, int column)
{
    if (!(e->widget->ext_bits & EXT_BITS_GRID_COLUMN))
        return column - e->column;
    /* a grid's members share their row; the grid knows whose cell it is */
    auto at = display_cells().grid_column_offset;
    return at ? at(e, column) : -1;
}

// Where hits overlap, the widget holding the cursor wins: the first loop skips it and the second
// returns at its first hit. Among the other widgets the last one in field order wins, since later
// hits overwrite earlier ones. A miss returns null with *kind left at HIT_NONE.
FIELD_REC *mouse_hit_test(SCREEN_REC *s, int line, int column, int *kind)
{
    *kind = HIT_NONE;
    if (!s)
        return nullptr;
    FIELD_REC *found = nullptr;
    WIDGET_REC *current = s->cur_field ? s->cur_field->widget : nullptr;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (e->widget == current)
            continue;
        int k = element_hit(s, e, line, column);
        if (k != HIT_NONE) {
            found = e;
            *kind = k;
        }
    }
    if (current)
        for (int i = 0; i < current->elem_count; ++i) {
            FIELD_REC *e = &current->elements[i];
            int k = element_hit(s, e, line, column);
            if (k != HIT_NONE) {
                *kind = k;
                return e;
            }
        }
    return found;
}
