/*
 * pigroup.cpp - the platform records of boxes and text regions. Both are
 * made only while their screen has a window; a request for a screen
 * without one is answered 0 and the record comes with the window. Marks
 * gather on the record until the screen's next sync, so a change made
 * twice is sent once.
 */
#include "pigroup.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "chain.h"
#include "colorrecs.h"
#include "groupacc.h"
#include "korv/model/addin.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/platformops.h"
#include "korv/pi/pi.h"
#include "korv/report/chart.h"
#include "length.h"
#include "piattrs.h"
#include "piscreen.h"
#include "pistate.h"
#include "workq.h"

namespace {

// Turns the attributes stored on boxes and text regions into pixel records and keeps those in step
// with the platform's windows. Requests put the object on one of four lists of its PI_SCREEN and
// queue a sync; sm_pi_drawn_sync empties the lists, creations before changes, while
// sm_pi_drawn_build makes everything at once for a whole screen. Each record is linked into its
// object's extension chain, where later calls find it. A property change measures the record
// again, writes pixel values back to the chain where needed, and then marks or rebuilds.
enum { GRID_LINE_UNSET = 9999, GRID_LINE_WIDEST = 65535, DEFAULT_SHRINKING = 'D' };
/* Add-in codes written back by a property change. */
enum {
    AP_HEIGHT = 13,
    AP_WIDTH = 14,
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
    AP_PROP_54 = 54,
    AP_PROP_55 = 55,
    AP_PROP_58 = 58,
    AP_CHART_PROP = 4,
    AP_SIZE_TO_CONTENTS = 102,
};
enum : uint32_t { SCREEN_DESIGN = 0x8000 };

// The cast relies on the object beginning with its OBJ_HEADER, so only model objects such as boxes
// and regions may be passed. An object without an owner screen has no PI_SCREEN either.
PI_SCREEN *screen_of(void *object)
{
    auto *h = static_cast<OBJ_HEADER *>(object);
    return h && h->owner ? sm_pi_screen_of_screen(h->owner) : nullptr;
}

// A screen marked closed counts as having no window even while PS_WINDOW is still set, so requests
// made during closing are ignored.
bool has_window(const PI_SCREEN *ps) { return ps && (ps->flags & PS_WINDOW) && !(ps->flags & PS_CLOSED); }

bool in_design(const PI_SCREEN *ps) { return ps && ps->screen && (ps->screen->flags & SCREEN_DESIGN); }

// Without a screen the cell is 1, so a position in cells passes through the multiplication
// unchanged.
int cell(const PI_SCREEN *ps, int axis)
{
    if (!ps)
        return 1;
    return axis == AXIS_HORIZONTAL ? ps->cell_width : ps->cell_height;
}

// A length that cannot be converted yields the caller's fallback, usually the place or size worked
// out from character cells.
int pixels_or(PI_SCREEN *ps, void *object, PI_LENGTH length, int axis, int otherwise)
{
    int px = 0;
    return sm_pi_length_to_pixels(ps, nullptr, object, length, axis, &px) == 0 ? px : otherwise;
}

// Clamps to 0 through PI_PIXELS_MAX before narrowing. A fallback of -1 therefore comes out as 0,
// and callers that need -1 for "not set" must put it back themselves.
int16_t px16(int v) { return static_cast<int16_t>(v < 0 ? 0 : v > PI_PIXELS_MAX ? PI_PIXELS_MAX : v); }

/* A stored pixel value, or the current one when the store says -1. */
int16_t committed(int16_t stored, int16_t current) { return stored != -1 ? stored : current; }

/* The deck box a member object sits in, when it sits in one. */
BOX_REC *container_box(void *object)
{
    CARD_LIST *card = container_of_object(object);
    return card && card->deck ? card->deck->owner : nullptr;
}

// A deck box has to learn when a member gains a window. Objects outside a deck are passed over,
// and the result of the mark is not needed.
void mark_container(void *object)
{
    if (BOX_REC *box = container_box(object))
        sm_pi_group_mark_changed(box, PGC_MEMBER);
}

// A value of 0 is handed over as a null text, not as "0". Failure of any kind is reported as
// PI_NOMEM.
int write_pixels(EXT_BLOCK **chain, int code, int value)
{
    std::string text = std::to_string(value);
    return addin_prop_set(chain, code, 0, value ? text.data() : nullptr) != 0 ? PI_NOMEM : 0;
}

/* ---- labels ---- */

void label_measure(PI_LABEL *l, const PI_ATTRS *a)
{
    REGION_REC *r = l->region;
    PI_SCREEN *ps = l->screen;
    // A size that is not given stays 0, which sm_pi_label_size treats as still open, while a
    // missing start falls back to the cell grid: column 5 with cells 8 pixels wide gives x 40.
    l->width = px16(pixels_or(ps, r, a->width, AXIS_HORIZONTAL, 0));
    l->height = px16(pixels_or(ps, r, a->height, AXIS_VERTICAL, 0));
    l->x = px16(pixels_or(ps, r, a->start_column, AXIS_HORIZONTAL, cell(ps, AXIS_HORIZONTAL) * r->column));
    l->y = px16(pixels_or(ps, r, a->start_row, AXIS_VERTICAL, cell(ps, AXIS_VERTICAL) * r->row));
    l->committed_width = committed(a->width_pixels, l->width);
    l->committed_height = committed(a->height_pixels, l->height);
    l->committed_x = committed(a->committed_x, l->x);
    l->committed_y = committed(a->committed_y, l->y);
}

// The caller owns the result and must release it with sm_pi_attrs_free; nullptr means no memory.
PI_ATTRS *attrs_of(EXT_BLOCK **chain)
{
    PI_ATTRS *a = sm_pi_attrs_new();
    if (a)
        sm_pi_attrs_fill(a, chain);
    return a;
}

int label_remeasure(PI_LABEL *l)
{
    PI_ATTRS *a = attrs_of(&l->region->h.extensions);
    if (!a)
        return PI_NOMEM;
    label_measure(l, a);
    sm_pi_attrs_free(a);
    return 0;
}

// The platform lets go of its window and then its record while the label is still whole. Unlinking
// comes before the free, so that the region's chain never points at released memory.
void label_destroy(PI_LABEL *l, int keep)
{
    pi_platform(PO_LABEL_WINDOW_FREE, keep, l);
    pi_platform(PO_LABEL_RECORD_FREE, keep, l);
    if (l->region)
        pi_chain_unlink(&l->region->h.extensions, &l->head);
    pi_color_spec_free(l->colours);
    pi_free(l);
}

int label_create(PI_SCREEN *ps, REGION_REC *region)
{
    auto *l = static_cast<PI_LABEL *>(pi_alloc(sizeof(PI_LABEL)));
    PI_ATTRS *a = l ? attrs_of(&region->h.extensions) : nullptr;
    if (!l || !a) {
        pi_free(l);
        return PI_NOMEM;
    }
    std::memset(l, 0, sizeof *l);
    l->head.tag = EXT_PLATFORM;
    l->region = region;
    l->screen = ps;
    // Marks the position as unknown: the platform sees -1 when it is asked for the record, and the
    // measured values only when it is asked for the window.
    l->x = l->y = -1;
    l->flags = a->flags & (PA_NOT_FLAG17 | PA_NOT_FLAG18);
    l->horizontal_anchor = a->horizontal_anchor;
    l->vertical_anchor = a->vertical_anchor;
    // The label is in the chain before the platform is called, so a lookup by region during those
    // calls already finds it.
    pi_chain_insert(&region->h.extensions, &l->head);
    l->attrs = a;
    PI_LABEL_REQ req{ps, l};
    int answer = pi_platform(PO_LABEL_RECORD, 0, &req);
    if (answer == 0) {
        label_measure(l, a);
        answer = pi_platform(PO_LABEL_WINDOW, 0, &req);
    }
    // The attributes are only lent to the label for the platform calls. The pointer is cleared
    // before they are freed, since the label lives on.
    l->attrs = nullptr;
    sm_pi_attrs_free(a);
    if (answer != 0) {
        pi_chain_unlink(&region->h.extensions, &l->head);
        pi_free(l);
        return answer;
    }
    mark_container(region);
    return 0;
}

/* ---- groups ---- */

int16_t line_thickness(PI_GROUP *g)
{
    // When the platform gives no answer the line is one pixel thick.
    PI_THICKNESS_REQ req{g, 0};
    return pi_platform(PO_LINE_THICKNESS, 0, &req) != 0 ? 1 : req.width;
}

// Fills every pixel field of the group from its attributes. The kind must be set already, because
// lines and grids take their ends by rules of their own. It runs again after each attribute
// change, so it must give the same result when repeated.
void group_measure(PI_GROUP *g, const PI_ATTRS *a)
{
    BOX_REC *b = g->box;
    PI_SCREEN *ps = g->screen;
    int cw = cell(ps, AXIS_HORIZONTAL), ch = cell(ps, AXIS_VERTICAL);
    g->left = px16(pixels_or(ps, b, a->start_column, AXIS_HORIZONTAL, cw * b->left));
    g->top = px16(pixels_or(ps, b, a->start_row, AXIS_VERTICAL, ch * b->top));
    g->committed_left = committed(a->committed_x, g->left);
    g->committed_top = committed(a->committed_y, g->top);
    int thickness = 1;
    if (g->kind == GK_HLINE || g->kind == GK_VLINE) {
        thickness = line_thickness(g);
    } else if (g->kind == GK_GRID) {
        // The grid's own length comes first, then the setting shared by all grids. The value 9999
        // from either source is turned into 65535.
        int w = GRID_LINE_UNSET;
        int px = 0;
        if (sm_pi_length_to_pixels(ps, nullptr, b, a->length22, AXIS_HORIZONTAL, &px) == 0)
            w = px;
        else
            w = pi_state().grid_line_width;
        g->grid_line_width = w == GRID_LINE_UNSET ? GRID_LINE_WIDEST : w;
    }
    bool grid = g->kind == GK_GRID;
    // A line's end across its direction comes from its thickness, not from an attribute. Ends are
    // inclusive: a horizontal line with top 40 and thickness 3 has bottom 42.
    if (g->kind == GK_VLINE)
        g->right = px16(g->left + thickness - 1);
    else
        g->right = px16(pixels_or(ps, b, a->end_column, AXIS_HORIZONTAL, grid ? 0 : (b->right + 1) * cw) -
                        (grid ? 0 : 1));
    if (g->kind == GK_HLINE)
        g->bottom = px16(g->top + thickness - 1);
    else
        g->bottom = px16(pixels_or(ps, b, a->end_row, AXIS_VERTICAL, grid ? 0 : (b->bottom + 1) * ch) -
                         (grid ? 0 : 1));
    /* an end stored as 0 was never written: a box cannot end at pixel 0 */
    g->committed_right = a->committed_end_x > 0 ? a->committed_end_x : g->right;
    g->committed_bottom = a->committed_end_y > 0 ? a->committed_end_y : g->bottom;
    g->width = px16(pixels_or(ps, b, a->width, AXIS_HORIZONTAL, 0));
    g->height = px16(pixels_or(ps, b, a->height, AXIS_VERTICAL, 0));
    g->committed_width = committed(a->width_pixels, g->width);
    g->committed_height = committed(a->height_pixels, g->height);
    g->horizontal_anchor = a->horizontal_anchor;
    g->vertical_anchor = a->vertical_anchor;
    // Set or cleared on each measuring, so the flag follows an attribute that is switched off
    // later.
    if ((a->flags & PA_FLAG16) || g->kind == GK_GRID || g->kind == GK_CHART)
        g->flags |= PGF_BOX;
    else
        g->flags &= ~PGF_BOX;
    g->min_horizontal_space = px16(pixels_or(ps, b, a->min_horizontal_space, AXIS_HORIZONTAL, -1));
    // px16 has turned the fallback of -1 into 0, so a missing space gets its -1 back here; 0 would
    // mean that the boxes may touch.
    if (a->min_horizontal_space.unit == LU_NONE)
        g->min_horizontal_space = -1;
    g->min_vertical_space = a->min_vertical_space.unit == LU_NONE
                                ? int16_t(-1)
                                : px16(pixels_or(ps, b, a->min_vertical_space, AXIS_VERTICAL, -1));
    g->horizontal_margin = px16(pixels_or(ps, b, a->region_margin, AXIS_HORIZONTAL, 0));
    g->vertical_margin = px16(pixels_or(ps, b, a->region_margin2, AXIS_VERTICAL, 0));
    g->horizontal_shrinking = a->horizontal_shrinking ? a->horizontal_shrinking : int16_t(DEFAULT_SHRINKING);
    g->vertical_shrinking = a->vertical_shrinking ? a->vertical_shrinking : int16_t(DEFAULT_SHRINKING);
    // Without limits of its own a group may shrink to one character cell and grow to
    // PI_PIXELS_MAX.
    g->min_width = px16(pixels_or(ps, b, a->min_width, AXIS_HORIZONTAL, cw));
    g->min_height = px16(pixels_or(ps, b, a->min_height, AXIS_VERTICAL, ch));
    g->max_width = px16(pixels_or(ps, b, a->max_width, AXIS_HORIZONTAL, PI_PIXELS_MAX));
    g->max_height = px16(pixels_or(ps, b, a->max_height, AXIS_VERTICAL, PI_PIXELS_MAX));
}

// The colours are freed and the chain unlinked only after both platform calls, which still receive
// the complete record. No pointer to the group may be used afterwards.
void group_destroy(PI_GROUP *g, int keep)
{
    pi_platform(PO_GROUP_DESTROY, keep, g);
    pi_platform(PO_GROUP_RECORD_FREE, 0, g);
    pi_color_spec_free(g->colours);
    if (g->box)
        pi_chain_unlink(&g->box->h.extensions, &g->head);
    pi_free(g);
}

// Makes the record but not the window, which group_window_create adds. The split lets
// sm_pi_drawn_build finish all records before it chooses the order of the windows. On refusal the
// record is unlinked and freed and the platform's answer returned.
int group_create(PI_SCREEN *ps, BOX_REC *box)
{
    auto *g = static_cast<PI_GROUP *>(pi_alloc(sizeof(PI_GROUP)));
    PI_ATTRS *a = g ? attrs_of(&box->h.extensions) : nullptr;
    if (!g || !a) {
        pi_free(g);
        return PI_NOMEM;
    }
    std::memset(g, 0, sizeof *g);
    g->head.tag = EXT_PLATFORM;
    g->box = box;
    g->screen = ps;
    g->left = g->top = -1;
    g->border_style = static_cast<uint8_t>(sm_pi_group_border_style(box));
    // The kind has to be known before group_measure, which chooses its rules by it, and is also
    // the argument of the platform call.
    g->kind = static_cast<uint8_t>(sm_pi_group_kind_of(box));
    pi_chain_insert(&box->h.extensions, &g->head);
    g->attrs = a;
    group_measure(g, a);
    int answer = pi_platform(PO_GROUP_RECORD, g->kind, g);
    g->attrs = nullptr;
    sm_pi_attrs_free(a);
    if (answer != 0) {
        pi_chain_unlink(&box->h.extensions, &g->head);
        pi_free(g);
    }
    return answer;
}

/* The group's window; a chart's needs the platform's chart support, which
   its answer tells. */
void group_window_create(PI_GROUP *g)
{
    if (pi_platform(PO_GROUP_WINDOW, g->kind, g) == 0 && g->kind == GK_CHART) {
        g->flags |= PGF_CHART_WINDOW;
        sm_ChartWarning(CHART_START);
        /* its first picture comes with the next sync */
        sm_pi_group_mark_changed(g->box, PGC_CHART_REDRAW_DATA);
    }
    mark_container(g->box);
}

int group_remeasure(PI_GROUP *g)
{
    PI_ATTRS *a = attrs_of(&g->box->h.extensions);
    if (!a)
        return PI_NOMEM;
    group_measure(g, a);
    sm_pi_attrs_free(a);
    return 0;
}

bool shown_by_layer(BOX_REC *box) { return sm_pi_group_is_shown(box) != 0; }

} // namespace

