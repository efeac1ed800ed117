/*
 * geometry.cpp - the pending geometry work of a screen: a remembered
 * window state restored, else the window sized to the viewport (cut to
 * its area when first shown), placed (centred, inside its area, or with
 * enough of it left reachable) and scrolled to the viewport's first cell;
 * then the character viewport follows what the window really shows.
 */
#include "geometry.h"

#include <algorithm>

#include "area.h"
#include "commit.h"
#include "korv/display/display.h"
#include "korv/platformops.h"
#include "piscreen.h"
#include "pistate.h"
#include "viewport.h"
#include "workq.h"

namespace {

// NO_VIEWPORT in vp_top means that the screen has no viewport stored on either axis. Stored cells
// are capped at 254 so that they cannot be taken for this mark.
enum { NO_VIEWPORT = 255, AREA_FRAME = 0, AREA_DISPLAY = 1 };

struct XY {
    int x = 0, y = 0;
};

/* A size or position from the platform; ok false when it cannot answer. */
XY ask(PI_SCREEN *ps, int operation, int value, bool *ok = nullptr, XY otherwise = {})
{
    // The values narrow to 16 bits without clamping. On failure the caller's fallback is returned,
    // not whatever the request then holds.
    PI_XY_REQ r{ps, static_cast<int16_t>(otherwise.x), static_cast<int16_t>(otherwise.y)};
    bool answered = pi_platform(operation, value, &r) == 0;
    if (ok)
        *ok = answered;
    return answered ? XY{r.x, r.y} : otherwise;
}

// The platform's answer is ignored; a caller that needs the real outcome has to ask for it
// afterwards.
void tell(PI_SCREEN *ps, int operation, XY v)
{
    PI_XY_REQ r{ps, static_cast<int16_t>(v.x), static_cast<int16_t>(v.y)};
    pi_platform(operation, 0, &r);
}

/* The platform's screen view back into the screen model's count, which
   has a border cell before a positive first cell. */
uint8_t model_first(int first) { return static_cast<uint8_t>(std::clamp(first > 0 ? first + 1 : 0, 0, 254)); }
// The last cell shifts together with the first: 5 to 14 is stored as 6 to 15, while 0 to 9 stays
// as it is.
uint8_t model_last(int last, int first) { return static_cast<uint8_t>(std::clamp(first > 0 ? last + 1 : last, 0, 254)); }

void store_columns(SCREEN_REC *s, int first, int last)
{
    // The mark in vp_top covers both axes, so columns stored alone would be ignored. The lines
    // therefore get their full range first.
    if (s->vp_top == NO_VIEWPORT) {
        s->vp_top = 0;
        s->vp_bottom = static_cast<uint8_t>(std::max(s->lines - 1, 0));
    }
    s->vp_left = model_first(first);
    s->vp_right = model_last(last, first);
}

void store_lines(SCREEN_REC *s, int first, int last)
{
    // This test has to come before vp_top is set below, which removes the mark.
    if (s->vp_top == NO_VIEWPORT) {
        s->vp_left = 0;
        s->vp_right = static_cast<uint8_t>(std::max(s->columns - 1, 0));
    }
    s->vp_top = model_first(first);
    s->vp_bottom = model_last(last, first);
}

/* A remembered window state for this screen put back; true when it was. */
bool restore_remembered(PI_SCREEN *ps)
{
    // A reference to the shared state: the second comparison of the ids sees what
    // sm_pi_window_state_set may have changed in it.
    PI_REMEMBERED_STATE &r = pi_state().remembered;
    SCREEN_REC *s = ps->screen;
    if (r.screen_id != s->screen_id) {
        if (ps->saved_state.screen) {
            WINDOW_STATE saved = ps->saved_state;
            sm_pi_window_state_set(&saved);
        }
        // Cleared so that a saved state is handed over only once.
        ps->saved_state.screen = nullptr;
    }
    if (r.screen_id != s->screen_id)
        return false;
    // Copied and cleared before use, so the same state is not restored again by later geometry
    // work.
    PI_REMEMBERED_STATE state = r;
    r = PI_REMEMBERED_STATE{};
    tell(ps, PO_WINDOW_MOVE, XY{state.x, state.y});
    // A width or height of 0 means that no size was remembered, and the window keeps its own.
    if (state.width != 0 && state.height != 0)
        sm_pi_window_size_write(ps, state.width, state.height);
    tell(ps, PO_WINDOW_SCROLL, XY{-state.scroll_x, -state.scroll_y});
    ps->marks &= ~PSM_SIZE_PENDING;
    return true;
}

} // namespace

