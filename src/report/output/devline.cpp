/*
 * devline.cpp - device line output.
 */
#include "devline.h"

#include <algorithm>

#include "rwdevice.h"
#include "rwmsg.h"

namespace {

// Sends lines and single items to the output device through the driver callback of RW_DEVICE.
// sm_rw_device_line syncs the page, works out text offsets, shifts and clips the items, draws them
// and then advances the position. Ending a page only sets end_pending; the driver hears of it at
// the next sync, which also starts the following page. The device record carries the state between
// calls: position down the page, extent of the current line, the top-of-page counter and the page
// flags. A null geometry means the device's own.
const RW_GEOMETRY *geometry_or_device(RW_DEVICE *d, const RW_GEOMETRY *g) { return g ? g : &d->geometry; }

int32_t page_length(const RW_GEOMETRY *g) { return g->orientation == 1 ? g->width : g->height; }
int32_t page_across(const RW_GEOMETRY *g) { return g->orientation == 1 ? g->height : g->width; }
int32_t positive(int32_t v) { return v > 0 ? v : 0; }

int draw(RW_HANDLE h, RW_DEVICE *d, RW_ITEM *item)
{
    if (!item->payload || item->length <= 0)
        return 0;
    int rc = d->driver(h, RW_OP_ITEM, item);
    int32_t right = static_cast<int32_t>((int64_t{item->x} + item->w) * item->cell_width / 100);
    d->line_extent = std::max(d->line_extent, right);
    return rc;
}

/* Justification and clipping of one line. */
void place_and_clip(RW_DEVICE *d, RW_LINE *line, const RW_GEOMETRY *g)
{
    int32_t cw = g->cell_width > 0 ? g->cell_width : RW_CELL_WIDTH_DEFAULT;
    int32_t usable = page_across(g) - positive(g->left) - positive(g->right);
    RW_ITEM *first = nullptr, *last = nullptr;
    for (RW_ITEM *it = line->items; it; it = it->next)
        if (it->payload) {
            if (!first)
                first = it;
            last = it;
        }
    int32_t left = first ? static_cast<int32_t>(int64_t{first->x} * cw / 100) : 0;
    int32_t right = last ? static_cast<int32_t>((int64_t{last->x} + last->w) * cw / 100) : 0;
    int32_t indent = line->x_offset;
    int32_t shift;
    // With usable 9000, left 0, right 3000 and no indent, right-justifying shifts by 6000 and
    // centring by 3000. A line too wide for the page stays where it is when right-justified and
    // starts at its indent when centred.
    switch (line->justification) {
    case RW_JUSTIFY_LEFT: shift = indent - left; break;
    case RW_JUSTIFY_RIGHT: shift = std::max(usable - right, 0); break;
    case RW_JUSTIFY_CENTRE: shift = std::max((usable + indent - left - right) / 2, indent - left); break;
    default: shift = indent; break;
    }
    if (shift != 0 && first) {
        int32_t hundredths = static_cast<int32_t>(int64_t{shift} * 100 / cw);
        for (RW_ITEM *it = first; it; it = it->next) {
            it->x += hundredths;
            it->column += hundredths / 100;
        }
    }
    if (!last || right + shift <= usable)
        return;
    if (!d->truncation_warned) {
        d->truncation_warned = 1;
        sm_rw_report(RW_CODE(RW_SEV_WARNING, RW_CTX_EXTRA, RW_MSG_TRUNCATING));
    }
    int32_t limit = static_cast<int32_t>(int64_t{usable} * 100 / cw);
    for (RW_ITEM *it = last; it && it != line->items; it = it->prev) {
        if (!it->payload)
            continue;
        int32_t excess = it->x + it->w - limit;
        if (excess <= 0)
            break;
        // A partly cut column is lost whole: w 1000 with an excess of 250 keeps 10 - 3 = 7
        // columns.
        int32_t columns = it->w / 100 - (excess + 99) / 100;
        if (columns <= 0) {
            it->length = 0;
            it->flags |= RW_ITEM_HIDDEN;
        } else if (it->length > columns) {
            it->length = columns;
        }
    }
}

} // namespace

void sm_rw_device_sync(RW_HANDLE h, const RW_GEOMETRY *g)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return;
    g = geometry_or_device(d, g);
    // A page that ends before anything was put on it is still started first, so the driver gets a
    // start for the end.
    if (d->end_pending) {
        if (!d->page_started)
            d->driver(h, RW_OP_START_PAGE, const_cast<RW_GEOMETRY *>(g));
        d->end_pending = 0;
        d->driver(h, RW_OP_END_PAGE, const_cast<RW_GEOMETRY *>(g));
        d->position = 0;
        d->page_started = 0;
        d->pages++;
        d->status_countdown = 0;
    }
    if (!d->page_started) {
        d->driver(h, RW_OP_START_PAGE, const_cast<RW_GEOMETRY *>(g));
        d->page_started = 1;
    }
}

void sm_rw_device_set_position(RW_HANDLE h, int32_t extent, int32_t position, const RW_GEOMETRY *g)
{
    // Sync first: carrying out a pending page end sets position to 0 and would wipe the new value.
    sm_rw_device_sync(h, g);
    if (RW_DEVICE *d = sm_rw_device(h)) {
        d->line_extent = extent;
        d->position = position;
    }
}

