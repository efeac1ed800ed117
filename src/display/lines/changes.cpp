/*
 * changes.cpp - the change flags that screens, widgets and fields carry
 * between two refreshes, and their conversion into dirty spans.
 */
#include "dispstate.h"

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/rect.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "winstack.h"

namespace {
// A full refresh also asks for a new cursor position, so either bit makes sm_cursor_recompute
// work.
constexpr uint32_t CURSOR_BITS = uint32_t{SF_CURSOR_MOVED} | uint32_t{SF_FULL_REFRESH};
constexpr uint32_t SCREEN_CHANGE_BITS = CURSOR_BITS | uint32_t{SF_FIELDS_CHANGED};
constexpr int KIND_ATTR_ONLY = 3;

void group_mark(FIELD_REC *e)
{
    if (auto f = display_cells().group_mark_redraw)
        f(e);
}

// Turns the widget's change bits into dirty spans and clears them. With full set the spans are
// left out, but the shift indicator, the scroll indicators and the group marks are still updated.
// Returns nonzero only if one of the low five bits was set and full was not.
int widget_flush_changes(WIDGET_REC *w, int full)
{
    SCREEN_REC *s = w->h.owner;
    uint32_t c = w->change;
    if ((c & WC_SHIFT) && ext_block_find(w->h.extensions, EXT_SHIFT))
        widget_shift_indicator_update(w);
    if (c & WC_SYNC) {
        /* The group's scroll indicators, with the widget's screen current. */
        SCREEN_REC *saved = model().current_screen;
        model().current_screen = s;
        array_indicators_update(w);
        model().current_screen = saved;
    }
    bool right = false, left = false, above = false, last = false;
    if ((c & 0x1f) && !full) {
        // A change on the left brings the right side along, while WC_RIGHT alone leaves the left
        // column clean.
        right = c & (WC_RIGHT | WC_LEFT);
        left = c & WC_LEFT;
        above = c & WC_ABOVE;
        last = c & WC_LAST;
    }
    FIELD_REC *first = &w->elements[0];
    if (above) {
        sm_inval_window_line(s, first->row - 1, first->column, w->elem_length);
        // The line above the first element and the row of the last one are marked as a pair.
        last = true;
    }
    if (right)
        if (auto f = display_cells().grid_member_inval)
            if (f(w))
                right = false;
    for (int i = 0; i < w->elem_count; ++i) {
        FIELD_REC *e = &w->elements[i];
        if ((c & WC_GROUP_MARKS) && (e->flags[3] & FB3_REPAINT)) {
            group_mark(e);
            // Clearing the flag here keeps screen_flush_changes from flushing the same element
            // again as a single field.
            e->flags[3] &= static_cast<uint8_t>(~FB3_REPAINT);
        }
        if (right)
            sm_inval_window_line(s, e->row, e->column + w->elem_length, 1);
        if (left)
            sm_inval_window_line(s, e->row, e->column - 1, 1);
        if (last && i == w->elem_count - 1)
            sm_inval_window_line(s, e->row, e->column, w->elem_length);
    }
    if ((c & WC_GROUP_MARKS) && !full)
        sm_inval_widget(w);
    w->change &= ~static_cast<uint32_t>(0x3f | WC_SHIFT);
    return !full && (c & 0x1f);
}

/* Kind-3 texts under the element's columns on its row go. */
void drop_attr_regions(SCREEN_REC *s, FIELD_REC *e, int full)
{
    // link points at the pointer leading to the current region, so the first one is unlinked like
    // any other. The walk needs the list ordered by row and column. A full of -1 removes nothing,
    // and a region starting left of the field stays even if it reaches into it.
    REGION_REC **link = &s->regions;
    int end = e->column + e->widget->elem_length;
    while (*link && full != -1) {
        REGION_REC *r = *link;
        if (r->row < e->row) {
            link = &r->next;
            continue;
        }
        if (r->row > e->row || r->column >= end) /* a text right of the field stays */
            break;
        if (r->generated == KIND_ATTR_ONLY && r->column >= e->column) {
            *link = r->next;
            region_free_core(r);
            continue;
        }
        link = &r->next;
    }
}

int field_flush_change(FIELD_REC *e, int full)
{
    if (!full) {
        sm_inval_field(e);
        group_mark(e);
    }
    e->flags[3] &= static_cast<uint8_t>(~FB3_REPAINT);
    // Regions are dropped even under a full refresh other than -1, because this changes the model
    // and not just the display.
    if (e->flags[3] & FB3_DROP_REGIONS) {
        drop_attr_regions(e->widget->h.owner, e, full);
        e->flags[3] &= static_cast<uint8_t>(~FB3_DROP_REGIONS);
    }
    return !full;
}
} // namespace

