/*
 * commit.cpp - the platform's windows moved to where the platform records
 * say, and what they then are written back into the objects: pixels as
 * "%d", positions in cells as "%.2f" only when they mean another pixel
 * value. Elements of an array with windows of their own follow one
 * another along the array with the widget's spacing between them.
 */
#include "commit.h"

#include <algorithm>
#include <string>

#include "area.h"
#include "arearect.h"
#include "frameinset.h"
#include "groupacc.h"
#include "korv/model/addin.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "length.h"
#include "piframe.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "screenwalk.h"

namespace {

// Property codes for addin_prop_set. Those with PIXELS in the name take whole pixels through put;
// the positions and ends without it go through sm_pi_addin_cells_write.
enum {
    AP_X = 15,
    AP_Y = 16,
    AP_END_ROW = 37,
    AP_END_COLUMN = 38,
    AP_WIDTH_PIXELS = 39,
    AP_HEIGHT_PIXELS = 40,
    AP_X_PIXELS = 41,
    AP_Y_PIXELS = 42,
    AP_END_Y_PIXELS = 46,
    AP_END_X_PIXELS = 47,
};
enum { GEOMETRY_END = 1 };

// The platform's requests carry 16-bit values. Clamping keeps a large value at the edge, 40000
// becoming 32767, where a plain cast would turn it negative.
int16_t s16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void put(EXT_BLOCK **chain, int code, int value)
{
    std::string text = std::to_string(value);
    addin_prop_set(chain, code, 0, text.data());
}

// Both forms of the position are written together so that pixels and cells describe the same
// place.
void put_position(PI_SCREEN *ps, EXT_BLOCK **chain, int x, int y)
{
    put(chain, AP_X_PIXELS, x);
    put(chain, AP_Y_PIXELS, y);
    sm_pi_addin_cells_write(ps, chain, AP_X, x, AXIS_HORIZONTAL);
    sm_pi_addin_cells_write(ps, chain, AP_Y, y, AXIS_VERTICAL);
}

// Places the frame, then each element from the widget's recorded corner, then fits the frame
// around what the platform reports, and at last writes the properties. The frame comes first
// because its refusal ends the work before an element has moved or a property has changed.
void commit_widget(PI_SCREEN *ps, PI_WIDGET *pw)
{
    if (pw->kind == PK_NO_WINDOW || pw->kind == PK_GRID_COLUMN)
        return;
    WIDGET_REC *w = pw->widget;
    // A shared element stands for the whole array, so only the first one is placed.
    bool shared = sm_pi_element_is_shared(&pw->elements[0]);
    int count = shared ? 1 : w->elem_count;
    // The array runs across when its second element is on the row of the first, and down
    // otherwise.
    bool across = w->elem_count > 1 && w->elements[1].row == w->elements[0].row;
    int x = pw->x, y = pw->y, widest = 0, tallest = 0;
    /* the frame stands around the elements, as far out as its inset and
       first length */
    int dx = 0, dy = 0;
    if (pw->frame) {
        pi_frame_allowance(&pw->elements[0], false, &dx, &dy);
        PI_XY_REQ at{pw->frame, s16(x - dx), s16(y - dy)};
        if (pi_platform(PO_FRAME_PLACE, 0, &at) != 0)
            return;
    }
    // Collects only elements whose size the platform gave; if there are none, the frame's
    // rectangle is left alone.
    PixelBounds all;
    for (int i = 0; i < count; ++i) {
        PI_ELEMENT *e = &pw->elements[i];
        if (!e->field || e->kind == PK_NO_WINDOW)
            continue;
        PI_SIZE_REQ size{e, 0, 0};
        bool sized = pi_platform(PO_ELEMENT_SIZE, 0, &size) == 0;
        if (sized)
            all.add(x, y, size.width, size.height);
        PI_XY_REQ at{e, 0, 0};
        // An element already in place is not moved again; one whose position cannot be read is
        // moved to be sure.
        if (pi_platform(PO_ELEMENT_POSITION, 0, &at) != 0 || at.x != x || at.y != y) {
            PI_XY_REQ to{e, s16(x), s16(y)};
            pi_platform(PO_ELEMENT_MOVE, 0, &to);
        }
        if (!sized)
            continue;
        widest = std::max<int>(widest, size.width);
        tallest = std::max<int>(tallest, size.height);
        // The next element starts after this one's real size plus the spacing: from x 10 with
        // widths of 50 and a spacing of 4, the elements stand at 10, 64 and 118.
        if (across)
            x += size.width + pw->spacing;
        else
            y += size.height + pw->spacing;
    }
    if (pw->frame && !all.empty()) {
        // The allowance counts on both sides, hence twice in the size: bounds from 10 to 110 with
        // dx 3 give a frame at 7 that is 106 wide.
        PI_AREA_RECT_REQ around{pw->frame, s16(all.x0 - dx), s16(all.y0 - dy), s16(all.x1 - all.x0 + 2 * dx),
                                s16(all.y1 - all.y0 + 2 * dy)};
        pi_platform(PO_FRAME_RECT_SET, 0, &around);
    }
    EXT_BLOCK **chain = &w->h.extensions;
    // These are the largest width and height of a single element, not the extent of the array.
    // When no element was sized, both are written as 0 and the natural count is left as it was.
    put(chain, AP_WIDTH_PIXELS, widest);
    put(chain, AP_HEIGHT_PIXELS, tallest);
    pi_natural_count_write(PI_FIT_WIDGET, pw, chain, widest, tallest);
    // Taken from the record, since the local x and y have moved on along the array.
    pw->committed_x = pw->x;
    pw->committed_y = pw->y;
    put_position(ps, chain, pw->x, pw->y);
}

void commit_label(PI_SCREEN *ps, PI_LABEL *l)
{
    PI_XY_REQ at{l, 0, 0};
    if (pi_platform(PO_LABEL_POSITION, 0, &at) != 0 || at.x != l->x || at.y != l->y) {
        PI_XY_REQ to{l, l->x, l->y};
        pi_platform(PO_LABEL_MOVE, 0, &to);
    }
    // A label has no property chain of its own; its geometry is written to the region it belongs
    // to.
    EXT_BLOCK **chain = &l->region->h.extensions;
    // The request is the one used for positions, so x carries the width and y the height. Without
    // an answer the size properties keep their old values.
    PI_XY_REQ size{l, 0, 0};
    if (pi_platform(PO_LABEL_SIZE, 0, &size) == 0) {
        put(chain, AP_WIDTH_PIXELS, size.x);
        put(chain, AP_HEIGHT_PIXELS, size.y);
        pi_natural_count_write(PI_FIT_WINDOWED, l, chain, size.x, size.y);
    }
    l->committed_x = l->x;
    l->committed_y = l->y;
    put_position(ps, chain, l->x, l->y);
}

// A grid keeps the size the platform reports and only its place is set, while other groups get
// both place and size from their recorded edges.
void commit_group(PI_SCREEN *ps, PI_GROUP *g)
{
    bool grid = g->kind == GK_GRID;
    PI_GROUP_RECT_REQ now{};
    now.group = g;
    bool known = pi_platform(PO_GROUP_RECT, 0, &now) == 0;
    PI_GROUP_RECT_REQ want{};
    want.group = g;
    want.x = g->left;
    want.y = g->top;
    // The edges are inclusive: left 10 and right 109 make a width of 100. A grid falls back on its
    // recorded size only when the platform cannot tell.
    want.width = grid ? (known ? now.width : g->width) : s16(g->right - g->left + 1);
    want.height = grid ? (known ? now.height : g->height) : s16(g->bottom - g->top + 1);
    if (!known || now.x != want.x || now.y != want.y || now.width != want.width || now.height != want.height)
        pi_platform(PO_GROUP_RECT_SET, g->kind, &want);
    EXT_BLOCK **chain = &g->box->h.extensions;
    g->committed_left = g->left;
    g->committed_top = g->top;
    put(chain, AP_X_PIXELS, g->left);
    put(chain, AP_Y_PIXELS, g->top);
    if (grid) {
        put(chain, AP_WIDTH_PIXELS, want.width);
        put(chain, AP_HEIGHT_PIXELS, want.height);
        pi_natural_count_write(grid ? PI_FIT_GRID : PI_FIT_WINDOWED, g, chain, want.width, want.height);
    } else {
        g->committed_right = g->right;
        g->committed_bottom = g->bottom;
        put(chain, AP_END_X_PIXELS, g->right);
        put(chain, AP_END_Y_PIXELS, g->bottom);
        // In cells the end is exclusive, so one pixel is added to the inclusive edge: a right edge
        // of 79 is passed on as 80.
        sm_pi_addin_cells_write(ps, chain, AP_END_COLUMN, g->right + 1, AXIS_HORIZONTAL);
        sm_pi_addin_cells_write(ps, chain, AP_END_ROW, g->bottom + 1, AXIS_VERTICAL);
    }
    sm_pi_addin_cells_write(ps, chain, AP_X, g->left, AXIS_HORIZONTAL);
    sm_pi_addin_cells_write(ps, chain, AP_Y, g->top, AXIS_VERTICAL);
}

} // namespace

