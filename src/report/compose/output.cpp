/*
 * output.cpp - the output context of a run: page geometry, lazy page
 * begin and end with the Format's page-header and page-trailer
 * statements, space merging, overflow and keep-together.
 */
#include <algorithm>
#include <cstring>

#include "rwcompose.h"
#include "korv/props.h"
#include "rwdef.h"
#include "rwgroup.h"
#include "devline.h"
#include "lineblock.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwprint.h"
#include "rwgeom.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "runtext.h"

namespace {

// Composes the items and lines of a run into pages on a device. Once sm_rw_output_open has made
// the context and sm_rw_output_instance has made a run current, items collect in a line block
// until finish_line closes the line, checks the room and sends it on. Lines to be kept together
// wait in keep_block instead, and emit_keep sends them. Header and trailer lines pass through the
// same functions, so o->state tells which part is being composed. Positions are in twips, and
// trailing is the blank space at the end of the output, with which new space is merged.
enum { DEFAULT_WIDTH = 12240, DEFAULT_HEIGHT = 15840, ROOM = 100 };

RW_INSTANCE *instance_of(RW_HANDLE h) { return sm_rw_instance(h); }

// With orientation 1 the page is turned, so its width runs down the paper.
int32_t page_length(const RW_OUTPUT *o) { return o->geometry.orientation == 1 ? o->geometry.width : o->geometry.height; }
int32_t body_length(const RW_OUTPUT *o) { return page_length(o) - o->geometry.top - o->geometry.bottom; }

int32_t position_of(const RW_OUTPUT *o)
{
    int32_t p = 0;
    sm_rw_device_query(o->device, RW_Q_POSITION, &p);
    return p;
}

// 150 hundredths of a line with a cell height of 240 give 360 twips; fractions are cut off.
int32_t cells(const RW_OUTPUT *o, int32_t hundredths) { return hundredths * o->geometry.cell_height / 100; }

// A page Format already set is left alone, which is how a continued page keeps its own until
// page_end clears it.
void lookup_page(RW_OUTPUT *o)
{
    RW_INSTANCE *in = instance_of(o->instance);
    if (!o->page_format && in) {
        o->page_format = in->format;
        o->page_instance = o->instance;
    }
}

/* Height of the page-trailer statements, twips; f: the space before of
 * the first printed area. */
int32_t trailer_height(RW_OUTPUT *o, int32_t *first_space)
{
    *first_space = 0;
    if (!o->page_format)
        return 0;
    int32_t total = 0;
    bool first = true;
    for (RW_NODE *s = o->page_format->page_trailer; s; s = s->next) {
        int action = s->ints ? s->ints[0] : 0;
        if (action == RW_ACT_SUBREPORT) {
            total += sm_rw_length_to_twips(sm_rw_attr_str(s, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 2)),
                                           o->geometry.cell_height);
        } else if (action == RW_ACT_PRINT) {
            // The first area's space before stays out of the total, since overflow_check and
            // keep_check let it overlap blank space already at the end of the body.
            int32_t before = 0, after = 0;
            int32_t h = sm_rw_area_height(o->page_instance, s, nullptr, &before, &after);
            total += cells(o, h) + cells(o, after);
            if (first)
                *first_space = cells(o, before);
            first = false;
        }
    }
    return total;
}

// The lowest position body lines may reach: a body of 12960 twips with a trailer of 720 gives
// 12240. While the trailer itself runs nothing is taken off. With no page length the limit moves
// along, 100 twips past the present position.
int32_t available(RW_OUTPUT *o, int32_t *f)
{
    *f = 0;
    if (body_length(o) <= 0)
        return position_of(o) + ROOM;
    int32_t a = body_length(o);
    if (o->state != RW_STATE_PAGE_BOTTOM) {
        int32_t first = 0;
        a -= trailer_height(o, &first);
        *f = first;
    }
    return a;
}

