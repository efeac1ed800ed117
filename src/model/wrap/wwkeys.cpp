/*
 * wwkeys.cpp - typing and the editing keys in the current word-wrapped
 * field: characters inserted or overwritten with the text reflowed around
 * them, deletion at the cursor, and the marker mode.
 */
#include "arraystate.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "wwstate.h"

namespace {
// Edits the word-wrapped field under the cursor, one character or one editing key at a time. Both
// entry points first take the cursor's element, array state, line and column. The column is turned
// into a text position, the text store is changed there, and the text is reflowed from the
// cursor's line. The cursor is then put back by text position, since lines and columns may have
// moved. A typed character that makes the text outgrow its maximum of lines is taken out again.
enum { BKSP = 264, BACK = 267, DELE = 270, FERA = 273, WMODE = 298, WTAB = 299, WNL = 300 };
enum { KEY_DELETES_REFUSED = 1, KEY_ERASE_REFUSED = 4 };

struct Cursor {
    FIELD_REC *e = nullptr;
    WW_STATE *state = nullptr;
    int line = 0;
    int column = 0;
};

bool cursor_current(Cursor &c)
{
    SCREEN_REC *s = model().current_screen;
    c.e = s ? s->cur_field : nullptr;
    c.state = c.e ? widget_ww_state(c.e->widget) : nullptr;
    if (!c.state)
        return false;
    c.line = c.state->info->first_shown + static_cast<int>(c.e - c.e->widget->elements);
    c.column = ww_cursor_column(c.e);
    return true;
}

void text_changing(const Cursor &c)
{
    data_change_notify(DCH_WRAP_TEXT, array_data_length(c.state->info), c.e->field_no, c.line, c.e);
}

/* Lines the text needs, an empty last line not counted. */
int lines_needed(const WW_STATE *state)
{
    // With a maximum of 3, a text of three lines ending in a line feed has a fourth line of length
    // 0 and still counts as 3.
    int n = state->line_count;
    const WW_LINE *last = state->first_line;
    while (last && last->next)
        last = last->next;
    return last && last->length == 0 ? n - 1 : n;
}

/* DELE, FERA and BKSP at the cursor. */
int delete_at_cursor(Cursor &c, bool to_end)
{
    int start = 0;
    if (!ww_line(c.state, c.line, false, &start))
        return -1;
    WW_LAYOUT *l = ww_layout_line(c.state, start);
    if (c.column < 0 || c.column > l->width)
        return -1;
    if (l->classes[c.column] == WC_END)
        return 1;
    if (!to_end && !(l->classes[c.column] & WC_TEXT))
        return -1;
    int position = ww_position_offset(c.state, c.line, c.column);
    l = ww_layout_line(c.state, start);
    int count = 0;
    // A column can stand for several characters, as tabs of no width count with the column after
    // them, so the consumed counts are summed instead of the columns.
    for (int k = c.column; k <= (to_end ? l->width : c.column); ++k)
        count += l->consumed[k];
    // A filler column has no position of its own, so erasing to the end from there deletes nothing
    // and still answers 1.
    if (position < 0 || count == 0)
        return to_end ? 1 : -1;
    text_changing(c);
    ww_platform_change(c.e, position, position + count, 0);
    int gone = ww_store_call(c.state, TS_DELETE, nullptr, count, position);
    ww_lines_remove(c.state, position, gone < 0 ? 0 : gone);
    ww_mark_changed(c.state);
    ww_reflow(c.state, c.line);
    ww_goto_offset(c.state, position, false);
    if (position == 0 && c.state->line_count == 1 && c.state->first_line->length == 0)
        if (auto clear = wrap_cells().field_clear)
            clear(c.e);
    return 1;
}
} // namespace

