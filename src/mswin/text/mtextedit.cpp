/*
 * mtextedit.cpp - changes of the text behind the control: a replaced
 * selection (a buffer edit of the visible rows, or a re-wrap), lines
 * inserted or deleted in the model, and the whole text set or read.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mtextint.h"

namespace {

/* Fixed-line mode: the visible rows as one block of characters; the
   selection a..c (absolute offsets, sorted) becomes text. */
void buffer_edit(MTEXT_STATE *s, int a, int c, const char *text, int length)
{
    const int w = s->width;
    const int block = s->visible * w;
    const int base = s->top * w;
    // Replacement characters that fall above the window are skipped. With width 10 and top 2 the
    // window begins at offset 20, so 8 characters placed at 15 lose their first 5 and the other 3
    // start row 0.
    int drop = std::max(0, base - a);
    if (drop > length)
        drop = length;
    text += drop;
    length -= drop;
    a = std::max(a, base) - base;
    c = std::min(std::max(c, base), base + block) - base;
    int difference = length - (c - a);
    char *b = s->buffer;
    int tail = block - c;
    int target = a + length;
    // The tail has to move before the new text is copied, because a longer text would overwrite
    // it. Characters pushed past the block are cut off, and none remain once target reaches the
    // end.
    if (target < block) {
        int moved = std::min(tail, block - target);
        std::memmove(b + target, b + c, static_cast<size_t>(moved));
    }
    std::memcpy(b + a, text, static_cast<size_t>(std::min(length, block - a)));
    s->last_line += difference / w;
    // A shrunken block has no valid characters at its end, so those rows come from the model. With
    // 5 rows of 10 and a difference of -13, 37 characters are good and rows 3 and 4 are read.
    if (difference < 0) {
        int filled = block + difference;
        mt_rows_read(s, filled / w, s->visible - 1);
    }
}

/* The bands of lines first..last inside the window. */
void rows_invalidate(MTEXT_STATE *s, int first, int last)
{
    // Lines become window rows clamped to the visible ones; a range wholly outside ends up with r2
    // below r1 and invalidates nothing.
    int r1 = std::max(first - s->top, 0), r2 = std::min(last - s->top, s->visible - 1);
    if (!s->window || r2 < r1)
        return;
    RECT r{s->text.left, s->text.top + r1 * s->line_height, s->text.right, s->text.top + (r2 + 1) * s->line_height};
    InvalidateRect(s->window, &r, TRUE);
}

int read_line(MTEXT_STATE *s, int line, char *buffer)
{
    // Blanks go in first, so a source that writes fewer characters than the width leaves a padded
    // line and not the previous line's remains.
    std::memset(buffer, ' ', static_cast<size_t>(s->width));
    if (mt_wrapped(s))
        return mt_wrap_line_read(s, line, buffer, s->width);
    return s->get_line ? s->get_line(s->data, line, buffer, s->width) : 0;
}

} // namespace

// Both modes end with an empty selection at the start of the edit. Word-wrap mode uses the text
// only for its length and takes the characters from the model, which must already hold the change;
// fixed-line mode patches the row buffer with the text itself.
LRESULT mt_replace_sel(MTEXT_STATE *s, const char *text)
{
    if (!text)
        text = "";
    const int length = static_cast<int>(std::strlen(text));
    int l1 = s->anchor_line, c1 = s->anchor_column, l2 = s->caret_line, c2 = s->caret_column;
    if (l2 < l1 || (l1 == l2 && c2 < c1)) {
        std::swap(l1, l2);
        std::swap(c1, c2);
    }
    if (mt_wrapped(s)) {
        /* the table follows the whole text, wherever the edit lies */
        int start = mt_line_start(s, l1) + c1, end = mt_line_start(s, l2) + c2;
        // Kept from before the re-wrap: if the start of l1 moves, the line above has gained or
        // lost characters too, and reading and repainting must begin there.
        int old_start = mt_line_start(s, l1);
        HGDIOBJ old = nullptr;
        HDC dc = mt_dc(s, &old);
        // Without a display context nothing can be measured, so the table stays as it is and the
        // rows down to the last line are refreshed.
        int last_changed = dc ? mt_wrap_from(s, dc, l1, length, start, end) : s->last_line;
        mt_dc_release(s, dc, old);
        int from = l1 > 0 && mt_line_start(s, l1) != old_start ? l1 - 1 : l1;
        mt_rows_read(s, from - s->top, last_changed - s->top);
        rows_invalidate(s, from, last_changed);
        int line = 0, column = 0;
        mt_position_set(s, start, 0, &line, &column);
        s->anchor_line = s->caret_line = line;
        s->anchor_column = s->caret_column = column;
        mt_scrollbars_set(s);
        SendMessageA(s->window, MTM_UPDATECARET, 0, 0);
        return 0;
    }
    const int w = std::max(1, s->width);
    const int a = l1 * w + c1, c = l2 * w + c2;
    int r1 = l1, k1 = c1, r2 = l2, k2 = c2;
    bool touched = mt_clip_range(s, &r1, &k1, &r2, &k2) >= 0;
    // Anchor and caret hold the visible part of the old selection for now, because the
    // invalidation below takes its range from them; the caret joins the anchor only afterwards.
    if (touched) {
        s->anchor_line = r1 + s->top;
        s->anchor_column = k1;
        s->caret_line = r2 + s->top;
        s->caret_column = k2;
        if (s->buffer)
            buffer_edit(s, a, c, text, length);
        if (length != c - a && l2 > l1)
            mt_invalidate_range(s, s->caret_line + 1, 0, s->top + s->visible - 1, s->width, 0);
    } else {
        s->anchor_line = s->caret_line = s->top;
        s->anchor_column = s->caret_column = 0;
    }
    mt_invalidate_range(s, s->anchor_line, s->anchor_column, s->caret_line, s->width, 0);
    s->caret_line = s->anchor_line;
    s->caret_column = s->anchor_column;
    mt_scrollbars_set(s);
    return 0;
}

