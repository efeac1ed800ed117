/*
 * rwplace.cpp - placing measured texts on a line for graphic drivers.
 */
#include "rwplace.h"

#include "rwalloc.h"

namespace {

// Places the texts of one line and closes floating ones up against their neighbours.
// sm_rw_text_place works out a position, draws at once unless the item floats right, and records
// the text as pending; a null item makes flush walk the pending texts from newest to oldest and
// draw those still waiting. Both passes use the spans to pass on how much unused width a neighbour
// left. The line must be flushed before the next one starts. Pixel lookup for pictures lives here
// as well.
enum { PLACE_FIXED = 0, PLACE_LEFT_FLOAT = 1, PLACE_RIGHT_FLOAT = 2, PLACE_CENTRED = 3, PLACE_RIGHT_JUSTIFIED = 4 };

// Both ends count, so a span of offset 0 and height 240 also holds a rectangle starting at 240.
bool contains(const RW_SPAN *s, int32_t v) { return v >= s->offset && v <= s->offset + s->height; }

int draw_text(const RW_PLACED_TEXT &t, int32_t x, RW_DRAW_FN draw, void *data)
{
    if (t.style & RW_STYLE_BLANK)
        return 0;
    return draw ? draw(data, x, t.y, t.text, t.font, t.size, t.style) : 0;
}

void free_text(RW_PLACED_TEXT *t)
{
    sm_rw_free(t->text);
    sm_rw_free(t->font);
    sm_rw_free(t);
}

// Say A has x 0, width 1000 and a text of 600, and B after it has x 1000, width 1000 and a text of
// 700. B is drawn at 1300 and leaves a spare of 300; A waits at 400, moves by 300 to 700, and so
// ends at 1300, where B begins.
int flush(RW_PLACEMENT_CTX *c, RW_DRAW_FN draw, void *data)
{
    sm_rw_span_add(c, nullptr, 0);
    int rc = 0;
    while (RW_PLACED_TEXT *t = c->pending) {
        c->pending = t->next;
        int32_t spare = 0;
        // Texts already drawn carry this flag: they are not drawn again, and their span of spare 0
        // keeps older texts from sliding over them.
        if (!(t->style & RW_STYLE_NO_SLACK)) {
            int32_t m = sm_rw_span_min(c, &t->rect);
            rc = draw_text(*t, t->x + m, draw, data);
            spare = m + t->spare;
        }
        if (sm_rw_span_add(c, &t->rect, spare) != 0)
            rc = -1;
        free_text(t);
    }
    /* The spans describe this line only: left behind, they would move the
       next line's floating texts. */
    sm_rw_span_add(c, nullptr, 0);
    return rc;
}

} // namespace

void sm_rw_placement_init(RW_PLACEMENT_CTX *context)
{
    context->pending = nullptr;
    context->spans = nullptr;
}

int32_t sm_rw_span_min(const RW_PLACEMENT_CTX *context, const RW_RECT *rect)
{
    bool found = false;
    int32_t least = 0;
    for (const RW_SPAN *s = context->spans; s; s = s->next) {
        if (rect && !contains(s, rect->offset) && !contains(s, rect->offset + rect->height))
            continue;
        // found lets the first span set the minimum; otherwise the starting 0 would beat every
        // positive spare.
        if (!found || s->spare < least)
            least = s->spare;
        found = true;
    }
    return least;
}

int sm_rw_span_add(RW_PLACEMENT_CTX *context, const RW_RECT *rect, int32_t spare)
{
    for (RW_SPAN **p = &context->spans; *p;) {
        RW_SPAN *s = *p;
        // Spans that only partly overlap the range stay in the list. The dropping comes before the
        // allocation, so it has happened even when -1 is returned.
        bool inside = !rect || (s->offset >= rect->offset && s->offset + s->height <= rect->offset + rect->height);
        if (inside) {
            *p = s->next;
            sm_rw_free(s);
        } else {
            p = &s->next;
        }
    }
    if (!rect)
        return 0;
    RW_SPAN *s = rw_new<RW_SPAN>();
    if (!s)
        return -1;
    s->offset = rect->offset;
    s->height = rect->height;
    s->spare = spare;
    s->next = context->spans;
    context->spans = s;
    return 0;
}