// Runs statements until one answers nonzero. For a trailer the device moves to the trailer's place
// just before the first statement that prints, so statements that print nothing cause no move.
int run_list(RW_OUTPUT *o, RW_NODE *list, bool trailer)
{
    int answer = 0;
    bool moved = false;
    for (RW_NODE *s = list; s && answer == 0; s = s->next) {
        int action = s->ints ? s->ints[0] : 0;
        if (trailer && !moved && (action == RW_ACT_PRINT || action == RW_ACT_SUBREPORT)) {
            moved = true;
            if (!sm_rw_attr_int(o->page_format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_BOOL, 0))) {
                int32_t f = 0;
                int32_t target = page_length(o) - o->geometry.top - o->geometry.bottom - trailer_height(o, &f);
                int32_t now = position_of(o);
                // The move only goes down: when the body ended below the target, the trailer
                // starts where the body ended.
                sm_rw_device_set_position(o->device, 0, std::max(now, target), &o->geometry);
                o->trailing = 0;
            }
        }
        answer = sm_rw_statement_execute(o->page_instance, s);
    }
    return answer != 0 ? 1 : 0;
}

/* The keep list's values in the fields (in) or back in the list (out). */
void keep_values(RW_OUTPUT *o, bool in)
{
    // keep_swapped tells which side holds the values, so asking twice for the same side swaps
    // once; a second swap would undo the first.
    if (o->keep_list && (o->keep_swapped != 0) != in) {
        sm_rw_break_list_swap(o->keep_list);
        o->keep_swapped = in;
    }
}

RW_HANDLE page_definition(RW_OUTPUT *o)
{
    RW_INSTANCE *pi = instance_of(o->page_instance);
    return pi ? pi->definition : 0;
}

// The header runs in state RW_STATE_PAGE_TOP, so its lines bypass the keep block. page_top_end is
// taken last: keep_check and emit_keep compare the position with it to see whether the body has
// put anything on the page.
int page_begin(RW_OUTPUT *o)
{
    lookup_page(o);
    if (RW_INSTANCE *pi = instance_of(o->page_instance))
        sm_rw_page_numbers(pi->table);
    /* the page top shows the values of the time a kept block was made;
       otherwise what the header changes in the Format's fields is undone
       after it */
    RW_HANDLE undo = 0;
    if (o->keep_list)
        keep_values(o, true);
    else if (o->page_format)
        undo = sm_rw_break_list_new(o->instance, o->page_format);
    o->state = RW_STATE_PAGE_TOP;
    int rc = o->page_format ? run_list(o, o->page_format->page_header, false) : 0;
    if (rc == 0)
        rc = sm_rw_running_headers(o->instance);
    sm_rw_device_page_top(o->device);
    keep_values(o, false);
    if (undo) {
        sm_rw_break_list_swap(undo);
        sm_rw_break_list_free(undo);
    }
    o->state = RW_STATE_BODY;
    o->page_begun = 1;
    o->page_top_end = position_of(o);
    return rc;
}

int page_end(RW_OUTPUT *o)
{
    lookup_page(o);
    o->state = RW_STATE_PAGE_BOTTOM;
    /* lines kept for the next page, or a row that has put nothing on this
       one yet, count on the next page: the trailer shows the totals from
       before them, and the next page starts with what they added */
    RW_HANDLE list = o->keep_list && !o->keep_swapped ? o->keep_list : 0;
    bool row = !list && o->row_list && !o->row_output;
    if (row)
        list = o->row_list;
    if (list) {
        sm_rw_page_totals(list, page_definition(o), o->page_format);
        if (row)
            sm_rw_break_list_swap(list);
        else
            keep_values(o, true);
    }
    int rc = o->page_format ? run_list(o, o->page_format->page_trailer, true) : 0;
    sm_rw_device_page_end(o->device);
    // This swap undoes the one before the trailer, so the fields hold the row's values again.
    // row_list must be cleared with it, or sm_rw_output_row_start would free the list a second
    // time.
    if (row) {
        sm_rw_break_list_swap(list);
        sm_rw_break_list_free(list);
        o->row_list = 0;
    } else if (list) {
        keep_values(o, false);
    } else if (o->page_format) {
        sm_rw_totals(page_definition(o), o->page_format, 1);
    }
    o->trailing = 0;
    o->state = RW_STATE_BODY;
    o->page_begun = 0;
    o->page_top_end = 0;
    /* the next page is the run's own */
    if (o->continuing) {
        o->continuing = 0;
        o->page_format = nullptr;
    }
    return rc;
}