void pi_screen_view_store(SCREEN_REC *s, int axis, int first, int last)
{
    if (axis == 0)
        store_columns(s, first, last);
    else
        store_lines(s, first, last);
}

// Turns the stored viewport into cells counted without the border cell, the reverse of model_first
// and model_last: 6 to 15 gives 5 to 14. Without a stored viewport the whole screen is taken.
PI_SCREEN_VIEW pi_screen_view(const SCREEN_REC *s)
{
    PI_SCREEN_VIEW v{};
    v.lines = s->lines;
    v.columns = s->columns;
    int top = 0, left = 0, bottom = s->lines - 1, right = s->columns - 1;
    if (s->vp_top != NO_VIEWPORT) {
        top = s->vp_top;
        left = s->vp_left;
        bottom = s->vp_bottom;
        right = s->vp_right;
    }
    // The place on the display uses the stored count, before the border cell is taken off.
    v.display_line = top + s->origin_line;
    v.display_column = left + s->origin_column;
    /* the character display's border cell has no pixels */
    v.first_line = top > 0 ? top - 1 : top;
    v.first_column = left > 0 ? left - 1 : left;
    v.last_line = top > 0 ? bottom - 1 : bottom;
    v.last_column = left > 0 ? right - 1 : right;
    return v;
}

// Works back from the window's pixel place to the origin kept in the model. With the window at x
// 170, a frame offset of 10, cells 8 wide and first column 5, the origin column is 160 / 8 - 5 =
// 15.
void sm_pi_screen_viewport_update(PI_SCREEN *ps)
{
    if (!ps || !ps->screen || (ps->flags & PS_CLOSED))
        return;
    SCREEN_REC *s = ps->screen;
    XY frame = ask(ps, PO_FRAME_OFFSET, 0);
    XY at = ask(ps, PO_WINDOW_POSITION, 1);
    /* a bordered screen's window keeps its place unless the platform lets
       it scroll */
    if ((s->border_style & BORDER_ON) && pi_platform(PO_SCREEN_MAY_SCROLL, 0, ps) == 0)
        return;
    PI_SCREEN_VIEW v = pi_screen_view(s);
    int cw = std::max<int>(ps->cell_width, 1), ch = std::max<int>(ps->cell_height, 1);
    // A window left of or above the frame offset counts as standing at it, so the division never
    // sees a negative distance.
    int x = std::max(at.x, frame.x), y = std::max(at.y, frame.y);
    s->origin_column = static_cast<int16_t>((x - frame.x) / cw - v.first_column);
    s->origin_line = static_cast<int16_t>((y - frame.y) / ch - v.first_line);
}

