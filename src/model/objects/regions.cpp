/*
 * regions.cpp - creation, ordering and freeing of text regions and boxes,
 * and the line style of a box.
 */
#include <cstring>
#include <new>
#include <vector>

#include "korv/model/build.h"
#include "korv/emsg.h"
#include "korv/wsrequests.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/foundation/colours.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/objects.h"
#include "korv/model/watchers.h"
#include "korv/foundation/smmem.h"

namespace {

void ws_tell(int request, void *object)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(request, 0, object);
}

// An installed ws_hook turns this painting off. Rows and columns are inclusive at both ends, and
// bottom above top paints nothing.
void repaint_rows(SCREEN_REC *s, int top, int left, int bottom, int right)
{
    if (foundation_cells().ws_hook || !model().cells.inval_span)
        return;
    for (int row = top; row <= bottom; ++row)
        model().cells.inval_span(s, row, left, right);
}

void region_repaint(REGION_REC *r)
{
    repaint_rows(r->h.owner, r->row, r->column, r->row, r->column + r->length - 1);
}
} // namespace

// Covers the whole rectangle, inside as well as border.
void box_repaint(BOX_REC *b)
{
    repaint_rows(b->h.owner, b->top, b->left, b->bottom, b->right);
}

// Links a region without telling the hook or repainting, which region_new adds. The text is
// copied, so the caller keeps its own; it must hold at least length bytes, since the copy does not
// stop at a terminator. Length 0 is allowed.
REGION_REC *region_insert(SCREEN_REC *s, int line, int column, int length, int attribute, const char *text)
{
    if (!text || length < 0 || length > 255)
        return nullptr;
    auto *r = static_cast<REGION_REC *>(screen_obj_alloc(OBJ_REGION, s));
    if (!r)
        return nullptr;
    r->text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (!r->text) {
        sm_ffree(r);
        return nullptr;
    }
    std::memcpy(r->text, text, static_cast<size_t>(length));
    r->text[length] = 0;
    r->row = static_cast<uint8_t>(line);
    r->column = static_cast<uint8_t>(column);
    r->length = static_cast<uint8_t>(length);
    r->attribute = static_cast<uint16_t>(attribute);
    // The chain is kept by row, then column: row 3, column 10 sorts as 778. Equal keys are passed,
    // so a new region follows older ones at its position.
    long key = line * 256L + column;
    REGION_REC **link = &s->regions;
    while (*link && (*link)->row * 256L + (*link)->column <= key)
        link = &(*link)->next;
    r->next = *link;
    *link = r;
    return r;
}

REGION_REC *region_new(SCREEN_REC *s, int line, int column, int length, int attribute, const char *text)
{
    // Linked before the hook hears of it, so the hook is given a region that is already in its
    // screen's chain.
    REGION_REC *r = region_insert(s, line, column, length, attribute, text);
    if (r) {
        ws_tell(WSR_LABEL_NEW, r);
        region_repaint(r);
    }
    return r;
}

// A region not in this chain is left alone and nothing is repainted.
void region_unlink(SCREEN_REC *s, REGION_REC *r)
{
    for (REGION_REC **link = &s->regions; *link; link = &(*link)->next)
        if (*link == r) {
            *link = r->next;
            r->next = nullptr;
            // Row, column and length still hold the old place here, so callers that change them
            // must unlink first.
            region_repaint(r);
            return;
        }
}

void region_free(REGION_REC *r)
{
    if (!r)
        return;
    SCREEN_REC *s = r->h.owner;
    // Watchers run first, while the region is still linked and its text and extensions exist. The
    // two hooks follow before any memory goes, and the record itself is freed last.
    obj_release_links(r);
    region_unlink(s, r);
    ws_tell(WSR_LABEL_FREE, r);
    if (hook_cells().report_writer_hook)
        hook_cells().report_writer_hook(RW_OP_FREED, 0, r);
    ext_chain_free(r, &r->h.extensions);
    sm_ffree(r->text);
    sm_ffree(r);
}

/* Boxes at the same corner: a box goes before those whose bottom and right
   it does not fall short of, so enclosing boxes come first. */
void box_insert(SCREEN_REC *s, BOX_REC *b)
{
    long key = b->top * 256L + b->left;
    BOX_REC **link = &s->boxes;
    while (*link) {
        BOX_REC *o = *link;
        long okey = o->top * 256L + o->left;
        if (okey > key)
            break;
        // At one corner, a box from 2,2 to 10,40 goes before one from 2,2 to 5,20; added in the
        // other order, the smaller is passed along behind the larger. A box of equal size goes
        // before the older one.
        if (okey == key && b->bottom >= o->bottom && b->right >= o->right)
            break;
        link = &o->next;
    }
    b->next = *link;
    *link = b;
}

void box_unlink(SCREEN_REC *s, BOX_REC *b)
{
    for (BOX_REC **link = &s->boxes; *link; link = &(*link)->next)
        if (*link == b) {
            *link = b->next;
            b->next = nullptr;
            // The corners are unchanged so far, so this covers the place the box is leaving.
            box_repaint(b);
            return;
        }
}

