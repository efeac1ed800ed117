/*
 * objrect.cpp - the rectangle of a widget, text region or box, comparing
 * rectangles in reading order, and the innermost group box around an
 * object.
 */
#include "korv/wsrequests.h"
#include "korv/display/rect.h"

#include "korv/display/dispcells.h"
#include "korv/display/paint.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "winstack.h"

namespace {
// Turns a widget, region or box into a rectangle of character cells, with a platform rectangle
// beside it when a window-system hook supplies one. The comparisons are built on that record and
// use one kind of coordinates for both sides. The group search walks the owner's box list and
// keeps the last box that contains the object, so it depends on that list being in reading order.
enum { BOX_AFTER = 0x01, KINDS_CONTAINER_ONLY = 0x150 };

int16_t cell(int v) { return static_cast<int16_t>(v); }

// Equal edges count as inside, so two identical rectangles contain each other. Both arrays are
// read as left, top, right, bottom, the order the rectangle's fields must keep.
bool contains(const int16_t *outer, const int16_t *inner)
{
    return outer[0] <= inner[0] && outer[1] <= inner[1] && outer[2] >= inner[2] && outer[3] >= inner[3];
}

/* The rectangles compared: the platform ones when both are valid. */
void sides(const WIDGET_RECT &a, const WIDGET_RECT &b, const int16_t *&pa, const int16_t *&pb)
{
    // If either side lacks a platform rectangle, both fall back to character cells, so the two
    // units are never compared with each other.
    bool platform = a.platform_valid && b.platform_valid;
    pa = platform ? &a.platform.left : &a.chars.left;
    pb = platform ? &b.platform.left : &b.chars.left;
}

void *container_of(void *object) { return container_of_object(object); }

bool hidden_container(void *object) { return container_first_hidden(object) != 0; }
} // namespace

int widget_rect_get(void *object, WIDGET_RECT *rect)
{
    *rect = WIDGET_RECT{};
    if (!object)
        return 0;
    rect->kind = obj_kind(object);
    rect->object = object;
    RECT16 &r = rect->chars;
    switch (rect->kind) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        if (w->elem_count == 0)
            return 0;
        /* A card covers the inside of its deck's box. */
        CARD_LIST *card = w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
        BOX_REC *inside = card && card->deck ? card->deck->owner : nullptr;
        // The frame itself is left out: a box over columns 10 to 40 and rows 5 to 12 gives the
        // card columns 11 to 39 and rows 6 to 11.
        if (inside) {
            r = {cell(inside->left + 1), cell(inside->top + 1), cell(inside->right - 1), cell(inside->bottom - 1)};
        } else {
            // Spans from the start of the first element to the end of the last; a last element at
            // column 20 with length 8 ends at 27.
            FIELD_REC *f = &w->elements[0], *l = &w->elements[w->elem_count - 1];
            r = {cell(f->column), cell(f->row), cell(l->column + w->elem_length - 1), cell(l->row)};
        }
        break;
    }
    case OBJ_REGION: {
        auto *g = static_cast<REGION_REC *>(object);
        r = {cell(g->column), cell(g->row), cell(g->column + g->length - 1), cell(g->row)};
        break;
    }
    case OBJ_BOX: {
        auto *b = static_cast<BOX_REC *>(object);
        r = {cell(b->left), cell(b->top), cell(b->right), cell(b->bottom)};
        break;
    }
    default:
        return 0;
    }
    // The hook is tested first because ws_request also answers 0 when there is none, which would
    // pass for a filled platform rectangle.
    if (ws_hook_on())
        rect->platform_valid = ws_request(WSR_OBJECT_RECT, 0, rect) == 0 ? 1 : 0;
    return 1;
}

// Answers 1 when rect starts before the object in reading order, 0 when the object contains it,
// and -1 otherwise.
int rect_compare(void *object, const WIDGET_RECT *rect)
{
    WIDGET_RECT own;
    widget_rect_get(object, &own);
    const int16_t *o, *r;
    sides(own, *rect, o, r);
    /* left, top, right, bottom */
    if (r[1] < o[1] || (r[1] == o[1] && r[0] < o[0]))
        return 1;
    return contains(o, r) ? 0 : -1;
}

int rect_inside(void *object, void *other)
{
    WIDGET_RECT a, b;
    if (!widget_rect_get(object, &a) || !widget_rect_get(other, &b))
        return 0;
    const int16_t *pa, *pb;
    sides(a, b, pa, pb);
    return contains(pb, pa) ? 1 : 0;
}

BOX_REC *grid_of_member(WIDGET_REC *member)
{
    SCREEN_REC *s = member ? member->h.owner : nullptr;
    auto view = grid_view_cell();
    if (!s || !view)
        return nullptr;
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        if (!(b->box_flags & BOX_GRID))
            continue;
        GRID_VIEW v{};
        if (!view(b, &v))
            continue;
        for (int i = 0; i < v.columns; ++i)
            if (v.member[i] == member)
                return b;
    }
    return nullptr;
}

BOX_REC *widget_enclosing_group(void *object, uint32_t kinds)
{
    if (!object)
        return nullptr;
    // Grid membership is looked up by member, not by position, and takes precedence over the
    // geometric search.
    if ((kinds & BOX_GRID) && obj_kind(object) == OBJ_WIDGET)
        if (BOX_REC *grid = grid_of_member(static_cast<WIDGET_REC *>(object)))
            return grid;
    WIDGET_RECT own;
    if (!widget_rect_get(object, &own))
        return nullptr;
    SCREEN_REC *s = static_cast<OBJ_HEADER *>(object)->owner;
    void *container = container_of(object);
    BOX_REC *found = nullptr;
    for (BOX_REC *b = s ? s->boxes : nullptr; b && b != object; b = b->next) {
        if (!(b->box_flags & kinds) || hidden_container(b))
            continue;
        // Boxes from here on start after the object and cannot surround it, so the walk ends.
        if (b->top > own.chars.top || (b->top == own.chars.top && b->left > own.chars.left))
            break;
        if (container && (container_of(b) != container ||
                          (kinds == KINDS_CONTAINER_ONLY && (b->box_flags & BOX_AFTER))))
            continue;
        // The walk goes on after a match. With an outer box starting at row 2 and a nested one at
        // row 4, both around an object on row 6, the nested one comes later and replaces the
        // outer.
        if (rect_compare(b, &own) == 0)
            found = b;
    }
    return found;
}
