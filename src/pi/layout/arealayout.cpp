/*
 * arealayout.cpp - a screen designed on the character grid laid out in
 * pixels (request 777): one layout item per object, the items spread so
 * that their natural sizes fit without overlapping while order and
 * alignment stay, the canvas sized from them, and the resulting positions
 * kept in the platform records and written back through the commit.
 * Boxes take part as their four edges; containers are laid out as boxes
 * in the screen's own area.
 */
#include "arealayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <new>
#include <vector>

#include "area.h"
#include "commit.h"
#include "geometry.h"
#include "groupacc.h"
#include "korv/display/display.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/addin.h"
#include "korv/model/objects.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "length.h"
#include "piattrs.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "spread.h"

namespace {

enum { RW_IS_REPORT = 23 };
enum { LAID_OUT_STATE = 3, DESIGN_CELL_W = 44, DESIGN_CELL_H = 45, AP_GAP = 43 };
enum : uint32_t { SCREEN_DESIGN = 0x8000 };
constexpr int EDGE_TOP = 0x100, EDGE_BOTTOM = 0x200, KIND_HLINE = LI_HLINE, KIND_VLINE = LI_VLINE;

int16_t s16(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)); }

struct Context {
    PI_SCREEN *ps;
    bool first;
    int cell[2];
    int source[2];   /* the design cell */
    int margin[2][2]; /* per axis: leading, trailing */
    std::vector<LAYOUT_ITEM> items;
};

LAYOUT_AXIS axis_of(int offset, int extent, int anchor, int wanted)
{
    return LAYOUT_AXIS{s16(offset), 0, s16(anchor), s16(std::max(extent, 1)), std::max(wanted, 1)};
}

int anchor_of(float fraction) { return std::clamp(static_cast<int>(fraction * 2), 0, 2); }

void add(Context &c, int kind, void *object, int x, int y, int w, int h, int ww, int wh, float ha, float va,
         int flags = 0)
{
    LAYOUT_ITEM it{};
    it.kind = s16(kind);
    it.flags = s16(flags);
    it.object = object;
    it.axis[0] = axis_of(x, w, anchor_of(ha), ww);
    it.axis[1] = axis_of(y, h, anchor_of(va), wh);
    c.items.push_back(it);
}

void collect_widget(Context &c, PI_WIDGET *pw)
{
    WIDGET_REC *w = pw->widget;
    if (pw->kind == PK_NO_WINDOW || pw->kind == PK_GRID_COLUMN || w->elem_count == 0)
        return;
    const FIELD_REC &f = w->elements[0], &l = w->elements[w->elem_count - 1];
    bool shared = sm_pi_element_is_shared(&pw->elements[0]);
    bool across = w->elem_count > 1 && w->elements[1].row == f.row;
    int count = shared ? 1 : w->elem_count;
    /* the largest element the platform reports, multiplied out with the gap */
    int ew = 0, eh = 0;
    for (int i = 0; i < count; ++i) {
        PI_SIZE_REQ size{&pw->elements[i], 0, 0};
        if (pw->elements[i].field && pi_platform(PO_ELEMENT_SIZE, 0, &size) == 0) {
            ew = std::max<int>(ew, size.width);
            eh = std::max<int>(eh, size.height);
        }
    }
    int ww = 1, wh = 1;
    if (ew > 0 && eh > 0) {
        ww = across ? count * (ew + pw->spacing) - pw->spacing : ew;
        wh = across ? eh : count * (eh + pw->spacing) - pw->spacing;
    }
    int x, y, dw, dh;
    if (c.first) {
        x = f.column * c.source[0];
        y = f.row * c.source[1];
        dw = (l.column + w->elem_length - f.column) * c.source[0];
        dh = (l.row + 1 - f.row) * c.source[1];
    } else {
        x = pw->x;
        y = pw->y;
        dw = ww;
        dh = wh;
    }
    int flags = obj_hidden_state_set(w, -1) == 2 ? LI_HIDDEN_INACTIVE : 0;
    add(c, LI_WIDGET, w, x, y, dw, dh, ww, wh, pw->horizontal_anchor, pw->vertical_anchor, flags);
}

