/*
 * lineblock.cpp - line blocks: lines of output items, finished one at a
 * time, with the shrinking of empty space above a line's content.
 */
#include "lineblock.h"

#include <algorithm>
#include <string>

#include "rwalloc.h"
#include "rwpicture.h"
#include "rwhandle.h"
#include "rwmsg.h"

namespace {

// Collects output items into the lines of a block held behind a handle. Items and markers are
// appended to the line whose index is finished, made on first use; sm_rw_line_block_finish fixes
// its height and justification and moves on to the next index. total grows by each finished
// height, while deepest can run ahead of it when an item hangs below its line. The block owns its
// lines and their items, and sm_rw_line_block_free releases both.
RW_LINE_BLOCK *block_of(RW_HANDLE h) { return rw_handle_object<RW_LINE_BLOCK>(RW_CLASS_LINE_BLOCK, h); }

/* The line of index n, made (with a head item) when missing. */
RW_LINE *line_at(RW_LINE_BLOCK *b, int32_t n, int32_t height)
{
    RW_LINE **link = &b->lines;
    int32_t i = 0;
    while (*link && i < n) {
        link = &(*link)->next;
        ++i;
    }
    if (*link)
        return *link;
    for (;; ++i) {
        RW_LINE *l = rw_new<RW_LINE>();
        RW_ITEM *head = sm_rw_item_new(RW_ITEM_HEAD);
        if (!l || !head) {
            // A line is linked only once it has its head item, so line->items is not null for the
            // code that appends to it.
            sm_rw_free(l);
            sm_rw_item_free(head);
            return nullptr;
        }
        l->height = height;
        l->items = head;
        *link = l;
        if (i >= n)
            return l;
        link = &l->next;
    }
}

bool blank_text(const RW_ITEM *item)
{
    if (!(item->flags & RW_ITEM_TEXT_KIND) || !item->payload || item->length <= 0)
        return false;
    return (static_cast<const RW_ITEM_TEXT *>(item->payload)->style & RW_STYLE_BLANK) != 0;
}

/* Removes empty space above the line's first real content. */
void shrink_line(RW_LINE *line, int32_t *height)
{
    int32_t b = 0, c = 100;
    bool payload = false;
    for (RW_ITEM *it = line->items; it && b < c; it = it->next) {
        // Only the part of y within its cell counts, made non-negative: -30 gives 70.
        int32_t t = ((it->y % 100) + 100) % 100;
        int32_t u = std::min(t + it->h, 100);
        payload = payload || it->payload;
        if (blank_text(it))
            b = std::max(b, u);
        else if (it->length > 0)
            c = std::min(c, t);
    }
    for (RW_ITEM *it = line->items; it; it = it->next)
        payload = payload || it->payload;
    if (!payload || b >= c)
        return;
    int32_t lift = 0;
    for (RW_ITEM *it = line->items; it; it = it->next) {
        if (!it->payload || blank_text(it))
            continue;
        // With a blank text down to 40 and content from 70, the content rises by 30; at a cell
        // height of 240 the line loses 72 twips.
        it->y -= c - b;
        lift = std::max(lift, (c - b) * it->cell_height / 100);
    }
    *height -= lift;
}

} // namespace

RW_ITEM *sm_rw_item_new(int32_t flags)
{
    RW_ITEM *item = rw_new<RW_ITEM>();
    if (item)
        item->flags = flags;
    return item;
}

RW_ITEM *sm_rw_text_item_new(const char *text, const char *font, int32_t style, int32_t size)
{
    RW_ITEM *item = sm_rw_item_new(RW_ITEM_TEXT_KIND);
    RW_ITEM_TEXT *t = rw_new<RW_ITEM_TEXT>();
    if (!item || !t) {
        sm_rw_free(item);
        sm_rw_free(t);
        return nullptr;
    }
    t->text = sm_rw_strdup(text ? text : "");
    t->font = sm_rw_strdup(font);
    t->style = style;
    t->size = size;
    item->payload = t;
    // Measured on the copy, so a failed copy gives length 0 and the item is not drawn.
    item->length = static_cast<int32_t>(std::char_traits<char>::length(t->text ? t->text : ""));
    return item;
}

RW_ITEM *sm_rw_box_item_new(int32_t box_kind, int32_t widget_kind)
{
    RW_ITEM *item = sm_rw_item_new(RW_ITEM_BOX_KIND);
    RW_ITEM_BOX *b = rw_new<RW_ITEM_BOX>();
    if (!item || !b) {
        sm_rw_free(item);
        sm_rw_free(b);
        return nullptr;
    }
    b->box_kind = box_kind;
    b->widget_kind = widget_kind;
    item->payload = b;
    return item;
}

