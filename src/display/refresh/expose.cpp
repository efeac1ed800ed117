/*
 * expose.cpp - newly opened windows: their area is taken out of the dirty
 * ranges and cleared on the terminal in one go (a full clear, a rectangle
 * clear or clears to the end of lines) instead of being painted blank.
 */
#include "dispstate.h"

#include <algorithm>

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/video.h"
#include "winstack.h"

namespace {
enum { VC_COLOUR_MAP = 19 };

bool cap_present(int i)
{
    const unsigned char *p = video_entry(i);
    return p && *p;
}

// A missing entry or an index past its end yields 0, so callers can index with attribute bits
// without checking the size first.
int cap_byte(int entry, size_t k)
{
    const unsigned char *p = video_entry(entry);
    return p && k < video_entry_size(entry) ? p[k] : 0;
}

// Only the attribute bits the terminal supports, plus those in A_ALWAYS_COMPARED, take part, so a
// difference the terminal cannot show still counts as plain.
bool plain_background(uint32_t attr)
{
    return (attr & (dterm().supported_mask | A_ALWAYS_COMPARED)) ==
           (NORMAL_ATTR & (dterm().supported_mask | A_ALWAYS_COMPARED));
}

/* Clears a display rectangle with an attribute; false when it cannot. */
bool rect_clear(const ViewRect &r, uint32_t attr)
{
    TermState &t = dterm();
    const DisplayGeometry &g = dgeo();
    bool colours = (t.supported_mask & A_BACKGROUND) != 0;
    // A terminal without background colours cannot take a reverse rectangle this way, so that case
    // falls through to the checks below.
    if (cap_present(DC_CLEAR_RECT) && (colours || !(attr & A_REVERSE))) {
        mouse_tell(MOUSE_OP_CLEARED, nullptr);
        sm_cur_attr_set(attr);
        int emphasis = (attr & A_B_HILIGHT) && (t.supported_mask & A_B_HILIGHT) ? cap_byte(VC_ATTRS, 12) : 0;
        int background = cap_byte(VC_COLOUR_MAP, (attr & A_BACKGROUND) >> 8);
        int top = line_to_physical(r.top), bottom = top + (r.bottom - r.top);
        int status = line_to_physical(g.status_line);
        if (status > top && status < bottom) {
            DC_RECT_REC above{top, r.left, status - top, r.right - r.left + 1, background, emphasis};
            display_device(DEV_CONTROL, DC_CLEAR_RECT, &above);
            top = status + 1;
        }
        DC_RECT_REC rec{top, r.left, bottom - top + 1, r.right - r.left + 1, background, emphasis};
        display_device(DEV_CONTROL, DC_CLEAR_RECT, &rec);
        return true;
    }
    // Clearing to the end of line wipes everything right of the start column in the normal
    // attribute. It therefore fits only a plain rectangle that reaches the last column, and it is
    // not used for one narrower than 4 cells.
    if (!plain_background(attr) || r.right - r.left + 1 < 4 || r.right < g.columns - 1 ||
        !cap_present(DC_CLEAR_EOL))
        return false;
    mouse_tell(MOUSE_OP_CLEARED, nullptr);
    sm_cur_attr_set(NORMAL_ATTR);
    // Each row is converted on its own, which steps over the status line when that stands among
    // the window lines.
    for (int line = r.top; line <= r.bottom; ++line) {
        display_cursor_move(line_to_physical(line), r.left);
        display_device(DEV_CONTROL, DC_CLEAR_EOL, nullptr);
    }
    return true;
}

// Edges are inclusive, so a rectangle covers another of the same size and place.
bool covers(const ViewRect &outer, const ViewRect &inner)
{
    return outer.top <= inner.top && outer.bottom >= inner.bottom && outer.left <= inner.left &&
           outer.right >= inner.right;
}
} // namespace

void window_exclude_dirty(SCREEN_REC *s)
{
    if (!s || (s->attribute & A_BLANK))
        return;
    ViewRect r = screen_display_rect(s);
    DISPLAY_LINES &l = dlines();
    // Only a range end that lies inside the window is moved out of it. For a window in columns 10
    // to 40, dirty 20 to 60 becomes 41 to 60, and 15 to 30 becomes 41 to 9, which is empty because
    // last is below first. A range that encloses the window, such as 5 to 60, stays whole.
    for (int line = std::max(r.top, 0); line <= r.bottom && line < dgeo().status_line; ++line) {
        if (l.first_dirty[line] >= r.left && l.first_dirty[line] <= r.right)
            l.first_dirty[line] = static_cast<uint8_t>(std::min(r.right + 1, int{DIRTY_CLEAN}));
        if (l.last_dirty[line] >= r.left && l.last_dirty[line] <= r.right)
            l.last_dirty[line] = static_cast<uint8_t>(std::max(r.left - 1, 0));
    }
    // The clearing itself waits for window_deferred_refresh(), which looks for this flag when
    // exposure_pending is set.
    s->flags |= SF_EXPOSE;
    dterm().exposure_pending = 1;
}

void exposure_full_check()
{
    TermState &t = dterm();
    const DisplayGeometry &g = dgeo();
    t.exposure_pending = 0;
    ViewRect whole{0, 0, g.status_line - 1, g.columns - 1};
    for (SCREEN_REC *s = stack_top(); s; s = s->below) {
        if (!(s->flags & SF_EXPOSE))
            continue;
        if (plain_background(s->attribute) && covers(screen_display_rect(s), whole)) {
            // One full clear serves this window and those below it. Where the status line is part
            // of the display it is wiped too, so it is marked for repainting.
            display_clear_reset();
            if (!g.separate_status)
                sm_inval_span(g.status_line, 0, g.columns);
            for (SCREEN_REC *w = s; w; w = w->below)
                w->flags &= ~SF_EXPOSE;
            return;
        }
        // Set again for each exposed window that a full clear does not settle; a later full clear
        // further down leaves it set, because the windows above still need their own clearing.
        t.exposure_pending = 1;
    }
}

void window_deferred_refresh()
{
    TermState &t = dterm();
    if (t.suspended || !t.exposure_pending)
        return;
    exposure_full_check();
    SCREEN_REC *stack[STACK_MAX];
    int n = stack_bottom_up(stack, STACK_MAX);
    // Working from the bottom up lets the clear of a higher window land on top of that of a lower
    // one.
    for (int i = 0; i < n; ++i) {
        SCREEN_REC *s = stack[i];
        if (!(s->flags & SF_EXPOSE))
            continue;
        ViewRect r = screen_display_rect(s);
        bool hidden = false;
        // A window counts as hidden only if one single higher window covers it entirely; it then
        // needs neither a clear nor a full refresh.
        for (int j = i + 1; j < n && !hidden; ++j)
            hidden = covers(screen_display_rect(stack[j]), r);
        if (!hidden) {
            ViewRect c{std::max(r.top, 0), std::max(r.left, 0), std::min(r.bottom, dgeo().status_line - 1),
                       std::min(r.right, dgeo().columns - 1)};
            // When the terminal cannot clear the area, or nothing is left after clamping, the
            // window is flagged to be painted in full instead.
            if (c.top > c.bottom || c.left > c.right || !rect_clear(c, s->attribute))
                s->flags |= SF_FULL_REFRESH;
        }
        s->flags &= ~SF_EXPOSE;
    }
    t.exposure_pending = 0;
}
