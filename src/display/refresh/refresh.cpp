/*
 * refresh.cpp - bringing the display up to date: every dirty line is
 * recomposed from the window stack and its dirty span sent to the device
 * driver in one line output.
 */
#include "dispstate.h"

#include <algorithm>
#include <cstring>

#include "korv/wsrequests.h"
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/options.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"
#include "winstack.h"

namespace {
// Writing more than CURSOR_OFF_SPAN cells hides the cursor first; shorter spans are written with
// it showing.
enum { SLOT_STATUS_FUNCTION = 14, CURSOR_OFF_SPAN = 5 };

/* Asks the status-line function; non-zero when it handled the line. */
int status_function()
{
    const FNC_ENTRY *row = callable_slot(SLOT_STATUS_FUNCTION);
    if (!row)
        return 0;
    // An installed call handler takes precedence; without one the slot's function is called
    // directly with no arguments.
    if (installed_call_fn call = installed_call_cell())
        return static_cast<int>(call(SLOT_STATUS_FUNCTION, row, 0, nullptr));
    return reinterpret_cast<int (*)()>(row->func)();
}

bool has_status_function() { return callable_slot(SLOT_STATUS_FUNCTION) != nullptr; }

/* Does the span lie wholly inside the current screen's visible part? */
bool inside_current(SCREEN_REC *cur, int line, int first, int last)
{
    ViewRect v = screen_display_rect(cur);
    return line >= v.top && line <= v.bottom && first >= v.left && last <= v.right;
}

// Blanks the span, then paints windows from the bottom up so that higher ones overwrite lower
// ones. The result stays in the shared compose buffers, which the next composed line overwrites.
void compose_windows(int line, int first, int last, bool whole_stack = false)
{
    DISPLAY_LINES &l = dlines();
    for (int c = first; c <= last; ++c) {
        l.compose_chars[c] = ' ';
        l.compose_attrs[c] = NORMAL_ATTR;
    }
    SCREEN_REC *stack[STACK_MAX];
    int n = stack_bottom_up(stack, STACK_MAX);
    if (n == 0)
        return;
    int start = n - 1;
    SCREEN_REC *cur = stack[start];
    // Painting the top window alone is enough only when it is visible and contains the whole span,
    // and the stack has not changed. Otherwise lower windows may show through and painting starts
    // at the bottom.
    if (whole_stack || l.stack_changed || (cur->attribute & A_BLANK) ||
        !inside_current(cur, line, first, last))
        start = 0;
    auto bar_below = display_cells().menu_bar_below;
    if (SCREEN_REC *bar = bar_below ? bar_below(stack[start]) : nullptr)
        window_line_compose(bar, line, first, last);
    for (int i = start; i < n; ++i) {
        SCREEN_REC *s = stack[i];
        if (s->attribute & A_BLANK)
            continue;
        window_line_compose(s, line, first, last);
        // The shadow is painted straight after its own window, so it falls on the windows below,
        // and later ones can still cover it.
        if (window_is_active(s) && option_value(EMPHASIS_OPT) == DROPSHADOW)
            window_shadow_paint(s, line, first, last);
    }
}

// Must run after the cells are composed, because the class is looked up from each character.
// Classes 0 to 6 have attributes to add; a higher class leaves the cell alone.
void add_line_draw_attrs(int first, int last)
{
    TermState &t = dterm();
    if (!t.line_draw_on)
        return;
    DISPLAY_LINES &l = dlines();
    for (int c = first; c <= last; ++c) {
        int k = t.line_draw_class[l.compose_chars[c]];
        if (k < 7)
            l.compose_attrs[c] |= t.line_draw_attrs[k];
    }
}

void output_line(int line, int first, int last)
{
    const DisplayGeometry &g = dgeo();
    TermState &t = dterm();
    int phys = line_to_physical(line);
    int end = last + 1;
    const unsigned char *last_cell = video_entry(DC_LAST_CELL);
    // Writing the bottom right cell can make a terminal scroll, so it is left out unless
    // DC_LAST_CELL is present. With 80 columns, a span 0 to 79 on the last row sends 79 cells, and
    // a span of just column 79 sends nothing.
    if ((!last_cell || !*last_cell) && end == g.phys_columns && phys == g.phys_lines - 1)
        end -= 1;
    int start = first;
    if (end <= start)
        return;
    if (t.cursor_shown && end - start > CURSOR_OFF_SPAN) {
        display_device(DEV_CONTROL, DC_CURSOR_OFF, nullptr);
        // Recording the cursor as hidden lets cursor_visibility_update() switch it on again after
        // the output.
        t.cursor_shown = 0;
    }
    if (mouse_hook_on()) {
        int rect[4] = {phys, start, phys, end - 1};
        mouse_tell(MOUSE_OP_RECT_WRITE, rect);
    }
    // The record carries only row, start and count, not the text, so the compose buffers must be
    // filled before this call.
    DC_LINE_REC rec{phys, start, end - start};
    display_device(DEV_CONTROL, DC_LINE, &rec);
    /* The driver moved the cursor while writing. */
    t.cursor_line = t.cursor_column = -1;
}
} // namespace

