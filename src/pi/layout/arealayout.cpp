/*
 * arealayout.cpp - a screen designed on the character grid laid out in
 * pixels (request 777): one layout item per object, the items spread so
 * that their natural sizes fit without overlapping while order and
 * alignment stay, the canvas sized from them, and the resulting positions
 * kept in the platform records and written back through the commit.
 * Boxes take part as their four edges. A container is laid out in its own
 * area first and then takes part in the area around it as one item. A
 * re-layout that moved objects writes a character layout that follows
 * the pixel layout.
 */
#include "arealayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "area.h"
#include "commit.h"
#include "geometry.h"
#include "groupacc.h"
#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/display/winops.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/addin.h"
#include "korv/model/containers.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "length.h"
#include "piattrs.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "spread.h"
#include "screenwalk.h"

namespace {

enum { RW_IS_REPORT = 23 };
enum { LAID_OUT_STATE = 3, DESIGN_CELL_W = 44, DESIGN_CELL_H = 45, AP_GAP = 43 };
enum { CELL_LIMIT = 254, HIDDEN_NO_ALLOWANCE = 2 };
enum { KEEP_IMAGE_SIZE = 128 + 31, AP_HEIGHT_CELLS = 68, AP_WIDTH_CELLS = 69 };
enum : uint32_t { SCREEN_DESIGN = 0x8000 };
constexpr int EDGE_TOP = 0x100, EDGE_BOTTOM = 0x200, KIND_HLINE = LI_HLINE, KIND_VLINE = LI_VLINE;

int16_t s16(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)); }

/* The spacing of one area: the screen's or a container's. */
struct Spacing {
    int min_space[2];     /* pixels; -1 unset */
    int region_margin[2]; /* pixels */
    int shrinking[2];     /* first character of the shrinking mode */
};

/* One area being laid out: the screen's, or a container's in the area
   around it. */
struct Context {
    Context *parent = nullptr;
    LAYOUT_ITEM *area = nullptr;    /* the root item, or the container's item in the parent */
    std::vector<LAYOUT_ITEM> items;
    std::vector<int> source;        /* per item, its index among all collected items */
    std::vector<std::unique_ptr<Context>> nested; /* per item, a container's own context */
    bool changed = false;
    int margin[2][2] = {};    /* per axis: leading, trailing; pixels */
    bool intrude[2][2] = {};
    int lead_min[2] = {}, trail_min[2] = {};
    Spacing spacing{};
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    /* a container's context lives in its group only while the layout runs */
    ~Context()
    {
        for (size_t k = 0; k < nested.size() && k < items.size(); ++k)
            if (nested[k])
                if (PI_GROUP *g = sm_pi_group_of(static_cast<BOX_REC *>(items[k].object)))
                    g->layout = nullptr;
    }
};

/* One layout run of a screen. */
struct Run {
    PI_SCREEN *ps = nullptr;
    bool first = false;
    bool cells = false;  /* cell mode: the pixel layout written back as cells */
    bool design = false; /* the screen is being designed */
    int cell[2] = {};
    int source[2] = {};  /* the design cell */
    int target[2] = {};
    LAYOUT_ITEM root{};        /* the screen's own area */
    Spacing spacing{};         /* the screen's */
    const int *keep = nullptr; /* the window size asked for, kept as canvas while objects fit */
    std::vector<LAYOUT_ITEM> all;
    std::vector<int> owner;    /* per collected item: the container item it lies in, -1 none */
};

LAYOUT_AXIS axis_of(int offset, int extent, int anchor, int wanted)
{
    return LAYOUT_AXIS{s16(offset), 0, s16(anchor), s16(std::max(extent, 1)), std::max(wanted, 1)};
}

int anchor_of(float fraction) { return std::clamp(static_cast<int>(fraction * 2), 0, 2); }

void add(Run &r, int kind, void *object, int x, int y, int w, int h, int ww, int wh, float ha, float va,
         int flags = 0)
{
    LAYOUT_ITEM it{};
    it.kind = s16(kind);
    it.flags = s16(flags);
    it.object = object;
    it.axis[0] = axis_of(x, w, anchor_of(ha), ww);
    it.axis[1] = axis_of(y, h, anchor_of(va), wh);
    r.all.push_back(it);
}

bool is_edge(const LAYOUT_ITEM &it) { return (it.kind & LI_EDGE_MASK) != 0; }

/* The object keeps the size of its picture rather than its text's. */
bool keeps_image_size(void *object)
{
    int set = 0;
    addin_prop_get(obj_ext_chain(object), KEEP_IMAGE_SIZE, &set);
    return set > 0;
}

/* A designed pixel extent in whole cells, rounded, at least 1. */
int rounded_cells(int pixels, int cell) { return std::max((pixels + std::max(cell, 1) / 2) / std::max(cell, 1), 1); }

