/*
 * follow.cpp - following the cursor on a pixel display. The target is the
 * element under the cursor (its rectangle from the platform), or the
 * cursor's cell when it has no window of its own. The canvas scrolls as
 * little as brings the target into view, starting from the viewport's
 * page on an axis that has to move; a dialog window the platform does not
 * size moves on the display instead.
 */
#include "follow.h"

#include "focus.h"
#include "frameinset.h"
#include "geometry.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "viewport.h"

#include <algorithm>

namespace {

enum : uint32_t { SCREEN_DESIGN = 0x8000 };
enum { AREA_DISPLAY = 1, CLIENT_ORIGIN = 0 };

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
    int start[2], end[2]; /* end exclusive */
};

/* The pixel rectangle to bring into view; false when there is no field
   or the rectangle ends at 0. */
bool target_of(PI_SCREEN *ps, SCREEN_REC *s, const int canvas[2], const int client[2], Rect *r)
{
    FIELD_REC *base = pi_base_field(s->cur_field);
    PI_ELEMENT *e = base ? sm_pi_element_of_field(base) : nullptr;
    int cw = ps->cell_width, ch = ps->cell_height;
    *r = Rect{{s->cursor_column * cw, s->cursor_line * ch},
              {std::min((s->cursor_column + 1) * cw, canvas[0]), std::min((s->cursor_line + 1) * ch, canvas[1])}};
    if (e && e->kind != PK_NO_WINDOW) {
        PI_SIZE_REQ size{e, 0, 0};
        PI_XY_REQ at{e, 0, 0};
        if (pi_platform(PO_ELEMENT_SIZE, 0, &size) != 0 || pi_platform(PO_ELEMENT_POSITION, 0, &at) != 0)
            return false;
        Rect element{{at.x, at.y}, {at.x + size.width, at.y + size.height}};
        if (e->kind == PK_GRID_COLUMN) {
            PI_AREA_RECT_REQ cell{e, 0, 0, 0, 0};
            if (pi_platform(PO_GRID_CELL_RECT, 0, &cell) != 0)
                return false;
            *r = Rect{{cell.x, cell.y}, {cell.x + cell.width, cell.y + cell.height}};
            return r->end[0] > 0 && r->end[1] > 0;
        }
        /* the frame around it comes into view too where both fit */
        int inset[2];
        pi_frame_inset(e, &inset[0], &inset[1]);
        for (int k : {0, 1})
            if (element.end[k] - element.start[k] + 2 * inset[k] <= client[k]) {
                element.start[k] -= inset[k];
                element.end[k] += inset[k];
            }
        /* an element larger than the client shows the caret's part of it */
        PI_AREA_RECT_REQ caret{e, 0, 0, 0, 0};
        bool have_caret = false;
        for (int k : {0, 1})
            if (element.end[k] - element.start[k] > client[k]) {
                if (!have_caret && pi_platform(PO_CARET_RECT, 0, &caret) != 0)
                    continue;
                have_caret = true;
                element.start[k] = k == 0 ? caret.x : caret.y;
                element.end[k] = element.start[k] + (k == 0 ? caret.width : caret.height);
            }
        *r = element;
    } else if (!base) {
        return false;
    }
    return r->end[0] > 0 && r->end[1] > 0;
}

/* A dialog window moves on the display so that the target shows. */
void move_dialog(PI_SCREEN *ps, const Rect &t)
{
    PI_XY_REQ display{ps, 0, 0}, origin{ps, 0, 0};
    if (pi_platform(PO_AREA_SIZE, AREA_DISPLAY, &display) != 0 ||
        pi_platform(PO_WINDOW_POSITION, CLIENT_ORIGIN, &origin) != 0)
        return;
    int d[2] = {display.x, display.y}, g[2] = {origin.x, origin.y};
    bool changed = false;
    for (int k : {0, 1}) {
        int a = t.start[k] + g[k], b = d[k] - (t.end[k] + g[k]);
        int move = 0;
        if (a < 0 && b > 0)
            move = std::min(b, -a);
        else if (b < 0 && a > 0)
            move = -std::min(-b, a);
        g[k] += move;
        changed = changed || move != 0;
    }
    if (!changed)
        return;
    PI_XY_REQ to{ps, static_cast<int16_t>(g[0]), static_cast<int16_t>(g[1])};
    pi_platform(PO_WINDOW_MOVE, 0, &to);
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
    if (!ps || !(ps->flags & PS_WINDOW) || (s->flags & SCREEN_DESIGN))
        return;
    PI_XY_REQ canvas_xy{ps, 0, 0}, client_xy{ps, 0, 0}, scroll{ps, 0, 0};
    if (pi_platform(PO_CANVAS_SIZE, 0, &canvas_xy) != 0 || pi_platform(PO_CLIENT_SIZE, 0, &client_xy) != 0 ||
        pi_platform(PO_SCROLL_POSITION, 0, &scroll) != 0)
        return;
    int canvas[2] = {canvas_xy.x, canvas_xy.y}, client[2] = {client_xy.x, client_xy.y};
    Rect t{};
    bool field = target_of(ps, s, canvas, client, &t);
    if (sm_pi_screen_is_dialog_window(ps) && pi_platform(PO_DIALOG_KEEPS_SIZE, 0, ps) == 0) {
        if (field)
            move_dialog(ps, t);
        return;
    }
    int o0[2] = {-scroll.x, -scroll.y};
    int offset[2] = {o0[0], o0[1]};
    int firsts[2] = {request.viewport.first_column, request.viewport.first_line};
    int lasts[2] = {request.viewport.last_column, request.viewport.last_line};
    int cells[2] = {s->columns, s->lines};
    auto clamp = [&](int k, int o) { return pi_clamp_to_viewport(o, canvas[k], client[k], firsts[k], cells[k]); };
    auto go = [&] {
        PI_XY_REQ to{ps, static_cast<int16_t>(offset[0]), static_cast<int16_t>(offset[1])};
        pi_platform(PO_WINDOW_SCROLL, 0, &to);
    };
    if (!field) {
        for (int k : {0, 1})
            offset[k] = clamp(k, offset[k]);
        go();
        sm_pi_viewport_sync(ps, 1);
        return;
    }
    bool moved[2];
    for (int k : {0, 1})
        moved[k] = pi_scroll_into_view(o0[k], client[k], t.start[k], t.end[k], &offset[k]);
    if (moved[0] || moved[1]) {
        for (int k : {0, 1}) {
            if (moved[k])
                offset[k] = clamp(k, o0[k]);
            else
                pi_screen_view_store(s, k, firsts[k], lasts[k]);
        }
        for (int k : {0, 1})
            pi_scroll_into_view(o0[k], client[k], t.start[k], t.end[k], &offset[k]);
    }
    bool scrolled = offset[0] != o0[0] || offset[1] != o0[1];
    if (scrolled)
        go();
    sm_pi_viewport_sync(ps, scrolled ? 1 : 0);
}
