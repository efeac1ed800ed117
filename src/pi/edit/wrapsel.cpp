/*
 * wrapsel.cpp - selecting and editing keys of word-wrapped text. Offsets
 * are character offsets in the whole text; the cursor goes to them through
 * the screen model, and the line a key means is the line the user sees in
 * the platform's control.
 */
#include "wrapsel.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fieldcursor.h"
#include "focusmarks.h"
#include "korv/bitop.h"
#include "korv/executive/fieldselect.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/wrap.h"
#include "korv/platformops.h"
#include "pistate.h"
#include "selection.h"

namespace {

/* A word-wrapped field as the keys see it. */
struct Wrapped {
    FIELD_REC *field;  /* the element under the cursor */
    FIELD_REC *base;   /* the widget's first element */
    WW_STATE *state;
    int length;        /* of the whole text */
    int cursor;        /* the cursor's offset in it */
    std::string text;  /* read only for word moves */

    bool open(FIELD_REC *f)
    {
        field = f;
        base = f ? pi_base_field(f) : nullptr;
        state = f && f->widget ? widget_ww_state(f->widget) : nullptr;
        if (!state || !base)
            return false;
        length = ww_text_length(state);
        cursor = ww_cursor_offset(f, state);
        /* beyond the text the cursor stands at its end */
        if (cursor < 0 || cursor > length)
            cursor = length;
        return true;
    }
    const std::string &whole()
    {
        if (text.empty() && length > 0) {
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            int n = sm_ww_read(base->field_no, buffer.data(), length + 1, 0);
            text.assign(buffer.data(), static_cast<size_t>(n < 0 ? 0 : n));
        }
        return text;
    }
    bool separator(int at)
    {
        const std::string &t = whole();
        if (at < 0 || at >= static_cast<int>(t.size()))
            return true;
        char c = t[static_cast<size_t>(at)];
        return c == ' ' || c == '\t' || c == '\n';
    }
    int rows() const { return field->widget ? std::max<int>(field->widget->elem_count, 1) : 1; }
    void go(int offset) const { ww_goto_offset(state, offset, offset > cursor); }
};

/* The line around an offset; false when the platform cannot tell. */
bool line_bounds(const Wrapped &w, int offset, bool trim, int &start, int &end)
{
    WRAP_BOUNDS_REQ r{w.base, offset, 0, 0};
    if (pi_platform(PO_WRAP_LINE_BOUNDS, trim ? 1 : 0, &r) != 0)
        return false;
    start = r.start;
    end = r.end;
    return true;
}

bool line_move(const Wrapped &w, int lines, int offset, int &out)
{
    WRAP_MOVE_REQ r{w.base, lines, offset, 0};
    if (pi_platform(PO_WRAP_LINE_MOVE, 0, &r) != 0)
        return false;
    out = r.result;
    return true;
}

/* A page (the array's onscreen rows) toward later lines for a positive
   count: the window's top line moves first, then the offset. */
bool page_move(const Wrapped &w, int pages, int offset, int &out)
{
    ARRAY_INFO *info = elem_array_info(w.base);
    if (!info)
        return false;
    int lines = pages * w.rows();
    WRAP_MOVE_REQ top{w.base, lines, 0, 0};
    if (pi_platform(PO_WRAP_LINE_MOVE, 1, &top) != 0)
        return false;
    int line = 1;
    ww_offset_to_line(w.state, top.result, &line);
    if (top.result != ww_line_offset(w.state, line))
        ++line;
    fldno_scroll_position(w.base->field_no, line, -1);
    return line_move(w, lines, offset, out);
}

/* The end of the line holding an offset, or of the line after it when the
   offset is there already. */
bool line_end_extend(Wrapped &w, int p, int &out)
{
    int start = 0, end = 0;
    if (!line_bounds(w, p, true, start, end))
        return false;
    if (p < end) {
        out = end;
        return true;
    }
    int next = 0;
    if (!line_bounds(w, p, false, start, next) || next >= w.length || next <= p)
        return false;
    if (!line_bounds(w, next, true, start, end))
        return false;
    out = end;
    return true;
}

bool line_start_extend(Wrapped &w, int p, int &out)
{
    int start = 0, end = 0;
    if (!line_bounds(w, p, false, start, end))
        return false;
    if (p > start) {
        out = start;
        return true;
    }
    if (p == 0 || !line_bounds(w, p - 1, false, start, end))
        return false;
    out = start;
    return true;
}

/* Moves the working offset by an extending key; false when it stays. */
bool extend(Wrapped &w, int key, int &p)
{
    switch (key) {
    case EXTD: return line_move(w, 1, p, p);
    case EXTU: return line_move(w, -1, p, p);
    case EXTL:
        if (p == 0)
            return false;
        --p;
        return true;
    case EXTR:
        if (p >= w.length)
            return false;
        ++p;
        return true;
    case EXTWL:
        while (p > 0 && w.separator(p - 1))
            --p;
        while (p > 0 && !w.separator(p - 1))
            --p;
        return true;
    case EXTWR:
        while (p < w.length && !w.separator(p))
            ++p;
        while (p < w.length && w.separator(p))
            ++p;
        return true;
    case EXTLB: return line_start_extend(w, p, p);
    case EXTLE: return line_end_extend(w, p, p);
    case EXTPU: return page_move(w, -1, p, p);
    case EXTPD: return page_move(w, 1, p, p);
    case EXTFB: p = 0; return true;
    case EXTFE: p = w.length; return true;
    default: return false;
    }
}

/* The word at the cursor: the start goes back over separators only from
   the end of the text or a separator. */
void word_at(Wrapped &w, int &start, int &end)
{
    start = end = w.cursor;
    if (start >= w.length || w.separator(start))
        while (start > 0 && w.separator(start - 1))
            --start;
    while (start > 0 && !w.separator(start - 1))
        --start;
    while (end < w.length && !w.separator(end))
        ++end;
}

/* The platform's selection collapsed; true when there was one. */
bool collapse(int index, int side, Wrapped &w)
{
    TEXT_SELECTION ts;
    if (sm_pi_text_selection_of(index, &ts) != 0 || !sm_pi_text_selection_read(&ts))
        return false;
    if (side != SIDE_NONE)
        w.go(side == SIDE_START ? ts.start_char : ts.end_char);
    pi_platform(PO_SELECTION_CLEAR, 0, &ts);
    field_selection_clear();
    return true;
}

/* From the cursor (or the start of its line) to the end of the line, with
   the break that ends it. */
int delete_to_line_end(Wrapped &w, bool whole_line)
{
    int line = 0;
    int column = ww_offset_to_line(w.state, w.cursor, &line);
    if (column < 0)
        return 1;
    if (whole_line)
        column = 0;
    int end_line = 0;
    int end_column = ww_offset_to_line(w.state, ww_line_offset(w.state, line + 1), &end_line);
    if (end_column < 0 || (end_line == line && end_column <= column))
        return 1;
    ww_delete_range(w.field, line, column, end_line, end_column);
    return 1;
}

/* The first occurrence may not be typed into: its own bit, or the
   element's protection nibble that word-wrapped lines share. */
bool entry_protected(FIELD_REC *base)
{
    enum { ENTRY_PROTECTED = 1 };
    return sm_o_bitop(base->field_no, 1, BIT_TST, N_EPROTECT) == 1 || (base->flags[2] & ENTRY_PROTECTED);
}

} // namespace