void collect_widget(Run &r, PI_WIDGET *pw)
{
    WIDGET_REC *w = pw->widget;
    if (pw->kind == PK_NO_WINDOW || pw->kind == PK_GRID_COLUMN || w->elem_count == 0)
        return;
    const FIELD_REC &f = w->elements[0], &l = w->elements[w->elem_count - 1];
    bool shared = sm_pi_element_is_shared(&pw->elements[0]);
    bool across = w->elem_count > 1 && w->elements[1].row == f.row;
    int count = shared ? 1 : w->elem_count;
    int x, y, dw, dh, ww = 1, wh = 1;
    if (r.cells) {
        /* the design's length and occurrences, with the gap in cells */
        int gap = std::max<int>(pw->spacing, 0) / (across ? r.source[0] : r.source[1]);
        int n = w->elem_count;
        bool list = pw->kind == PK_LIST_BOX || pw->kind == PK_MULTI_LINE;
        ww = across ? n * (w->elem_length + gap) - gap : w->elem_length;
        wh = list ? n : (across ? 1 : n * (1 + gap) - gap);
    } else {
        /* the largest element the platform reports, multiplied out with the gap */
        int ew = 0, eh = 0;
        for (int i = 0; i < count; ++i) {
            PI_SIZE_REQ size{&pw->elements[i], 0, 0};
            if (pw->elements[i].field && pi_platform(PO_ELEMENT_SIZE, 0, &size) == 0) {
                ew = std::max<int>(ew, size.width);
                eh = std::max<int>(eh, size.height);
            }
        }
        if (ew > 0 && eh > 0) {
            ww = across ? count * (ew + pw->spacing) - pw->spacing : ew;
            wh = across ? eh : count * (eh + pw->spacing) - pw->spacing;
        }
    }
    if (r.first) {
        x = f.column * r.source[0];
        y = f.row * r.source[1];
        dw = (l.column + w->elem_length - f.column) * r.source[0];
        dh = (l.row + 1 - f.row) * r.source[1];
    } else {
        x = pw->x;
        y = pw->y;
        PI_SIZE_REQ size{&pw->elements[0], 0, 0};
        int ew = pi_platform(PO_ELEMENT_SIZE, 0, &size) == 0 ? size.width : 0;
        int eh = ew > 0 ? size.height : 0;
        dw = ew > 0 ? (across ? count * (ew + pw->spacing) - pw->spacing : ew) : (r.cells ? ww * r.source[0] : ww);
        dh = eh > 0 ? (across ? eh : count * (eh + pw->spacing) - pw->spacing) : (r.cells ? wh * r.source[1] : wh);
    }
    if (r.cells && keeps_image_size(w)) {
        ww = rounded_cells(dw, r.source[0]);
        wh = rounded_cells(dh, r.source[1]);
    }
    int flags = obj_hidden_state_set(w, -1) == 2 ? LI_HIDDEN_INACTIVE : 0;
    add(r, LI_WIDGET, w, x, y, dw, dh, ww, wh, pw->horizontal_anchor, pw->vertical_anchor, flags);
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

void collect_label(Run &r, PI_LABEL *l)
{
    REGION_REC *g = l->region;
    PI_XY_REQ size{l, 1, 1};
    if (pi_platform(PO_LABEL_SIZE, 0, &size) != 0)
        size = PI_XY_REQ{l, 1, 1};
    int x = r.first ? g->column * r.source[0] : l->x;
    int y = r.first ? g->row * r.source[1] : l->y;
    int w = r.first ? g->length * r.source[0] : l->width;
    int h = r.first ? r.source[1] : l->height;
    int ww = r.cells ? g->length : size.x, wh = r.cells ? 1 : size.y;
    if (r.cells && keeps_image_size(g)) {
        ww = rounded_cells(w, r.source[0]);
        wh = rounded_cells(h, r.source[1]);
    }
    add(r, LI_LABEL, g, x, y, w, h, ww, wh, l->horizontal_anchor, l->vertical_anchor);
}

int line_thickness(PI_GROUP *g)
{
    PI_THICKNESS_REQ req{g, 0};
    return pi_platform(PO_LINE_THICKNESS, 0, &req) == 0 && req.width > 0 ? req.width : 1;
}

/* A pixel extent in cells, at least 1. */
int in_cells(const Run &r, int pixels, int axis) { return std::max(pixels / std::max(r.source[axis], 1), 1); }

void collect_group(Run &r, PI_GROUP *g)
{
    BOX_REC *b = g->box;
    int x = b->left * r.source[0], y = b->top * r.source[1];
    int w = (b->right - b->left + 1) * r.source[0], h = (b->bottom - b->top + 1) * r.source[1];
    if (!r.first) {
        x = g->left;
        y = g->top;
        w = g->right - g->left + 1;
        h = g->bottom - g->top + 1;
    }
    float ha = g->horizontal_anchor, va = g->vertical_anchor;
    if (g->kind == GK_HLINE || g->kind == GK_VLINE) {
        int t = line_thickness(g);
        bool across = g->kind == GK_HLINE;
        int axis = across ? 1 : 0;
        int *offset = across ? &y : &x, *thick = across ? &h : &w;
        if (r.first && t < r.cell[axis]) {
            *offset += (r.source[axis] - t) / 2;
            *thick = t;
        }
        int ww = across ? w : t, wh = across ? t : h;
        if (r.cells) {
            ww = across ? in_cells(r, w, 0) : 1;
            wh = across ? 1 : in_cells(r, h, 1);
        }
        add(r, across ? LI_HLINE : LI_VLINE, b, x, y, w, h, ww, wh, ha, va);
        return;
    }
    bool drawn_as_box = g->kind == GK_FULL_WIDTH || (g->flags & PGF_BOX);
    if (!drawn_as_box) {
        /* a container: its wanted size comes from its own layout */
        int ww = r.cells ? in_cells(r, w, 0) : w, wh = r.cells ? in_cells(r, h, 1) : h;
        add(r, LI_CONTAINER, b, x, y, w, h, ww, wh, ha, va);
        return;
    }
    if (g->kind == GK_GRID && !r.cells) {
        PI_GROUP_RECT_REQ now{};
        now.group = g;
        if (pi_platform(PO_GROUP_RECT, 0, &now) == 0 && now.width > 0 && now.height > 0) {
            w = now.width;
            h = now.height;
        }
    }
    /* four edges, one cell thick in the design */
    PI_GROUP_RECT_REQ insets{};
    insets.group = g;
    bool framed = pi_platform(PO_GROUP_RECT, 0, &insets) == 0;
    int th = framed && insets.top > 0 ? insets.top : 1, bh = framed && insets.bottom > 0 ? insets.bottom : 1;
    int lw = framed && insets.left > 0 ? insets.left : 1, rw = framed && insets.right > 0 ? insets.right : 1;
    int ct = r.first ? r.source[1] : th, cb = r.first ? r.source[1] : bh;
    int cl = r.first ? r.source[0] : lw, cr = r.first ? r.source[0] : rw;
    int across = r.cells ? in_cells(r, w, 0) : w, down = r.cells ? in_cells(r, h, 1) : h;
    if (r.cells)
        th = bh = lw = rw = 1;
    add(r, KIND_HLINE | EDGE_TOP, b, x, y, w, ct, across, th, ha, va);
    add(r, KIND_HLINE | EDGE_BOTTOM, b, x, y + h - cb, w, cb, across, bh, ha, va);
    add(r, KIND_VLINE | EDGE_TOP, b, x, y, cl, h, lw, down, ha, va);
    add(r, KIND_VLINE | EDGE_BOTTOM, b, x + w - cr, y, cr, h, rw, down, ha, va);
}

/* Containers first, outer ones before those inside them; everything else
   in the order visited. */
void sort_containers(Run &r)
{
    std::stable_partition(r.all.begin(), r.all.end(), [](const LAYOUT_ITEM &it) { return it.kind == LI_CONTAINER; });
    auto end = std::find_if(r.all.begin(), r.all.end(), [](const LAYOUT_ITEM &it) { return it.kind != LI_CONTAINER; });
    std::stable_sort(r.all.begin(), end, [](const LAYOUT_ITEM &a, const LAYOUT_ITEM &b) {
        if (a.axis[1].designed_offset != b.axis[1].designed_offset)
            return a.axis[1].designed_offset < b.axis[1].designed_offset;
        if (a.axis[0].designed_offset != b.axis[0].designed_offset)
            return a.axis[0].designed_offset < b.axis[0].designed_offset;
        if (a.axis[1].designed_extent != b.axis[1].designed_extent)
            return a.axis[1].designed_extent > b.axis[1].designed_extent;
        return a.axis[0].designed_extent > b.axis[0].designed_extent;
    });
}

struct Rect {
    int x0, y0, x1, y1;
};

Rect designed_rect(const std::vector<LAYOUT_ITEM> &items, size_t i)
{
    const LAYOUT_ITEM &it = items[i];
    Rect b{it.axis[0].designed_offset, it.axis[1].designed_offset,
           it.axis[0].designed_offset + it.axis[0].designed_extent,
           it.axis[1].designed_offset + it.axis[1].designed_extent};
    if (is_edge(it))
        for (size_t k = i + 1; k < i + 4 && k < items.size(); ++k) {
            const LAYOUT_ITEM &e = items[k];
            b.x0 = std::min<int>(b.x0, e.axis[0].designed_offset);
            b.y0 = std::min<int>(b.y0, e.axis[1].designed_offset);
            b.x1 = std::max<int>(b.x1, e.axis[0].designed_offset + e.axis[0].designed_extent);
            b.y1 = std::max<int>(b.y1, e.axis[1].designed_offset + e.axis[1].designed_extent);
        }
    return b;
}

/* An object on a card belongs to the deck of that card; any other object
   to a container without cards. */
bool member_of(void *object, BOX_REC *container)
{
    CARD_LIST *card = container_of_object(object);
    DECK_LIST *deck = box_member_list(container);
    return card ? deck && card->deck == deck : !deck;
}

/* Each item's container: the smallest whose designed rectangle holds it
   and whose members it is among. A container lies only in one sorted
   before it, so no two contain each other. A box's four edges go
   together. */
void find_owners(Run &r)
{
    r.owner.assign(r.all.size(), -1);
    for (size_t i = 0; i < r.all.size(); i += is_edge(r.all[i]) ? 4 : 1) {
        Rect in = designed_rect(r.all, i);
        long best = -1;
        int found = -1;
        bool container = r.all[i].kind == LI_CONTAINER;
        for (size_t j = 0; j < r.all.size() && r.all[j].kind == LI_CONTAINER; ++j) {
            if (j == i || (container && j > i))
                continue;
            Rect c = designed_rect(r.all, j);
            if (in.x0 < c.x0 || in.y0 < c.y0 || in.x1 > c.x1 || in.y1 > c.y1)
                continue;
            if (!member_of(r.all[i].object, static_cast<BOX_REC *>(r.all[j].object)))
                continue;
            long size = static_cast<long>(c.x1 - c.x0) * (c.y1 - c.y0);
            if (found < 0 || size <= best) {
                best = size;
                found = static_cast<int>(j);
            }
        }
        for (size_t k = i; k < i + (is_edge(r.all[i]) ? 4 : 1) && k < r.all.size(); ++k)
            r.owner[k] = found;
    }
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

Spacing screen_spacing(PI_SCREEN *ps, const PI_ATTRS *a)
{
    Spacing s{};
    const PI_LENGTH space[2] = {a->min_horizontal_space, a->min_vertical_space};
    const PI_LENGTH margin[2] = {a->region_margin, a->region_margin2};
    for (int ax = 0; ax < 2; ++ax) {
        s.min_space[ax] = space[ax].unit == LU_NONE ? -1 : pixels(ps, space[ax], ax, -1);
        s.region_margin[ax] = pixels(ps, margin[ax], ax, 0);
    }
    s.shrinking[0] = a->horizontal_shrinking;
    s.shrinking[1] = a->vertical_shrinking;
    return s;
}

Spacing group_spacing(const PI_GROUP *g)
{
    Spacing s{};
    s.min_space[0] = g->min_horizontal_space;
    s.min_space[1] = g->min_vertical_space;
    s.region_margin[0] = std::max<int>(g->horizontal_margin, 0);
    s.region_margin[1] = std::max<int>(g->vertical_margin, 0);
    s.shrinking[0] = g->horizontal_shrinking;
    s.shrinking[1] = g->vertical_shrinking;
    return s;
}

/* A container's own context: its spacing, its margins and the items
   that lie in it. Null when it has no platform record. */
std::unique_ptr<Context> container_context(Run &r, Context &parent, size_t k)
{
    auto *b = static_cast<BOX_REC *>(parent.items[k].object);
    PI_GROUP *g = sm_pi_group_of(b);
    if (!g || g->layout)
        return nullptr;
    auto c = std::make_unique<Context>();
    c->parent = &parent;
    c->area = &parent.items[k];
    c->spacing = group_spacing(g);
    int insets[2][2] = {};
    PI_GROUP_RECT_REQ req{};
    req.group = g;
    if (!r.first && pi_platform(PO_GROUP_RECT, 0, &req) == 0) {
        insets[0][0] = req.left;
        insets[0][1] = req.right;
        insets[1][0] = req.top;
        insets[1][1] = req.bottom;
    }
    for (int ax = 0; ax < 2; ++ax)
        for (int side = 0; side < 2; ++side)
            c->margin[ax][side] = r.first ? r.cell[ax] : insets[ax][side];
    int self = parent.source[k];
    for (size_t i = 0; i < r.all.size(); ++i)
        if (r.owner[i] == self) {
            c->items.push_back(r.all[i]);
            c->source.push_back(static_cast<int>(i));
        }
    g->layout = c.get();
    return c;
}

/* A margin in the run's target units. */
int in_target(const Run &r, int pixels, int axis)
{
    return r.cells ? pixels * r.target[axis] / std::max(r.source[axis], 1) : pixels;
}

bool user_resized(const Run &r) { return (r.ps->flags & PS_USER_RESIZED) != 0; }

/* The items of one context spread and its area's new extent per axis;
   the nested contexts of its containers first. */
void compute(Run &r, Context &c)
{
    c.nested.clear();
    c.nested.resize(c.items.size());
    for (size_t k = 0; k < c.items.size(); ++k) {
        if (c.items[k].kind != LI_CONTAINER)
            continue;
        c.nested[k] = container_context(r, c, k);
        if (!c.nested[k])
            continue;
        compute(r, *c.nested[k]);
        /* a container that grew or shrank moved its far edges */
        bool resized = false;
        for (int ax = 0; ax < 2; ++ax) {
            const LAYOUT_AXIS &l = c.items[k].axis[ax];
            resized = resized || l.wanted_extent != l.designed_extent * r.target[ax] / std::max(r.source[ax], 1);
        }
        c.changed = c.changed || c.nested[k]->changed || (resized && !r.cells);
    }
    for (size_t i = 0; i < c.items.size(); ++i)
        c.items[i].sequence = s16(static_cast<long>(i));
    LAYOUT_AXIS *area = c.area->axis;
    SPREAD_REQ req{};
    for (int ax = 0; ax < 2; ++ax) {
        int origin = area[ax].designed_offset, E = area[ax].designed_extent;
        for (LAYOUT_ITEM &it : c.items) {
            LAYOUT_AXIS &l = it.axis[ax];
            l.designed_offset = s16(l.designed_offset - origin);
            if (l.designed_offset < c.margin[ax][0])
                c.intrude[ax][0] = true;
            if (l.designed_offset + l.designed_extent > E - c.margin[ax][1])
                c.intrude[ax][1] = true;
        }
        if (!c.intrude[ax][0])
            for (LAYOUT_ITEM &it : c.items)
                it.axis[ax].designed_offset = s16(it.axis[ax].designed_offset - c.margin[ax][0]);
        int available = E - (c.intrude[ax][0] ? 0 : c.margin[ax][0]) - (c.intrude[ax][1] ? 0 : c.margin[ax][1]);
        /* the empty space before and after the items, inside the margins */
        c.lead_min[ax] = c.trail_min[ax] = available;
        for (const LAYOUT_ITEM &it : c.items) {
            const LAYOUT_AXIS &l = it.axis[ax];
            c.lead_min[ax] = std::min<int>(c.lead_min[ax], l.designed_offset);
            c.trail_min[ax] = std::min<int>(c.trail_min[ax], available - l.designed_offset - l.designed_extent);
        }
        SPREAD_AXIS &s = req.axis[ax];
        s.source_unit = s16(r.source[ax]);
        s.target_unit = s16(r.target[ax]);
        int space = c.spacing.min_space[ax];
        s.min_spacing = s16(space < 0 ? (ax == 0 ? r.target[0] : 0) : space);
        s.region_margin = s16(c.spacing.region_margin[ax]);
        s.available = s16(available);
        /* a window the user made larger keeps at least the designed gaps */
        if (user_resized(r) && r.keep && r.keep[ax] > r.root.axis[ax].designed_extent)
            s.min_spacing = 32767;
        req.shrink[ax] = c.spacing.shrinking[ax] != 'P';
    }
    req.count = static_cast<int32_t>(c.items.size());
    req.items = c.items.data();
    if (!c.items.empty() && pi_spread(&req, 0) != 0)
        throw std::bad_alloc();
    bool own_screen = c.parent == nullptr;
    for (int ax = 0; ax < 2; ++ax) {
        int used = 0;
        for (const LAYOUT_ITEM &it : c.items) {
            used = std::max(used, it.axis[ax].computed_offset + it.axis[ax].wanted_extent);
            c.changed = c.changed || it.axis[ax].computed_offset != it.axis[ax].designed_offset;
        }
        used += std::min(req.axis[ax].reserve, req.axis[ax].region_margin);
        int extra = req.axis[ax].extra_growth;
        if (extra < 0 && c.spacing.shrinking[ax] != 'D')
            extra = 0;
        int total = 0, margin[2];
        for (int side = 0; side < 2; ++side) {
            margin[side] = c.intrude[ax][side] ? 0 : in_target(r, c.margin[ax][side], ax);
            total += margin[side];
        }
        double scale = static_cast<double>(r.target[ax]) / std::max(r.source[ax], 1);
        int E = area[ax].designed_extent;
        int fresh = static_cast<int>(std::floor(E * scale)) + extra;
        if (own_screen && r.keep)
            fresh = r.keep[ax];
        fresh = std::max({fresh, used + total, 1});
        /* the empty space before and after the items keeps its proportion */
        int room = fresh - total, lead = margin[0];
        int m = room, rest = room;
        for (const LAYOUT_ITEM &it : c.items) {
            m = std::min<int>(m, it.axis[ax].computed_offset);
            rest = std::min<int>(rest, room - it.axis[ax].computed_offset - it.axis[ax].wanted_extent);
        }
        int L = std::max(c.lead_min[ax], 0), T = std::max(c.trail_min[ax], 0);
        if (c.items.empty())
            m = rest = 0;
        int shift = (L + T > 0 ? (m + rest) * L / (L + T) : 0) + lead - m;
        if (user_resized(r))
            shift = lead;
        for (LAYOUT_ITEM &it : c.items)
            it.axis[ax].computed_offset += shift;
        area[ax].wanted_extent = fresh;
        if (own_screen && !r.cells && !(r.ps->flags & PS_MARGINS_RECORDED)) {
            int lead_gap = fresh, trail_gap = fresh;
            for (const LAYOUT_ITEM &it : c.items) {
                lead_gap = std::min<int>(lead_gap, it.axis[ax].computed_offset);
                trail_gap = std::min<int>(trail_gap, fresh - it.axis[ax].computed_offset - it.axis[ax].wanted_extent);
            }
            r.ps->margin_lead[ax] = s16(c.items.empty() ? 0 : lead_gap);
            r.ps->margin_trail[ax] = s16(c.items.empty() ? 0 : trail_gap);
        }
        if (!c.intrude[ax][0])
            for (LAYOUT_ITEM &it : c.items)
                it.axis[ax].designed_offset = s16(it.axis[ax].designed_offset + c.margin[ax][0]);
    }
    if (own_screen && !r.cells)
        r.ps->flags |= PS_MARGINS_RECORDED;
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

void apply_pixels(Context &c, int base_x, int base_y)
{
    for (size_t i = 0; i < c.items.size(); ++i) {
        LAYOUT_ITEM &it = c.items[i];
        int x = it.axis[0].computed_offset + base_x, y = it.axis[1].computed_offset + base_y;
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
            if (is_edge(it) && i + 3 < c.items.size()) {
                /* the box again from its four edges */
                const LAYOUT_ITEM &top = it, &bottom = c.items[i + 1], &left = c.items[i + 2], &right = c.items[i + 3];
                x = left.axis[0].computed_offset + base_x;
                y = top.axis[1].computed_offset + base_y;
                w = right.axis[0].computed_offset + right.axis[0].wanted_extent - left.axis[0].computed_offset;
                h = bottom.axis[1].computed_offset + bottom.axis[1].wanted_extent - top.axis[1].computed_offset;
                i += 3;
            }
            g->left = s16(x);
            g->top = s16(y);
            if (g->kind != GK_GRID) {
                g->right = s16(x + w - 1);
                g->bottom = s16(y + h - 1);
            }
            if (it.kind == LI_CONTAINER && c.nested[i])
                apply_pixels(*c.nested[i], x, y);
        }
    }
}

/* An item's place and size in cells, kept inside the 254 cells a screen
   can have: an item that would end past them moves back, never shrinks
   below its size. */
struct CellBox {
    int column, line, columns, lines;
};

CellBox cell_box(int x, int y, int w, int h)
{
    w = std::clamp(w, 1, static_cast<int>(CELL_LIMIT));
    h = std::clamp(h, 1, static_cast<int>(CELL_LIMIT));
    x = std::max(std::min(x, CELL_LIMIT - w), 0);
    y = std::max(std::min(y, CELL_LIMIT - h), 0);
    return CellBox{x, y, w, h};
}

/* Writes one widget's character place; true when something changed. */
bool widget_to_cells(const Run &r, PI_WIDGET *pw, const CellBox &b)
{
    if (!r.design && !(pw->flags & PW_GEOMETRY_CHANGED))
        return false;
    pw->flags &= ~PW_GEOMETRY_CHANGED;
    WIDGET_REC *w = pw->widget;
    bool changed = false;
    if (w->elements[0].row != b.line && widget_field_modify(w, FD_LINE, b.line) == 0)
        changed = true;
    if (w->elements[0].column != b.column && widget_field_modify(w, FD_COLM, b.column) == 0)
        changed = true;
    if (w->elem_count > 1 && !sm_pi_element_is_shared(&pw->elements[0])) {
        bool across = w->elements[1].row == w->elements[0].row;
        int gap = std::max<int>(pw->spacing, 0);
        if (across) {
            int now = w->elements[1].column - w->elements[0].column - w->elem_length;
            int want = gap / std::max(r.source[0], 1);
            if (now != want && widget_field_modify(w, FD_HOFF, want) == 0)
                changed = true;
        } else {
            int now = w->elements[1].row - w->elements[0].row;
            int want = gap / std::max(r.source[1], 1) + 1;
            if (now != want && widget_field_modify(w, FD_VOFF, want) == 0)
                changed = true;
        }
    }
    return changed;
}

/* The pixel layout written back as a character layout; true when a
   widget moved. */
bool apply_cells(const Run &r, Context &c, int base_x, int base_y)
{
    bool moved = false;
    for (size_t i = 0; i < c.items.size(); ++i) {
        LAYOUT_ITEM &it = c.items[i];
        int x = it.axis[0].computed_offset + base_x, y = it.axis[1].computed_offset + base_y;
        int w = it.axis[0].wanted_extent, h = it.axis[1].wanted_extent;
        if (is_edge(it) && i + 3 < c.items.size()) {
            const LAYOUT_ITEM &top = it, &bottom = c.items[i + 1], &left = c.items[i + 2], &right = c.items[i + 3];
            x = left.axis[0].computed_offset + base_x;
            y = top.axis[1].computed_offset + base_y;
            w = right.axis[0].computed_offset + right.axis[0].wanted_extent - left.axis[0].computed_offset;
            h = bottom.axis[1].computed_offset + bottom.axis[1].wanted_extent - top.axis[1].computed_offset;
            i += 3;
        }
        CellBox b = cell_box(x, y, w, h);
        if (r.design && it.kind != LI_LABEL && keeps_image_size(it.object)) {
            std::string lines = std::to_string(b.lines), columns = std::to_string(b.columns);
            addin_prop_set(obj_ext_chain(it.object), AP_HEIGHT_CELLS, 0, lines.data());
            addin_prop_set(obj_ext_chain(it.object), AP_WIDTH_CELLS, 0, columns.data());
        }
        if (it.kind == LI_WIDGET) {
            if (PI_WIDGET *pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(it.object)))
                moved = widget_to_cells(r, pw, b) || moved;
        } else if (it.kind == LI_LABEL) {
            auto *g = static_cast<REGION_REC *>(it.object);
            if (r.design && (g->row != b.line || g->column != b.column))
                region_move(g, b.line, b.column);
        } else {
            auto *g = static_cast<BOX_REC *>(it.object);
            if (r.design) {
                if (g->top != b.line || g->left != b.column)
                    box_move(g, b.line, b.column);
                if (g->bottom - g->top + 1 != b.lines || g->right - g->left + 1 != b.columns)
                    box_resize(g, b.lines, b.columns);
            }
            if (it.kind == LI_CONTAINER && c.nested[i])
                moved = apply_cells(r, *c.nested[i], b.column, b.line) || moved;
        }
    }
    return moved;
}

/* The screen carries a report structure: the report writer lays it out. */
bool report_owned(SCREEN_REC *s)
{
    auto hook = hook_cells().report_writer_hook;
    return hook && hook(RW_IS_REPORT, 0, s) != 0;
}

bool report_running()
{
    const int *flag = hook_cells().report_run_flag;
    return flag && *flag;
}

/* Every object of the screen as layout items, containers first. */
void collect(Run &r)
{
    SCREEN_REC *s = r.ps->screen;
    r.all.clear();
    r.all.reserve(static_cast<size_t>(s->field_count) + 16);
    screen_objects_walk(
        s,
        [&r](WIDGET_REC *w) {
            if (PI_WIDGET *pw = sm_pi_widget_of(w))
                collect_widget(r, pw);
        },
        [&r](REGION_REC *g) {
            if (PI_LABEL *l = sm_pi_label_of(g))
                collect_label(r, l);
        },
        [&r](BOX_REC *b) {
            if (PI_GROUP *g = sm_pi_group_of(b))
                collect_group(r, g);
        });
    sort_containers(r);
    find_owners(r);
}

/* The screen's own context with the items that lie in no container. */
void screen_context(Run &r, Context &c, bool border)
{
    c.area = &r.root;
    c.spacing = r.spacing;
    for (int ax = 0; ax < 2; ++ax)
        c.margin[ax][0] = c.margin[ax][1] = r.first && border ? r.cell[ax] : 0;
    for (size_t i = 0; i < r.all.size(); ++i)
        if (r.owner[i] < 0) {
            c.items.push_back(r.all[i]);
            c.source.push_back(static_cast<int>(i));
        }
}

/* The pixel layout, as the platform records keep it, written back as a
   character layout: widgets the platform moved, and every object of a
   screen being designed, which then takes the size its objects need. */
void cell_pass(const Run &pixels, bool border)
{
    PI_SCREEN *ps = pixels.ps;
    SCREEN_REC *s = ps->screen;
    Run r;
    r.ps = ps;
    r.cells = true;
    r.design = pixels.design;
    r.spacing = pixels.spacing;
    for (int ax = 0; ax < 2; ++ax) {
        r.cell[ax] = pixels.cell[ax];
        r.source[ax] = design_cell(ps, ax == 0 ? DESIGN_CELL_W : DESIGN_CELL_H, ax);
        r.target[ax] = 1;
        int canvas = ax == 0 ? ps->canvas_width : ps->canvas_height;
        if (canvas <= 0)
            canvas = (ax == 0 ? s->columns : s->lines) * r.source[ax];
        r.root.axis[ax] = LAYOUT_AXIS{0, 0, 0, s16(canvas), canvas};
    }
    r.root.kind = LI_CONTAINER;
    Context c;
    collect(r);
    screen_context(r, c, border);
    compute(r, c);
    bool moved = apply_cells(r, c, 0, 0);
    int columns = std::clamp(r.root.axis[0].wanted_extent, 1, static_cast<int>(CELL_LIMIT));
    int lines = std::clamp(r.root.axis[1].wanted_extent, 1, static_cast<int>(CELL_LIMIT));
    if (r.design && (columns != s->columns || lines != s->lines))
        sm_window_resize(s, lines, columns);
    if (r.design || moved) {
        screen_fields_sort(s);
        screen_button_edits_store(s);
    }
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
    Run r;
    r.ps = ps;
    r.first = s->layout_mode != LAID_OUT_STATE;
    r.design = (s->flags & SCREEN_DESIGN) != 0;
    if (r.first)
        ps->requested_width = ps->requested_height = 0;
    r.cell[0] = std::max<int>(ps->cell_width, 1);
    r.cell[1] = std::max<int>(ps->cell_height, 1);
    r.source[0] = r.first ? r.cell[0] : design_cell(ps, DESIGN_CELL_W, 0);
    r.source[1] = r.first ? r.cell[1] : design_cell(ps, DESIGN_CELL_H, 1);
    r.target[0] = r.cell[0];
    r.target[1] = r.cell[1];
    bool border = (s->border_style & BORDER_ON) != 0;
    int extent[2];
    if ((ps->flags & PS_LAID_OUT) && ps->canvas_height > 0 && ps->canvas_width > 0) {
        extent[0] = ps->canvas_width;
        extent[1] = ps->canvas_height;
    } else {
        extent[0] = s->columns * r.source[0];
        extent[1] = s->lines * r.source[1];
    }
    r.root.kind = LI_CONTAINER;
    for (int ax = 0; ax < 2; ++ax)
        r.root.axis[ax] = LAYOUT_AXIS{0, 0, 0, s16(extent[ax]), extent[ax]};
    /* one side of a size asked for alone takes the other from the canvas */
    int keep[2] = {ps->requested_width > 0 ? ps->requested_width : extent[0],
                   ps->requested_height > 0 ? ps->requested_height : extent[1]};
    if (ps->requested_height > 0) {
        r.keep = keep;
        for (int ax = 0; ax < 2; ++ax)
            r.root.axis[ax].wanted_extent = keep[ax];
    }
    PI_ATTRS *a = sm_pi_attrs_new();
    if (!a)
        return PI_NOMEM;
    sm_pi_attrs_fill(a, &s->h.extensions);
    r.spacing = screen_spacing(ps, a);
    sm_pi_attrs_free(a);
    bool owned = report_owned(s);
    bool applied = false, changed = false;
    int answer = 0;
    try {
        Context c;
        if (!((ps->flags & PS_LAID_OUT) && !r.first) && !owned) {
            collect(r);
            screen_context(r, c, border);
            compute(r, c);
            apply_pixels(c, 0, 0);
            changed = c.changed;
            applied = true;
            std::string w = std::to_string(r.cell[0]), h = std::to_string(r.cell[1]);
            addin_prop_set(&s->h.extensions, DESIGN_CELL_W, 0, w.data());
            addin_prop_set(&s->h.extensions, DESIGN_CELL_H, 0, h.data());
        }
        extent[0] = r.root.axis[0].wanted_extent;
        extent[1] = r.root.axis[1].wanted_extent;
    } catch (const std::bad_alloc &) {
        return PI_NOMEM;
    }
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
    window_size(ps, r.first, extent, window);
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
    /* a re-layout that moved objects: the character layout follows */
    bool not_computed = !applied;
    if ((!owned || r.design) && (changed || not_computed) && !r.first && (r.design || !report_running())) {
        try {
            cell_pass(r, border);
        } catch (const std::bad_alloc &) {
            answer = PI_NOMEM;
        }
    }
    ps->requested_width = ps->requested_height = 0;
    ps->flags &= ~PS_USER_RESIZED;
    if (answer != 0)
        return answer;
    return changed ? 1 : 0;
}
