/*
 * winstack.cpp - window-stack walks, visible rectangles and the hooks of the
 * window system and the mouse.
 */
#include "winstack.h"

#include "korv/display/dispcells.h"
#include "korv/foundation/fcells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"

// Gives the visible part of a screen, which is the whole screen when no viewport is set, and
// shifts it by the origin for display coordinates. The stack is walked through the below links
// from its top, and hook calls answer 0 when no hook is installed.
ViewRect screen_view(const SCREEN_REC *s)
{
    if (s->vp_top == NO_VIEWPORT)
        return {0, 0, s->lines - 1, s->columns - 1};
    return {s->vp_top, s->vp_left, s->vp_bottom, s->vp_right};
}

ViewRect screen_display_rect(const SCREEN_REC *s)
{
    ViewRect v = screen_view(s);
    return {v.top + s->origin_line, v.left + s->origin_column, v.bottom + s->origin_line,
            v.right + s->origin_column};
}

SCREEN_REC *stack_top()
{
    return window_state().display_top;
}

int stack_bottom_up(SCREEN_REC **out, int max)
{
    SCREEN_REC *tmp[STACK_MAX];
    int n = 0;
    for (SCREEN_REC *s = stack_top(); s && n < STACK_MAX; s = s->below)
        tmp[n++] = s;
    // The cut drops windows from the bottom of the stack: with A, B, C from the top and a max of
    // 2, out receives B, then A.
    if (n > max)
        n = max;
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

bool ws_hook_on() { return foundation_cells().ws_hook != nullptr; }

int ws_request(int request, int value, void *data)
{
    ws_hook_fn h = foundation_cells().ws_hook;
    return h ? h(request, value, data) : 0;
}

bool mouse_hook_on() { return display_cells().mouse_hook != nullptr; }

int mouse_tell(int operation, void *data)
{
    auto h = display_cells().mouse_hook;
    return h ? h(operation, data) : 0;
}
