/*
 * resize.cpp - a new pixel size carried into an object's character size,
 * and the window's size change shared among the widgets and groups that
 * follow it. An object without an answer from the platform keeps its
 * size; a band that does not line up resizes nothing.
 */
#include "resize.h"

#include <algorithm>
#include <new>
#include <string>

#include "area.h"
#include "groupacc.h"
#include "korv/display/winops.h"
#include "korv/model/addin.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/props/grid.h"
#include "korv/wsrequests.h"
#include "length.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "pistate.h"
#include "propchange.h"
#include "screenwalk.h"

namespace {

enum { AP_HEIGHT = 13, AP_WIDTH = 14, AP_X = 15, AP_Y = 16, AP_END_ROW = 37, AP_END_COLUMN = 38 };
enum { AP_WIDTH_PIXELS = 39, AP_HEIGHT_PIXELS = 40, AUTO_HORIZONTAL = 157, AUTO_VERTICAL = 158 };
enum { WT_HSCALE = 10, WT_VSCALE = 11 };
enum : uint32_t { SCREEN_DESIGN = 0x8000 };

// Pixels in one character cell on an axis. A null screen or a size of 0 or less gives 1, so the
// divisions made with it can't divide by zero.
int cell(const PI_SCREEN *ps, int axis)
{
    int c = ps ? (axis == AXIS_HORIZONTAL ? ps->cell_width : ps->cell_height) : 1;
    return c > 0 ? c : 1;
}

// Saturates rather than wraps: 40000 becomes 32767, where a bare cast would turn it negative.
int16_t s16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void write_pixels(EXT_BLOCK **chain, int code, int value)
{
    std::string text = std::to_string(value);
    addin_prop_set(chain, code, 0, text.data());
}

// Turns the pixel size into a character and a line count through pi_fit_count and writes them as
// field changes. An explicit resize sets FD_LENG and FD_ASIZE; an automatic one sets FD_TLENG and
// FD_TASIZE, held to the data length and the most occurrences. When the platform gives no count,
// both are 0 and only a scale still changes, from its cell size.
void resize_widget(PI_WIDGET *pw, int width, int height, int flags)
{
    WIDGET_REC *w = pw->widget;
    PI_SCREEN *ps = pw->screen;
    bool automatic = flags & RESIZE_AUTOMATIC;
    width = std::max(width, 1);
    height = std::max(height, 1);
    int characters = 0, lines = 0;
    if (!pi_fit_count(PI_FIT_WIDGET, pw, width, height, &characters, &lines))
        characters = lines = 0;
    const FIELD_REC &first = w->elements[0];
    if (flags & RESIZE_WIDTH) {
        if (characters <= 0) {
            if (w->widget_type == WT_HSCALE)
                widget_field_modify(w, FD_ECOLM, width / cell(ps, AXIS_HORIZONTAL) + first.column);
        } else if (!automatic) {
            widget_field_modify(w, FD_LENG, characters);
        } else {
            // The length on an automatic resize stops at what the data holds: with room for 40
            // characters and a data length of 25, 25 is written.
            widget_field_modify(w, FD_TLENG, std::min(characters, widget_data_length(w)));
        }
    }
    if (flags & RESIZE_HEIGHT) {
        // Only list boxes and multi-line widgets turn height into a number of elements; other
        // kinds ignore the line count, and of them only a vertical scale reacts.
        bool lists = pw->kind == PK_LIST_BOX || pw->kind == PK_MULTI_LINE;
        if (!lists || lines <= 0) {
            if (w->widget_type == WT_VSCALE)
                widget_field_modify(w, FD_ELINE, height / cell(ps, AXIS_VERTICAL) + first.row);
        } else if (!automatic) {
            widget_field_modify(w, FD_ASIZE, lines);
        } else {
            // Once all the occurrences are already elements and still more lines fit, FD_TASIZE
            // could not grow past the limit, so a rebuild is requested instead. Otherwise the
            // lines that fit are written, at most the limit.
            int most = widget_max_occurrences(w);
            if (w->elem_count == most && most < lines)
                sm_pi_widget_rebuild_request(w, 1);
            else
                widget_field_modify(w, FD_TASIZE, std::min(lines, most));
        }
    }
}

void resize_label(PI_LABEL *l, int width, int height, int flags)
{
    // Height has no effect on a label's characters. Without the width flag, a platform answer or a
    // positive count the region keeps its length.
    int characters = 0, lines = 0;
    if ((flags & RESIZE_WIDTH) && pi_fit_count(PI_FIT_WINDOWED, l, width, height, &characters, &lines) && characters > 0)
        region_resize(l->region, characters);
}

/* The box's rows and columns for a pixel size; an axis not resized keeps
   its span. */
void group_cells(PI_GROUP *g, int width, int height, int flags, int *rows, int *columns)
{
    BOX_REC *b = g->box;
    PI_SCREEN *ps = g->screen;
    bool automatic = flags & RESIZE_AUTOMATIC;
    int r = 1, c = 1;
    if (g->kind == GK_GRID) {
        int characters = 0, lines = 0;
        if (pi_fit_count(PI_FIT_GRID, g, width, height, &characters, &lines)) {
            int fit_rows = 0, fit_width = 0;
            grid_fit_size(b, &fit_rows, &fit_width);
            // The grid's rows change by the difference between the lines that now fit and the rows
            // grid_fit_size reports, so box rows outside that count survive. A box on rows 3 to 12
            // with fit_rows 8 and room for 10 lines gets 10 + 10 - 8 = 12 rows.
            r = lines > 0 ? (b->bottom - b->top + 1) + lines - fit_rows : 1;
            c = characters > 0 ? characters : 1;
        }
    } else {
        // A horizontal line stays one row and a vertical line one column, whatever its pixel size.
        // Other groups round down to whole cells: 100 pixels at 16 a cell are 6 rows.
        r = g->kind == GK_HLINE ? 1 : height / cell(ps, AXIS_VERTICAL);
        c = g->kind == GK_VLINE ? 1 : width / cell(ps, AXIS_HORIZONTAL);
    }
    SCREEN_REC *s = b->h.owner;
    // An explicit resize may not run past the screen: with 24 lines and top at 20 at most 4 rows
    // are left. An automatic resize skips this limit.
    if (!automatic && s) {
        r = std::min(r, s->lines - b->top);
        c = std::min(c, s->columns - b->left);
    }
    // The floor comes after the screen limit because that limit itself can be 0 or less; a box
    // keeps at least one row and one column.
    r = std::max(r, 1);
    c = std::max(c, 1);
    *rows = (flags & RESIZE_HEIGHT) ? r : b->bottom - b->top + 1;
    *columns = (flags & RESIZE_WIDTH) ? c : b->right - b->left + 1;
}

void box_apply(PI_GROUP *g, int rows, int columns)
{
    if (g->kind == GK_GRID)
        grid_resize(g->box, rows, columns);
    else
        box_resize(g->box, rows, columns);
}

/* The group's size written in cells, each followed by its reaction. */
void group_properties(PI_GROUP *g, int width, int height, bool automatic)
{
    BOX_REC *b = g->box;
    PI_SCREEN *ps = g->screen;
    EXT_BLOCK **chain = &b->h.extensions;
    struct Write {
        int code, pixels, axis;
    };
    bool grid = g->kind == GK_GRID;
    // A grid stores its size, other groups store their end edges: with left at 40 a width of 200
    // is written as 240. The width side goes first, then the height side.
    const Write writes[2] = {
        grid ? Write{AP_WIDTH, width, AXIS_HORIZONTAL} : Write{AP_END_COLUMN, g->left + width, AXIS_HORIZONTAL},
        grid ? Write{AP_HEIGHT, height, AXIS_VERTICAL} : Write{AP_END_ROW, g->top + height, AXIS_VERTICAL},
    };
    for (const Write &wr : writes) {
        sm_pi_addin_cells_write(ps, chain, wr.code, wr.pixels, wr.axis);
        // An explicit resize runs the full reaction to each property. An automatic one only marks
        // a grid as moved, and the caller applies the rows and columns afterwards.
        if (!automatic)
            sm_pi_group_prop_changed(g, wr.code);
        else if (g->kind == GK_GRID)
            sm_pi_group_mark_changed(b, PGC_GRID_MOVED);
    }
}

// Doubles the fraction and drops the rest, so 0, 0.5 and 1 become 0, 1 and 2, while 0.7 also gives
// 1.
int16_t anchor_of(float fraction) { return s16(static_cast<int>(fraction * 2)); }

bool auto_flag(EXT_BLOCK **chain, int code)
{
    // Starts at 0 so that a lookup which stores nothing reads as off.
    int flag = 0;
    addin_prop_get(chain, code, &flag);
    return flag != 0;
}

RESIZE_ITEM item_of(void *object, int x, int y, int w, int h, float ha, float va, int minw, int minh, int maxw,
                    int maxh, bool rh, bool rv)
{
    RESIZE_ITEM r{};
    r.object = object;
    r.position[AXIS_H] = s16(x);
    r.position[AXIS_V] = s16(y);
    r.anchor[AXIS_H] = anchor_of(ha);
    r.anchor[AXIS_V] = anchor_of(va);
    r.size[AXIS_H] = s16(w);
    r.size[AXIS_V] = s16(h);
    // The minimum is at least 1 and never above the present size, so an object already smaller
    // than its configured minimum isn't forced to grow: a minimum of 50 on a width of 30 becomes
    // 30.
    r.minimum[AXIS_H] = s16(std::max(1, std::min(minw, w)));
    r.minimum[AXIS_V] = s16(std::max(1, std::min(minh, h)));
    // A maximum of 0 or less means no limit; the callers pass 0 for PI_PIXELS_MAX.
    r.maximum[AXIS_H] = s16(maxw > 0 ? maxw : RESIZE_NO_MAX);
    r.maximum[AXIS_V] = s16(maxh > 0 ? maxh : RESIZE_NO_MAX);
    r.resizes[AXIS_H] = rh ? 1 : 0;
    r.resizes[AXIS_V] = rv ? 1 : 0;
    return r;
}

// Adds a record for a widget that follows the window on at least one axis. A widget of another
// kind, with both flags off or without a size from the platform is left out, which keeps it fixed.
// A single-line widget never follows vertically.
void widget_records(PI_WIDGET *pw, std::vector<RESIZE_ITEM> *out)
{
    WIDGET_REC *w = pw->widget;
    int k = pw->kind;
    if (k != PK_MULTI_LINE && k != PK_SINGLE_LINE && k != PK_LIST_BOX && k != PK_ACTIVEX)
        return;
    EXT_BLOCK **chain = &w->h.extensions;
    bool rh = auto_flag(chain, AUTO_HORIZONTAL), rv = auto_flag(chain, AUTO_VERTICAL) && k != PK_SINGLE_LINE;
    if (!rh && !rv)
        return;
    PI_SIZE_REQ size{&pw->elements[0], 0, 0};
    if (pi_platform(PO_ELEMENT_SIZE, 0, &size) != 0)
        return;
    // A missing width or height means the size was never recorded, so both are taken from the
    // platform and stored as properties too. Later calls then start from the stored size, not from
    // the platform's answer.
    if (pw->width == 0 || pw->height == 0) {
        pw->width = size.width;
        pw->height = size.height;
        write_pixels(chain, AP_WIDTH_PIXELS, pw->width);
        write_pixels(chain, AP_HEIGHT_PIXELS, pw->height);
        pi_natural_count_write(PI_FIT_WIDGET, pw, chain, pw->width, pw->height);
    }
    out->push_back(item_of(w, pw->x, pw->y, pw->width, pw->height, pw->horizontal_anchor, pw->vertical_anchor,
                           pw->min_width, pw->min_height, pw->max_width == PI_PIXELS_MAX ? 0 : pw->max_width,
                           pw->max_height == PI_PIXELS_MAX ? 0 : pw->max_height, rh, rv));
}

// Works as widget_records does, but for groups: lines, grids, charts and tab cards only, measured
// with PO_GROUP_RECT and placed at their committed position.
void group_records(PI_GROUP *g, std::vector<RESIZE_ITEM> *out)
{
    int k = g->kind;
    if (k != GK_HLINE && k != GK_VLINE && k != GK_GRID && k != GK_CHART && k != GK_TAB_CARD)
        return;
    EXT_BLOCK **chain = &g->box->h.extensions;
    bool rh = auto_flag(chain, AUTO_HORIZONTAL), rv = auto_flag(chain, AUTO_VERTICAL);
    if (!rh && !rv)
        return;
    PI_GROUP_RECT_REQ rect{};
    rect.group = g;
    if (pi_platform(PO_GROUP_RECT, 0, &rect) != 0)
        return;
    if (g->width == 0 || g->height == 0) {
        g->width = rect.width;
        g->height = rect.height;
        write_pixels(chain, AP_WIDTH_PIXELS, g->width);
        write_pixels(chain, AP_HEIGHT_PIXELS, g->height);
    }
    int w = g->width, h = g->height;
    // A line's thickness comes from its own inclusive edges rather than the stored size: top 10
    // and bottom 11 give a height of 2.
    if (k == GK_HLINE)
        h = g->bottom - g->top + 1;
    if (k == GK_VLINE)
        w = g->right - g->left + 1;
    out->push_back(item_of(g->box, g->committed_left, g->committed_top, w, h, g->horizontal_anchor,
                           g->vertical_anchor, g->min_width, g->min_height,
                           g->max_width == PI_PIXELS_MAX ? 0 : g->max_width,
                           g->max_height == PI_PIXELS_MAX ? 0 : g->max_height, rh, rv));
}

/* An object's pixel span on each axis, as the platform has it. */
struct Span {
    void *object;
    int start[2], end[2]; /* end exclusive */
};

} // namespace