void sm_pi_viewport_sync(PI_SCREEN *ps, int record_place)
{
    if (!ps || !ps->screen)
        return;
    SCREEN_REC *s = ps->screen;
    XY canvas = ask(ps, PO_CANVAS_SIZE, 0);
    XY client = ask(ps, PO_CLIENT_SIZE, 0);
    XY scroll = ask(ps, PO_SCROLL_POSITION, 0);
    int cw = std::max<int>(ps->cell_width, 1), ch = std::max<int>(ps->cell_height, 1);
    // Only whole cells count: a client of 100 with cells of 8 shows 12. A client as large as the
    // canvas shows all cells, and at least one is reported.
    auto visible = [](int client_px, int canvas_px, int cell, int cells) {
        return client_px < canvas_px ? std::clamp(client_px / cell, 1, std::max(cells, 1)) : cells;
    };
    // The offset is scaled from canvas pixels to cells: 80 columns, an offset of 160 and a canvas
    // of 640 give column 20. The clamp keeps the range shown inside the screen.
    auto first_of = [](int cells, int offset, int canvas_px, int shown) {
        int f = canvas_px > 0 ? cells * offset / canvas_px : 0;
        return std::clamp(f, 0, std::max(cells - shown, 0));
    };
    int columns = visible(client.x, canvas.x, cw, s->columns), lines = visible(client.y, canvas.y, ch, s->lines);
    // The platform reports the scroll position as the negative of the offset into the canvas.
    int first_column = first_of(s->columns, -scroll.x, canvas.x, columns);
    int first_line = first_of(s->lines, -scroll.y, canvas.y, lines);
    // Read before the stores below overwrite them, as the origin is corrected by the difference.
    int old_left = s->vp_top == NO_VIEWPORT ? 0 : s->vp_left, old_top = s->vp_top == NO_VIEWPORT ? 0 : s->vp_top;
    store_columns(s, first_column, first_column + columns - 1);
    store_lines(s, first_line, first_line + lines - 1);
    if (record_place) {
        sm_pi_screen_viewport_update(ps);
        return;
    }
    /* the window stays where it is on the display */
    s->origin_column = static_cast<int16_t>(s->origin_column - (s->vp_left - old_left));
    // The origin moves against the first cell so that their sum stays: a top going from 0 to 6
    // turns an origin of 10 into 4.
    s->origin_line = static_cast<int16_t>(s->origin_line - (s->vp_top - old_top));
}

// Has an effect only while geometry work with a request is queued for the screen; otherwise it
// does nothing and still returns 0.
int sm_pi_geometry_centre_request(SCREEN_REC *screen)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(screen);
    PI_WORK *work = ps ? pi_work_find(ps, WK_GEOMETRY) : nullptr;
    if (work && work->data)
        static_cast<PI_GEOMETRY_REQ *>(work->data)->centre = 1;
    return 0;
}