int sm_pi_group_rect(PI_GROUP *group, int *width1, int *width2, int *left, int *top)
{
    if (!group)
        return PI_NO_RECORD;
    if (width1)
        *width1 = group->width1;
    if (width2)
        *width2 = group->width2;
    if (left)
        *left = group->left;
    if (top)
        *top = group->top;
    return 0;
}

// Attributes hang on a group only while group_create calls the platform; at other times the answer
// is nullptr.
const char *sm_pi_group_attr(PI_GROUP *group, int code)
{
    return group && group->attrs ? sm_pi_attrs_string(group->attrs, code) : nullptr;
}

int sm_pi_group_has_change(PI_GROUP *group, int mask) { return group && (group->changes & mask) ? 1 : 0; }

int sm_pi_group_is_hidden(PI_GROUP *group)
{
    // In the screen editor hidden boxes still show, so that they can be worked on.
    if (!group || !group->box || in_design(group->screen))
        return 0;
    return sm_pi_box_is_hidden(group->box);
}

// Gives the measured size, or asks the platform for the natural one if either side is 0 and the
// label is to fit its contents. Both sides are then replaced: a label of 120 by 0 takes width and
// height from the answer. If the platform refuses, the measured values stand.
int sm_pi_label_size(PI_LABEL *label, int *width, int *height)
{
    if (!label)
        return PI_NO_RECORD;
    int w = label->width, h = label->height;
    if ((w == 0 || h == 0) && label->region) {
        const edit_item *fit = edit_find(&label->region->h.extensions, AP_SIZE_TO_CONTENTS);
        // The first byte is the item's length, and it must exceed 2 before the third byte may be
        // read.
        if (fit && fit[0] > 2 && fit[2] == '1') {
            struct {
                PI_LABEL *label;
                int16_t width, height;
            } req{label, 0, 0};
            if (pi_platform(PO_NATURAL_SIZE, 8, &req) == 0) {
                w = req.width;
                h = req.height;
            }
        }
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 0;
}

int sm_pi_label_flag1(PI_LABEL *label) { return label && (label->changes & PLC_COLOURS) ? 1 : 0; }
int sm_pi_label_flag2(PI_LABEL *label) { return label && (label->changes & PLC_SIZE) ? 1 : 0; }
int sm_pi_label_flag4(PI_LABEL *label) { return label && (label->changes & PLC_ATTRIBUTES) ? 1 : 0; }

int sm_pi_label_create_request(REGION_REC *region)
{
    PI_SCREEN *ps = region ? screen_of(region) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    if (!has_window(ps))
        return 0;
    // The region is listed once however often it is requested, but the sync is queued each time.
    if (!pi_list_contains(ps->labels_to_create, region) && pi_list_push(&ps->labels_to_create, region) != 0)
        return PI_NOMEM;
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

// The old label goes at once, the new one comes with the next sync. Waiting entries are removed as
// well; with rebuild 0 a creation left on the list would bring the label back.
int sm_pi_label_rebuild_request(REGION_REC *region, int rebuild)
{
    PI_SCREEN *ps = region ? screen_of(region) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    if (!has_window(ps))
        return 0;
    if (PI_LABEL *l = sm_pi_label_of(region))
        label_destroy(l, 0);
    pi_list_remove(&ps->labels_to_create, region);
    pi_list_remove(&ps->labels_changed, region);
    return rebuild ? sm_pi_label_create_request(region) : 0;
}

namespace {

int label_mark(REGION_REC *region, int change)
{
    PI_LABEL *l = sm_pi_label_of(region);
    PI_SCREEN *ps = l ? l->screen : nullptr;
    // A region on a screen but without a label is no error: the label reads current attributes
    // when it is made. Only a region without a screen gives PI_NO_RECORD.
    if (!ps)
        return region && screen_of(region) ? 0 : PI_NO_RECORD;
    // The region is listed before the mark is set, so a failure for want of memory leaves no mark
    // that nobody would send.
    if (pi_list_push(&ps->labels_changed, region) != 0)
        return PI_NOMEM;
    l->changes |= static_cast<uint8_t>(change);
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

} // namespace

/* Colours the platform applied already are marked only when they changed. */
int sm_pi_label_colors_request(REGION_REC *region)
{
    PI_LABEL *l = sm_pi_label_of(region);
    if (l && l->colours && pi_label_colors_update(l) == 0)
        return 0;
    return label_mark(region, PLC_COLOURS);
}

int sm_pi_label_resize_request(REGION_REC *region) { return label_mark(region, PLC_ATTRIBUTES | PLC_SIZE); }

int sm_pi_label_attr_request(REGION_REC *region) { return label_mark(region, PLC_ATTRIBUTES); }

int sm_pi_group_create_request(BOX_REC *box)
{
    PI_SCREEN *ps = box ? screen_of(box) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    if (!has_window(ps))
        return 0;
    if (!pi_list_contains(ps->groups_to_create, box) && pi_list_push(&ps->groups_to_create, box) != 0)
        return PI_NOMEM;
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

int sm_pi_group_rebuild_request(BOX_REC *box, int rebuild)
{
    PI_SCREEN *ps = box ? screen_of(box) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    if (!has_window(ps))
        return 0;
    if (PI_GROUP *g = sm_pi_group_of(box))
        group_destroy(g, 0);
    pi_list_remove(&ps->groups_to_create, box);
    pi_list_remove(&ps->groups_changed, box);
    return rebuild ? sm_pi_group_create_request(box) : 0;
}

// Narrows the mask step by step and queues what is left. A box without a record, or one its layer
// does not show, answers 0 because there is nothing to update. Marks gather in changes until
// sm_pi_drawn_sync sends and clears them.
int sm_pi_group_mark_changed(BOX_REC *box, int mask)
{
    PI_SCREEN *ps = box ? screen_of(box) : nullptr;
    if (!ps)
        return PI_NO_RECORD;
    PI_GROUP *g = sm_pi_group_of(box);
    if (!g || !shown_by_layer(box))
        return 0;
    // These three marks make sense for plain and full-width boxes alone; for another kind the
    // whole call is refused.
    if ((mask & (PGC_ATTR_4 | PGC_ATTR_8 | PGC_ATTR_32)) && g->kind != GK_BOX && g->kind != GK_FULL_WIDTH)
        return PI_NO_RECORD;
    if ((mask & PGC_MEMBER) && !has_window(ps))
        return 0;
    // A chart has no separate colour update, so new colours become a redraw with data.
    if ((box->box_flags & BX_CHART) && (mask & PGC_COLOURS))
        mask = (mask & ~PGC_COLOURS) | PGC_CHART_REDRAW_DATA;
    // A redraw that is already waiting is not queued twice.
    if ((mask & (PGC_CHART_REDRAW_DATA | PGC_CHART_REDRAW)) && (g->changes & mask))
        return 0;
    // Colours that turn out unchanged lose their bit, and the other marks in the same call go on.
    if ((mask & PGC_COLOURS) && g->colours && pi_group_colors_update(g) == 0)
        mask &= ~PGC_COLOURS;
    if (!mask)
        return 0;
    if (pi_list_push(&ps->groups_changed, box) != 0)
        return PI_NOMEM;
    g->changes |= mask;
    if (mask & PGC_BORDER)
        g->border_style = static_cast<uint8_t>(sm_pi_group_border_style(box));
    return sm_pi_screen_queue_work(ps, WK_SYNC);
}

// Passing -1 only reads the value. A new one reaches a grid without a line length of its own when
// that grid is next measured.
int sm_pi_grid_line_width(int value)
{
    if (value != -1)
        pi_state().grid_line_width = value;
    return pi_state().grid_line_width;
}

int sm_pi_label_prop_changed(PI_LABEL *l, int property)
{
    if (!l || !l->region)
        return PI_NO_RECORD;
    // Measuring first brings the changed attribute into the label as pixels, and the cases below
    // write those pixels back.
    if (int r = label_remeasure(l))
        return r;
    EXT_BLOCK **chain = &l->region->h.extensions;
    switch (property) {
    case AP_HEIGHT:
    case AP_WIDTH: {
        int value = property == AP_HEIGHT ? l->height : l->width;
        if (int r = write_pixels(chain, property == AP_HEIGHT ? AP_HEIGHT_PIXELS : AP_WIDTH_PIXELS, value))
            return r;
        // The second measuring picks up the value just written, so that the committed fields agree
        // with the chain.
        label_remeasure(l);
        sm_pi_screen_mark_dirty(l->region);
        // With a size of 0 there is nothing to resize to, so the label is built afresh.
        if (value != 0)
            return sm_pi_label_resize_request(l->region);
        return sm_pi_label_rebuild_request(l->region, 1);
    }
    case AP_X:
    case AP_Y:
        if (int r = write_pixels(chain, property == AP_X ? AP_X_PIXELS : AP_Y_PIXELS, property == AP_X ? l->x : l->y))
            return r;
        label_remeasure(l);
        return sm_pi_screen_mark_dirty(l->region);
    case 18:
    case 19:
    case 145:
    case 146:
    case 159: return sm_pi_screen_mark_dirty(l->region);
    default: return sm_pi_label_rebuild_request(l->region, 1);
    }
}

// Position, size and end are written back in pixels through the table and leave the window
// standing. Some other properties need a mark or nothing more than the new measuring, and whatever
// is not listed rebuilds the group. A caller must look the group up again afterwards, since a
// rebuild frees it.
int sm_pi_group_prop_changed(PI_GROUP *g, int property)
{
    if (!g || !g->box)
        return PI_NO_RECORD;
    BOX_REC *box = g->box;
    if (g->kind == GK_CHART && property == AP_CHART_PROP)
        return 0;
    if (int r = group_remeasure(g))
        return r;
    struct Row {
        int property, code;
    };
    // Each property beside the code its pixel value is stored under; the chain of conditions in
    // the loop picks the matching field.
    static constexpr Row k_written[] = {
        {AP_HEIGHT, AP_HEIGHT_PIXELS}, {AP_WIDTH, AP_WIDTH_PIXELS},  {AP_X, AP_X_PIXELS},
        {AP_Y, AP_Y_PIXELS},           {AP_END_ROW, AP_END_Y_PIXELS}, {AP_END_COLUMN, AP_END_X_PIXELS},
    };
    for (const Row &row : k_written) {
        if (row.property != property)
            continue;
        int value = property == AP_HEIGHT ? g->height
                    : property == AP_WIDTH ? g->width
                    : property == AP_X     ? g->left
                    : property == AP_Y     ? g->top
                    : property == AP_END_ROW ? g->bottom
                                             : g->right;
        if (int r = write_pixels(&box->h.extensions, row.code, value))
            return r;
        // Measured again so that the committed fields take over the value just stored.
        group_remeasure(g);
        if (box->box_flags & BX_GRID)
            sm_pi_group_mark_changed(box, PGC_GRID_MOVED);
        return sm_pi_screen_mark_dirty(box);
    }
    switch (property) {
    case AP_PROP_54: sm_pi_group_mark_changed(box, PGC_PROP_54); return sm_pi_screen_mark_dirty(box);
    case AP_PROP_55: sm_pi_group_mark_changed(box, PGC_PROP_55); return sm_pi_screen_mark_dirty(box);
    case AP_PROP_58: return sm_pi_group_mark_changed(box, PGC_CHART_REDRAW_DATA);
    case 18:
    case 19:
    case 145:
    case 146: return sm_pi_screen_mark_dirty(box);
    case 62:
    case 63:
    case 64:
    case 65:
    case 67:
    case 157:
    case 158: return 0;
    default: return sm_pi_group_rebuild_request(box, 1);
    }
}

// Sets the mark on the record only and queues no sync; the next sm_pi_chart_refresh reads it.
void sm_pi_chart_mark_changed(PI_GROUP *group)
{
    if (group)
        group->changes |= PGC_CHART_DATA;
}

// Does nothing unless chart support has started, and answers 1 for a hidden chart without drawing
// it. Otherwise the chart is drawn between two platform calls, and the last one is told whether
// the data changed.
int sm_pi_chart_refresh(PI_GROUP *group)
{
    if (!group || sm_chart_state() != CHART_STARTED)
        return 0;
    if (sm_pi_group_is_hidden(group))
        return 1;
    pi_platform(PO_CHART_3586, 0, group);
    bool changed = group->changes & PGC_CHART_DATA;
    // With changed data the chart is drawn without asking; otherwise an answer of 0 from the
    // platform calls for the drawing.
    if (changed || pi_platform(PO_CHART_PASS_END, 0, group) == 0)
        sm_chart_draw(group->box);
    int answer = pi_platform(PO_CHART_REFRESH, changed ? 1 : 0, group);
    group->changes &= ~PGC_CHART_DATA;
    return answer;
}

int sm_pi_chart_refresh_changed(PI_GROUP *group)
{
    sm_pi_chart_mark_changed(group);
    return sm_pi_chart_refresh(group);
}

int sm_pi_group_measure(PI_GROUP *group) { return group && group->box ? group_remeasure(group) : PI_NO_RECORD; }

// Makes records for whatever has none yet, so labels and groups that exist are kept. A label gets
// its window along with its record, a group only in the passes below. One that fails is skipped
// and the rest go on.
void sm_pi_drawn_build(PI_SCREEN *ps)
{
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    if (!s)
        return;
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (!sm_pi_label_of(r))
            label_create(ps, r);
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if (!sm_pi_group_of(b) && shown_by_layer(b))
            group_create(ps, b);
    /* boxes first, so that what lies on them is drawn above */
    for (int pass = 0; pass < 2; ++pass)
        for (BOX_REC *b = s->boxes; b; b = b->next)
            if (PI_GROUP *g = sm_pi_group_of(b))
                if ((g->kind == GK_BOX) == (pass == 0))
                    group_window_create(g);
}

// Empties the four lists and answers how many labels and groups were made; updates are not
// counted. Creations run first, so that marks set while windows are made can still be sent in the
// same pass.
int sm_pi_drawn_sync(PI_SCREEN *ps)
{
    int made = 0;
    // The region may have gained a label since the request, so this is checked again to avoid a
    // second record.
    while (auto *r = static_cast<REGION_REC *>(pi_list_pop(&ps->labels_to_create)))
        if (!sm_pi_label_of(r) && label_create(ps, r) == 0)
            ++made;
    // Making a chart's window marks its group as changed, and the last loop below then draws its
    // first picture.
    while (auto *b = static_cast<BOX_REC *>(pi_list_pop(&ps->groups_to_create)))
        if (!sm_pi_group_of(b) && shown_by_layer(b) && group_create(ps, b) == 0) {
            group_window_create(sm_pi_group_of(b));
            ++made;
        }
    while (auto *r = static_cast<REGION_REC *>(pi_list_pop(&ps->labels_changed))) {
        PI_LABEL *l = sm_pi_label_of(r);
        // An entry can outlast its label or its marks; both cases are passed over.
        if (!l || !l->changes)
            continue;
        l->attrs = attrs_of(&r->h.extensions);
        pi_platform(PO_LABEL_UPDATE, 0, l);
        sm_pi_attrs_free(l->attrs);
        l->attrs = nullptr;
        l->changes = 0;
    }
    while (auto *b = static_cast<BOX_REC *>(pi_list_pop(&ps->groups_changed))) {
        PI_GROUP *g = sm_pi_group_of(b);
        if (!g || !g->changes)
            continue;
        // The pixel fields are brought up to date before the platform is told. The marks are still
        // set during the call, so sm_pi_group_has_change can say what changed.
        group_remeasure(g);
        pi_platform(PO_GROUP_UPDATE, 0, g);
        // A redraw with data includes the plain one, so a group marked for both is refreshed once.
        if (g->changes & PGC_CHART_REDRAW_DATA)
            sm_pi_chart_refresh_changed(g);
        else if (g->changes & PGC_CHART_REDRAW)
            sm_pi_chart_refresh(g);
        // Cleared last, since the refresh above sets and reads a mark in the same field.
        g->changes = 0;
    }
    return made;
}

// Removes each label and group of the screen, handing keep on to the platform, and then drops all
// waiting requests. The model's regions and boxes stay as they are.
void sm_pi_drawn_destroy(PI_SCREEN *ps, int keep)
{
    SCREEN_REC *s = ps ? ps->screen : nullptr;
    if (s) {
        for (REGION_REC *r = s->regions; r; r = r->next)
            if (PI_LABEL *l = sm_pi_label_of(r))
                label_destroy(l, keep);
        for (BOX_REC *b = s->boxes; b; b = b->next)
            if (PI_GROUP *g = sm_pi_group_of(b))
                group_destroy(g, keep);
    }
    if (!ps)
        return;
    // Emptied even when the PI_SCREEN has no screen any more, so that no entry is left pointing at
    // an object that may go away.
    for (PI_LIST_NODE **list : {&ps->labels_to_create, &ps->labels_changed, &ps->groups_to_create, &ps->groups_changed})
        while (pi_list_pop(list)) {
        }
}