/* Elements of an array the platform sized differently stand at one
   pitch: the gap grows until the smallest element plus the gap reaches
   the largest pitch. A list showing every occurrence in one window has
   nothing to space. */
void equalise_spacing(PI_WIDGET *pw)
{
    WIDGET_REC *w = pw->widget;
    if (w->elem_count < 2 || pw->kind == PK_NO_WINDOW || sm_pi_element_is_shared(&pw->elements[0]))
        return;
    bool across = w->elements[1].row == w->elements[0].row;
    int gap = std::max<int>(pw->spacing, 0);
    int largest = 0, smallest = 32767;
    for (int i = 0; i < w->elem_count; ++i) {
        PI_SIZE_REQ size{&pw->elements[i], 0, 0};
        if (!pw->elements[i].field || pi_platform(PO_ELEMENT_SIZE, 0, &size) != 0)
            continue;
        int extent = across ? size.width : size.height;
        int pitch = extent + gap;
        if (!across && gap == 0 && i + 1 < w->elem_count)
            pitch = extent * std::max(w->elements[i + 1].row - w->elements[i].row, 1);
        largest = std::max(largest, pitch);
        smallest = std::min(smallest, extent);
    }
    if (largest == 0 || largest - smallest <= gap)
        return;
    pw->spacing = largest - smallest;
    std::string text = std::to_string(pw->spacing);
    addin_prop_set(&w->h.extensions, AP_GAP, 0, text.data());
}

void collect_label(Context &c, PI_LABEL *l)
{
    REGION_REC *r = l->region;
    PI_XY_REQ size{l, 1, 1};
    if (pi_platform(PO_LABEL_SIZE, 0, &size) != 0)
        size = PI_XY_REQ{l, 1, 1};
    int x = c.first ? r->column * c.source[0] : l->x;
    int y = c.first ? r->row * c.source[1] : l->y;
    int w = c.first ? r->length * c.source[0] : l->width;
    int h = c.first ? c.source[1] : l->height;
    add(c, LI_LABEL, r, x, y, w, h, size.x, size.y, l->horizontal_anchor, l->vertical_anchor);
}

int line_thickness(PI_GROUP *g)
{
    PI_THICKNESS_REQ req{g, 0};
    return pi_platform(PO_LINE_THICKNESS, 0, &req) == 0 && req.width > 0 ? req.width : 1;
}

void collect_group(Context &c, PI_GROUP *g)
{
    BOX_REC *b = g->box;
    int x = b->left * c.source[0], y = b->top * c.source[1];
    int w = (b->right - b->left + 1) * c.source[0], h = (b->bottom - b->top + 1) * c.source[1];
    if (!c.first) {
        x = g->left;
        y = g->top;
        w = g->right - g->left + 1;
        h = g->bottom - g->top + 1;
    }
    if (g->kind == GK_HLINE || g->kind == GK_VLINE) {
        int t = line_thickness(g);
        bool across = g->kind == GK_HLINE;
        int axis = across ? 1 : 0;
        int *offset = across ? &y : &x, *thick = across ? &h : &w;
        if (c.first && t < c.cell[axis]) {
            *offset += (c.source[axis] - t) / 2;
            *thick = t;
        }
        add(c, across ? LI_HLINE : LI_VLINE, b, x, y, w, h, across ? w : t, across ? t : h, g->horizontal_anchor,
            g->vertical_anchor);
        return;
    }
    /* a box: four edges, one cell thick in the design */
    PI_GROUP_RECT_REQ insets{};
    insets.group = g;
    bool framed = pi_platform(PO_GROUP_RECT, 0, &insets) == 0;
    int th = framed && insets.top > 0 ? insets.top : 1, bh = framed && insets.bottom > 0 ? insets.bottom : 1;
    int lw = framed && insets.left > 0 ? insets.left : 1, rw = framed && insets.right > 0 ? insets.right : 1;
    int ct = c.first ? c.source[1] : th, cb = c.first ? c.source[1] : bh;
    int cl = c.first ? c.source[0] : lw, cr = c.first ? c.source[0] : rw;
    float ha = g->horizontal_anchor, va = g->vertical_anchor;
    add(c, KIND_HLINE | EDGE_TOP, b, x, y, w, ct, w, th, ha, va);
    add(c, KIND_HLINE | EDGE_BOTTOM, b, x, y + h - cb, w, cb, w, bh, ha, va);
    add(c, KIND_VLINE | EDGE_TOP, b, x, y, cl, h, lw, h, ha, va);
    add(c, KIND_VLINE | EDGE_BOTTOM, b, x + w - cr, y, cr, h, rw, h, ha, va);
}

