/*
 * statusline.cpp - status-line changes gathered as one span of columns
 * per status line between two flushes: two changes before a flush send
 * the union of both.
 */
#include "statusline.h"

#include <algorithm>

#include "korv/display/status.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "linecache.h"
#include "piscreen.h"
#include "pistate.h"
#include "workq.h"

namespace {

// Each change compares the current status line with a cached copy and widens a span of changed
// columns, held in the screen's record or in the global state. The send hands the span to the
// platform and empties it once taken. sm_pi_status_line_changed gathers, sm_pi_status_line_send
// sends one span, and sm_pi_status_line_refresh sends the waiting ones at once and asks for the
// lines to be shown.
const char *display_chars() { return reinterpret_cast<const char *>(status_line_chars()); }
const int32_t *display_attributes() { return reinterpret_cast<const int32_t *>(status_line_attrs()); }

PI_STATUS_SOURCE &source()
{
    static PI_STATUS_SOURCE s{display_chars, display_attributes};
    return s;
}

// A closed record may still carry PS_WINDOW while it waits to be freed, so both flags are tested.
bool has_window(const PI_SCREEN *s) { return s && (s->flags & PS_WINDOW) && !(s->flags & PS_CLOSED); }

/* The columns that changed since the line was last seen join the span. */
void grow(PI_STATUS_SPAN &span)
{
    if (!span.cache)
        span.cache = sm_pi_line_cache_new();
    int count = 0;
    int first = span.cache ? sm_pi_line_cache_update(span.cache, source().chars(), source().attributes(), &count) : -1;
    if (first < 0) {
        span.first = span.count = 0;
        return;
    }
    if (count <= 0)
        return;
    if (span.count <= 0) {
        span.first = first;
        span.count = count;
        return;
    }
    // Columns 3 to 6 (first 3, count 4) joined with 10 to 11 (first 10, count 2) give end 12,
    // first 3 and count 9; the unchanged columns between are sent too.
    int end = std::max(span.first + span.count, first + count);
    span.first = std::min(span.first, first);
    span.count = end - span.first;
}

} // namespace

int sm_pi_status_line_changed(int flag)
{
    PI_STATE &st = pi_state();
    if (flag != 0 || !(st.options.flags & PIO_STATUS_PER_WINDOW)) {
        grow(st.status);
        return 0;
    }
    PI_SCREEN *ps = sm_pi_screen_of_screen(model().current_screen);
    // The span grows after the work is queued. If queuing fails the cache is not updated either,
    // so the next change still finds these columns different.
    if (!ps || sm_pi_screen_queue_work(ps, WK_STATUS) != 0)
        return 0;
    grow(ps->status);
    return 0;
}

void sm_pi_status_line_send(PI_SCREEN *screen)
{
    PI_STATUS_SPAN &span = screen ? screen->status : pi_state().status;
    if (!span.cache || span.count <= 0)
        return;
    PI_STATUS_REQ req{screen, &span};
    /* a refused line stays for the next send */
    if (pi_platform(PO_STATUS_LINE, screen ? 1 : 0, &req) == 0)
        span.first = span.count = 0;
}

int sm_pi_status_line_refresh()
{
    for (SCREEN_REC *s = model().current_screen; s; s = s->below) {
        PI_SCREEN *ps = sm_pi_screen_of_screen(s);
        // A screen without queued status work has nothing to send in this pass.
        if (!ps || !pi_work_find(ps, WK_STATUS))
            continue;
        // Dropped because the send happens here; the flush need not repeat it.
        pi_work_drop(ps, WK_STATUS);
        if (has_window(ps))
            sm_pi_status_line_send(ps);
    }
    sm_pi_status_line_send(nullptr);
    if (pi_state().options.flags & PIO_STATUS_PER_WINDOW)
        for (SCREEN_REC *s = model().current_screen; s; s = s->below)
            if (PI_SCREEN *ps = sm_pi_screen_of_screen(s); has_window(ps))
                pi_platform(PO_STATUS_LINE_SHOW, 0, ps);
    return pi_platform(PO_STATUS_LINE_SHOW, 0, nullptr);
}

void pi_status_span_free(PI_STATUS_SPAN *span)
{
    if (!span)
        return;
    // The span itself belongs to its holder and is reset to empty, so a later change can start it
    // again with a new cache.
    sm_pi_line_cache_free(span->cache);
    *span = PI_STATUS_SPAN{};
}

void pi_status_source_set(const PI_STATUS_SOURCE *s)
{
    // The two function pointers are copied, so the caller's struct need not outlive the call.
    source() = s ? *s : PI_STATUS_SOURCE{display_chars, display_attributes};
}
