/*
 * cursor.cpp - the terminal cursor: where it stands, whether it shows and
 * its shape for insert and overstrike; and the bell.
 */
#include "dispstate.h"

#include "korv/wsrequests.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/foundation/video.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "winstack.h"

namespace {
// A window whose cursor_line holds this value has no cursor position; target() then returns -1 and
// the cursor is not moved.
enum { NO_CURSOR_LINE = 255 };

// A null entry and one that starts with a zero byte both count as a missing capability.
bool cap_present(int i)
{
    const unsigned char *p = video_entry(i);
    return p && *p;
}

int insert_mode()
{
    return sm_inquire(I_INSMODE);
}

/* The marks' handle, or the current screen's cursor. */
int target(int *line, int *column)
{
    SCREEN_REC *s = stack_top();
    int handle_line = 0, handle_column = 0;
    // The marks' handle takes precedence over the window's cursor, so it is tried first and works
    // even when no window is open.
    if (display_marks_handle(&handle_line, &handle_column)) {
        *line = line_to_physical(handle_line);
        *column = handle_column;
        return 0;
    }
    if (!s)
        return -1;
    sm_cursor_recompute(s);
    if (s->cursor_line == NO_CURSOR_LINE)
        return -1;
    *line = line_to_physical(s->cursor_line + s->origin_line);
    // The sum is clamped to the display: with 80 columns, cursor_column 78 plus origin_column 5
    // gives 83 and becomes 79, while a negative sum becomes 0.
    int at = s->cursor_column + s->origin_column;
    int last_column = dgeo().columns - 1;
    if (at > last_column)
        at = last_column;
    *column = at < 0 ? 0 : at;
    return 0;
}

void bell_if_pending()
{
    TermState &t = dterm();
    // Requests share one flag, so several of them between two checks ring the bell once.
    if (t.bell_pending) {
        t.bell_pending = 0;
        sm_bel();
    }
}
} // namespace

extern "C" void sm_bel(void)
{
    if (cap_present(DC_BELL))
        display_device(DEV_CONTROL, DC_BELL, nullptr);
}

void display_bell_request() { dterm().bell_pending = 1; }

extern "C" void sm_c_on(void)
{
    // Nothing is sent here; cursor_visibility_update() later reads the window's flag and switches
    // the terminal.
    dterm().cursor_flag = 1;
    if (SCREEN_REC *s = stack_top())
        s->flags &= ~SF_NO_CURSOR;
}

extern "C" void sm_c_off(void)
{
    dterm().cursor_flag = 0;
    if (SCREEN_REC *s = stack_top())
        s->flags |= SF_NO_CURSOR;
}

void cursor_visibility_update()
{
    TermState &t = dterm();
    SCREEN_REC *s = stack_top();
    int wanted = s && !(s->flags & SF_NO_CURSOR) ? 1 : 0;
    int insert = insert_mode();
    if (wanted == t.cursor_shown && insert == t.last_shape)
        return;
    int control = -1;
    // With an overstrike shape, shape and visibility go out as separate controls. Without one, a
    // single control does both, so a visible cursor in insert mode uses DC_INSERT_CURSOR where the
    // terminal has it.
    if (cap_present(DC_OVERSTRIKE_CURSOR)) {
        if (insert != t.last_shape) {
            display_device(DEV_CONTROL, insert ? DC_INSERT_CURSOR : DC_OVERSTRIKE_CURSOR, nullptr);
            ws_request(WSR_CARET_MODE, insert, nullptr);
        }
        if (wanted != t.cursor_shown)
            control = wanted ? DC_CURSOR_ON : DC_CURSOR_OFF;
    } else if (!wanted) {
        // The -1 that sm_return() stores for an unknown state counts as shown, so the off control
        // is still sent.
        if (t.cursor_shown)
            control = DC_CURSOR_OFF;
    } else {
        control = insert && cap_present(DC_INSERT_CURSOR) ? DC_INSERT_CURSOR : DC_CURSOR_ON;
    }
    t.last_shape = insert;
    t.cursor_shown = wanted;
    if (control >= 0) {
        display_device(DEV_CONTROL, control, nullptr);
        ws_request(WSR_CARET_VISIBLE, wanted, nullptr);
        ws_request(WSR_CARET_MODE, insert, nullptr);
    }
}

void cursor_place_current()
{
    TermState &t = dterm();
    int line = 0, column = 0;
    if (target(&line, &column) == 0 && (line != t.cursor_line || column != t.cursor_column))
        display_cursor_move(line, column);
    // Visibility comes after the move, so a cursor being switched on appears at its new place.
    bell_if_pending();
    cursor_visibility_update();
}

int cursor_target_current(int *line, int *column)
{
    bell_if_pending();
    return target(line, column);
}