LRESULT mt_set_text(MTEXT_STATE *s, const char *text)
{
    if (!text)
        text = "";
    int area = s->visible * s->width;
    int copied = std::min(static_cast<int>(std::strlen(text)), std::max(0, area));
    // Only one window's worth of text is kept, and blanks overwrite whatever the old text left in
    // the remaining rows.
    if (s->buffer && area > 0) {
        std::memcpy(s->buffer, text, static_cast<size_t>(copied));
        std::memset(s->buffer + copied, ' ', static_cast<size_t>(area - copied));
    }
    s->caret_line = s->anchor_line;
    s->caret_column = s->anchor_column;
    bool multi = (GetWindowLongPtrA(s->window, GWL_STYLE) & ES_MULTILINE) != 0;
    // 200 characters at width 80 give last_line 2, that is three lines with the last one partly
    // filled.
    s->last_line = multi && s->width > 0 ? copied / s->width : 0;
    mt_scrollbars_set(s);
    // The pending and current values are reset together, so the next mt_apply_scroll finds no
    // difference and does not shift the rows.
    s->pending_top = 0;
    s->pending_offset = 0;
    s->top = 0;
    s->offset = 0;
    InvalidateRect(s->window, nullptr, TRUE);
    return TRUE;
}

// Lines are joined without separators, and room includes the final null. With two lines of 80 and
// room 100, 80 and then 19 characters are copied and the result is 100; no room or no buffer gives
// -1.
LRESULT mt_get_text(MTEXT_STATE *s, int room, char *buffer)
{
    if (room <= 0 || !buffer)
        return -1;
    int left = room - 1, written = 0;
    std::string line(static_cast<size_t>(std::max(0, s->width)), ' ');
    for (int i = 0; i <= s->last_line && left > 0; ++i) {
        int n = mt_wrapped(s) ? mt_line_length(s, i) : s->width;
        n = std::min(n, std::min(left, s->width));
        const char *from;
        int row = i - s->top;
        // Visible rows come from the line buffer, and only lines outside the window are asked from
        // the model.
        if (s->buffer && row >= 0 && row < s->visible) {
            from = mt_row(s, row);
        } else {
            read_line(s, i, line.data());
            from = line.data();
        }
        std::memcpy(buffer + written, from, static_cast<size_t>(std::max(0, n)));
        written += std::max(0, n);
        left -= std::max(0, n);
    }
    buffer[written] = '\0';
    return written + 1;
}

LRESULT mt_text_length(MTEXT_STATE *s)
{
    // The start of the line after the last one serves as the length of the whole wrapped text.
    if (mt_wrapped(s))
        return mt_line_start(s, s->last_line + 1);
    // Two extra characters are counted for each line, so this exceeds what mt_get_text copies:
    // three lines of 80 give 246 here against 240 copied.
    return (s->width + 2) * (s->last_line + 1);
}

// A positive count means lines inserted at first, a negative one lines deleted from there. Changes
// below the window affect only the line count and the bars.
void mt_lines_changed(MTEXT_STATE *s, int first, int count)
{
    int reread_first = -1, reread_last = -1;
    if (first >= s->top) {
        if (first < s->top + s->visible) {
            reread_first = first;
            reread_last = s->top + s->visible - 1;
        }
    } else if (first - count - 1 < s->top) {
        // The change lies wholly above the window, so top follows the text. Deleting 3 lines at 5
        // with top 8 removes 5 to 7, and top becomes 5 with the buffer rows still right.
        s->pending_top = s->top + count;
        if (s->pending_top < 0)
            s->pending_top = 0;
        /* the same text stays in view: only the numbering moved */
        if (s->window) {
            HWND parent = GetParent(s->window);
            if (parent)
                SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s->window), EN_VSCROLL),
                             reinterpret_cast<LPARAM>(s->window));
        }
        s->top = s->pending_top;
    } else {
        reread_first = s->top;
        reread_last = s->top + s->visible - 1;
    }
    bool counted = false;
    if (reread_first >= 0 && s->buffer) {
        if (!mt_wrapped(s))
            s->last_line += count;
        // Marks the count as applied, so that last_line is not changed a second time below.
        counted = true;
        mt_rows_read(s, reread_first - s->top, reread_last - s->top);
        rows_invalidate(s, reread_first, reread_last);
    }
    if (!mt_wrapped(s) && !counted)
        s->last_line += count;
    mt_scrollbars_set(s);
    if (count != 0 && s->window && ((s->flags >> MTF_VSCROLL_SHIFT) & 3))
        SetScrollPos(s->window, SB_VERT, s->top / std::max(1, s->scroll_unit), TRUE);
}