// Sizes the window first, then places it, then scrolls it, as each step needs the client size left
// by the one before. The model's viewport is corrected afterwards. A null request only applies a
// pending size and refits the bands.
void sm_pi_geometry_work(PI_SCREEN *ps, PI_GEOMETRY_REQ *req)
{
    if (!ps || !ps->screen)
        return;
    if (!req) {
        if (ps->marks & PSM_SIZE_PENDING)
            pi_platform(PO_WINDOW_SIZE_APPLY, 0, ps);
        ps->marks &= ~PSM_SIZE_PENDING;
        sm_pi_band_fit(ps);
        return;
    }
    // A restored state takes the place of the whole request, including its viewport and centring.
    if (restore_remembered(ps)) {
        sm_pi_band_fit(ps);
        return;
    }
    SCREEN_REC *s = ps->screen;
    PI_SCREEN_VIEW v = pi_screen_view(s);
    int cell[2] = {std::max<int>(ps->cell_width, 1), std::max<int>(ps->cell_height, 1)};
    bool dialog = sm_pi_screen_is_dialog_window(ps) && pi_platform(PO_DIALOG_KEEPS_SIZE, 0, ps) == 0;
    bool shown = req->shown != 0;
    XY frame = ask(ps, PO_FRAME_OFFSET, 0);
    int wanted[2] = {v.display_column * cell[0] + frame.x, v.display_line * cell[1] + frame.y};
    XY outer = ask(ps, PO_WINDOW_OUTER_SIZE, 0);
    XY client_xy = ask(ps, PO_CLIENT_SIZE, 0);
    XY canvas_xy = ask(ps, PO_CANVAS_SIZE, 0);
    // An area of -1 means that the platform gave no answer, and the tests below then set no bound
    // on that axis.
    XY area_xy = ask(ps, PO_AREA_SIZE, dialog ? AREA_DISPLAY : AREA_FRAME, nullptr, XY{-1, -1});
    int client[2] = {client_xy.x, client_xy.y}, canvas[2] = {canvas_xy.x, canvas_xy.y};
    int area[2] = {area_xy.x, area_xy.y};
    int border[2] = {0, 0};
    // The border is what the window adds around its client; it stays 0 when the outer size is not
    // known.
    if (outer.x != 0 && outer.y != 0)
        border[0] = outer.x - client[0], border[1] = outer.y - client[1];
    // Spans are last minus first, one less than the number of cells, which is why the pixel size
    // below uses span + 1.
    int span[2] = {v.last_column - v.first_column, v.last_line - v.first_line};
    int asked[2] = {req->viewport.last_column - req->viewport.first_column,
                    req->viewport.last_line - req->viewport.first_line};
    auto outside = [&](int k) { return area[k] >= 0 && client[k] + border[k] > area[k]; };
    bool sized = false, cut = false;
    if (asked[0] != span[0] || asked[1] != span[1] || (!shown && !dialog && (outside(0) || outside(1)))) {
        sized = true;
        int cells[2] = {v.columns, v.lines};
        int want[2];
        for (int k = 0; k < 2; ++k) {
            want[k] = (span[k] + 1) * cell[k];
            // A viewport that covers all cells takes the exact canvas size, and no window is made
            // larger than its canvas.
            if (canvas[k] < want[k] || cells[k] <= span[k] + 1)
                want[k] = canvas[k];
            // With an area of 500 and a border of 10, a wanted 640 is cut to 490. An exact fit
            // counts as cut too, so the viewport is read back later.
            if (!shown && !dialog && area[k] >= 0 && want[k] + border[k] >= area[k]) {
                want[k] = area[k] - border[k];
                cut = true;
            }
        }
        if (want[0] != client[0] || want[1] != client[1] || !shown) {
            sm_pi_window_size_write(ps, want[0], want[1]);
            // The platform may settle on another size, and placing and scrolling must work with
            // the real one.
            client_xy = ask(ps, PO_CLIENT_SIZE, 0, nullptr, XY{want[0], want[1]});
            client[0] = client_xy.x;
            client[1] = client_xy.y;
        }
    }
    if (dialog) {
        XY origin = ask(ps, PO_FRAME_CLIENT_ORIGIN, 0);
        wanted[0] += origin.x;
        wanted[1] += origin.y;
    }
    XY place{pi_window_place(wanted[0], area[0], client[0], border[0], req->centre != 0, shown),
             pi_window_place(wanted[1], area[1], client[1], border[1], req->centre != 0, shown)};
    tell(ps, PO_WINDOW_MOVE, place);
    XY target{};
    if (!dialog) {
        target.x = pi_scroll_target(canvas[0], client[0], v.first_column, v.columns, cell[0]);
        target.y = pi_scroll_target(canvas[1], client[1], v.first_line, v.lines, cell[1]);
    }
    XY scroll = ask(ps, PO_SCROLL_POSITION, 0);
    // When the canvas already stands at the target there is nothing to scroll, and the platform is
    // told to apply the size instead.
    if (-scroll.x == target.x && -scroll.y == target.y)
        pi_platform(PO_WINDOW_SIZE_APPLY, 0, ps);
    else
        tell(ps, PO_WINDOW_SCROLL, target);
    ps->marks &= ~PSM_SIZE_PENDING;
    // The window did not land where the model asked, so the model's origin is taken from its real
    // place.
    if (place.x != wanted[0] || place.y != wanted[1])
        sm_pi_screen_viewport_update(ps);
    if (dialog) {
        if (area[0] >= 0 && client[0] > area[0])
            store_columns(s, v.first_column, std::max(0, v.last_column - 2));
    } else if (!sized || cut) {
        // Reached when the request did not set the size or the area cut it; in both cases the
        // stored viewport may differ from what shows.
        sm_pi_viewport_sync(ps, 1);
    }
    // Comes last, as the bands are fitted to the canvas once the window is settled.
    sm_pi_band_fit(ps);
}