int ww_char_put(int character, int first)
{
    Cursor c;
    if (!cursor_current(c))
        return -1;
    int p = ww_cursor_offset(c.e, c.state);
    if (p < 0)
        return -1;
    text_changing(c);
    bool cleared = first && c.e == &c.e->widget->elements[0];
    if (cleared) {
        sm_1clear_array(c.e->field_no);
        /* clearing showed the null text again: typing replaces it */
        if (edit_find(&c.e->widget->h.extensions, NULLFLD))
            ww_clear(c.state->info);
        p = 0;
    }
    int start = 0;
    WW_LINE *line = ww_line(c.state, c.line, false, &start);
    if (!line)
        return -1;
    WW_LAYOUT *l = ww_layout_line(c.state, start);
    int column = c.column <= l->width ? c.column : l->width;
    uint8_t cls = cleared ? static_cast<uint8_t>(WC_END) : l->classes[column];
    bool special = character == '\t' || character == '\n' || character == '\r';
    // Overwriting a tab or line break would remove it and pull the text around it together, and at
    // the end there is nothing to overwrite, so these cases insert even in overwrite mode.
    bool insert = sm_inquire(I_INSMODE) || (cls & (WC_TAB | WC_BREAK)) || special || cls == WC_END;
    char ch = static_cast<char>(character);
    char old = ' ';
    if (insert) {
        if (ww_store_call(c.state, TS_INSERT, &ch, 1, p) != 1)
            return -1;
        line->length += 1;
    } else {
        ww_store_read(c.state, &old, 1, p);
        if (ww_store_call(c.state, TS_WRITE, &ch, 1, p) != 1)
            return -1;
    }
    ww_reflow(c.state, c.line);
    if (lines_needed(c.state) <= c.state->info->maximum) {
        ww_mark_changed(c.state);
        ww_platform_change(c.e, p, p + 1, 1);
        ww_goto_offset(c.state, p + 1, true);
        return 1;
    }
    /* the text would need a line beyond the maximum: take it back */
    if (insert)
        ww_store_call(c.state, TS_DELETE, nullptr, 1, p);
    else
        ww_store_call(c.state, TS_WRITE, &old, 1, p);
    // The lines were already reflowed around the refused character, so they are laid out again
    // from the restored text.
    ww_relayout(c.state);
    return -1;
}

// An answer of 0 leaves the key, possibly changed to a character, to the caller.
int ww_key(int *key, int flags)
{
    Cursor c;
    if (!cursor_current(c))
        return 0;
    int k = *key;
    if (k == BKSP || k == DELE || k == FERA) {
        if (flags & KEY_DELETES_REFUSED)
            return -1;
        if (auto clear = wrap_cells().clear_before_edit) {
            clear(c.e);
            cursor_current(c);
        }
    }
    if (int answer = ws_notice(WSR_WRAP_KEYS, k, c.e))
        return answer;
    switch (k) {
    case BKSP: {
        int p = ww_cursor_offset(c.e, c.state);
        if (p == 0)
            return -1;
        if (p < 0)
            return 0;
        ww_goto_offset(c.state, p - 1, false);
        int line = 0;
        int column = ww_offset_to_line(c.state, p - 1, &line);
        if (column < 0)
            return -1;
        c.line = line;
        c.column = column;
        return delete_at_cursor(c, false);
    }
    case BACK: {
        auto back = wrap_cells().back_tab;
        return back ? back(c.e) : 0;
    }
    case DELE: return delete_at_cursor(c, false);
    case FERA: return (flags & KEY_ERASE_REFUSED) ? -1 : delete_at_cursor(c, true);
    case WMODE: {
        // Markers change only what is shown, so the text is not marked changed, and the cursor
        // returns to the same text position.
        int p = ww_cursor_offset(c.e, c.state);
        c.state->flags ^= WW_MARKERS;
        ww_relayout_shown(c.state);
        if (p >= 0)
            ww_goto_offset(c.state, p, false);
        return 1;
    }
    case WTAB: *key = '\t'; return 0;
    case WNL: *key = '\n'; return 0;
    default: return 0;
    }
}