void sm_rw_item_free(RW_ITEM *item)
{
    if (!item)
        return;
    if (item->payload && (item->flags & RW_ITEM_TEXT_KIND)) {
        RW_ITEM_TEXT *t = static_cast<RW_ITEM_TEXT *>(item->payload);
        sm_rw_free(t->text);
        sm_rw_free(t->font);
    } else if (item->payload && (item->flags & RW_ITEM_PICTURE_KIND)) {
        /* a picture of the report's picture cache goes with the cache */
        RW_ITEM_PICTURE *p = static_cast<RW_ITEM_PICTURE *>(item->payload);
        // Membership is looked up in the live cache, so items must be freed before
        // sm_rw_picture_cache_free runs; afterwards a shared picture would pass for the item's own
        // and be freed twice.
        if (p->picture && !sm_rw_picture_cached(p)) {
            sm_rw_free(p->picture->pixels);
            sm_rw_free(p->picture->palette);
            sm_rw_free(p->picture);
        }
        sm_rw_free(p->name);
    } else if (item->payload && (item->flags & RW_ITEM_CHART_KIND)) {
        sm_rw_free(static_cast<RW_ITEM_CHART *>(item->payload)->file);
    }
    sm_rw_free(item->payload);
    sm_rw_web_texts_free(item->web);
    sm_rw_free(item);
}

RW_HANDLE sm_rw_line_block_new() { return sm_rw_handle_new(RW_CLASS_LINE_BLOCK, sizeof(RW_LINE_BLOCK)); }

void sm_rw_line_block_free(RW_HANDLE h)
{
    RW_LINE_BLOCK *b = block_of(h);
    if (!b)
        return;
    for (RW_LINE *l = b->lines; l;) {
        RW_LINE *next = l->next;
        for (RW_ITEM *it = l->items; it;) {
            RW_ITEM *n = it->next;
            sm_rw_item_free(it);
            it = n;
        }
        sm_rw_free(l);
        l = next;
    }
    sm_rw_handle_free(h);
}

RW_LINE *sm_rw_line_block_first(RW_HANDLE h)
{
    RW_LINE_BLOCK *b = block_of(h);
    return b ? b->lines : nullptr;
}

int32_t sm_rw_line_block_depth(RW_HANDLE h)
{
    RW_LINE_BLOCK *b = block_of(h);
    return b ? b->deepest : 0;
}

int sm_rw_line_block_item(RW_HANDLE h, RW_ITEM *item)
{
    RW_LINE_BLOCK *b = block_of(h);
    RW_LINE *line = b ? line_at(b, b->finished, item->cell_height) : nullptr;
    // On failure the item is not taken and stays the caller's to free.
    if (!line)
        return 1;
    RW_ITEM *last = line->items;
    while (last->next)
        last = last->next;
    last->next = item;
    item->prev = last;
    item->next = nullptr;
    line->height = item->cell_height;
    // With total 480, y 250, h 100 and cell height 240 the bottom is 480 + 150 * 240 / 100 = 840;
    // whole cells of y are ignored because total already places the line.
    int32_t bottom = b->total + ((((item->y % 100) + 100) % 100) + item->h) * item->cell_height / 100;
    b->deepest = std::max(b->deepest, bottom);
    return 0;
}

int sm_rw_line_block_marker(RW_HANDLE h, int32_t flags)
{
    RW_ITEM *item = sm_rw_item_new(flags);
    if (!item)
        return 1;
    RW_LINE_BLOCK *b = block_of(h);
    // A line begun by a marker has height 0 until an item or the finish sets it.
    RW_LINE *line = b ? line_at(b, b->finished, 0) : nullptr;
    if (!line) {
        sm_rw_item_free(item);
        return 1;
    }
    RW_ITEM *last = line->items;
    while (last->next)
        last = last->next;
    last->next = item;
    item->prev = last;
    return 0;
}

int sm_rw_line_block_finish(RW_HANDLE h, int justification, int32_t x_offset, int32_t *height, int skip_at_top,
                            int shrink)
{
    RW_LINE_BLOCK *b = block_of(h);
    // A line without items is made here, so an empty line still takes up its height.
    RW_LINE *line = b ? line_at(b, b->finished, *height) : nullptr;
    if (!line)
        return 1;
    // Shrinking lowers *height for the caller too, and must precede the lines below, which store
    // and add it.
    if (shrink)
        shrink_line(line, height);
    line->x_offset = x_offset;
    line->justification = justification;
    line->height = *height;
    if (skip_at_top)
        line->items->flags |= RW_ITEM_SKIP_AT_TOP;
    b->finished++;
    b->total += *height;
    b->deepest = std::max(b->deepest, b->total);
    // The line is already closed at this point, so a non-zero status does not mean the call can be
    // repeated.
    return sm_rw_status();
}
