/*
 * mtextmouse.cpp - the left button in the text control: a click places
 * both ends of the selection, a drag moves the caret end (scrolling while
 * the mouse is held outside), a double click selects the word; and the
 * text offset under a point for the drag start.
 */
#include <algorithm>

#include <windowsx.h>

#include "mtextint.h"

namespace {

// Clicks with Shift or Ctrl held are ignored by the button cases below.
bool modifier_held(WPARAM wp) { return (wp & (MK_SHIFT | MK_CONTROL)) != 0; }

/* The row's characters that count for positions. */
int row_count(MTEXT_STATE *s, int row) { return mt_line_chars(s, s->top + row); }

// Lets the field's callback correct a position in place and tells whether it did; without a
// callback the position stands.
bool adjusted(MTEXT_STATE *s, int *line, int *column)
{
    if (!s->adjust)
        return false;
    int l = *line, c = *column;
    s->adjust(s->data, &l, &c);
    bool moved = l != *line || c != *column;
    *line = l;
    *column = c;
    return moved;
}

// Only blanks separate words. In "ab cd" column 4 selects 3 to 5, while column 2, the blank,
// selects the word before it, 0 to 2.
void select_word(MTEXT_STATE *s, int line, int column)
{
    // The old selection is invalidated before the ends change and the new one after, since the
    // range is read from the state.
    mt_invalidate_selection(s);
    int row = line - s->top;
    const char *text = mt_row(s, row);
    int count = row_count(s, row);
    int right = column, left = column;
    while (right < count && text[right] != ' ')
        ++right;
    while (left > 0 && text[left - 1] != ' ')
        --left;
    s->anchor_line = s->caret_line = line;
    s->anchor_column = left;
    s->caret_column = right;
    mt_invalidate_selection(s);
}

} // namespace

// Not a pure query: a point above or below the text scrolls by one line per call and sets changed,
// which lets a held drag continue.
void mt_point_position(MTEXT_STATE *s, int x, int y, int *line, int *column, bool *changed)
{
    *changed = false;
    int row = s->line_height > 0 ? (y - s->text.top) / s->line_height : 0;
    if (y < s->text.top) {
        row = 0;
        if (s->pending_top > 0)
            --s->pending_top;
    } else if (row >= s->visible) {
        row = s->visible - 1;
        // Scrolling down stops once the last line has reached the bottom row.
        if (row + s->pending_top < s->last_line)
            ++s->pending_top;
    }
    // The scroll must be done before the row is measured, so that the buffer and top describe the
    // line now under the point.
    if (s->pending_top != s->top) {
        mt_apply_scroll(s);
        *changed = true;
    }
    int clamped = 0;
    // In fixed-line mode a point beside the text is measured at the edge and then moved one column
    // further out, so repeated calls walk along the line. Word-wrap mode has no horizontal
    // scrolling and skips this.
    if (!mt_wrapped(s)) {
        if (x < s->text.left) {
            x = s->text.left;
            clamped = -1;
        } else if (x > s->text.right) {
            x = s->text.right;
            clamped = 1;
        }
    }
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    const char *text = mt_row(s, row);
    int count = row_count(s, row);
    int col = dc ? mt_column_at(s, dc, text, count, mt_text_x(s, dc, text, x)) : 0;
    mt_dc_release(s, dc, old);
    if (clamped < 0 && col > 0) {
        --col;
        *changed = true;
    } else if (clamped > 0 && col < count - 1) {
        ++col;
        *changed = true;
    }
    *column = std::min(col, count);
    *line = row + s->top;
}

LRESULT mt_mouse(MTEXT_STATE *s, UINT m, WPARAM wp, LPARAM lp)
{
    HWND w = s->window;
    switch (m) {
    case WM_LBUTTONDOWN:
        if (modifier_held(wp))
            return 0;
        // Capture marks a drag in progress: moves and the release count only while this window
        // holds it, and they arrive even from outside the window.
        SetCapture(w);
        break;
    case WM_LBUTTONUP:
        if (GetCapture() != w)
            return 0;
        ReleaseCapture();
        break;
    case WM_LBUTTONDBLCLK:
        if (modifier_held(wp))
            return 0;
        break;
    case WM_MOUSEMOVE:
        if (GetCapture() != w)
            return 0;
        break;
    default: return 0;
    }
    // Without the focus only a press is acted on.
    if (!(s->flags & MTF_FOCUS) && m != WM_LBUTTONDOWN)
        return 0;
    int line = 0, column = 0;
    bool changed = false;
    mt_point_position(s, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), &line, &column, &changed);
    // In fixed-line mode the callback sees the position of each handled message; in word-wrap mode
    // it runs only for a double click, in the next condition. If it moves the position, the double
    // click just places the caret.
    bool moved = !mt_wrapped(s) && adjusted(s, &line, &column);
    if (m == WM_LBUTTONDBLCLK && !moved && !(mt_wrapped(s) && adjusted(s, &line, &column))) {
        select_word(s, line, column);
    } else if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
        // One invalidation is enough here, as the new selection is empty and has nothing to
        // highlight.
        mt_invalidate_selection(s);
        s->anchor_line = s->caret_line = line;
        s->anchor_column = s->caret_column = column;
    } else if (line != s->caret_line || column != s->caret_column) {
        mt_invalidate_selection(s);
        s->caret_line = line;
        s->caret_column = column;
        mt_invalidate_selection(s);
    }
    UpdateWindow(w);
    SendMessageA(w, MTM_UPDATECARET, 0, 0);
    // Posting the move again keeps the scroll going while the mouse rests outside. It is skipped
    // if another mouse message waits, and the chain ends when nothing more changes or the capture
    // is gone.
    if (m == WM_MOUSEMOVE && changed) {
        MSG pending;
        if (!PeekMessageA(&pending, w, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE))
            PostMessageA(w, WM_MOUSEMOVE, wp, lp);
    }
    return 0;
}

// Gives -1 for a window without control state and for a point whose position the callback moved;
// otherwise the start of the line plus the column. A point above or below the text can scroll the
// control.
extern "C" int sm_mw_mtext_char_at(HWND w, LPARAM point)
{
    MTEXT_STATE *s = mt_state(w);
    if (!s)
        return -1;
    int line = 0, column = 0;
    bool changed = false;
    int saved = s->pending_top;
    mt_point_position(s, GET_X_LPARAM(point), GET_Y_LPARAM(point), &line, &column, &changed);
    (void)saved;
    if (adjusted(s, &line, &column))
        return -1;
    return static_cast<int>(SendMessageA(w, EM_LINEINDEX, static_cast<WPARAM>(line), 0)) + column;
}