int pi_wrap_select_key(int key, FIELD_REC *field, TEXT_SELECTION &ts, bool plain, SelectSide side, bool consumed)
{
    Wrapped w;
    if (!w.open(field))
        return 0;
    int answer = consumed ? 1 : 0;
    bool fresh = !(ts.flags & TS_PRESENT) || key == SLWRD;
    if (fresh) {
        if (plain)
            return 0;
        ts.start_char = ts.end_char = w.cursor;
    } else if (plain) {
        w.go(side == SIDE_START ? ts.start_char : ts.end_char);
        pi_platform(PO_SELECTION_CLEAR, 0, &ts);
        field_selection_clear();
        return answer;
    }
    ts.flags |= TS_CHARS;
    int to = 0;
    if (key == SLWRD) {
        word_at(w, ts.start_char, ts.end_char);
        to = ts.end_char;
    } else {
        bool move_start = fresh ? side == SIDE_START
                                : w.cursor < ts.end_char && (w.cursor <= ts.start_char || side == SIDE_START);
        int p = move_start ? ts.start_char : ts.end_char;
        if (!extend(w, key, p))
            return answer;
        p = std::clamp(p, 0, w.length);
        (move_start ? ts.start_char : ts.end_char) = p;
        to = p;
    }
    w.go(to);
    pi_platform(PO_SELECTION_SET, 0, &ts);
    sm_pi_set_selection_pending(1);
    field_selection_clear();
    return answer;
}

int sm_pi_wrap_edit_key(int key, FIELD_REC *field)
{
    Wrapped w;
    if (!field || !pi_field_wrapped(field) || !w.open(field))
        return 0;
    int index = field->field_no - 1;
    if (key >= 1 && key <= 255) {
        if (!entry_protected(w.base))
            sm_pi_text_delete_selection(index, 0);
        return 0;
    }
    int to = w.cursor;
    switch (key) {
    case BKSP:
    case DELE: return sm_pi_text_delete_selection(index, key) != 0 ? 1 : 0;
    case FERA:
    case DELL: return delete_to_line_end(w, key == DELL);
    case SPGU:
    case SPGD:
        /* the same directions as the executive's own array scrolling */
        if (page_move(w, key == SPGU ? 1 : -1, w.cursor, to))
            w.go(std::clamp(to, 0, w.length));
        return 1;
    case LARR:
    case RARR:
        if (collapse(index, key == LARR ? SIDE_START : SIDE_END, w))
            return 1;
        if (key == LARR && w.cursor > 0)
            w.go(w.cursor - 1);
        else if (key == RARR && w.cursor < w.length)
            w.go(w.cursor + 1);
        return 1;
    case DARR:
    case UARR:
        collapse(index, SIDE_NONE, w);
        if (!line_move(w, key == DARR ? 1 : -1, w.cursor, to))
            return 0;
        w.go(std::clamp(to, 0, w.length));
        return 1;
    case BOLN:
    case EOLN: {
        collapse(index, SIDE_NONE, w);
        int start = 0, end = 0;
        if (!line_bounds(w, w.cursor, key == EOLN, start, end))
            return 0;
        w.go(std::clamp(key == BOLN ? start : end, 0, w.length));
        return 1;
    }
    default: return 0;
    }
}