void emit_block(RW_OUTPUT *o, RW_HANDLE block)
{
    // Header and trailer lines do not count as the row's output; page_end relies on that to tell
    // whether the row belongs to this page.
    if (o->state == RW_STATE_BODY && sm_rw_line_block_first(block))
        o->row_output = 1;
    for (RW_LINE *l = sm_rw_line_block_first(block); l; l = l->next)
        if (sm_rw_device_line(o->device, l, &o->geometry) != 0)
            break;
}

/* With room, a is the lowest start that still leaves room for the next
 * line: a line starting exactly there ends where the trailer begins. */
int overflow_check(RW_OUTPUT *o, int32_t a, int32_t f, bool room = false)
{
    int rc = 0;
    if (body_length(o) > 0) {
        // Blank space at the end of the body serves as the trailer's space before, but only as
        // much as there is. With a 12240, f 240 and trailing 120 the limit is 12360: a line
        // starting at 12359 stays, one at 12360 goes to the next page.
        f = std::min(f, o->trailing);
        int32_t pos = position_of(o);
        if (room ? pos > a + f : pos >= a + f) {
            if (o->state == RW_STATE_BODY) {
                // The trailer composes its own lines in o->line, so the pending line is put out of
                // its reach and restored afterwards.
                RW_HANDLE aside = o->line;
                o->line = 0;
                rc |= page_end(o);
                o->line = aside;
            } else if (o->state == RW_STATE_PAGE_TOP || pos >= a) {
                if (!o->overflow_reported) {
                    o->overflow_reported = 1;
                    sm_rw_set_context(RW_CTX_GEOMETRY, &o->geometry);
                    sm_rw_report(RW_CODE(RW_SEV_WARNING, RW_CTX_NODE, RW_MSG_HEADER_FIT));
                }
                if (o->state == RW_STATE_PAGE_TOP)
                    sm_rw_device_page_end(o->device);
            }
        }
    }
    // A page begins only when a finished line waits for it. sm_rw_area_room comes with o->line
    // empty, so it can end a page without running the next header.
    if (o->state != RW_STATE_PAGE_TOP && o->state != RW_STATE_PAGE_BOTTOM && !o->page_begun &&
        sm_rw_line_block_first(o->line)) {
        RW_HANDLE aside = o->line;
        o->line = 0;
        rc |= page_begin(o);
        o->line = aside;
    }
    return rc;
}

// Only a level entered after the last barrier is kept. Header and trailer lines are not, as they
// must reach the device while a block is still waiting.
bool keeping(const RW_OUTPUT *o)
{
    return o->keep_depth > o->barrier && o->state == RW_STATE_BODY && o->keep_block;
}

int emit_keep(RW_OUTPUT *o)
{
    if (!o->keep_block)
        return 0;
    int rc = 0;
    if (!o->page_begun && sm_rw_line_block_depth(o->keep_block) > 0)
        rc |= page_begin(o);
    // The block's leading space is merged with blank space already on the page: a keep_start of
    // 480 after a trailing of 240 moves down by 240.
    if (o->keep_start > o->trailing) {
        int32_t pos = position_of(o);
        sm_rw_device_set_position(o->device, 0, pos + o->keep_start - o->trailing, &o->geometry);
    }
    /* a kept block taller than a page goes on over the next pages rather
       than losing the lines below the page's end */
    RW_HANDLE list = o->keep_list;
    // Cleared before the lines go out, so that page_end and page_begin in the loop do not treat
    // them as held for the next page.
    o->keep_list = 0;
    for (RW_LINE *l = sm_rw_line_block_first(o->keep_block); l; l = l->next) {
        int32_t f = 0, a = available(o, &f);
        int32_t pos = position_of(o);
        // The test on page_top_end lets at least one line onto each page; without it a line taller
        // than the body would leave a page with only header and trailer.
        if (body_length(o) > 0 && o->state == RW_STATE_BODY && pos > o->page_top_end && pos + l->height > a) {
            rc |= page_end(o);
            rc |= page_begin(o);
        }
        o->row_output = 1;
        if (sm_rw_device_line(o->device, l, &o->geometry) != 0)
            break;
    }
    sm_rw_break_list_free(list);
    o->keep_swapped = 0;
    sm_rw_line_block_free(o->keep_block);
    o->keep_block = o->keep_depth > 0 ? sm_rw_line_block_new() : 0;
    o->trailing = o->keep_trailing;
    o->keep_start = -1;
    o->keep_trailing = 0;
    return rc;
}