// Sends the move notice first, before any record is looked up, then changes the character size and
// the add-in sizes of the object. The x and y go into the notice only and move nothing here.
// Objects of other kinds, or without a platform record, return PI_NO_RECORD.
int sm_pi_object_resize(void *object, int x, int y, int width, int height, int flags)
{
    if (!object)
        return PI_NO_RECORD;
    PI_MOVE_NOTICE notice{object, s16(x), s16(y), s16(width), s16(height)};
    ws_request(WSR_OBJECT_MOVE, 0, &notice);
    bool automatic = flags & RESIZE_AUTOMATIC;
    // Read before any change, for the rebuild at the end.
    SCREEN_REC *s = static_cast<OBJ_HEADER *>(object)->owner;
    switch (obj_kind(object)) {
    case OBJ_WIDGET: {
        PI_WIDGET *pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(object));
        if (!pw)
            return PI_NO_RECORD;
        // A grid column counts as done without a change; its caller still gets 0 and the notice
        // has gone out.
        if (pw->kind == PK_GRID_COLUMN)
            return 0;
        resize_widget(pw, width, height, flags);
        /* the record may have been made again by the field change */
        if ((pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(object)))) {
            EXT_BLOCK **chain = &pw->widget->h.extensions;
            sm_pi_addin_cells_write(pw->screen, chain, AP_WIDTH, width, AXIS_HORIZONTAL);
            sm_pi_widget_prop_changed(pw, AP_WIDTH);
            sm_pi_addin_cells_write(pw->screen, chain, AP_HEIGHT, height, AXIS_VERTICAL);
            sm_pi_widget_prop_changed(pw, AP_HEIGHT);
            sm_pi_widget_prop_changed(pw, AP_X);
            sm_pi_widget_prop_changed(pw, AP_Y);
        }
        break;
    }
    case OBJ_REGION: {
        PI_LABEL *l = sm_pi_label_of(static_cast<REGION_REC *>(object));
        if (!l)
            return PI_NO_RECORD;
        resize_label(l, width, height, flags);
        // The label is looked up again after the region's resize and once more after the width's
        // reaction, since either may replace the record; a label that is gone skips the remaining
        // steps.
        if ((l = sm_pi_label_of(static_cast<REGION_REC *>(object)))) {
            EXT_BLOCK **chain = &l->region->h.extensions;
            sm_pi_addin_cells_write(l->screen, chain, AP_WIDTH, width, AXIS_HORIZONTAL);
            sm_pi_label_prop_changed(l, AP_WIDTH);
        }
        if ((l = sm_pi_label_of(static_cast<REGION_REC *>(object)))) {
            sm_pi_addin_cells_write(l->screen, &l->region->h.extensions, AP_HEIGHT, height, AXIS_VERTICAL);
            sm_pi_label_prop_changed(l, AP_HEIGHT);
        }
        break;
    }
    case OBJ_BOX: {
        PI_GROUP *g = sm_pi_group_of(static_cast<BOX_REC *>(object));
        if (!g)
            return PI_NO_RECORD;
        int rows = 1, columns = 1;
        group_cells(g, width, height, flags, &rows, &columns);
        // The order depends on the caller. An explicit resize sets the box first and then lets the
        // property reactions run; an automatic one writes the properties first and sizes the box
        // last, through a record looked up anew.
        if (!automatic)
            box_apply(g, rows, columns);
        group_properties(g, width, height, automatic);
        if (automatic && (g = sm_pi_group_of(static_cast<BOX_REC *>(object))))
            box_apply(g, rows, columns);
        break;
    }
    default: return PI_NO_RECORD;
    }
    // Rebuilding the fields is left to callers that ask for it; sm_pi_resize_screen does not pass
    // the flag.
    if ((flags & RESIZE_REBUILD) && s)
        screen_fields_rebuild(s);
    return 0;
}

