/*
 * cvis.cpp - the cursor-position display: while on, the key wait's timeout
 * hook writes "row,col" at the right end of the message section, and the
 * status-line function writes it again before every status-line output.
 */
#include <cstdio>

#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/video.h"
#include "winstack.h"

namespace {
enum { VC_POSITION_INTERVAL = 36, SLOT_TIMEOUT = 13, SLOT_STATUS_FUNCTION = 14 };
enum { POSITION_WIDTH = 7, POSITION_FROM_END = 8, STOP_THIS_WAIT = -1 };

struct CursorVisState {
    int interval = 0;            /* tenths of a second; 0 while off */
    bool saved = false;          /* a timeout hook was installed before */
    FNC_ENTRY saved_hook{};      /* that hook */
    int last_line = -1;          /* cursor position last written */
    int last_column = -1;
    char text[32] = "000,000";   /* the position text last written */
    bool writing = false;        /* the status-line function is running */
};

CursorVisState &cv()
{
    static CursorVisState s;
    return s;
}

int position_column() { return display_columns() - POSITION_FROM_END; }

void position_write(const char *text) { sm_msg(position_column(), POSITION_WIDTH, text); }

/* The timeout hook: runs at most once per key wait. */
int position_writer()
{
    CursorVisState &c = cv();
    if (SCREEN_REC *s = stack_top()) {
        sm_cursor_recompute(s);
        if (s->cursor_line != c.last_line || s->cursor_column != c.last_column) {
            c.last_line = s->cursor_line;
            c.last_column = s->cursor_column;
            std::snprintf(c.text, sizeof c.text, "%3d,%3d", c.last_line + 1, c.last_column + 1);
            position_write(c.text);
        }
    }
    return STOP_THIS_WAIT;
}

/* The status-line function: the position again, then the usual output. */
int status_function()
{
    CursorVisState &c = cv();
    if (!c.writing) {
        c.writing = true;
        position_write(c.text);
        c.writing = false;
    }
    return 0;
}

void slot_set(int slot, const FNC_ENTRY *row)
{
    FNC_ENTRY copy = row ? *row : FNC_ENTRY{};
    int count = row ? 1 : 0;
    sm_install(slot, row ? &copy : nullptr, &count);
}

int interval_of_video()
{
    const unsigned char *p = video_entry(VC_POSITION_INTERVAL);
    size_t n = p ? video_entry_size(VC_POSITION_INTERVAL) : 0;
    int value = 0;
    for (size_t i = 0; i < n && p[i] >= '0' && p[i] <= '9' && value < 255; ++i)
        value = value * 10 + (p[i] - '0');
    return value > 255 ? 255 : value;
}
} // namespace

extern "C" void sm_c_vis(int on)
{
    CursorVisState &c = cv();
    if (on) {
        int interval = interval_of_video();
        const FNC_ENTRY *hook = install_slot(SLOT_TIMEOUT);
        if (!hook || hook->func != reinterpret_cast<sm_func_t>(position_writer)) {
            c.saved = hook != nullptr;
            c.saved_hook = hook ? *hook : FNC_ENTRY{};
        }
        if (!interval)
            return;
        c.interval = interval;
        FNC_ENTRY writer{nullptr, reinterpret_cast<sm_func_t>(position_writer), 0, 0,
                         static_cast<unsigned char>(interval), 0};
        slot_set(SLOT_TIMEOUT, &writer);
        FNC_ENTRY status{nullptr, reinterpret_cast<sm_func_t>(status_function), 0, 0, 0, 0};
        slot_set(SLOT_STATUS_FUNCTION, &status);
        c.last_line = c.last_column = -1;
        position_writer();
        return;
    }
    if (c.interval) {
        slot_set(SLOT_TIMEOUT, nullptr);
        slot_set(SLOT_STATUS_FUNCTION, nullptr);
        position_write("");
    }
    slot_set(SLOT_TIMEOUT, c.saved ? &c.saved_hook : nullptr);
    c.interval = 0;
}

void cursor_vis_reset() { cv() = CursorVisState{}; }