int design_cell(PI_SCREEN *ps, int code, int axis)
{
    const char *t = addin_prop_get(&ps->screen->h.extensions, code, nullptr);
    int v = t ? std::atoi(t) : 1;
    int cell = axis == 0 ? ps->cell_width : ps->cell_height;
    return v < 2 ? cell : v;
}

int pixels(PI_SCREEN *ps, PI_LENGTH length, int axis, int otherwise)
{
    int px = 0;
    return sm_pi_length_to_pixels(ps, nullptr, nullptr, length, axis, &px) == 0 ? px : otherwise;
}

/* The items spread and the area's new extent per axis; whether any item
   moved from where the design put it. keep: the window size asked for,
   which the area keeps when its items fit (null: none). */
bool compute(Context &c, const PI_ATTRS *a, int extent[2], const int *keep)
{
    SPREAD_REQ req{};
    int lead_min[2], trail_min[2];
    bool intrude[2][2] = {};
    for (int ax = 0; ax < 2; ++ax) {
        int E = extent[ax];
        for (LAYOUT_ITEM &it : c.items) {
            LAYOUT_AXIS &l = it.axis[ax];
            if (l.designed_offset < c.margin[ax][0])
                intrude[ax][0] = true;
            if (l.designed_offset + l.designed_extent > E - c.margin[ax][1])
                intrude[ax][1] = true;
        }
        if (!intrude[ax][0])
            for (LAYOUT_ITEM &it : c.items)
                it.axis[ax].designed_offset = s16(it.axis[ax].designed_offset - c.margin[ax][0]);
        int available = E - (intrude[ax][0] ? 0 : c.margin[ax][0]) - (intrude[ax][1] ? 0 : c.margin[ax][1]);
        /* the empty space before and after the items, inside the margins */
        lead_min[ax] = trail_min[ax] = available;
        for (const LAYOUT_ITEM &it : c.items) {
            const LAYOUT_AXIS &l = it.axis[ax];
            lead_min[ax] = std::min<int>(lead_min[ax], l.designed_offset);
            trail_min[ax] = std::min<int>(trail_min[ax], available - l.designed_offset - l.designed_extent);
        }
        SPREAD_AXIS &s = req.axis[ax];
        s.source_unit = s16(c.source[ax]);
        s.target_unit = s16(c.cell[ax]);
        PI_LENGTH space = ax == 0 ? a->min_horizontal_space : a->min_vertical_space;
        s.min_spacing = s16(space.unit == LU_NONE ? (ax == 0 ? c.cell[0] : 0) : pixels(c.ps, space, ax, 0));
        s.region_margin = s16(pixels(c.ps, ax == 0 ? a->region_margin : a->region_margin2, ax, 0));
        s.available = s16(available);
        /* a window the user made larger keeps at least the designed gaps */
        if ((c.ps->flags & PS_USER_RESIZED) && keep && keep[ax] > E)
            s.min_spacing = 32767;
        req.shrink[ax] = (ax == 0 ? a->horizontal_shrinking : a->vertical_shrinking) != 'P';
    }
    req.count = static_cast<int32_t>(c.items.size());
    req.items = c.items.data();
    if (!c.items.empty() && pi_spread(&req, 0) != 0)
        return false;
    bool changed = false;
    for (int ax = 0; ax < 2; ++ax) {
        int used = 0;
        for (const LAYOUT_ITEM &it : c.items) {
            used = std::max(used, it.axis[ax].computed_offset + it.axis[ax].wanted_extent);
            changed = changed || it.axis[ax].computed_offset != it.axis[ax].designed_offset;
        }
        used += std::min(req.axis[ax].reserve, req.axis[ax].region_margin);
        int extra = req.axis[ax].extra_growth;
        char mode = static_cast<char>(ax == 0 ? a->horizontal_shrinking : a->vertical_shrinking);
        if (extra < 0 && mode != 'D')
            extra = 0;
        int total = 0;
        for (int side = 0; side < 2; ++side)
            if (!intrude[ax][side])
                total += c.margin[ax][side];
        double scale = static_cast<double>(c.cell[ax]) / c.source[ax];
        int E = extent[ax];
        int fresh = static_cast<int>(std::floor(E * scale)) + extra;
        if (keep)
            fresh = keep[ax];
        fresh = std::max({fresh, used + total, 1});
        /* the empty space before and after the items keeps its proportion */
        int room = fresh - total, lead = intrude[ax][0] ? 0 : c.margin[ax][0];
        int m = room, r = room;
        for (const LAYOUT_ITEM &it : c.items) {
            m = std::min<int>(m, it.axis[ax].computed_offset);
            r = std::min<int>(r, room - it.axis[ax].computed_offset - it.axis[ax].wanted_extent);
        }
        int L = std::max(lead_min[ax], 0), T = std::max(trail_min[ax], 0);
        if (c.items.empty())
            m = r = 0;
        int shift = (L + T > 0 ? (m + r) * L / (L + T) : 0) + lead - m;
        if (c.ps->flags & PS_USER_RESIZED)
            shift = lead;
        for (LAYOUT_ITEM &it : c.items)
            it.axis[ax].computed_offset += shift;
        extent[ax] = fresh;
        if (!(c.ps->flags & PS_MARGINS_RECORDED)) {
            int lead_gap = fresh, trail_gap = fresh;
            for (const LAYOUT_ITEM &it : c.items) {
                lead_gap = std::min<int>(lead_gap, it.axis[ax].computed_offset);
                trail_gap = std::min<int>(trail_gap, fresh - it.axis[ax].computed_offset - it.axis[ax].wanted_extent);
            }
            c.ps->margin_lead[ax] = s16(c.items.empty() ? 0 : lead_gap);
            c.ps->margin_trail[ax] = s16(c.items.empty() ? 0 : trail_gap);
        }
    }
    c.ps->flags |= PS_MARGINS_RECORDED;
    return changed;
}