// Appends to the list without clearing it, then sorts the whole list. A null screen yields 0 and
// adds nothing; when memory runs out the list may hold part of the records, unsorted.
int sm_pi_resize_records(PI_SCREEN *ps, std::vector<RESIZE_ITEM> *out)
{
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    if (!s)
        return 0;
    try {
        for (int i = 0; i < s->field_count; ++i) {
            FIELD_REC *f = s->fields[i];
            // Each element of a widget has its own field, so only the field of the first element
            // counts; otherwise a widget with five elements would be recorded five times.
            if (f && f->widget && f == &f->widget->elements[0])
                if (PI_WIDGET *pw = sm_pi_widget_of(f->widget))
                    widget_records(pw, out);
        }
        for (BOX_REC *b = s->boxes; b; b = b->next)
            if (PI_GROUP *g = sm_pi_group_of(b))
                group_records(g, out);
    } catch (const std::bad_alloc &) {
        return PI_NOMEM;
    }
    pi_resize_sort(out->data(), static_cast<int>(out->size()));
    return 0;
}

// Starts from the bounds of the whole area and takes off what the resizing objects can give up.
// Before that, each one's minimum is raised to the room needed by the fixed objects lying
// alongside it. With nothing that resizes, the bounds themselves are the smallest size.
int sm_pi_screen_min_size(PI_SCREEN *ps, int *width, int *height)
{
    int right = 1, bottom = 1;
    sm_pi_area_bounds(ps, &right, &bottom);
    *width = right;
    *height = bottom;
    std::vector<RESIZE_ITEM> items;
    std::vector<Span> spans;
    if (sm_pi_resize_records(ps, &items) != 0)
        return PI_NOMEM;
    if (items.empty())
        return 0;
    SCREEN_REC *s = ps->screen;
    try {
        auto take = [&](void *object) {
            // An object without a rectangle puts no limit on the others.
            int16_t x = 0, y = 0, w = 0, h = 0;
            if (sm_pi_object_rect(object, 1, &x, &y, &w, &h) != 0)
                return;
            Span sp{object, {x, y}, {x + w, y + h}};
            if (obj_kind(object) == OBJ_BOX) {
                PI_GROUP *g = sm_pi_group_of(static_cast<BOX_REC *>(object));
                int k = g ? g->kind : -1;
                /* a box or container holds its contents, not its size */
                if (g && (k == GK_BOX || k == GK_FULL_WIDTH || k == GK_CHART || k == GK_TAB_CARD)) {
                    // Its contents have spans of their own, so the box counts only with its two
                    // margins: at start 30 with a margin of 4 it spans 30 to 38.
                    sp.end[0] = sp.start[0] + 2 * std::max<int>(g->horizontal_margin, 0);
                    sp.end[1] = sp.start[1] + 2 * std::max<int>(g->vertical_margin, 0);
                }
            }
            spans.push_back(sp);
        };
        screen_objects_walk(s, take, take, take);
    } catch (const std::bad_alloc &) {
        return PI_NOMEM;
    }
    for (RESIZE_ITEM &r : items)
        for (int axis = 0; axis < 2; ++axis) {
            if (!r.resizes[axis])
                continue;
            // Gathers the range covered by the fixed objects that overlap this one on the axis. An
            // item at 10 to 210 beside fixed spans 20 to 80 and 100 to 150 gets lo 20 and hi 150,
            // so its minimum rises to 130.
            int start = r.position[axis], end = r.position[axis] + r.size[axis];
            int lo = 0, hi = 0;
            bool any = false;
            for (const Span &sp : spans) {
                if (sp.object == r.object)
                    continue;
                auto other = std::find_if(items.begin(), items.end(),
                                          [&](const RESIZE_ITEM &o) { return o.object == sp.object; });
                // An object that resizes on the same axis can shrink too, so it sets no floor
                // here.
                if (other != items.end() && other->resizes[axis])
                    continue;
                // Ends are exclusive, so spans that merely touch, one ending at 50 and the other
                // starting there, don't overlap.
                if (std::min(end, sp.end[axis]) - std::max(start, sp.start[axis]) <= 0)
                    continue;
                lo = any ? std::min(lo, sp.start[axis]) : sp.start[axis];
                hi = any ? std::max(hi, sp.end[axis]) : sp.end[axis];
                any = true;
            }
            // The minimum is only ever raised, and no further than the present size.
            if (any && hi - lo > r.minimum[axis])
                r.minimum[axis] = s16(std::min(hi - lo, static_cast<int>(r.size[axis])));
        }
    int slack_w = 0, slack_h = 0;
    // With bounds of 400 and a slack of 120 the smallest width is 280. If the slack can't be
    // worked out, the full bounds already stored stand.
    if (pi_resize_slack(items.data(), static_cast<int>(items.size()), &slack_w, &slack_h) == 0) {
        *width = std::max(1, right - slack_w);
        *height = std::max(1, bottom - slack_h);
    }
    return 0;
}