int keep_check(RW_OUTPUT *o, int32_t a, int32_t f)
{
    if (body_length(o) <= 0)
        return 0;
    int rc = 0;
    if (!o->page_begun && sm_rw_line_block_first(o->keep_block))
        rc |= page_begin(o);
    // lead is the part of the leading space that trailing does not cover. From position 11000, a
    // depth of 1000 and a lead of 240 end at 12240, which just fits when a is 12240.
    int32_t lead = std::max(o->keep_start - o->trailing, 0);
    int32_t need = sm_rw_line_block_depth(o->keep_block) + lead;
    int32_t pos = position_of(o);
    if (pos + need <= a + std::min(f, o->keep_trailing))
        return rc;
    // If the body already has something on this page, the whole block moves to a new one. If not,
    // a new page would give no more room, so the block goes out here and the page is ended after
    // it.
    if (o->page_top_end < pos) {
        rc |= page_end(o);
        rc |= page_begin(o);
        rc |= emit_keep(o);
        o->page_top_end = position_of(o);
    } else {
        rc |= emit_keep(o);
        rc |= page_end(o);
    }
    return rc;
}

/* Finishes a line of h twips through the current or the keep block. */
int finish_line(RW_OUTPUT *o, RW_NODE *statement, int32_t h)
{
    RW_INSTANCE *in = instance_of(o->instance);
    // reserved is the height the instance may still fill: negative means no limit, 0 drops the
    // line. With 500 left and lines of 240 it goes 260, 20, 0, so three lines print and a fourth
    // is dropped.
    if (in && in->reserved == 0)
        return 0;
    // Header and trailer statements run for page_instance, which need not be the run filling the
    // body, so their indent comes from there.
    RW_INSTANCE *indenting = instance_of(o->state == RW_STATE_BODY ? o->instance : o->page_instance);
    int32_t x = (indenting ? indenting->indent : 0) +
                sm_rw_length_to_twips(sm_rw_attr_str(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 1)),
                                      o->geometry.cell_width);
    int justification = statement ? sm_rw_attr_int(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_INT, 1)) : 0;
    int shrink = statement ? sm_rw_attr_int(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 11)) : 0;
    int rc = 0;
    if (keeping(o)) {
        sm_rw_line_block_finish(o->keep_block, justification, x, &h, o->running_header, shrink);
        int32_t f = 0, a = available(o, &f);
        rc = keep_check(o, a, f);
    } else {
        if (!o->line)
            o->line = sm_rw_line_block_new();
        sm_rw_line_block_finish(o->line, justification, x, &h, o->state == RW_STATE_BODY && o->running_header,
                                shrink);
        int32_t f = 0, a = available(o, &f);
        // The check tests where the line starts, not where it ends; sm_rw_area_room is the call
        // that tests a height. It must precede emit_block, as it may end this page and begin the
        // next.
        rc = overflow_check(o, a, f);
        emit_block(o, o->line);
        sm_rw_line_block_free(o->line);
        o->line = 0;
    }
    if (in) {
        if (in->reserved > 0)
            in->reserved = std::max(in->reserved - h, 0);
        if (h > 0 && o->state == RW_STATE_BODY)
            in->wrote = 1;
    }
    return rc;
}