// Reads the style from the LB_STYLE edit, so it has to be called again after that edit changes. It
// repaints and tells the hook by itself.
void box_style_apply(BOX_REC *b)
{
    edit_item *item = edit_find(&b->h.extensions, LB_STYLE);
    const char *name = item ? reinterpret_cast<const char *>(item + 2) : "";
    int style = line_style_lookup(name);
    // A lookup result outside 0 to 9 becomes style 1.
    b->line_style = static_cast<uint8_t>(style < 0 || style > 9 ? 1 : style);
    box_repaint(b);
    ws_tell(WSR_GROUP_BORDER, b);
}

BOX_REC *box_new(SCREEN_REC *s, int top, int left, int bottom, int right, int attribute)
{
    auto *b = static_cast<BOX_REC *>(screen_obj_alloc(OBJ_BOX, s));
    if (!b) {
        sm_fqui_msg(SM_MALLOC, nullptr);
        return nullptr;
    }
    b->top = static_cast<uint8_t>(top);
    b->left = static_cast<uint8_t>(left);
    b->bottom = static_cast<uint8_t>(bottom);
    b->right = static_cast<uint8_t>(right);
    b->attribute = static_cast<uint32_t>(attribute) & 0xFFFF;
    // The shape picks the flag: several rows and columns make a box, one column a vertical line. A
    // single row gets neither flag.
    if (top != bottom && left != right)
        b->box_flags = BX_BOX;
    else if (top != bottom)
        b->box_flags = BX_VERTICAL;
    box_insert(s, b);
    ws_tell(WSR_GROUP_NEW, b);
    // Comes after linking and WSR_GROUP_NEW, since it sends a request about the box. Its repaint
    // also serves as the first drawing.
    box_style_apply(b);
    return b;
}

void box_free(BOX_REC *b)
{
    if (!b)
        return;
    SCREEN_REC *s = b->h.owner;
    // Same order as region_free: watchers, unlinking, hooks, then memory.
    obj_release_links(b);
    box_unlink(s, b);
    ws_tell(WSR_GROUP_FREE, b);
    if (hook_cells().report_writer_hook)
        hook_cells().report_writer_hook(RW_OP_FREED, 0, b);
    ext_chain_free(b, &b->h.extensions);
    sm_ffree(b);
}

/* Members that no longer lie in a resized deck leave their cards. */
static void deck_members_rehome(BOX_REC *b)
{
    DECK_LIST *d = box_member_list(b);
    if (!d)
        return;
    /* a copy: re-homing takes members off the cards' vectors */
    std::vector<void *> members;
    // If the list of members cannot be built, all members stay on their cards.
    try {
        for (CARD_LIST *c : d->cards)
            members.insert(members.end(), c->members.begin(), c->members.end());
    } catch (const std::bad_alloc &) {
        return;
    }
    for (void *m : members)
        container_member_rehome(m, 0);
}

/* Every flag but those of lines names a form of its own. */
constexpr uint32_t BX_FORMS = BX_BOX | BX_LAYOUT | BX_GRID | BX_CHART | BX_CONTAINER;

/* The size stays; a layout area spans the screen's width. */
void box_move(BOX_REC *b, int top, int left)
{
    SCREEN_REC *s = b->h.owner;
    int height = b->bottom - b->top;
    int width = b->right - b->left;
    // Unlinked before the corners change, both to repaint the old place and to keep the chain
    // sorted when the box goes back in.
    if (s)
        box_unlink(s, b);
    b->top = static_cast<uint8_t>(top);
    b->bottom = static_cast<uint8_t>(top + height);
    // The left passed in is ignored for a layout area on a screen: 80 columns give 0 to 79.
    if ((b->box_flags & BX_LAYOUT) && s) {
        b->left = 0;
        b->right = static_cast<uint8_t>(s->columns > 0 ? s->columns - 1 : 0);
    } else {
        b->left = static_cast<uint8_t>(left);
        b->right = static_cast<uint8_t>(left + width);
    }
    if (s)
        box_insert(s, b);
    ws_tell(WSR_GROUP_MOVE, b);
    box_repaint(b);
    if ((b->box_flags & BX_CONTAINER) && s)
        screen_containers_layout(s);
}

int box_resize(BOX_REC *b, int rows, int columns)
{
    if (rows < 1 || columns < 1)
        return -1;
    // Redraws the old extent before it is lost; the second repaint covers the new one.
    box_repaint(b);
    if (b->box_flags & BX_GRID)
        return -1; /* grid areas are fitted by the grid layer, not built */
    // Plain lines turn with their shape: more than one column makes them horizontal, one column
    // with several rows vertical. A 1 by 1 size keeps the direction it had.
    if (!(b->box_flags & BX_FORMS)) {
        if (columns > 1)
            b->box_flags &= ~BX_VERTICAL;
        else if (rows > 1)
            b->box_flags |= BX_VERTICAL;
    }
    // Rows and columns are counts and the corners inclusive: top 5 with 4 rows ends at 8.
    b->bottom = static_cast<uint8_t>(b->top + rows - 1);
    b->right = static_cast<uint8_t>(b->left + columns - 1);
    ws_tell(WSR_GROUP_RESIZE, b);
    box_repaint(b);
    // Members are re-homed before the layout below, so that it works on the new membership.
    // SF_DEFER_LAYOUT holds back the re-homing but not the layout.
    if ((b->box_flags & BX_CONTAINER) && b->h.owner && !(b->h.owner->flags & SF_DEFER_LAYOUT))
        deck_members_rehome(b);
    if ((b->box_flags & BX_CONTAINER) && b->h.owner)
        screen_containers_layout(b->h.owner);
    return 0;
}
