/*
 * keywait.cpp - waiting for a key: the display is brought up to date, the
 * cursor placed, and the wait sliced so that timeouts, timer functions,
 * pool timers and field timers run on time.
 */
#include "inputstate.h"
#include "keyinput.h"
#include "keyseq.h"
#include "keystack.h"
#include "keytimers.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/display/display_install.h"
#include "korv/display/window.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/keys.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/termout.h"
#include "korv/model/modelstate.h"

namespace {

/* Last keys of the data-entry loop after which the cursor stays put. */
enum { CURSOR_HOLD_FIRST = 4128, CURSOR_HOLD_LAST = 4159 };
/* Device display control: move the cursor. */
enum { VC_CURSOR_MOVE = 12 };

bool cursor_held()
{
    int key = input_state().last_key;
    return key >= CURSOR_HOLD_FIRST && key <= CURSOR_HOLD_LAST && wait_state().cursor_line >= 0;
}

/* Brings the display up to date; answers a source that became ready. */
int refresh_for_wait(int first)
{
    /* A window smaller than its screen shows the field the cursor is on. */
    if (SCREEN_REC *current = model().current_screen)
        sm_viewport_follow_cursor(current);
    if (display_wait_refresh())
        if (int source = key_source_ready(first, 0))
            return source;
    mouse_key_hook(MOUSE_SHOW, 0);
    if (!cursor_held())
        cursor_show();
    return 0;
}

} // namespace

int key_wait(int first, int interval)
{
    int source = key_source_ready(first, 0);
    if (source || interval == 0)
        return source;
    timeouts_start();
    for (;;) {
        if ((source = refresh_for_wait(first)))
            return source;
        int slice = timeouts_slice(interval);
        source = key_source_ready(first, slice);
        bool bar_active = char_menu_open() != 0;
        if (!(key_inxform() && bar_active)) {
            int pushed = key_stack_count();
            timeouts_process(slice, source != 0);
            if (!source && key_stack_count() > pushed)
                source = SRC_PUSHBACK;
        }
        if (source)
            return source;
        if (interval != -1) {
            /* A wait without a slice limit has already answered. */
            interval -= slice < 0 ? interval : slice;
            if (interval <= 0)
                return 0;
        }
    }
}

int key_wait_any(int interval, int for_input)
{
    for (;;) {
        if (key_delivered_waiting())
            return 1;
        int source = key_wait(SRC_ALL, interval);
        if (!source)
            return 0;
        if (key_fetch(source, for_input))
            return 1;
    }
}

extern "C" int sm_keyhit(int interval) { return key_wait_any(interval, 0); }

void cursor_show()
{
    int line = 0, column = 0;
    if (cursor_target_current(&line, &column) == 0)
        cursor_place(line, column);
    display_output_flush();
}

void cursor_place_forget() { wait_state().cursor_line = -1; }

void cursor_place(int line, int column)
{
    ws_hook_fn ws = foundation_cells().ws_hook;
    if (!ws) {
        int lines = 0, columns = 0;
        display_size_get(&lines, &columns);
        if (lines > 0 && line > lines - 1)
            line = lines - 1;
        if (columns > 0 && column > columns - 1)
            column = columns - 1;
    }
    if (column < 0)
        column = 0;
    WaitState &w = wait_state();
    if (line == w.cursor_line && column == w.cursor_column)
        return;
    if (ws) {
        int position[2] = {line, column};
        ws(WSR_CURSOR_MOVED, 0, position);
    } else if (device_driver_fn driver = term_out_state().driver) {
        int position[2] = {line, column};
        driver(DEV_CONTROL, VC_CURSOR_MOVE, position);
    }
    w.cursor_line = line;
    w.cursor_column = column;
}