int blank_lines(RW_OUTPUT *o, int32_t length)
{
    int rc = 0;
    // The fallback matters, as a step of 0 would never end the loop. A length of 500 at 240 a line
    // becomes 240, 240 and 20, each checked for overflow by finish_line. Zero or less gives
    // nothing, which callers use when enough space is already there.
    int32_t ch = o->geometry.cell_height > 0 ? o->geometry.cell_height : RW_CELL_HEIGHT_DEFAULT;
    while (length > 0 && rc == 0) {
        int32_t h = std::min(length, ch);
        rc = finish_line(o, nullptr, h);
        length -= h;
    }
    return rc;
}

} // namespace

RW_OUTPUT *sm_rw_output(RW_HANDLE output) { return rw_handle_object<RW_OUTPUT>(RW_CLASS_OUTPUT, output); }

RW_HANDLE sm_rw_output_open(RW_HANDLE given, RW_RUN_OPTIONS *options)
{
    RW_OUTPUT *up = sm_rw_output(given);
    RW_HANDLE device = 0;
    if (options->view || options->print || options->print_to_file)
        device = sm_rw_print_open(options->view ? 0 : options->print ? 1 : 2, options);
    else
        device = sm_rw_device_open(up ? up->device : 0, options);
    if (!device)
        return 0;
    // An answer of 0 lets the called run share the caller's context, so both fill the same pages.
    // uses counts the runs, and sm_rw_output_close frees the context with the last one.
    if (up && sm_rw_device_query(device, RW_Q_SOLE_DESTINATION, nullptr) == 0) {
        up->uses++;
        up->device = device;
        return given;
    }
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_OUTPUT, sizeof(RW_OUTPUT));
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o) {
        sm_rw_device_close(device);
        return 0;
    }
    o->device = device;
    o->uses = 1;
    // -1 means the keep block has no content yet, while 0 is a leading space of none.
    o->keep_start = -1;
    /* only a printer's output is handed on: a viewed one is the viewer's */
    o->print_afterwards = !options->view && options->print && !options->print_to_file ? 1 : 0;
    /* a page the last run into the file left open goes on, under the
       Format it began with */
    RW_APPEND_KEPT *kept = options->append == 1 && !up ? sm_rw_append_kept(options->output) : nullptr;
    if (kept && !kept->page_ended && kept->position > 0) {
        o->continued_format = kept->format;
        // The Format tree changes hands here: with kept->format cleared, sm_rw_output_close is the
        // one to free it.
        kept->format = nullptr;
        o->continuing = 1;
        o->page_begun = 1;
    }
    if (options->close_page == 1)
        sm_rw_page_break(h, 1);
    return h;
}

// Call this before the row adds to the totals: the list holds the values without the row, for a
// page that ends before the row has put anything out.
void sm_rw_output_row_start(RW_HANDLE h)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return;
    lookup_page(o);
    sm_rw_break_list_free(o->row_list);
    o->row_list = o->page_format ? sm_rw_break_list_new(o->instance, o->page_format) : 0;
    o->row_output = 0;
}

void sm_rw_output_close(RW_HANDLE h)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return;
    sm_rw_output_keep_position(h);
    o->device = sm_rw_device_close(o->device);
    if (--o->uses > 0)
        return;
    if (o->print_afterwards)
        sm_rw_print_deliver();
    sm_rw_tree_free(&o->continued_format);
    sm_rw_line_block_free(o->line);
    sm_rw_line_block_free(o->keep_block);
    sm_rw_break_list_free(o->keep_list);
    sm_rw_break_list_free(o->row_list);
    while (o->callers)
        o->callers = sm_rw_list_pop(o->callers, nullptr, 0);
    sm_rw_handle_free(h);
}

