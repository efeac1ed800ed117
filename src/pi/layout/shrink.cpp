/*
 * shrink.cpp - a screen's canvas and window shrunk to what it shows: the
 * built-in queues the work, the flush carries it out once the screen's
 * other work is done.
 */
#include <algorithm>

#include "area.h"
#include "frameinset.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "workq.h"

namespace {

/* The largest right and bottom pixel edges of what the screen shows,
   from 1 by 1. */
void shown_bounds(PI_SCREEN *ps, int *right, int *bottom)
{
    int r = 1, b = 1;
    auto take = [&](void *object) {
        int16_t x = 0, y = 0, w = 0, h = 0;
        if (sm_pi_object_rect(object, 1, &x, &y, &w, &h) != 0)
            return;
        r = std::max(r, x + w);
        b = std::max(b, y + h);
    };
    SCREEN_REC *s = ps->screen;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        PI_ELEMENT *e = f ? sm_pi_element_of_field(f) : nullptr;
        if (!e || !e->field || e->kind == PK_NO_WINDOW)
            continue;
        PI_SIZE_REQ size{e, 0, 0};
        PI_XY_REQ at{e, 0, 0};
        if (pi_platform(PO_ELEMENT_SIZE, 0, &size) != 0 || pi_platform(PO_ELEMENT_POSITION, 0, &at) != 0)
            continue;
        /* the frame around the element takes room on both sides */
        int fx = 0, fy = 0;
        pi_frame_allowance(e, true, &fx, &fy);
        r = std::max(r, at.x + size.width + 2 * fx);
        b = std::max(b, at.y + size.height + 2 * fy);
    }
    for (REGION_REC *g = s->regions; g; g = g->next)
        take(g);
    for (BOX_REC *x = s->boxes; x; x = x->next)
        if (PI_GROUP *g = sm_pi_group_of(x); g && !sm_pi_group_is_hidden(g))
            take(x);
    *right = r;
    *bottom = b;
}

} // namespace

void sm_pi_win_shrink_work(PI_SCREEN *ps)
{
    if (!ps || !ps->screen || !(ps->flags & PS_WINDOW))
        return;
    int right = 1, bottom = 1;
    shown_bounds(ps, &right, &bottom);
    PI_XY_REQ canvas{ps, 0, 0}, client{ps, 0, 0};
    if (pi_platform(PO_CANVAS_SIZE, 0, &canvas) == 0 && (canvas.x != right || canvas.y != bottom))
        sm_pi_canvas_size_write(ps, right, bottom);
    if (pi_platform(PO_CLIENT_SIZE, 0, &client) == 0 && (client.x != right || client.y != bottom))
        sm_pi_window_size_write(ps, right, bottom);
    pi_platform(PO_WINDOW_SIZE_APPLY, 0, ps);
    ps->marks &= ~PSM_SIZE_PENDING;
    ps->canvas_width = static_cast<int16_t>(right);
    ps->canvas_height = static_cast<int16_t>(bottom);
}

extern "C" int sm_win_shrink(void)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(model().current_screen);
    if (!ps || sm_pi_screen_queue_work(ps, WK_SHRINK) != 0)
        return 0;
    PI_WORK *work = pi_work_find(ps, WK_SHRINK);
    if (work && !work->data) {
        auto *call = static_cast<PI_WORK_CALL *>(pi_alloc(sizeof(PI_WORK_CALL)));
        if (call) {
            call->run = sm_pi_win_shrink_work;
            work->data = call;
        }
    }
    return 0;
}
