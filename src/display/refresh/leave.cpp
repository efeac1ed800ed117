/*
 * leave.cpp - full repaints, lending the terminal to another program and
 * taking it back, running a command, and resizing the display.
 */
#include "dispstate.h"

#include <algorithm>

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"
#include "korv/model/modelstate.h"
#include "winstack.h"

namespace {
// With sizes up to 254, line and column numbers fit the byte-sized fields and stay below 255, the
// value cursor.cpp uses for no cursor.
enum { MAX_SIZE = 254 };

void all_lines_clean()
{
    for (int line = 0; line <= dgeo().status_line; ++line)
        sm_line_clean(line);
}
} // namespace

int display_is_active() { return dterm().display_active; }

// The previous value is returned so that a caller can put it back afterwards.
int display_active_set(int active)
{
    int old = dterm().display_active;
    dterm().display_active = active ? 1 : 0;
    return old;
}

int display_suspend(int on)
{
    int old = dterm().suspended;
    dterm().suspended = on;
    return old;
}

extern "C" void sm_rescreen(void)
{
    SCREEN_REC *s = stack_top();
    // The position is saved before the clear and written back after the recompute, so a repaint
    // leaves the cursor fields as they were.
    int row = s ? s->cursor_line : 0, col = s ? s->cursor_column : 0;
    display_clear_reset();
    if (s) {
        sm_cursor_recompute(s);
        s->cursor_line = static_cast<uint8_t>(row);
        s->cursor_column = static_cast<uint8_t>(col);
    }
    DISPLAY_LINES &l = dlines();
    for (int line = 0; line <= dgeo().status_line; ++line) {
        l.first_dirty[line] = 0;
        l.last_dirty[line] = static_cast<uint8_t>(std::max(dgeo().columns - 1, 0));
    }
    // Makes compose_windows() start from the bottom window, since a repaint needs the lower
    // windows as well.
    l.stack_changed = 1;
}

extern "C" void sm_leave(void)
{
    TermState &t = dterm();
    // With the window-system hook on or output suspended, the device is left alone and only the
    // state flag changes; sm_return() mirrors this.
    if (ws_hook_on() || t.suspended) {
        t.display_active = 0;
        return;
    }
    mouse_tell(MOUSE_OP_SUSPEND, nullptr);
    SCREEN_REC *s = stack_top();
    int row = 0, col = 0;
    if (s) {
        s->flags |= SF_CURSOR_MOVED;
        sm_cursor_recompute(s);
        row = s->cursor_line;
        col = s->cursor_column;
    }
    display_clear_reset();
    t.cursor_shown = 0;
    cursor_place_current();
    display_cursor_move(0, 0);
    sm_cur_attr_set(NORMAL_ATTR);
    // The other program gets a visible cursor, whatever the top window wanted. The reset has to go
    // out before the device is closed.
    display_device(DEV_CONTROL, DC_CURSOR_ON, nullptr);
    display_device(DEV_CONTROL, DC_RESET, nullptr);
    display_device(DEV_CLOSE, 0, nullptr);
    if (s) {
        s->cursor_line = static_cast<uint8_t>(row);
        s->cursor_column = static_cast<uint8_t>(col);
    }
    t.display_active = 0;
    // Pending dirty ranges and exposures are dropped, so no later flush acts on changes from
    // before the terminal was given up.
    all_lines_clean();
    for (SCREEN_REC *w = stack_top(); w; w = w->below)
        w->flags &= ~SF_EXPOSE;
    t.exposure_pending = 0;
}

extern "C" void sm_return(void)
{
    TermState &t = dterm();
    if (ws_hook_on() || t.suspended) {
        t.display_active = 1;
        return;
    }
    display_device(DEV_OPEN, 0, nullptr);
    display_device(DEV_CONTROL, DC_INIT, nullptr);
    // The values -1 match no real position, shape or visibility, so the next
    // cursor_place_current() sends them afresh instead of trusting what the other program left
    // behind. No line is marked dirty here; sm_rescreen() does that.
    t.cursor_line = t.cursor_column = -1;
    t.last_shape = -1;
    t.cursor_shown = -1;
    dlines().stack_changed = 1;
    t.display_active = 1;
    mouse_tell(MOUSE_OP_RESUME, nullptr);
}

int display_run_command(const char *text)
{
    return display_device(DEV_RUN_COMMAND, dterm().display_active, const_cast<char *>(text));
}

extern "C" int sm_resize(int lines, int columns)
{
    if (lines < 1 || lines > MAX_SIZE || columns < 1 || columns > MAX_SIZE)
        return -1;
    DisplayGeometry &g = dgeo();
    int old_L = g.status_line, old_columns = g.columns;
    g.phys_lines = lines;
    // L becomes the number of window lines and also the index of the status line. With 24 lines,
    // no reserved lines and no VC_STATUS_LINE entry it is 23; if bit 0x02 is set without 0x01, two
    // more lines go and it is 21.
    int L = lines;
    const unsigned char *reserved = video_entry(VC_RESERVED);
    if (reserved && *reserved && video_entry_size(VC_RESERVED) > 2 && (reserved[2] & 0x02))
        L = (reserved[2] & 0x01) ? lines - 1 : lines - 2;
    const unsigned char *sep = video_entry(VC_STATUS_LINE);
    if (!sep || !*sep)
        L -= 1;
    L = std::max(L, 0);
    int pos = option_value(SMSGPOS_OPT);
    // A status line that stood at the old bottom follows to the new one, and a position beyond the
    // new bottom is pulled back. Going from old_L 23 to L 42, position 24 becomes 43, while
    // position 1 stays.
    if (pos == old_L + 1 || pos > L + 1)
        sm_option(SMSGPOS_OPT, L + 1);
    video_set_size(lines, columns, L);
    display_init();
    DISPLAY_LINES &l = dlines();
    for (int line = 0; line < L; ++line)
        if (l.last_dirty[line] > columns - 1)
            l.last_dirty[line] = static_cast<uint8_t>(columns - 1);
    SCREEN_REC *stack[STACK_MAX];
    int n = stack_bottom_up(stack, STACK_MAX);
    // The old size is set only while the viewports are reapplied and is zero again afterwards.
    g.resized_from_lines = old_L;
    g.resized_from_columns = old_columns;
    for (int i = 0; i < n; ++i)
        viewport_reapply(stack[i]);
    g.resized_from_lines = g.resized_from_columns = 0;
    for (int line = 0; line < lines; ++line)
        sm_line_clean(line);
    // Comes last, so that the full repaint is composed from windows already fitted to the new
    // size.
    sm_rescreen();
    return 0;
}

// Resets the stored state to its defaults and sends nothing to the terminal.
void display_reset()
{
    DisplayState &s = display_state();
    s.geo = DisplayGeometry{};
    s.lines = DISPLAY_LINES{};
    s.term = TermState{};
    s.marks = DisplayMarks{};
}