// Takes each measure from the instance, else from the device, else from a default. -1 marks a
// value as not set, so 0 is a setting. It runs at each change of instance, as runs sharing an
// output may differ in page size.
void sm_rw_output_geometry(RW_HANDLE h)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return;
    RW_INSTANCE *in = instance_of(o->instance);
    RW_GEOMETRY ig{}, dg{};
    sm_rw_geometry_unset(&ig);
    if (in)
        ig = in->geometry;
    RW_GEOMETRY *device = nullptr;
    sm_rw_device_query(o->device, RW_Q_GEOMETRY, &device);
    if (device)
        dg = *device;
    else
        sm_rw_geometry_unset(&dg);
    if (dg.width == 0 || dg.height == 0) {
        dg.width = -1;
        ig.orientation = 0;
    }
    auto pick = [](int32_t a, int32_t b, int32_t d) { return a != -1 ? a : b != -1 ? b : d; };
    int32_t orientation = pick(ig.orientation, dg.orientation, 0);
    int32_t cw = pick(ig.cell_width, dg.cell_width, RW_CELL_WIDTH_DEFAULT);
    int32_t ch = pick(ig.cell_height, dg.cell_height, RW_CELL_HEIGHT_DEFAULT);
    ig.orientation = dg.orientation = orientation;
    sm_rw_geometry_to_twips(&ig, cw, ch);
    sm_rw_geometry_to_twips(&dg, cw, ch);
    RW_GEOMETRY &g = o->geometry;
    g.units = 0;
    g.orientation = orientation;
    g.width = pick(ig.width, dg.width, DEFAULT_WIDTH);
    g.height = pick(ig.height, dg.height, DEFAULT_HEIGHT);
    g.left = std::max(pick(ig.left, dg.left, 0), 0);
    g.right = std::max(pick(ig.right, dg.right, 0), 0);
    g.top = std::max(pick(ig.top, dg.top, 0), 0);
    g.bottom = std::max(pick(ig.bottom, dg.bottom, 0), 0);
    g.cell_width = cw;
    g.cell_height = ch;
    g.web = ig.web ? ig.web : dg.web;
    // orientation is cleared with the height because page_length would otherwise answer the width
    // and bring page breaks to an output that has no page length.
    if (g.height < 1) {
        g.height = 0;
        g.orientation = 0;
    }
    g.options = device ? device->options : nullptr;
    lookup_page(o);
}

namespace {

/* The output's documents and windows are titled after the report. */
void title_from_definition(RW_HANDLE device, RW_HANDLE definition)
{
    const char *title = sm_rw_report_prop_text(definition, sm_prop_name_to_id("title"));
    if (!title || !*title)
        title = sm_rw_report_prop_text(definition, sm_prop_name_to_id("name"));
    sm_rw_device_title_set(device, title);
}

} // namespace

// A nonzero instance enters a run and 0 leaves it, so calls go in pairs. The caller's instance,
// page instance and page Format are put on a list first and come back on leaving.
int sm_rw_output_instance(RW_HANDLE h, RW_HANDLE instance)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 1;
    if (instance) {
        bool first = !o->instance && !o->callers;
        RW_CALLER caller{o->instance, o->page_instance, o->page_format};
        RW_VLIST *pushed = sm_rw_list_push(o->callers, &caller, sizeof caller);
        if (!pushed)
            return 1;
        o->callers = pushed;
        o->instance = instance;
        o->page_instance = instance;
        // Left null, the Format is filled in by lookup_page at the end of sm_rw_output_geometry;
        // only a continued page sets it here.
        o->page_format = o->continuing ? o->continued_format : nullptr;
        if (RW_INSTANCE *in = instance_of(instance)) {
            in->output = h;
            /* a device that places whole areas takes the layout in lines */
            if (sm_rw_device_query(o->device, RW_Q_CAP_AREAS, nullptr) == 1 && sm_rw_instance_relayout(in, 1) != 0)
                return 1;
            if (first)
                title_from_definition(o->device, in->definition);
        }
    } else if (o->callers) {
        RW_CALLER caller{};
        o->callers = sm_rw_list_pop(o->callers, &caller, sizeof caller);
        o->instance = caller.instance;
        o->page_instance = caller.page_instance;
        o->page_format = caller.page_format;
    }
    sm_rw_output_geometry(h);
    return 0;
}

int sm_rw_page_break(RW_HANDLE h, int only_if_begun)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 1;
    if (only_if_begun && !o->page_begun)
        return 0;
    int rc = emit_keep(o);
    if (o->state == RW_STATE_BODY)
        rc |= page_end(o);
    return rc;
}