int sm_rw_text_place(const RW_ITEM *item, RW_PLACEMENT_CTX *context, int32_t y, int32_t text_width,
                     RW_DRAW_FN draw, void *data)
{
    if (!item)
        return flush(context, draw, data);
    const RW_ITEM_TEXT *payload = static_cast<const RW_ITEM_TEXT *>(item->payload);
    int32_t style = payload ? payload->style : 0;
    RW_RECT r = sm_rw_item_rect(item);
    int32_t spare = (style & RW_STYLE_NO_SLACK) ? 0 : r.width - text_width;
    int32_t x = r.x;
    int32_t span_spare = 0;
    switch (item->placement) {
    case PLACE_LEFT_FLOAT: {
        int32_t m = sm_rw_span_min(context, &r);
        // After a text of 600 in a 1000 wide item, m is 400, so an item at 1000 starts at 600. The
        // unused widths add up for the next floating text.
        x -= m;
        span_spare = m + spare;
        spare = 0;
        break;
    }
    case PLACE_CENTRED:
        x += spare / 2;
        spare = 0;
        break;
    case PLACE_RIGHT_FLOAT:
    case PLACE_RIGHT_JUSTIFIED: x += spare; break;
    default:
        x += item->lead * item->cell_width;
        span_spare = spare;
        spare = 0;
        break;
    }
    if (sm_rw_span_add(context, &r, span_spare) != 0)
        return -1;
    RW_PLACED_TEXT *t = rw_new<RW_PLACED_TEXT>();
    if (!t)
        return -1;
    t->style = style;
    t->rect = r;
    t->spare = spare;
    t->x = x;
    t->y = y + r.offset;
    t->text = sm_rw_strdup(payload && payload->text ? payload->text : "");
    t->font = payload && payload->font ? sm_rw_strdup(payload->font) : nullptr;
    t->size = payload ? payload->size : 0;
    int rc = 0;
    if (item->placement != PLACE_RIGHT_FLOAT) {
        rc = draw_text(*t, x, draw, data);
        // Set after the draw, so the driver still sees the item's own style; from here on the
        // record only blocks space during flush.
        t->style |= RW_STYLE_NO_SLACK | RW_STYLE_BLANK;
    }
    t->next = context->pending;
    context->pending = t;
    return rc;
}

int sm_rw_picture_pixel(const RW_PICTURE *picture, int32_t x, int32_t y, unsigned char rgb[3])
{
    if (!picture || !picture->pixels || x < 0 || y < 0 || x >= picture->width || y >= picture->height)
        return -1;
    int bits = picture->bits;
    const unsigned char *row = picture->pixels + int64_t{picture->row_bytes} * y;
    if (!picture->palette) {
        if (bits != 24 || int64_t{x} * 3 + 3 > picture->row_bytes)
            return -1;
        const unsigned char *p = row + int64_t{x} * 3;
        rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
        return 0;
    }
    if (bits < 1 || bits > 8)
        return -1;
    int64_t bit = int64_t{x} * bits;
    if (bit / 8 >= picture->row_bytes)
        return -1;
    unsigned byte = row[bit / 8];
    // Pixels are packed from the high bits down: with 4 bits, x = 3 starts at bit 12, so byte 1 is
    // shifted by 0 and its low half is the index.
    int shift = 8 - static_cast<int>(bit % 8) - bits;
    unsigned index = (byte >> shift) & ((1u << bits) - 1);
    if (static_cast<int32_t>(index) >= picture->colours)
        return -1;
    const unsigned char *entry = picture->palette + index * 4;
    rgb[0] = entry[0], rgb[1] = entry[1], rgb[2] = entry[2];
    return 0;
}
