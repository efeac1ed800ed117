/*
 * objects.cpp - screen objects: allocation by kind, extension-block chains
 * and presence bits, and the display-order walk. Freeing lives in
 * objfree.cpp, the reset of every model layer in modelreset.cpp: both reach
 * layers that sit above this one.
 */
#include "korv/model/objects.h"

#include <climits>
#include <cstring>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/smmem.h"

// The state is built at the first call. A reset assigns over the same object, so references to it
// stay valid, but pointers held inside it are replaced.
ModelState &model()
{
    static ModelState state;
    return state;
}

// The record comes back zeroed and is not linked into any list of the screen; that is left to the
// caller. An unknown kind gives null, just as lack of memory does.
void *screen_obj_alloc(int kind, SCREEN_REC *screen)
{
    size_t size;
    switch (kind) {
    case OBJ_SCREEN: size = sizeof(SCREEN_REC); break;
    case OBJ_GROUP: size = sizeof(GROUP_REC); break;
    case OBJ_WIDGET: size = sizeof(WIDGET_REC); break;
    case OBJ_REGION: size = sizeof(REGION_REC); break;
    case OBJ_BOX: size = sizeof(BOX_REC); break;
    case OBJ_TVIEW: size = sizeof(TVIEW_REC); break;
    case OBJ_SYNC: size = sizeof(SYNC_REC); break;
    default: return nullptr;
    }
    void *object = sm_fmalloc(size);
    if (!object)
        return nullptr;
    std::memset(object, 0, size);
    auto *head = static_cast<OBJ_HEADER *>(object);
    head->obj_kind = kind;
    // A screen is its own owner, so code that goes from an object to its screen works on the
    // screen record too.
    head->owner = kind == OBJ_SCREEN ? static_cast<SCREEN_REC *>(object) : screen;
    return object;
}

EXT_BLOCK **owner_screen_ext_chain(void *object)
{
    SCREEN_REC *owner = static_cast<OBJ_HEADER *>(object)->owner;
    return owner ? &owner->h.extensions : nullptr;
}

// The size includes the block header, so callers add EXT_HEAD to the size of their data; anything
// smaller than the header is refused.
EXT_BLOCK *ext_block_new(int tag, size_t size)
{
    if (size < EXT_HEAD)
        return nullptr;
    auto *block = static_cast<EXT_BLOCK *>(sm_fmalloc(size));
    if (!block)
        return nullptr;
    std::memset(static_cast<void *>(block), 0, size);
    block->tag = static_cast<int16_t>(tag);
    return block;
}

// Blocks are pushed at the front, so with two blocks of one tag the newer is found.
EXT_BLOCK *ext_block_find(EXT_BLOCK *first, int tag)
{
    for (EXT_BLOCK *b = first; b; b = b->next)
        if (b->tag == tag)
            return b;
    return nullptr;
}

// Tags 256 to 269 map to bits 0 to 13 of ext_bits: tag 258 is bit 2, value 4. Other tags have no
// bit and can be found only by searching the chain. The object must be a widget.
static void presence_set(void *object, int tag, bool on)
{
    if (tag < 256 || tag > 256 + 13)
        return;
    auto *w = static_cast<WIDGET_REC *>(object);
    uint16_t bit = static_cast<uint16_t>(1u << (tag - 256));
    w->ext_bits = static_cast<uint16_t>(on ? (w->ext_bits | bit) : (w->ext_bits & ~bit));
}

// A block already there is returned as it is; the size counts only when a new one is made, so
// callers must agree on one size per tag.
EXT_BLOCK *ext_block_get_or_add(void *object, int tag, size_t size)
{
    EXT_BLOCK **chain = obj_ext_chain(object);
    if (EXT_BLOCK *found = ext_block_find(*chain, tag))
        return found;
    EXT_BLOCK *block = ext_block_new(tag, size);
    if (!block)
        return nullptr;
    ext_block_push(chain, block);
    if (obj_kind(object) == OBJ_WIDGET)
        presence_set(object, tag, true);
    return block;
}