int sm_rw_device_page_end(RW_HANDLE h)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return 1;
    d->end_pending = 1;
    d->line_extent = 0;
    return 0;
}

void sm_rw_device_page_top(RW_HANDLE h)
{
    // A marker passed in sm_rw_device_line takes one off: skip-at-top lines are dropped while the
    // counter is 2, top-only items once it is 0.
    if (RW_DEVICE *d = sm_rw_device(h))
        d->top_counter = 2;
}

RW_ITEM *sm_rw_device_font(RW_HANDLE h, RW_ITEM *item)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (d && item && (item->flags & RW_ITEM_TEXT_KIND) && item->payload)
        d->driver(h, RW_OP_FONT, item);
    return item;
}

int sm_rw_device_item(RW_HANDLE h, RW_ITEM *item, const RW_GEOMETRY *g)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return 1;
    sm_rw_device_sync(h, g);
    item->column = item->x / 100;
    int32_t width = item->w / 100;
    if ((item->flags & RW_ITEM_BOX_KIND) && width < 1)
        width = 1;
    item->width = width;
    // draw() rejects a length of 0, so items other than text get their width as length; text keeps
    // its character count.
    if (!(item->flags & RW_ITEM_TEXT_KIND))
        item->length = width;
    return draw(h, d, item);
}

void sm_rw_line_offsets(RW_LINE *line)
{
    RW_ITEM *last = nullptr;
    for (RW_ITEM *it = line->items; it; it = it->next) {
        last = it;
        switch (it->placement) {
        case RW_PLACE_LEFT_FLOAT: it->lead = 0; break;
        case RW_PLACE_CENTRE: it->lead = (it->w / 100 - it->length) / 2; break;
        case RW_PLACE_RIGHT_FLOAT:
        case RW_PLACE_RIGHT: it->lead = (it->x + it->w + 50) / 100 - it->column - it->length; break;
        default: break;
        }
    }
    // Left-floating texts close up over the free space before them: after a left-floating field of
    // w 1000 holding 4 characters, the next one gets a lead of -6.
    int32_t spare = 0;
    for (RW_ITEM *it = line->items; it; it = it->next) {
        if (it->flags & RW_ITEM_HEAD)
            continue;
        if (it->placement == RW_PLACE_LEFT_FLOAT) {
            it->lead -= (spare + 50) / 100;
            spare += it->w - it->length * 100;
        } else if (it->placement == RW_PLACE_CENTRE) {
            spare = 0;
        } else {
            spare = it->w - (it->length + it->lead) * 100;
        }
    }
    // Right floats gather the leads of those after them, walking backwards: leads 2 and 3 become 5
    // and 3. This pass must come last, since the previous one reads each item's own lead.
    int32_t shift = 0;
    for (RW_ITEM *it = last; it && !(it->flags & RW_ITEM_HEAD); it = it->prev) {
        if (it->placement == RW_PLACE_RIGHT_FLOAT) {
            shift += it->lead;
            it->lead = shift;
        } else if (it->placement == RW_PLACE_CENTRE) {
            shift = 0;
        } else {
            shift = it->lead;
        }
    }
}

int sm_rw_device_line(RW_HANDLE h, RW_LINE *line, const RW_GEOMETRY *g)
{
    RW_DEVICE *d = sm_rw_device(h);
    if (!d)
        return 1;
    g = geometry_or_device(d, g);
    sm_rw_device_sync(h, g);
    int32_t body = page_length(g) - positive(g->top) - positive(g->bottom);
    // A line beyond the body is dropped and reported as success; a body of 0 or less means no
    // limit.
    if (body > 0 && d->position >= body)
        return 0;
    bool skipped = false;
    int rc = 0;
    if (line) {
        // Offsets are computed before the shift, which moves x by hundredths but column only by
        // whole cells.
        sm_rw_line_offsets(line);
        place_and_clip(d, line, g);
        if ((line->items->flags & RW_ITEM_SKIP_AT_TOP) && d->top_counter > 1) {
            skipped = true;
        } else {
            for (RW_ITEM *it = line->items; it && rc == 0; it = it->next) {
                if (it->flags & RW_ITEM_MARKER) {
                    if (d->top_counter > 0)
                        d->top_counter--;
                } else if (it->flags & RW_ITEM_HIDDEN) {
                    continue;
                } else if ((it->flags & RW_ITEM_TOP_ONLY) && d->top_counter == 0) {
                    continue;
                } else {
                    rc = draw(h, d, it);
                }
            }
        }
    }
    if (skipped || rc != 0)
        return rc;
    d->position += line ? line->height : g->cell_height;
    rc = d->driver(h, RW_OP_LINE, const_cast<RW_GEOMETRY *>(g));
    d->line_extent = 0;
    if (rc != 0)
        return rc;
    // Statuses 1 to 14 come back as 1, all others, 0 included, as 0.
    int status = sm_rw_status();
    return status >= 1 && status <= 14 ? 1 : 0;
}
