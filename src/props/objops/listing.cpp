/*
 * listing.cpp - the member objects of a screen, group, container, grid,
 * layout area, group box, table view or synchronised group handed out one
 * object id at a time. A listing is an object of its own with an id; its
 * ids are fixed when it starts.
 */
#include <new>
#include <vector>

#include "korv/display/rect.h"
#include "korv/foundation/smmem.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/watchers.h"
#include "korv/props.h"
#include "korv/props/grid.h"
#include "korv/props/objid.h"

namespace {
// Lists the members of one parent object from a set of ids taken at the start. Starting a listing
// visits the objects of the parent's screen, keeps those is_member accepts and stores their ids in
// a record that gets an id itself. Each later call finds the record again through that id. The
// record lives until a read past the last member or sm_list_objects_end frees it, so a caller that
// stops early must end the listing.
enum { OBJ_LISTING = 12, LISTING_DONE = -1 };

struct OBJ_LISTING_REC {
    OBJ_HEADER h;     /* kind 12, no extensions but the id's watcher, the listed object's screen */
    void *parent;     /* the listed object */
    int32_t *ids;     /* object ids found (space 0) */
    int32_t count;    /* number found */
    int32_t position; /* read position */
};

/* The card widget a member lies on, or null. */
WIDGET_REC *card_of(void *object)
{
    CARD_LIST *card = container_of_object(object);
    return card ? card->owner : nullptr;
}

// Climbs from the card the object lies on to the widget that owns the card, then to the card of
// that widget. An object two containers deep is therefore inside both. The guard ends the climb
// after 256 levels should the links form a loop.
bool inside_container(void *object, WIDGET_REC *container)
{
    int guard = 0;
    for (WIDGET_REC *c = card_of(object); c && guard < 256; c = card_of(c), ++guard)
        if (c == container)
            return true;
    return false;
}

// Climbs as inside_container does, but compares the box that owns each card's deck. A card without
// an owner widget ends the climb.
bool inside_deck(void *object, BOX_REC *deck)
{
    int guard = 0;
    for (CARD_LIST *card = container_of_object(object); card && guard < 256; ++guard) {
        if (card->deck && card->deck->owner == deck)
            return true;
        card = card->owner ? container_of_object(card->owner) : nullptr;
        if (card && card->deck && card->deck->owner == deck)
            return true;
        if (!card)
            break;
    }
    return false;
}

// Decides membership from the links the object itself carries; a parent is not its own member.
bool is_member(int parent_kind, void *parent, int kind, void *object)
{
    if (object == parent)
        return false;
    switch (parent_kind) {
    case OBJ_SCREEN: return kind != OBJ_SCREEN;
    case OBJ_GROUP: {
        if (kind != OBJ_WIDGET)
            return false;
        GROUP_MEMBER *m = widget_group_member(static_cast<WIDGET_REC *>(object));
        return m && m->group == parent;
    }
    case OBJ_WIDGET:
        if (static_cast<WIDGET_REC *>(parent)->widget_type != WT_CONTAINER)
            return false;
        return (kind == OBJ_WIDGET || kind == OBJ_REGION || kind == OBJ_BOX) &&
               inside_container(object, static_cast<WIDGET_REC *>(parent));
    case OBJ_BOX: {
        auto *box = static_cast<BOX_REC *>(parent);
        // The flags are tried in this order and the first one set decides, so a box with BX_GRID
        // lists its columns only, whatever other flags it has.
        if (box->box_flags & BX_GRID)
            return kind == OBJ_WIDGET && grid_of_widget(static_cast<WIDGET_REC *>(object)) == box;
        // The object counts for the one box that widget_enclosing_group returns, unlike
        // containers, where outer levels match too.
        if (box->box_flags & BX_LAYOUT)
            return (kind == OBJ_WIDGET || kind == OBJ_REGION || kind == OBJ_BOX) &&
                   widget_enclosing_group(object, BX_LAYOUT | BX_CONTAINER) == box;
        if (box->box_flags & BX_CONTAINER)
            return (kind == OBJ_WIDGET || kind == OBJ_REGION || kind == OBJ_BOX) && inside_deck(object, box);
        return false;
    }
    case OBJ_TVIEW: {
        if (kind != OBJ_WIDGET)
            return false;
        auto *w = static_cast<WIDGET_REC *>(object);
        // A widget may carry several EXT_TVIEW blocks, so the search resumes behind each block
        // that names another table view.
        for (EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW); b; b = ext_block_find(b->next, EXT_TVIEW))
            if (ext_data<TVIEW_MEMBER>(b)->tview == parent)
                return true;
        return false;
    }
    case OBJ_SYNC: {
        if (kind != OBJ_WIDGET)
            return false;
        ARRAY_INFO *info = widget_array(static_cast<WIDGET_REC *>(object));
        return info && info->sync_group == parent;
    }
    default: return false;
    }
}

