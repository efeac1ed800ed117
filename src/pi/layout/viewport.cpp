/*
 * viewport.cpp - window states and the arithmetic of scrolling and
 * placing windows. Offsets are pixels of the canvas.
 */
#include "viewport.h"

#include <algorithm>

#include "korv/platformops.h"
#include "piscreen.h"
#include "pistate.h"

namespace {

// Reads and stores a screen's window state and does the one-axis arithmetic for scrolling and
// placing a window. Reading asks the platform for position, client size and scroll offset; storing
// writes to the screen's record and to the shared pi_state(). The remaining functions work on
// plain integers, so a caller runs them once per axis and applies the result itself.
int ceil_div(int64_t a, int64_t b) { return b > 0 ? static_cast<int>((a + b - 1) / b) : 0; }

int16_t cut(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

} // namespace

int sm_pi_window_state_get(WINDOW_STATE *state)
{
    // Without a windowed screen the caller's struct stays untouched; after this check every field
    // is written, with defaults for each query that failed, even though the result is then
    // WINDOW_STATE_UNREAD.
    PI_SCREEN *ps = state ? sm_pi_screen_of_screen(state->screen) : nullptr;
    if (!ps || !(ps->flags & PS_WINDOW))
        return WINDOW_STATE_UNREAD;
    bool failed = false;
    PI_XY_REQ position{ps, 0, 0};
    if (pi_platform(PO_WINDOW_POSITION, 1, &position) != 0) {
        position.x = position.y = 0;
        failed = true;
    }
    PI_XY_REQ size{ps, 1, 1};
    if (pi_platform(PO_CLIENT_SIZE, 0, &size) != 0) {
        size.x = size.y = 1;
        failed = true;
    }
    PI_XY_REQ scroll{ps, 0, 0};
    if (pi_platform(PO_SCROLL_POSITION, 0, &scroll) != 0) {
        scroll.x = scroll.y = 0;
        failed = true;
    }
    state->x = position.x;
    state->y = position.y;
    state->width = size.x;
    state->height = size.y;
    state->scroll_x = scroll.x;
    state->scroll_y = scroll.y;
    return failed ? WINDOW_STATE_UNREAD : 0;
}

int sm_pi_window_state_set(const WINDOW_STATE *state)
{
    if (!state || !state->screen)
        return PI_NO_RECORD;
    if (PI_SCREEN *ps = sm_pi_screen_of_screen(state->screen))
        ps->saved_state = *state;
    // Kept even when the screen has no PI_SCREEN. Values saturate to 16 bits here, so 40000
    // becomes 32767, while saved_state above keeps the uncut ones.
    pi_state().remembered = PI_REMEMBERED_STATE{state->screen->screen_id, cut(state->x), cut(state->y),
                                                cut(state->width), cut(state->height), cut(state->scroll_x),
                                                cut(state->scroll_y)};
    return 0;
}

bool pi_scroll_into_view(int o0, int client, int start, int end, int *offset)
{
    // o0 cancels out: a is start - *offset, b is *offset + client - end. With client 100, offset
    // 50 and target [140, 170), a = 90 and b = -20, so the offset moves by 20 to 70. A target
    // overlapping both ends moves nothing.
    int moved = *offset - o0;
    int a = start - o0 - moved;
    int b = o0 + client - end + moved;
    if (a < 0 && b > 0)
        *offset -= std::min(-a, b);
    else if (a > 0 && b < 0)
        *offset += std::min(a, -b);
    else
        return false;
    return true;
}

int pi_clamp_to_viewport(int offset, int canvas, int client, int first, int cells)
{
    if (cells <= 0)
        return offset;
    // Canvas 805, 80 cells, first 3: offsets 31 to 40 stay, others become 31. The canvas end is
    // applied afterwards and wins over the cell.
    int s = ceil_div(static_cast<int64_t>(canvas) * first, cells);
    if (offset < s || offset >= ceil_div(static_cast<int64_t>(canvas) * (first + 1), cells))
        offset = s;
    if (client < canvas && offset + client > canvas)
        offset = canvas - client;
    return offset;
}

int pi_scroll_target(int canvas, int client, int first, int cells, int cell)
{
    int t = cells > 0 ? ceil_div(static_cast<int64_t>(canvas) * first, cells) : 0;
    if (t > 0 && canvas - t < client)
        t = client < canvas ? canvas - client : 0;
    t = std::max(t, cell * first);
    // For the same canvas with 10-pixel cells, t is 31 and rounds down to 30. As cell * first is
    // itself a multiple of cell, rounding cannot go below it.
    return cell > 0 ? t - t % cell : t;
}

int pi_window_place(int wanted, int area, int client, int border, bool centre, bool shown)
{
    int at = wanted;
    if (centre)
        at = (area - client) / 2;
    else if (!shown)
        at = std::min(at, area - client - border);
    else
        at = std::max(std::min(at, area - KEEP_REACHABLE), KEEP_REACHABLE - client - border);
    // Applied last, so a window larger than the area starts at 0.
    return std::max(at, 0);
}
