/*
 * wrapops.cpp - what the screen manager asks of a word-wrapped control:
 * the model's changed range re-wrapped, line bounds, and line moves at
 * the same pixel position.
 */
#include "wrapops.h"

#include <algorithm>
#include <string>

#include "korv/pi/access.h"
#include "mtextint.h"
#include "mwstate.h"
#include "widgetrec.h"

namespace {

// Answers requests about word-wrapped controls by combining window messages with the control's
// table of line starts. A replacement goes through messages alone, while the two queries first
// resolve the field to its wrapped control and then write their answer into the request. A request
// that leads to no usable control returns NO_WINDOW and leaves the request unchanged.
enum { NO_WINDOW = -2 };

/* The word-wrapped control of a field's widget; null when none. */
MTEXT_STATE *wrapped_control(FIELD_REC *f)
{
    PI_ELEMENT *e = f ? sm_pi_element_of_field(f) : nullptr;
    MW_WIDGET *mw = mw_widget_rec(e);
    MTEXT_STATE *s = mw ? mt_state(mw->window) : nullptr;
    return s && mt_wrapped(s) ? s : nullptr;
}

} // namespace

extern "C" {

int sm_mw_wrap_replace(PI_WRAP_REQ *r)
{
    MW_WIDGET *mw = r ? mw_widget_rec(r->element) : nullptr;
    if (!mw || !mw->window)
        return NO_WINDOW;
    // Anchor and caret must span the changed range before EM_REPLACESEL, which acts on the current
    // selection; equal offsets make it a plain insertion.
    SendMessageA(mw->window, MTM_SETANCHOR, static_cast<WPARAM>(r->start), 0);
    SendMessageA(mw->window, MTM_SETCARET, static_cast<WPARAM>(r->end), 0);
    SendMessageA(mw->window, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(r->text ? r->text : ""));
    return 0;
}

int sm_mw_wrap_line_bounds(int trim, WRAP_BOUNDS_REQ *r)
{
    MTEXT_STATE *s = r ? wrapped_control(r->field) : nullptr;
    if (!s)
        return NO_WINDOW;
    int line = static_cast<int>(SendMessageA(s->window, EM_LINEFROMCHAR, static_cast<WPARAM>(r->offset), 0));
    r->start = mt_line_start(s, line);
    // The end is exclusive, being the next line's start, so a newline belongs to the line;
    // trimming takes off one blank at most and keeps a newline.
    r->end = mt_line_start(s, line + 1);
    if (trim && r->end > r->start && s->read) {
        char c = 0;
        if (s->read(s->data, r->end - 1, &c, 1) == 1 && c == ' ')
            --r->end;
    }
    return 0;
}

int sm_mw_wrap_line_move(int from_top, WRAP_MOVE_REQ *r)
{
    MTEXT_STATE *s = r ? wrapped_control(r->field) : nullptr;
    if (!s)
        return NO_WINDOW;
    HGDIOBJ old = nullptr;
    HDC dc = mt_dc(s, &old);
    if (!dc)
        return NO_WINDOW;
    std::string text(static_cast<size_t>(std::max(1, s->width)), ' ');
    int line = 0, x = 0;
    // From the top the move starts at the first visible line and pixel 0, and the request's offset
    // is ignored.
    if (from_top) {
        line = s->top;
    } else {
        line = mt_line_of_offset(s, r->offset);
        int column = r->offset - mt_line_start(s, line);
        mt_wrap_line_read(s, line, text.data(), s->width);
        x = mt_text_width(s, dc, text.data(), std::min(column, s->width));
    }
    int target = std::max(0, std::min(line + r->lines, s->last_line));
    const char *row;
    int row_index = target - s->top;
    // A visible target is taken from the row buffer; another is read over the source line's text,
    // which is no longer needed once x is measured.
    if (s->buffer && row_index >= 0 && row_index < s->visible) {
        row = mt_row(s, row_index);
    } else {
        mt_wrap_line_read(s, target, text.data(), s->width);
        row = text.data();
    }
    int length = mt_line_length(s, target);
    int column = mt_column_at(s, dc, row, std::min(length, s->width), x);
    mt_dc_release(s, dc, old);
    // Start plus length would already be the next line's first offset, so a column of 6 or more on
    // a 6-character line becomes 5.
    if (column >= length)
        column = length < 2 ? 0 : length - 1;
    r->result = mt_line_start(s, target) + column;
    return 0;
}

} // extern "C"