void display_line_compose(int line)
{
    // Passing true draws the complete stack, whatever the top window covers.
    compose_windows(line, 0, dgeo().columns - 1, true);
}

int line_to_physical(int line)
{
    int pos = option_value(SMSGPOS_OPT);
    int L = dgeo().status_line;
    if (pos <= 0)
        return line;
    if (line == L)
        return pos - 1;
    if (line >= pos - 1 && line < L)
        return line + 1;
    return line;
}

// Inverse of line_to_physical(): with position 1 and L 23, row 0 gives 23 and row 5 gives 4.
int line_from_physical(int line)
{
    int pos = option_value(SMSGPOS_OPT);
    int L = dgeo().status_line;
    if (pos <= 0)
        return line;
    if (line == pos - 1)
        return L;
    if (line >= pos && L >= line)
        return line - 1;
    return line;
}

void sm_line_refresh(int line)
{
    const DisplayGeometry &g = dgeo();
    if (line < 0 || line > g.status_line)
        return;
    DISPLAY_LINES &l = dlines();
    bool status = line == g.status_line;
    if (!status) {
        if (ws_hook_on()) {
            sm_line_clean(line);
            return;
        }
        // Pending field changes are flushed before the dirty range is read, so that cells they
        // mark are part of this output.
        sm_flush_changes(0);
    }
    int first = l.first_dirty[line], last = l.last_dirty[line];
    // With the hook on, even a clean status line goes on, because the requests below must still be
    // sent.
    if (!ws_hook_on() && last < first)
        return;
    if (status) {
        // A non-zero answer means the function dealt with the line itself, so it is only marked
        // clean.
        if (has_status_function() && status_function()) {
            sm_line_clean(line);
            return;
        }
        if (ws_hook_on()) {
            if (has_status_function())
                ws_request(WSR_STATUS_CHANGED, 0, nullptr);
            ws_request(WSR_STATUS_SHOW, 0, nullptr);
            sm_line_clean(line);
            return;
        }
        // Working on a copy keeps the line-drawing attributes added below out of the stored status
        // line.
        std::memcpy(l.compose_chars, l.status_chars, static_cast<size_t>(g.columns));
        std::memcpy(l.compose_attrs, l.status_attrs, sizeof(uint32_t) * static_cast<size_t>(g.columns));
    } else {
        compose_windows(line, first, last);
        // Marks go in after the windows so that they lie on top of them.
        display_marks_paint(line);
    }
    add_line_draw_attrs(first, last);
    int at = line;
    mouse_tell(MOUSE_OP_PAINT_CELL, &at);
    output_line(line, first, last);
    sm_line_clean(line);
}

namespace {
void window_lines_flush()
{
    // Exposures come first: clearing a window may fail and flag it for a full refresh, which the
    // lines painted below have to take into account.
    if (dterm().exposure_pending)
        window_deferred_refresh();
    if (auto f = display_cells().menu_flush)
        f();
    for (int line = 0; line < dgeo().status_line; ++line)
        if (sm_line_is_dirty(line))
            sm_line_refresh(line);
}
} // namespace

extern "C" void sm_flush(void)
{
    window_lines_flush();
    if (sm_line_is_dirty(dgeo().status_line))
        sm_line_refresh(dgeo().status_line);
    // The cursor is placed after the lines, because output_line() leaves its position unknown.
    cursor_place_current();
    if (ws_hook_on())
        ws_request(WSR_FLUSH, 0, nullptr);
}

extern "C" void sm_m_flush(void)
{
    if (dgeo().separate_status && dterm().exposure_pending)
        exposure_full_check();
    /* A message must not stand beside the values it no longer describes:
       the windows' changes reach the terminal first. */
    if (!ws_hook_on())
        window_lines_flush();
    sm_line_refresh(dgeo().status_line);
    // The bell rings once the message has been written. Unlike sm_flush(), this path does not
    // place the cursor.
    if (dterm().bell_pending) {
        dterm().bell_pending = 0;
        sm_bel();
    }
    display_output_flush();
}
