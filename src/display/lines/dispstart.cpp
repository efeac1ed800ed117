/*
 * dispstart.cpp - the display's part of run-time start and reset: the line
 * buffers sized from the video file, the status and message lines emptied,
 * and the terminal cleared with every line marked for repainting.
 */
#include "dispstate.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "korv/display/display.h"
#include "korv/display/dispstart.h"
#include "korv/display/status.h"

void display_run_buffers() { display_init(); }

void display_run_start()
{
    dterm().display_active = 1;
    sm_setbkstat("", NORMAL_ATTR);
    sm_d_msg_line("", NORMAL_ATTR);
}

void display_run_clear()
{
    if (dterm().suspended)
        return;
    display_physical_clear();
    /* The terminal is blank now: whatever the buffers say must go out again. */
    DISPLAY_LINES &l = dlines();
    const DisplayGeometry &g = dgeo();
    for (int line = 0; line <= g.status_line; ++line) {
        l.first_dirty[line] = 0;
        l.last_dirty[line] = static_cast<uint8_t>(std::max(g.columns - 1, 0));
    }
    l.stack_changed = 1;
    std::memset(l.status_chars, ' ', sizeof l.status_chars);
    std::fill(std::begin(l.status_attrs), std::end(l.status_attrs), NORMAL_ATTR);
    sb_layout_create();
    sm_d_msg_line("", NORMAL_ATTR);
}

void display_run_stop()
{
    dterm().display_active = 0;
    sm_setbkstat("", NORMAL_ATTR);
    sm_d_msg_line("", NORMAL_ATTR);
}

void display_output_attribute_reset() { sm_cur_attr_set(NORMAL_ATTR); }
