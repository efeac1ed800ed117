/*
 * rect.cpp - display rectangles of elements and widgets, and the window that
 * shows a display cell.
 */
#include "korv/display/rect.h"

#include <algorithm>

#include "korv/display/dispcells.h"
#include "korv/foundation/options.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "winstack.h"

namespace {
// Computes the cells an element takes up together with its decorations: scale tracks, indicators,
// bars and the surrounding box. Element rectangles are in screen coordinates, and a widget's
// rectangle is the union of those of its elements. The window lookup works in display coordinates
// instead, going down the stack from the top, with the first hit winning.
enum { ARRAY_BAR_STYLE = 0x01, SHIFT_BAR_STYLE = 0x01 };

bool array_char_indicators(WIDGET_REC *w)
{
    if (!w->array_info || !option_value(IND_OPTIONS_OPT))
        return false;
    return !(ext_data<ARRAY_INFO>(w->array_info)->flags & ARRAY_BAR_STYLE);
}

bool array_bar(WIDGET_REC *w)
{
    return w->array_info && (ext_data<ARRAY_INFO>(w->array_info)->flags & ARRAY_BAR_STYLE);
}

SHIFT_INFO *shift_block(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b) : nullptr;
}

/* The box of edit 17 around one element, reaching to its neighbours. */
void surround(WIDGET_REC *w, int i, FieldRect &r)
{
    FIELD_REC *e = &w->elements[i];
    int n = w->elem_count, len = w->elem_length;
    bool first = i == 0, last = i == n - 1;
    // The direction is judged from the first and last element alone: the same row means the
    // elements lie side by side.
    bool side_by_side = n > 1 && w->elements[0].row == w->elements[n - 1].row;
    r.first_row = e->row - 1;
    r.last_row = e->row + 1;
    r.first_col = e->column - 1;
    r.last_col = e->column + len;
    if (n < 2)
        return;
    if (side_by_side) {
        // Neighbouring boxes share the gap between them. For elements of length 5 at columns 10
        // and 20, the first box covers 9 to 19 and the second 15 to 25.
        if (!first)
            r.first_col = w->elements[i - 1].column + len;
        if (!last)
            r.last_col = w->elements[i + 1].column - 1;
    } else {
        if (!first)
            r.first_row = w->elements[i - 1].row + 1;
        if (!last)
            r.last_row = w->elements[i + 1].row - 1;
    }
}
} // namespace

FieldRect field_rect(FIELD_REC *e)
{
    WIDGET_REC *w = e->widget;
    int rect[4];
    // A grid hook that answers non-zero settles the rectangle, and no decoration is added to it.
    if (auto grid = display_cells().grid_cell_rect)
        if (grid(e, rect))
            return {std::max(rect[0], 0), rect[1], std::max(rect[2], 0), rect[3]};
    // The index comes from pointer arithmetic, so e must point into its own widget's element
    // array.
    int i = static_cast<int>(e - w->elements);
    int len = w->elem_length;
    FieldRect r{e->row, e->row, e->column, e->column + len - 1};
    int data_len = widget_data_length(w);
    if (w->widget_type == WT_HSCALE) {
        r.first_row -= 1;
        // Widens the track cell for the value text: a data length of 6 adds two columns on the
        // left and one on the right, while a length of 1 adds none.
        r.first_col += std::min(0, 1 - data_len / 2);
        r.last_col += std::max(0, (data_len - 1) / 2 - 1);
    } else if (w->widget_type == WT_VSCALE) {
        r.first_col -= data_len;
    } else if (edit_find(&w->h.extensions, SURROUND_BOX_EDIT)) {
        surround(w, i, r);
    } else {
        bool first = i == 0, last = i == w->elem_count - 1;
        SHIFT_INFO *sh = shift_block(w);
        if (first && (w->widget_type == WT_OPTION_MENU || w->widget_type == WT_COMBO))
            r.last_col += 1;
        else if (first && array_char_indicators(w))
            r.first_row -= 1;
        // Character indicators take a column on both sides, whereas an array bar takes one on the
        // right; when both apply, only the indicators are counted.
        if (sh && sh->increment && option_value(IND_OPTIONS_OPT) && !(sh->options & SHIFT_BAR_STYLE)) {
            r.first_col -= 1;
            r.last_col += 1;
        } else if (array_bar(w)) {
            r.last_col += 1;
        }
        if (last && array_char_indicators(w))
            r.last_row += 1;
        else if (last && sh && (sh->options & SHIFT_BAR_STYLE))
            r.last_row += 1;
    }
    // The element's row already counts as the first track row, so a track of 10 adds 9 rows.
    if (w->widget_type == WT_VSCALE)
        r.last_row += std::max(scale_track_of(w) - 1, 0);
    // Only the starts are clamped; the ends may pass the edge of the screen.
    r.first_row = std::max(r.first_row, 0);
    r.first_col = std::max(r.first_col, 0);
    return r;
}

FieldRect widget_rect(WIDGET_REC *w)
{
    // Element 0 is read unconditionally, so the widget must have at least one element.
    FieldRect u = field_rect(&w->elements[0]);
    for (int i = 1; i < w->elem_count; ++i) {
        FieldRect r = field_rect(&w->elements[i]);
        u.first_row = std::min(u.first_row, r.first_row);
        u.last_row = std::max(u.last_row, r.last_row);
        u.first_col = std::min(u.first_col, r.first_col);
        u.last_col = std::max(u.last_col, r.last_col);
    }
    return u;
}

SCREEN_REC *window_at_pos(int line, int column)
{
    auto bar_below = display_cells().menu_bar_below;
    auto holds = [&](SCREEN_REC *s) {
        ViewRect v = screen_display_rect(s);
        return line >= v.top && line <= v.bottom && column >= v.left && column <= v.right;
    };
    SCREEN_REC *top = stack_top();
    // With no window open, the menu bar asked for with a null window is the only candidate.
    if (!top) {
        SCREEN_REC *bar = bar_below ? bar_below(nullptr) : nullptr;
        return bar && holds(bar) ? bar : nullptr;
    }
    for (SCREEN_REC *s = top; s; s = s->below) {
        if (holds(s))
            return s;
        // The bar belonging below a window is tried after that window and before the next one
        // down, so it hides what lies under it.
        if (SCREEN_REC *bar = bar_below ? bar_below(s) : nullptr)
            if (holds(bar))
                return bar;
    }
    return nullptr;
}
