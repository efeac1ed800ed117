/*
 * geomreq.cpp - a screen's viewport changed (request 770) or its window
 * opened: the screen's geometry work is queued with a copy of the
 * viewport, the latest request replacing an earlier one.
 */
#include "geometry.h"
#include "korv/model/screen.h"
#include "piscreen.h"
#include "pistate.h"
#include "workq.h"

namespace {

enum : uint32_t { SCREEN_DESIGN = 0x8000 };

/* A follow-cursor request waiting for the screen is dropped: the geometry
   work places the window itself. */
void follow_cancel(const SCREEN_REC *s)
{
    PI_FOLLOW &f = pi_state().follow;
    if ((f.flags & FOLLOW_PENDING) && s && f.screen_id == s->screen_id)
        f.flags &= ~FOLLOW_PENDING;
}

} // namespace

int pi_geometry_request(PI_SCREEN *ps, const PI_VIEWPORT &viewport)
{
    if (sm_pi_screen_queue_work(ps, WK_GEOMETRY) != 0)
        return PI_NOMEM;
    PI_WORK *work = pi_work_find(ps, WK_GEOMETRY);
    SCREEN_REC *s = ps->screen;
    auto *req = static_cast<PI_GEOMETRY_REQ *>(pi_alloc(sizeof(PI_GEOMETRY_REQ)));
    if (req) {
        req->next_id = s && s->below ? s->below->screen_id : 0;
        req->viewport = viewport;
        req->shown = (ps->flags & PS_WINDOW) && s && !(s->flags & SCREEN_DESIGN) ? 1 : 0;
        req->centre = 0;
    }
    /* without memory the item keeps no request: only a pending size is applied */
    pi_free(work->data);
    work->data = req;
    return 0;
}

int sm_pi_screen_scroll_request(const PI_VIEWPORT *viewport)
{
    SCREEN_REC *s = viewport ? viewport->screen : nullptr;
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    if (!ps || (ps->flags & PS_SYNCING))
        return 0;
    pi_geometry_request(ps, *viewport);
    follow_cancel(s);
    return 0;
}
