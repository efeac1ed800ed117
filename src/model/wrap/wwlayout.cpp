/*
 * wwlayout.cpp - laying out one line of a word-wrapped text: tabs expand,
 * a line feed or carriage return ends the line, and a word that reaches
 * the last column goes to the next line when the line has a break point.
 */
#include <cstring>

#include "wwstate.h"

namespace {
constexpr int CHUNK = 256;

/* Characters of the text read ahead from one position. */
struct Reader {
    WW_STATE *state;
    int position;
    char buffer[CHUNK];
    int have = 0;
    int at = 0;
    bool next(char &c)
    {
        if (at == have) {
            have = ww_store_read(state, buffer, CHUNK, position);
            position += have;
            at = 0;
            if (have <= 0) {
                have = 0;
                return false;
            }
        }
        c = buffer[at++];
        return true;
    }
};

int tab_width() { return fio_tab_width(0); }

void columns_clear(WW_LAYOUT &l, int from, int to, uint8_t cls)
{
    for (int k = from; k < to; ++k) {
        l.chars[k] = ' ';
        l.consumed[k] = 0;
        l.classes[k] = cls;
    }
}
} // namespace

WW_LAYOUT *ww_layout_line(WW_STATE *state, int position)
{
    WW_LAYOUT &l = wrap_state().layout;
    const int width = ww_width(state) > 0 ? ww_width(state) : 1;
    const int tabs = tab_width();
    const bool markers = state->flags & WW_MARKERS;
    l.width = width;
    columns_clear(l, 0, width + 1, WC_FILLER);
    Reader in{state, position, {}};
    int col = 0, taken = 0, pending = 0;
    int break_col = -1, break_taken = 0;
    bool ended = false;
    while (col < width) {
        char c;
        if (!in.next(c)) {
            ended = true;
            break;
        }
        ++taken;
        if (c == '\n' || c == '\r') {
            l.chars[col] = markers ? '<' : ' ';
            l.consumed[col] = static_cast<uint8_t>(1 + pending);
            l.classes[col++] = WC_TEXT | WC_BREAK;
            pending = 0;
            break;
        }
        if (c == '\t') {
            int to = tabs > 0 ? (col / tabs + 1) * tabs : col;
            if (to > width)
                to = width;
            if (to == col) {
                /* a tab of no width: its character counts with the next column */
                ++pending;
            } else {
                l.chars[col] = markers ? '>' : ' ';
                l.consumed[col] = static_cast<uint8_t>(1 + pending);
                l.classes[col] = WC_TEXT | WC_TAB;
                pending = 0;
                col = to;
            }
            break_col = col;
            break_taken = taken;
            continue;
        }
        l.chars[col] = c;
        l.consumed[col] = static_cast<uint8_t>(1 + pending);
        l.classes[col++] = WC_TEXT;
        pending = 0;
        if (c == ' ') {
            break_col = col;
            break_taken = taken;
        } else if (col == width && break_col >= 0) {
            /* the word goes to the next line, even when it just fits */
            columns_clear(l, break_col, width, WC_FILLER);
            col = break_col;
            taken = break_taken;
            pending = 0;
            break;
        }
    }
    l.length = taken;
    l.ended = ended;
    if (ended) {
        l.classes[col] = WC_END;
        l.consumed[col] = static_cast<uint8_t>(pending);
        columns_clear(l, col + 1, width + 1, WC_BEYOND);
    }
    return &l;
}
