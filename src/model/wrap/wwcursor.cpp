/*
 * wwcursor.cpp - where the cursor of a word-wrapped element stands in the
 * text, and what the element's line holds.
 */
#include "arraystate.h"
#include "korv/model/nameindex.h"
#include "wwstate.h"

namespace {
/* The line an element shows. */
int element_line(const FIELD_REC *e, const WW_STATE *state)
{
    return state->info->first_shown + static_cast<int>(e - e->widget->elements);
}

/* The text position and line start of a shown column; -1 beyond the text. */
WW_LAYOUT *line_layout(WW_STATE *state, int line, int *start)
{
    // ww_line also fills start with the line's text offset, which the layout is then made from.
    // Callers must test for null.
    if (!ww_line(state, line, false, start))
        return nullptr;
    return ww_layout_line(state, *start);
}
} // namespace

int ww_cursor_column(const FIELD_REC *e)
{
    SHIFT_INFO *sh = widget_shift(e->widget);
    // The cursor offset counts from the left edge of what is shown; a shifted widget adds its
    // hidden columns, so offset 3 with a shift of 10 is column 13.
    return e->widget->cursor_offset + (sh ? sh->offset : 0);
}

int ww_cursor_offset(FIELD_REC *e, WW_STATE *state)
{
    if (!e || !state)
        return -1;
    return ww_position_offset(state, element_line(e, state), ww_cursor_column(e));
}

int ww_elem_text_offset(FIELD_REC *e) { return e ? ww_cursor_offset(e, widget_ww_state(e->widget)) : -1; }

int ww_line_last_position_of(FIELD_REC *e, int line, int limit)
{
    WW_STATE *state = e ? widget_ww_state(e->widget) : nullptr;
    int start = 0;
    WW_LAYOUT *l = state ? line_layout(state, line, &start) : nullptr;
    if (!l)
        return -1;
    // Stays 0 when no column up to limit qualifies; -1 is kept for a missing line or state.
    int last = 0;
    // The scan includes the column at width itself, where the end mark can stand. With two text
    // columns followed by the end mark, a limit of 10 gives 2 and a limit of 1 gives 1.
    for (int c = 0; c <= l->width && c <= limit; ++c)
        if ((l->classes[c] & WC_TEXT) || l->classes[c] == WC_END)
            last = c;
    return last;
}

int ww_line_last_position(FIELD_REC *e, int limit)
{
    WW_STATE *state = e ? widget_ww_state(e->widget) : nullptr;
    return state ? ww_line_last_position_of(e, element_line(e, state), limit) : -1;
}

int ww_line_has_text(FIELD_REC *e, int column)
{
    WW_STATE *state = e ? widget_ww_state(e->widget) : nullptr;
    int start = 0;
    WW_LAYOUT *l = state ? line_layout(state, element_line(e, state), &start) : nullptr;
    // The column at width is still valid here, matching the range scanned by
    // ww_line_last_position_of.
    if (!l || column < 0 || column > l->width)
        return 0;
    return (l->classes[column] & WC_TEXT) ? 1 : 0;
}

int occurrence_exists(FIELD_REC *e, int occurrence, int flags)
{
    WW_STATE *state = e ? widget_ww_state(e->widget) : nullptr;
    if (!state)
        return 0;
    ARRAY_INFO *info = state->info;
    // Occurrence 0 stands for the line that e itself shows at the moment.
    if (occurrence == 0)
        occurrence = element_line(e, state);
    if (occurrence < 1 || occurrence > state->line_count)
        return 0;
    if ((flags & OCC_SHOWN) &&
        (occurrence < info->first_shown || occurrence >= info->first_shown + info->widget->elem_count))
        return 0;
    return 1;
}