int sm_pi_geometry_commit(PI_SCREEN *ps)
{
    if (!ps || !ps->screen || pi_platform(PO_HAS_WINDOW, 0, ps) == 0)
        return PI_NO_RECORD;
    // Objects without a platform record are passed over, and their properties stay untouched.
    screen_objects_walk(
        ps->screen,
        [ps](WIDGET_REC *w) {
            if (PI_WIDGET *pw = sm_pi_widget_of(w))
                commit_widget(ps, pw);
        },
        [ps](REGION_REC *r) {
            if (PI_LABEL *l = sm_pi_label_of(r))
                commit_label(ps, l);
        },
        [ps](BOX_REC *b) {
            if (PI_GROUP *g = sm_pi_group_of(b))
                commit_group(ps, g);
        });
    // Sent once, after the last object has been placed; a screen without a window returns earlier
    // and does not get it.
    pi_platform(PO_GEOMETRY_BRACKET, GEOMETRY_END, ps);
    return 0;
}

void sm_pi_band_fit(PI_SCREEN *ps)
{
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    if (!s || !(ps->flags & PS_WINDOW))
        return;
    // The bands end one pixel short of the canvas: a canvas of 640 gives a width of 639 and a
    // right edge of 638.
    int width = ps->canvas_width - 1;
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        if (sm_pi_group_kind_of(b) != GK_FULL_WIDTH)
            continue;
        EXT_BLOCK **chain = &b->h.extensions;
        PI_GROUP *g = sm_pi_group_of(b);
        if (g) {
            PI_GROUP_RECT_REQ now{};
            now.group = g;
            PI_GROUP_RECT_REQ want{};
            want.group = g;
            want.x = 0;
            want.y = g->top;
            want.width = s16(width);
            want.height = ps->cell_height;
            // The rectangle in now is compared only if the platform filled it in; a failed query
            // leads straight to setting the wanted one.
            if (pi_platform(PO_GROUP_RECT, 0, &now) != 0 || now.x != 0 || now.width != want.width ||
                now.height != want.height || now.y != want.y) {
                // The record is changed along with the platform, because the properties below are
                // written from it.
                g->left = 0;
                g->right = s16(width - 1);
                g->bottom = s16(g->top + ps->cell_height - 1);
                pi_platform(PO_GROUP_RECT_SET, g->kind, &want);
            }
        }
        put(chain, AP_END_X_PIXELS, width);
        sm_pi_addin_cells_write(ps, chain, AP_END_COLUMN, width, AXIS_HORIZONTAL);
        put(chain, AP_X_PIXELS, 0);
        addin_prop_set(chain, AP_X, 0, const_cast<char *>("0.0"));
        // Without a platform group no pixel row is known, so only the horizontal properties are
        // written.
        if (g) {
            put(chain, AP_END_Y_PIXELS, g->bottom);
            sm_pi_addin_cells_write(ps, chain, AP_END_ROW, g->bottom, AXIS_VERTICAL);
            put(chain, AP_Y_PIXELS, g->top);
            sm_pi_addin_cells_write(ps, chain, AP_Y, g->top, AXIS_VERTICAL);
        }
    }
}