/* The window's client size after a layout: the size asked for or kept,
   cut to the client area the platform has and grown to the canvas; for a
   first layout the canvas scaled to the part the viewport shows. */
void window_size(PI_SCREEN *ps, bool first, const int canvas[2], int window[2])
{
    SCREEN_REC *s = ps->screen;
    window[0] = ps->window_width;
    window[1] = ps->window_height;
    if (!first && (ps->window_height > 0 || ps->requested_height > 0)) {
        if (ps->requested_height > 0) {
            window[0] = ps->requested_width;
            window[1] = ps->requested_height;
        }
        PI_XY_REQ client{ps, 0, 0};
        if (pi_platform(PO_CLIENT_SIZE, 0, &client) == 0) {
            int now[2] = {client.x, client.y};
            /* a splitter's pane is as large as the splitter makes it */
            bool pane = ext_block_find(s->h.extensions, EXT_SPLITTER_PANE) != nullptr;
            for (int ax = 0; ax < 2; ++ax) {
                if (window[ax] < now[ax] && window[ax] < canvas[ax])
                    window[ax] = canvas[ax];
                if (now[ax] != 0 && now[ax] < canvas[ax])
                    window[ax] = now[ax];
                if (pane)
                    window[ax] = now[ax];
            }
        }
        return;
    }
    PI_SCREEN_VIEW v = pi_screen_view(s);
    int shown[2] = {v.last_column - v.first_column + 1, v.last_line - v.first_line + 1};
    int cells[2] = {s->columns, s->lines};
    for (int ax = 0; ax < 2; ++ax)
        window[ax] = s16(cells[ax] > 0 ? canvas[ax] * shown[ax] / cells[ax] : canvas[ax]);
}