// Handed to the visit as its user pointer. Kind and pointer are kept together because
// sm_prop_objid_make needs both once the visit is over.
struct Collect {
    int parent_kind;
    void *parent;
    std::vector<std::pair<int, void *>> found;
};

int collect(int kind, void *object, void *user)
{
    auto *c = static_cast<Collect *>(user);
    if (is_member(c->parent_kind, c->parent, kind, object))
        c->found.emplace_back(kind, object);
    return 0;
}

// Checks the kind as well, so the id of some other object is not read as a listing record.
OBJ_LISTING_REC *listing_of(int id)
{
    OBJID_NODE *n = sm_prop_objid_lookup(PROP_SPACE_API, id);
    return n && n->kind == OBJ_LISTING ? static_cast<OBJ_LISTING_REC *>(n->object) : nullptr;
}

/* The id goes with the listing: its watcher releases it. */
void listing_free(OBJ_LISTING_REC *l)
{
    obj_release_links(l);
    ext_chain_free(l, &l->h.extensions);
    sm_ffree(l->ids);
    sm_ffree(l);
}

int start_core(int id)
{
    OBJID_NODE *n = sm_prop_objid_lookup(PROP_SPACE_API, id);
    // The application object and other listings cannot be listed.
    if (!n || !n->object || n->kind == OBJ_APPLICATION || n->kind == OBJ_LISTING)
        return PR_E_OBJID;
    SCREEN_REC *s = n->kind == OBJ_SCREEN ? static_cast<SCREEN_REC *>(n->object)
                                          : static_cast<OBJ_HEADER *>(n->object)->owner;
    if (!s)
        return PR_E_OBJID;
    Collect c{n->kind, n->object, {}};
    // The vector grows before the record is allocated, so a bad_alloc thrown during the visit
    // leaves no listing memory behind.
    screen_visit_objects(s, collect, &c);
    auto *l = static_cast<OBJ_LISTING_REC *>(sm_fmalloc(sizeof(OBJ_LISTING_REC)));
    if (!l)
        return PR_E_MALLOC;
    *l = OBJ_LISTING_REC{};
    l->h.obj_kind = OBJ_LISTING;
    l->h.owner = s;
    l->parent = n->object;
    // Without members ids stays null and count 0; the listing is still made, and its first read
    // answers LISTING_DONE.
    if (!c.found.empty()) {
        l->ids = static_cast<int32_t *>(sm_fmalloc(sizeof(int32_t) * c.found.size()));
        if (!l->ids) {
            sm_ffree(l);
            return PR_E_MALLOC;
        }
    }
    // count rises only after an id is stored. If an id cannot be made, the whole listing is
    // dropped and the caller gets that error.
    for (auto &[kind, object] : c.found) {
        int member = sm_prop_objid_make(PROP_SPACE_API, kind, object);
        if (member < 0) {
            listing_free(l);
            return member;
        }
        l->ids[l->count++] = member;
    }
    int own = sm_prop_objid_make(PROP_SPACE_API, OBJ_LISTING, l);
    if (own < 0)
        listing_free(l);
    return own;
}
} // namespace

extern "C" {

int sm_list_objects_start(int id)
{
    // Callers of the C interface cannot catch a C++ exception, so running out of memory becomes a
    // result code.
    try {
        return start_core(id);
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
}

int sm_list_objects_next(int listing_id)
{
    OBJ_LISTING_REC *l = listing_of(listing_id);
    if (!l)
        return PR_E_OBJID;
    // With two members, the first two calls return ids and the third frees the listing and returns
    // LISTING_DONE. The listing id must not be used after that.
    if (l->position >= l->count) {
        listing_free(l);
        return LISTING_DONE;
    }
    return l->ids[l->position++];
}

int sm_list_objects_count(int listing_id)
{
    // Counts what is still to be read, not the total: five found and two read gives 3. At 0 the
    // listing is still open.
    OBJ_LISTING_REC *l = listing_of(listing_id);
    return l ? l->count - l->position : PR_E_OBJID;
}

void sm_list_objects_end(int listing_id)
{
    // An id that names no listing is ignored.
    if (OBJ_LISTING_REC *l = listing_of(listing_id))
        listing_free(l);
}

} // extern "C"
