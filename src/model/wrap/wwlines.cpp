/*
 * wwlines.cpp - the line list of a word-wrapped text and the conversions
 * between text positions and line and column positions.
 */
#include "arraystate.h"
#include "korv/foundation.h"
#include "wwstate.h"

// Keeps the text's lines as a linked list that stores only lengths, so a line's start is the sum
// of the lengths before it, and line numbers count from 1. Each length must match what the text
// store holds, or the starts of the lines after it shift. Conversions to and from columns lay the
// line out into the shared buffer and add up the characters its columns consume, which overwrites
// a layout the caller got earlier.
WW_LINE *ww_line_append_after(WW_STATE *state, WW_LINE *tail)
{
    auto *line = static_cast<WW_LINE *>(sm_fmalloc(sizeof(WW_LINE)));
    if (!line)
        return nullptr;
    *line = WW_LINE{nullptr, 0};
    WW_LINE **link = tail ? &tail->next : &state->first_line;
    while (*link)
        link = &(*link)->next;
    *link = line;
    ++state->line_count;
    return line;
}

WW_LINE *ww_line_append(WW_STATE *state) { return ww_line_append_after(state, nullptr); }

// Frees the lines after the first keep ones; the text itself stays, and a keep beyond the count
// frees nothing.
void ww_lines_truncate(WW_STATE *state, int keep)
{
    WW_LINE **link = &state->first_line;
    for (int n = 0; *link && n < keep; ++n)
        link = &(*link)->next;
    for (WW_LINE *l = *link; l;) {
        WW_LINE *next = l->next;
        sm_ffree(l);
        --state->line_count;
        l = next;
    }
    *link = nullptr;
}

void ww_lines_free(WW_STATE *state) { ww_lines_truncate(state, 0); }

WW_LINE *ww_line(WW_STATE *state, int n, bool create, int *start_out)
{
    if (n < 1)
        return nullptr;
    int start = 0, k = 1;
    WW_LINE *line = state->first_line;
    for (; line && k < n; ++k) {
        start += line->length;
        if (!line->next)
            break;
        line = line->next;
    }
    if (line && k == n) {
        if (start_out)
            *start_out = start;
        return line;
    }
    if (!create)
        return nullptr;
    /* missing lines: one line break at the end of the text for each */
    FIELD_REC *e = ww_first_element(state);
    data_change_notify(DCH_STORE, array_data_length(state->info), e->field_no, n, e);
    char lf = '\n';
    while (state->line_count < n) {
        int end = ww_text_length(state);
        if (ww_store_call(state, TS_INSERT, &lf, 1, end) != 1)
            return nullptr;
        WW_LINE *last = state->first_line;
        while (last && last->next)
            last = last->next;
        if (last)
            last->length += 1;
        if (!ww_line_append(state))
            return nullptr;
    }
    return ww_line(state, n, false, start_out);
}

int ww_line_offset(WW_STATE *state, int n)
{
    int start = 0, k = 1;
    for (WW_LINE *l = state->first_line; l && k < n; l = l->next, ++k)
        start += l->length;
    return start;
}

int ww_position_offset(WW_STATE *state, int n, int column)
{
    int start = 0;
    if (!ww_line(state, n, false, &start))
        return -1;
    WW_LAYOUT *l = ww_layout_line(state, start);
    if (column < 0 || column > l->width)
        return -1;
    uint8_t cls = l->classes[column];
    if (cls == WC_END)
        return start + l->length;
    if (!(cls & WC_TEXT))
        return -1;
    // For an a, a tab and a b with tabs of 8, the b stands in column 8 and gives offset 2, as the
    // tab consumes one character and its filler columns none.
    int offset = start;
    for (int c = 0; c < column; ++c)
        offset += l->consumed[c];
    return offset;
}

int ww_offset_to_line(WW_STATE *state, int position, int *line_out)
{
    if (position < 0)
        return -1;
    int start = 0, n = 1;
    WW_LINE *line = state->first_line;
    for (; line; line = line->next, ++n) {
        bool last = !line->next;
        // A position on a boundary belongs to the line that starts there; only the last line also
        // takes the position just after its end.
        if (position < start + line->length || (last && position == start + line->length))
            break;
        start += line->length;
    }
    if (!line)
        return -1;
    WW_LAYOUT *l = ww_layout_line(state, start);
    int at = start;
    for (int c = 0; c <= l->width; ++c) {
        if (l->classes[c] == WC_END || at + l->consumed[c] > position) {
            if (line_out)
                *line_out = n;
            return c;
        }
        at += l->consumed[c];
    }
    if (line_out)
        *line_out = n;
    return l->width;
}

void ww_lines_remove(WW_STATE *state, int position, int count)
{
    int start = 0;
    WW_LINE *line = state->first_line;
    while (line && line->next && position >= start + line->length) {
        start += line->length;
        line = line->next;
    }
    int from = position - start;
    // With lengths 7, 10 and 4, removing 6 at position 5 leaves 5, 6 and 4; emptied lines stay in
    // the list.
    for (; line && count > 0; line = line->next, from = 0) {
        int here = line->length - from;
        int take = count < here ? count : here;
        if (take > 0) {
            line->length -= take;
            count -= take;
        }
    }
}
