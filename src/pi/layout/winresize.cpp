/*
 * winresize.cpp - the reaction to a window the user sized: the new client
 * size becomes the size asked for, the objects that resize with the window
 * take the change, and the screen is given the lines and columns the
 * client now shows. A hook in front of the core hears the bracket
 * 3093 (1 before, 0 after).
 */
#include "winresize.h"

#include <algorithm>

#include "geometry.h"
#include "korv/display/window.h"
#include "korv/display/winops.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "piscreen.h"
#include "pistate.h"
#include "resize.h"
#include "workq.h"

void sm_pi_screen_resized(PI_SCREEN *ps)
{
    if (!ps || !ps->screen || (ps->flags & PS_CLOSED))
        return;
    SCREEN_REC *s = ps->screen;
    PI_XY_REQ client{ps, 0, 0}, canvas{ps, 0, 0};
    if (pi_platform(PO_CLIENT_SIZE, 0, &client) != 0 || pi_platform(PO_CANVAS_SIZE, 0, &canvas) != 0)
        return;
    int columns = s->columns, lines = s->lines;
    ws_request(WSR_RESIZE_END, 1, s);
    ps->requested_width = client.x;
    ps->requested_height = client.y;
    int old_width = ps->window_width > 0 ? ps->window_width : client.x;
    int old_height = ps->window_height > 0 ? ps->window_height : client.y;
    sm_pi_resize_screen(ps, old_height, old_width, client.y, client.x);
    sm_pi_screen_repaint_request(s);
    ps->flags |= PS_SYNCING;
    int new_columns = canvas.x > 0 ? std::max(1, client.x * columns / canvas.x) : columns;
    int new_lines = canvas.y > 0 ? std::max(1, client.y * lines / canvas.y) : lines;
    sm_window_resize(s, new_lines, new_columns);
    sm_pi_screen_viewport_update(ps);
    pi_state().follow.flags |= FOLLOW_ARMED;
    ps->flags &= ~PS_SYNCING;
    ps->marks |= PSM_SIZE_PENDING;
    sm_pi_screen_queue_work(ps, WK_GEOMETRY);
    ws_request(WSR_RESIZE_END, 0, s);
}