void apply_pixels(Context &c)
{
    for (size_t i = 0; i < c.items.size(); ++i) {
        LAYOUT_ITEM &it = c.items[i];
        int x = it.axis[0].computed_offset, y = it.axis[1].computed_offset;
        if (it.kind == LI_WIDGET) {
            if (PI_WIDGET *pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(it.object))) {
                pw->x = s16(x);
                pw->y = s16(y);
            }
        } else if (it.kind == LI_LABEL) {
            if (PI_LABEL *l = sm_pi_label_of(static_cast<REGION_REC *>(it.object))) {
                l->x = s16(x);
                l->y = s16(y);
            }
        } else if (PI_GROUP *g = sm_pi_group_of(static_cast<BOX_REC *>(it.object))) {
            int w = it.axis[0].wanted_extent, h = it.axis[1].wanted_extent;
            if (it.kind & LI_EDGE_MASK) {
                /* the box again from its four edges */
                const LAYOUT_ITEM &top = it, &bottom = c.items[i + 1], &left = c.items[i + 2], &right = c.items[i + 3];
                x = left.axis[0].computed_offset;
                y = top.axis[1].computed_offset;
                w = right.axis[0].computed_offset + right.axis[0].wanted_extent - x;
                h = bottom.axis[1].computed_offset + bottom.axis[1].wanted_extent - y;
                i += 3;
            }
            g->left = s16(x);
            g->top = s16(y);
            if (g->kind != GK_GRID) {
                g->right = s16(x + w - 1);
                g->bottom = s16(y + h - 1);
            }
        }
    }
}

/* The screen carries a report structure: the report writer lays it out. */
bool report_owned(SCREEN_REC *s)
{
    auto hook = hook_cells().report_writer_hook;
    return hook && hook(RW_IS_REPORT, 0, s) != 0;
}

} // namespace