int sm_rw_keep_level(RW_HANDLE h, int enter)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o || o->state != RW_STATE_BODY)
        return o ? 0 : 1;
    if (enter) {
        o->keep_depth++;
        // A level inside another uses the block already open, so both are kept together as one.
        if (!o->keep_block && o->barrier < o->keep_depth) {
            o->keep_block = sm_rw_line_block_new();
            o->keep_start = -1;
            if (!o->keep_block)
                return 1;
            lookup_page(o);
            sm_rw_break_list_free(o->keep_list);
            o->keep_swapped = 0;
            if (o->row_list && !o->row_output) {
                /* the row's values from before its totals were added */
                o->keep_list = o->row_list;
                // The list now belongs to keep_list; left in both places it would be freed twice.
                o->row_list = 0;
            } else {
                o->keep_list = o->page_format ? sm_rw_break_list_new(o->instance, o->page_format) : 0;
            }
        }
        return 0;
    }
    o->keep_depth--;
    if (o->keep_block && o->barrier >= o->keep_depth) {
        int32_t f = 0, a = available(o, &f);
        int rc = sm_rw_line_block_first(o->keep_block) ? keep_check(o, a, f) : 0;
        rc |= emit_keep(o);
        // emit_keep makes a new block whenever keep_depth is above 0. At depth 1 behind a barrier
        // of 1 nothing more is to be kept, so that block is dropped.
        if (o->keep_depth <= o->barrier && o->keep_block) {
            sm_rw_line_block_free(o->keep_block);
            o->keep_block = 0;
        }
        return rc;
    }
    return 0;
}

int sm_rw_keep_barrier(RW_HANDLE h, int enter)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o || o->state != RW_STATE_BODY)
        return o ? 0 : 1;
    if (enter) {
        // The kept lines go out before the barrier rises. With the barrier at the present depth,
        // keeping answers false until a deeper level is entered: at depth 2 the barrier is 2, and
        // the next level makes 3.
        int rc = emit_keep(o);
        if (o->barrier_depth < 32)
            o->barriers[o->barrier_depth++] = o->barrier;
        o->barrier = o->keep_depth;
        return rc;
    }
    o->barrier = o->barrier_depth > 0 ? o->barriers[--o->barrier_depth] : 0;
    return 0;
}

int sm_rw_area_begin(RW_HANDLE h, RW_NODE *statement, int32_t space_before)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 1;
    int rc = 0;
    if (o->state == RW_STATE_BODY) {
        bool keep = sm_rw_attr_int(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16));
        rc = keep ? sm_rw_keep_level(h, 1) : sm_rw_keep_barrier(h, 1);
    }
    int32_t s = cells(o, space_before);
    if (keeping(o)) {
        if (o->keep_start == -1) {
            if (!o->running_header) {
                // The leading space is noted, not printed, so emit_keep can merge it with what
                // stands above once the block's page is known.
                o->keep_start = s;
                o->keep_trailing = s;
            } else {
                rc |= blank_lines(o, s - o->trailing);
                o->keep_start = 0;
                o->keep_trailing = std::max(s - o->trailing, 0);
            }
        } else {
            // Only space beyond the blank already at the block's end is added: 360 after 240 gives
            // 120.
            rc |= blank_lines(o, s - o->keep_trailing);
            o->keep_trailing = std::max(o->keep_trailing, s);
        }
    } else {
        if (s > 0 && !o->page_begun && o->state == RW_STATE_BODY)
            rc |= page_begin(o);
        rc |= blank_lines(o, s - o->trailing);
    }
    return rc;
}

int sm_rw_area_end(RW_HANDLE h, RW_NODE *statement, int32_t space_after)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 1;
    // The space goes in before the level is left, so it is still part of the kept block.
    int rc = sm_rw_output_space(h, cells(o, space_after), 1);
    if (o->state == RW_STATE_BODY) {
        bool keep = sm_rw_attr_int(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16));
        rc |= keep ? sm_rw_keep_level(h, 0) : sm_rw_keep_barrier(h, 0);
    }
    return rc;
}

