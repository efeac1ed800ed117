/*
 * wwedit.cpp - editing a word-wrapped text by line and column positions:
 * the cursor placed on a text position, and the deletion of a range.
 */
#include <utility>

#include "arraystate.h"
#include "korv/model/nameindex.h"
#include "wwstate.h"

// Converts between text offsets and line and column positions to place the cursor and delete
// ranges. ww_delete_range orders its two ends as offsets, removes the text from the store, brings
// the line list into step by reflowing, and lastly calls ww_goto_offset, which needs those updated
// line lengths to find the line and column.
void ww_goto_offset(WW_STATE *state, int position, bool after)
{
    int n = 1, start = 0;
    WW_LINE *line = state->first_line;
    for (; line && line->next && position >= start + line->length; line = line->next, ++n)
        start += line->length;
    if (!line)
        return;
    if (position > start + line->length)
        position = start + line->length;
    int field = array_occurrence_fldno(state->info, n);
    if (!field)
        return;
    WW_LAYOUT *l = ww_layout_line(state, start);
    int at = start, col = 0;
    for (; col < l->width && l->classes[col] != WC_END; ++col) {
        if (at == position) {
            // Filler columns can share the offset of the text behind them; after moves the cursor
            // past them.
            while (after && col < l->width && l->classes[col] == WC_FILLER)
                ++col;
            break;
        }
        // A column may consume several characters, and an offset inside them stays on that column.
        if (at + l->consumed[col] > position)
            break;
        at += l->consumed[col];
    }
    if (auto go = wrap_cells().off_gofield)
        go(field, col);
}

int ww_delete_range(FIELD_REC *e, int line1, int column1, int line2, int column2)
{
    WW_STATE *state = e ? widget_ww_state(e->widget) : nullptr;
    if (!state)
        return -1;
    int from = ww_position_offset(state, line1, column1);
    int to = ww_position_offset(state, line2, column2);
    if (from < 0 || to < 0)
        return -1;
    if (to < from) {
        // The line numbers are swapped with the offsets because the reflow must begin at the
        // earlier line.
        std::swap(from, to);
        std::swap(line1, line2);
    }
    if (from != to) {
        data_change_notify(DCH_WRAP_TEXT, array_data_length(state->info), e->field_no, elem_occurrence(e), e);
        ww_platform_change(e, from, to, 0);
        int gone = ww_store_call(state, TS_DELETE, nullptr, to - from, from);
        // Line lengths shrink by what the store reports as deleted, not by what was asked; a
        // failed delete removes nothing from them.
        ww_lines_remove(state, from, gone < 0 ? 0 : gone);
        ww_mark_changed(state);
        ww_reflow(state, line1);
        // A reflow may stop at the first stable line from its start on, so a deletion across lines
        // needs a second one for the lines below line1.
        if (line1 < line2)
            ww_reflow(state, line1 + 1);
    }
    ww_goto_offset(state, from, false);
    return 0;
}