int sm_pi_screen_layout(PI_SCREEN *ps)
{
    if (!ps || !ps->screen || pi_platform(PO_HAS_WINDOW, 0, ps) == 0)
        return PI_NO_RECORD;
    SCREEN_REC *s = ps->screen;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *f = s->fields[i];
        if (f && f->widget && f == &f->widget->elements[0])
            if (PI_WIDGET *pw = sm_pi_widget_of(f->widget))
                equalise_spacing(pw);
    }
    Context c{};
    c.ps = ps;
    c.first = s->layout_mode != LAID_OUT_STATE;
    if (c.first)
        ps->requested_width = ps->requested_height = 0;
    c.cell[0] = std::max<int>(ps->cell_width, 1);
    c.cell[1] = std::max<int>(ps->cell_height, 1);
    c.source[0] = c.first ? c.cell[0] : design_cell(ps, DESIGN_CELL_W, 0);
    c.source[1] = c.first ? c.cell[1] : design_cell(ps, DESIGN_CELL_H, 1);
    bool border = c.first && (s->border_style & BORDER_ON);
    for (int ax = 0; ax < 2; ++ax)
        c.margin[ax][0] = c.margin[ax][1] = border ? c.cell[ax] : 0;
    int extent[2];
    if ((ps->flags & PS_LAID_OUT) && ps->canvas_height > 0 && ps->canvas_width > 0) {
        extent[0] = ps->canvas_width;
        extent[1] = ps->canvas_height;
    } else {
        extent[0] = s->columns * c.source[0];
        extent[1] = s->lines * c.source[1];
    }
    /* one side of a size asked for alone takes the other from the canvas */
    int keep[2] = {ps->requested_width > 0 ? ps->requested_width : extent[0],
                   ps->requested_height > 0 ? ps->requested_height : extent[1]};
    bool keeping = ps->requested_height > 0;
    PI_ATTRS *a = sm_pi_attrs_new();
    if (!a)
        return PI_NOMEM;
    sm_pi_attrs_fill(a, &s->h.extensions);
    int answer = 0;
    bool applied = false, changed = false;
    try {
        if (!((ps->flags & PS_LAID_OUT) && !c.first) && !report_owned(s)) {
            for (int i = 0; i < s->field_count; ++i) {
                FIELD_REC *f = s->fields[i];
                if (f && f->widget && f == &f->widget->elements[0])
                    if (PI_WIDGET *pw = sm_pi_widget_of(f->widget))
                        collect_widget(c, pw);
            }
            for (REGION_REC *r = s->regions; r; r = r->next)
                if (PI_LABEL *l = sm_pi_label_of(r))
                    collect_label(c, l);
            for (BOX_REC *b = s->boxes; b; b = b->next)
                if (PI_GROUP *g = sm_pi_group_of(b))
                    collect_group(c, g);
            for (size_t i = 0; i < c.items.size(); ++i)
                c.items[i].sequence = s16(static_cast<long>(i));
            changed = compute(c, a, extent, keeping ? keep : nullptr);
            apply_pixels(c);
            applied = true;
            std::string w = std::to_string(c.cell[0]), h = std::to_string(c.cell[1]);
            addin_prop_set(&s->h.extensions, DESIGN_CELL_W, 0, w.data());
            addin_prop_set(&s->h.extensions, DESIGN_CELL_H, 0, h.data());
        }
    } catch (const std::bad_alloc &) {
        answer = PI_NOMEM;
    }
    sm_pi_attrs_free(a);
    if (answer != 0)
        return answer;
    ps->flags |= PS_LAID_OUT;
    sm_pi_geometry_commit(ps);
    if (!applied) {
        int right = 1, bottom = 1;
        sm_pi_area_bounds(ps, &right, &bottom);
        extent[0] = std::max(extent[0], right);
        extent[1] = std::max(extent[1], bottom);
    }
    bool skip = ps->flags & PS_SKIP_SIZE_WRITE;
    if (!skip)
        sm_pi_canvas_size_write(ps, extent[0], extent[1]);
    int window[2];
    window_size(ps, c.first, extent, window);
    if (ps->flags & PS_USER_RESIZED) {
        int right = 1, bottom = 1;
        sm_pi_area_bounds(ps, &right, &bottom);
        for (int ax = 0; ax < 2; ++ax)
            if (window[ax] == extent[ax] - 1)
                window[ax] = extent[ax];
        bool smaller = window[0] < extent[0] || window[1] < extent[1];
        if (smaller && right <= window[0] && bottom < window[1] && !skip)
            sm_pi_canvas_size_write(ps, window[0], window[1]);
    }
    if (skip)
        ps->flags &= ~PS_SKIP_SIZE_WRITE;
    else
        sm_pi_window_size_write(ps, window[0], window[1]);
    s->layout_mode = LAID_OUT_STATE;
    ps->requested_width = ps->requested_height = 0;
    ps->flags &= ~PS_USER_RESIZED;
    return changed ? 1 : 0;
}