int sm_rw_output_space(RW_HANDLE h, int32_t length, int merge)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 1;
    if (!merge)
        return blank_lines(o, length);
    // Merging adds only what is missing: a length of 480 with 240 already blank puts out one line
    // of 240.
    int32_t *blank = keeping(o) ? &o->keep_trailing : &o->trailing;
    int32_t remaining = length - *blank;
    int rc = 0;
    while (remaining > 0 && rc == 0) {
        int32_t step = std::min(remaining, o->geometry.cell_height);
        rc = finish_line(o, nullptr, step);
        blank = keeping(o) ? &o->keep_trailing : &o->trailing;
        *blank += o->geometry.cell_height;
        remaining -= o->geometry.cell_height;
    }
    return rc;
}

int sm_rw_area_room(RW_HANDLE h, int32_t height)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 1;
    if (o->state != RW_STATE_BODY)
        return 0;
    // Lowering the limit by the height asks whether a line that tall still ends above the trailer.
    // With 12240 available, a height of 240 twips and no space to merge, it may start at 12000 but
    // not at 12001.
    int32_t f = 0, a = available(o, &f) - cells(o, height);
    if (keeping(o))
        return keep_check(o, a, f);
    RW_HANDLE aside = o->line;
    o->line = 0;
    int rc = overflow_check(o, a, f, true);
    o->line = aside;
    return rc;
}

// Takes over the item in every case: it is freed when hidden, when the reserved height is used up
// and on errors, and otherwise handed to the line block. The caller must not use it afterwards.
int sm_rw_item_add(RW_HANDLE h, RW_ITEM *item)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o) {
        sm_rw_item_free(item);
        return 1;
    }
    RW_INSTANCE *in = instance_of(o->instance);
    if ((in && in->reserved == 0) || (item->flags & RW_ITEM_HIDDEN)) {
        sm_rw_item_free(item);
        return 0;
    }
    if (item->cell_width <= 0)
        item->cell_width = o->geometry.cell_width;
    if (item->cell_height <= 0)
        item->cell_height = o->geometry.cell_height;
    sm_rw_device_font(o->device, item);
    RW_HANDLE *block = &o->line;
    if (keeping(o)) {
        block = &o->keep_block;
        if (o->keep_start == -1)
            o->keep_start = 0;
        o->keep_trailing = 0;
    } else {
        if (!o->line)
            o->line = sm_rw_line_block_new();
        o->trailing = 0;
    }
    // The marker waits for the next body item and is added just before it; header and trailer
    // items do not use it up.
    if (o->state == RW_STATE_BODY && o->marker_pending) {
        sm_rw_line_block_marker(*block, RW_ITEM_MARKER);
        o->marker_pending = 0;
    }
    if (sm_rw_line_block_item(*block, item) != 0) {
        sm_rw_item_free(item);
        return 1;
    }
    return 0;
}

int sm_rw_line_finish(RW_HANDLE h, RW_NODE *statement, int32_t height)
{
    RW_OUTPUT *o = sm_rw_output(h);
    // height is in hundredths of a line here, while finish_line takes twips.
    return o ? finish_line(o, statement, cells(o, height)) : 1;
}

int32_t sm_rw_output_length(RW_HANDLE h, const char *text, int vertical)
{
    RW_OUTPUT *o = sm_rw_output(h);
    if (!o)
        return 0;
    return sm_rw_length_to_twips(text, vertical ? o->geometry.cell_height : o->geometry.cell_width);
}

void sm_rw_output_marker(RW_HANDLE h)
{
    if (RW_OUTPUT *o = sm_rw_output(h))
        o->marker_pending = 1;
}

void sm_rw_output_running_header(RW_HANDLE h, int value)
{
    // The value holds until the next call. finish_line passes it on with body lines, and
    // sm_rw_area_begin reads it to choose between noting and printing a kept block's leading
    // space.
    if (RW_OUTPUT *o = sm_rw_output(h))
        o->running_header = value;
}