// Works out how many pixels of the window's change the objects should take, shares them out and
// applies each new size. Each early return comes before the first object is touched, so sizes and
// screen flags then stay as they were, apart from sizes recorded for the first time.
void sm_pi_resize_screen(PI_SCREEN *ps, int old_height, int old_width, int new_height, int new_width)
{
    if (!ps || !ps->screen || (ps->screen->flags & SCREEN_DESIGN))
        return;
    int min_w = 1, min_h = 1;
    if (sm_pi_screen_min_size(ps, &min_w, &min_h) != 0)
        return;
    // Without an answer the window counts as not scrolled; the request is reset in case it was
    // partly filled.
    PI_XY_REQ scroll{ps, 0, 0};
    if (pi_platform(PO_SCROLL_POSITION, 0, &scroll) != 0)
        scroll = PI_XY_REQ{ps, 0, 0};
    // A canvas size not yet known is taken to be the old client size.
    int canvas_w = ps->canvas_width > 0 ? ps->canvas_width : old_width;
    int canvas_h = ps->canvas_height > 0 ? ps->canvas_height : old_height;
    int dw = pi_resize_change(old_width, new_width, canvas_w, min_w, scroll.x != 0);
    int dh = pi_resize_change(old_height, new_height, canvas_h, min_h, scroll.y != 0);
    if (dw == 0 && dh == 0)
        return;
    // Collected afresh, because the minimums raised in sm_pi_screen_min_size stay in its own list;
    // they act here only through min_w and min_h.
    std::vector<RESIZE_ITEM> items;
    if (sm_pi_resize_records(ps, &items) != 0 || items.empty())
        return;
    if (pi_resize_distribute(items.data(), static_cast<int>(items.size()), dw, dh) != 0)
        return;
    // The items hold model objects, not platform records, and each record is looked up when its
    // turn comes, since resizing an earlier object may have replaced it.
    for (const RESIZE_ITEM &r : items) {
        int w = r.new_size[AXIS_H], h = r.new_size[AXIS_V];
        if (obj_kind(r.object) == OBJ_WIDGET) {
            if (PI_WIDGET *pw = sm_pi_widget_of(static_cast<WIDGET_REC *>(r.object))) {
                pw->width = s16(w);
                pw->height = s16(h);
            }
        } else if (PI_GROUP *g = sm_pi_group_of(static_cast<BOX_REC *>(r.object))) {
            if (g->kind == GK_GRID) {
                g->width = s16(w);
                g->height = s16(h);
            } else {
                // Edges are inclusive: left 10 and a width of 100 give right 109.
                g->right = s16(g->left + w - 1);
                g->bottom = s16(g->top + h - 1);
            }
        }
        // The new size is already in the record when the resize runs, so its reactions see it.
        sm_pi_object_resize(r.object, 0, 0, w, h, RESIZE_AUTOMATIC | RESIZE_WIDTH | RESIZE_HEIGHT);
    }
    ps->flags &= ~PS_LAID_OUT;
    ps->flags |= PS_USER_RESIZED;
}
