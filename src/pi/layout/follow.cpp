/*
 * follow.cpp - following the cursor on a pixel display. The target is the
 * element under the cursor (its rectangle from the platform), or the
 * cursor's cell when it has no window of its own.
 */
#include "follow.h"

#include "focus.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "viewport.h"

#include <algorithm>

namespace {

PI_FOLLOW &follow() { return pi_state().follow; }

/* Armed by a resize, a focus change or an internal event since the last
   flush. */
bool armed() { return (follow().flags & FOLLOW_ARMED) || pi_state().work.cursor.follow_cursor; }

SCREEN_REC *screen_by_id(int32_t id)
{
    for (SCREEN_REC *s = model().current_screen; s; s = s->below)
        if (s->screen_id == id)
            return s;
    return nullptr;
}

struct Rect {
    int x0, y0, x1, y1; /* end exclusive */
};

/* The pixel rectangle to bring into view; false when there is none. */
bool target_of(PI_SCREEN *ps, SCREEN_REC *s, int canvas_w, int canvas_h, Rect *r)
{
    FIELD_REC *f = s->cur_field;
    FIELD_REC *base = pi_base_field(f);
    PI_ELEMENT *e = base ? sm_pi_element_of_field(base) : nullptr;
    if (e && e->kind != PK_NO_WINDOW) {
        PI_SIZE_REQ size{e, 0, 0};
        PI_XY_REQ at{e, 0, 0};
        if (pi_platform(PO_ELEMENT_SIZE, 0, &size) != 0 || pi_platform(PO_ELEMENT_POSITION, 0, &at) != 0)
            return false;
        *r = Rect{at.x, at.y, at.x + size.width, at.y + size.height};
        return r->x1 > 0 && r->y1 > 0;
    }
    int cw = ps->cell_width, ch = ps->cell_height;
    *r = Rect{s->cursor_column * cw, s->cursor_line * ch, std::min((s->cursor_column + 1) * cw, canvas_w),
              std::min((s->cursor_line + 1) * ch, canvas_h)};
    return r->x1 > 0 && r->y1 > 0;
}

} // namespace

int sm_pi_follow_cursor_request(const PI_VIEWPORT *viewport)
{
    PI_FOLLOW &f = follow();
    if (!viewport || !viewport->screen || !armed())
        return 0;
    f.flags |= FOLLOW_PENDING;
    f.field_no = 0;
    f.screen_id = viewport->screen->screen_id;
    f.viewport = *viewport;
    return 0;
}

void sm_pi_follow_cursor()
{
    PI_FOLLOW &f = follow();
    if (!(f.flags & FOLLOW_PENDING) || !armed())
        return;
    PI_FOLLOW request = f;
    f = PI_FOLLOW{};
    pi_state().work.cursor.follow_cursor = false;
    SCREEN_REC *s = screen_by_id(request.screen_id);
    PI_SCREEN *ps = s ? sm_pi_screen_of_screen(s) : nullptr;
    if (!ps || !(ps->flags & PS_WINDOW))
        return;
    PI_XY_REQ canvas{ps, 0, 0}, client{ps, 0, 0}, scroll{ps, 0, 0};
    if (pi_platform(PO_CANVAS_SIZE, 0, &canvas) != 0 || pi_platform(PO_CLIENT_SIZE, 0, &client) != 0 ||
        pi_platform(PO_SCROLL_POSITION, 0, &scroll) != 0)
        return;
    int o0[2] = {-scroll.x, -scroll.y};
    int offset[2] = {o0[0], o0[1]};
    int clients[2] = {client.x, client.y};
    int canvases[2] = {canvas.x, canvas.y};
    int firsts[2] = {request.viewport.first_column, request.viewport.first_line};
    int cells[2] = {s->columns, s->lines};
    Rect t{};
    if (!target_of(ps, s, canvas.x, canvas.y, &t)) {
        for (int k : {0, 1})
            offset[k] = pi_clamp_to_viewport(offset[k], canvases[k], clients[k], firsts[k], cells[k]);
    } else {
        int starts[2] = {t.x0, t.y0}, ends[2] = {t.x1, t.y1};
        for (int k : {0, 1})
            pi_scroll_into_view(o0[k], clients[k], starts[k], ends[k], &offset[k]);
    }
    if (offset[0] == o0[0] && offset[1] == o0[1])
        return;
    PI_XY_REQ to{ps, static_cast<int16_t>(offset[0]), static_cast<int16_t>(offset[1])};
    pi_platform(PO_WINDOW_SCROLL, 0, &to);
}