EXT_BLOCK *ext_block_push(EXT_BLOCK **chain, EXT_BLOCK *block)
{
    if (!block)
        return nullptr;
    block->next = *chain;
    *chain = block;
    return block;
}

// Null means either that no block had the tag or that it was freed. The presence bit is not
// touched, so for a widget use ext_block_detach.
EXT_BLOCK *ext_block_unlink(EXT_BLOCK **chain, int tag, int free)
{
    // Walking the links rather than the blocks lets the first block be removed in the same way as
    // a later one.
    for (EXT_BLOCK **link = chain; *link; link = &(*link)->next) {
        EXT_BLOCK *b = *link;
        if (b->tag != tag)
            continue;
        *link = b->next;
        b->next = nullptr;
        if (free) {
            sm_ffree(b);
            return nullptr;
        }
        return b;
    }
    return nullptr;
}

/* Widget tags only ever go on widgets, so the bit may be set on whatever
   object is given; callers keep to that. */
EXT_BLOCK *ext_block_attach(void *object, EXT_BLOCK *block)
{
    if (!block)
        return nullptr;
    ext_block_push(obj_ext_chain(object), block);
    if (block->tag >= 256 && obj_kind(object) == OBJ_WIDGET)
        presence_set(object, block->tag, true);
    return block;
}

// Keeps chain and presence bit in step. With free set the result is null; otherwise the caller
// owns the block returned.
EXT_BLOCK *ext_block_detach(void *object, int tag, int free)
{
    EXT_BLOCK **chain = obj_ext_chain(object);
    if (!ext_block_find(*chain, tag))
        return nullptr;
    EXT_BLOCK *block = ext_block_unlink(chain, tag, free);
    if (tag >= 256 && obj_kind(object) == OBJ_WIDGET)
        presence_set(object, tag, false);
    return block;
}

TVIEW_REC *screen_tviews(SCREEN_REC *s)
{
    EXT_BLOCK *b = ext_block_find(s->h.extensions, EXT_TVIEW);
    return b ? ext_data<TVIEW_LIST>(b)->first : nullptr;
}

WIDGET_REC *screen_widget_of(SCREEN_REC *s, int field_number)
{
    if (!s || field_number < 1 || field_number > s->field_count || !s->fields)
        return nullptr;
    FIELD_REC *e = s->fields[field_number - 1];
    return e ? e->widget : nullptr;
}

// An array may have more occurrences than elements on the screen, so its own maximum comes before
// elem_count.
int widget_max_occurrences(const WIDGET_REC *w)
{
    if (w->array_info) {
        auto *info = ext_data<ARRAY_INFO>(w->array_info);
        return info->maximum;
    }
    return w->elem_count;
}

int widget_data_length(WIDGET_REC *w)
{
    // The presence bit spares a search of the chain for widgets that do not shift.
    if (w->ext_bits & 1) {
        if (EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT))
            return ext_data<SHIFT_INFO>(b)->full_length;
    }
    return w->elem_length;
}

int screen_visit_boxes(SCREEN_REC *s, obj_visitor_fn visitor, void *user)
{
    for (BOX_REC *b = s->boxes; b; b = b->next)
        if (int r = visitor(OBJ_BOX, b, user))
            return r;
    return 0;
}

static REGION_REC *next_written_region(REGION_REC *r)
{
    while (r && r->generated)
        r = r->next;
    return r;
}