void sm_cursor_recompute(SCREEN_REC *s)
{
    if (!s || !(s->flags & CURSOR_BITS))
        return;
    // Cleared before the early return, so a screen without a current field, or in design mode,
    // keeps its old cursor position. SF_FULL_REFRESH stays set until screen_flush_changes clears
    // it.
    s->flags &= ~SF_CURSOR_MOVED;
    FIELD_REC *e = s->cur_field;
    if (!e || (s->flags & SF_DESIGN))
        return;
    WIDGET_REC *w = e->widget;
    int row = e->row, column = e->column + w->cursor_offset;
    int thumb = 0;
    if ((w->widget_type == WT_HSCALE || w->widget_type == WT_VSCALE) && display_cells().scale_thumb)
        thumb = display_cells().scale_thumb(e);
    if (w->widget_type == WT_HSCALE)
        column += thumb;
    else if (w->widget_type == WT_VSCALE)
        row += thumb;
    // A column of 0 or more from the grid replaces the one computed so far, thumb included; a
    // negative one keeps it.
    if (auto grid = display_cells().grid_cursor_column) {
        int c = grid(e, w->cursor_offset);
        if (c >= 0)
            column = c;
    }
    s->cursor_line = static_cast<uint8_t>(row);
    s->cursor_column = static_cast<uint8_t>(column);
}

int screen_flush_changes(SCREEN_REC *s, int full)
{
    int changed = 0;
    if (s->flags & CURSOR_BITS)
        sm_cursor_recompute(s);
    if (s->flags & SF_FULL_REFRESH) {
        if (!full) {
            sm_inval_window(s);
            changed = 1;
        }
        // The whole window is dirty already, so the widget and field flushes below only do their
        // bookkeeping.
        full = 1;
    }
    if (s->flags & SF_FIELDS_CHANGED) {
        for (int i = 0; i < s->field_count; ++i) {
            FIELD_REC *e = s->fields[i];
            if (!e)
                continue;
            WIDGET_REC *w = e->widget;
            // A widget is flushed once, when its element 0 comes up. That clears the repaint flags
            // of group-marked elements before the test below sees them.
            if (e == &w->elements[0] && (w->change & WC_ANY))
                changed |= widget_flush_changes(w, full);
            if (e->flags[3] & FB3_REPAINT)
                changed |= field_flush_change(e, full);
        }
    }
    s->flags &= ~SCREEN_CHANGE_BITS;
    return changed;
}

// Visits each window from the top down, even after one has reported a change, since the flags of
// all of them must be cleared.
int sm_flush_changes(int full)
{
    int any = 0;
    for (SCREEN_REC *s = stack_top(); s; s = s->below)
        any |= screen_flush_changes(s, full);
    return any;
}

// Marks each row the field covers. The last column is inclusive, hence the + 1: columns 5 to 9
// make a width of 5.
void sm_inval_field(FIELD_REC *field)
{
    if (!field || !field->widget)
        return;
    FieldRect r = field_rect(field);
    for (int row = r.first_row; row <= r.last_row; ++row)
        sm_inval_window_line(field->widget->h.owner, row, r.first_col, r.last_col - r.first_col + 1);
}

void sm_inval_widget(WIDGET_REC *widget)
{
    if (!widget)
        return;
    FieldRect r = widget_rect(widget);
    for (int row = r.first_row; row <= r.last_row; ++row)
        sm_inval_window_line(widget->h.owner, row, r.first_col, r.last_col - r.first_col + 1);
}