// Reports the screen, then groups and sync groups that have no members, then fields, regions and
// boxes merged by position, then table views and the objects of the hooks. A nonzero result from
// the visitor ends the walk and is returned. The merge relies on the region and box lists being in
// position order.
int screen_visit_objects(SCREEN_REC *s, obj_visitor_fn visitor, void *user)
{
    int field = s->field_count > 0 ? 1 : 0;
    REGION_REC *region = next_written_region(s->regions);
    BOX_REC *box = s->boxes;
    EXT_BLOCK *syncs = ext_block_find(s->h.extensions, EXT_SYNC_LIST);
    SYNC_REC *sync_first = syncs ? ext_data<SYNC_LIST>(syncs)->first : nullptr;

    int result = visitor(OBJ_SCREEN, s, user);
    // Groups without members are reported here because no widget would lead to them in the merge
    // below. Slots start at 1.
    for (int g = 1; result == 0 && g < s->group_count; ++g)
        if (s->groups[g] && s->groups[g]->member_count == 0)
            result = visitor(OBJ_GROUP, s->groups[g], user);
    for (SYNC_REC *g = sync_first; result == 0 && g; g = g->next)
        if (!g->first_array)
            result = visitor(OBJ_SYNC, g, user);

    // A list that has run out gets the largest key and so loses the comparisons below. Otherwise
    // the key is row times 256 plus column, so row 2, column 10 gives 522 and sorts before row 3,
    // column 0, which gives 768.
    const long none = LONG_MAX;
    while (result == 0 && (field || region || box)) {
        WIDGET_REC *w = field ? s->fields[field - 1]->widget : nullptr;
        long wkey = w ? w->elements[0].row * 256L + w->elements[0].column : none;
        long rkey = region ? region->row * 256L + region->column : none;
        long bkey = box ? box->top * 256L + box->left : none;
        // On equal keys a widget goes before a region, and a region before a box.
        if (rkey < wkey || bkey < wkey) {
            if (bkey < rkey) {
                // Boxes made at run time are not reported, but the walk must still step past them.
                if (!(box->box_flags & BX_RUNTIME))
                    result = visitor(OBJ_BOX, box, user);
                box = box->next;
            } else {
                result = visitor(OBJ_REGION, region, user);
                region = next_written_region(region->next);
            }
            // The field stays where it is until the regions and boxes placed before it are done.
            continue;
        }
        if (w->ext_bits & 4) {
            EXT_BLOCK *mb = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
            GROUP_REC *g = mb ? ext_data<GROUP_MEMBER>(mb)->group : nullptr;
            // The group is reported just before its first member. first_member counts from 0 and
            // field numbers from 1, so a first_member of 4 belongs to field 5.
            if (g && widget_fldno(w) == g->first_member + 1)
                result = visitor(OBJ_GROUP, g, user);
        }
        if (result == 0 && w->array_info) {
            auto *info = ext_data<ARRAY_INFO>(w->array_info);
            auto *g = static_cast<SYNC_REC *>(info->sync_group);
            // A sync group is likewise reported once, ahead of the array that heads it.
            if (g && g->first_array == info)
                result = visitor(OBJ_SYNC, g, user);
        }
        if (result == 0)
            result = visitor(OBJ_WIDGET, w, user);
        // Steps over the widget's other occurrences: if its last element is field 8, the walk goes
        // on at 9, or ends with 0 when there are only 8 fields.
        int next = w->elements[w->elem_count - 1].field_no + 1;
        field = next <= s->field_count ? next : 0;
    }
    for (TVIEW_REC *t = screen_tviews(s); result == 0 && t; t = t->next)
        result = visitor(OBJ_TVIEW, t, user);
    const HookCells &hooks = hook_cells();
    if (result == 0 && hooks.report_writer_hook) {
        VISIT_REQ req{s, visitor, user, 0};
        hooks.report_writer_hook(RW_OP_VISIT, 0, &req);
        // The report writer hands the visitor's result back in the request, while the splitter
        // below returns it directly.
        result = req.result;
    }
    if (result == 0 && hooks.splitter_hook) {
        VISIT_REQ req{s, visitor, user, 0};
        result = hooks.splitter_hook(SPLIT_OP_VISIT, &req);
    }
    return result;
}
