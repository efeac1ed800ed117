/*
 * deckprops.cpp - the card an object lies on, and a deck's cards: which
 * one is on top, how many there are, and whether the tabs are concealed.
 */
#include "deckprops.h"

#include <algorithm>
#include <new>
#include <vector>

#include "builtin.h"
#include "korv/foundation/fcells.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "propids.h"

namespace {
// Moves objects on and off cards, and answers or changes a deck's order, topmost card and tab
// concealment. Requests name a card by object id, which is resolved to a widget and from there to
// the CARD_LIST that holds its members and points to its deck. prop_card_set finishes with a
// repaint and a call to the platform hook, whereas reordering and tab concealment finish with
// container_layout. Positions in requests count from 1, while the lists and the deck's stored
// indices count from 0.
enum { WT_LINK = 21 };
// Codes for the platform hook: the first is sent with the card whose members changed, the second
// with the object that left.
enum { CARD_MEMBERS_CHANGED = 6, CARD_MEMBER_LEFT = 7 };
enum : uint32_t { SCR_CHANGED = 0x200000 };

void tell(int code, void *data)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(WSR_CONTAINER, code, data);
}

void repaint(void *object)
{
    if (SCREEN_REC *s = static_cast<OBJ_HEADER *>(object)->owner)
        s->flags |= SCR_CHANGED;
    if (obj_kind(object) == OBJ_WIDGET)
        static_cast<WIDGET_REC *>(object)->widget_flags |= 1; /* redraw */
}

// Containers, links and grid columns may not lie on a card; objects other than widgets are not
// restricted here.
bool cannot_join(void *object)
{
    if (obj_kind(object) != OBJ_WIDGET)
        return false;
    auto *w = static_cast<WIDGET_REC *>(object);
    return w->widget_type == WT_CONTAINER || w->widget_type == WT_LINK ||
           ext_block_find(w->h.extensions, EXT_GRID_COLUMN) != nullptr;
}

DECK_LIST *deck_of(PROP_REQUEST *r) { return box_member_list(static_cast<BOX_REC *>(r->object)); }

int index_in(DECK_LIST *d, CARD_LIST *c)
{
    auto it = std::find(d->cards.begin(), d->cards.end(), c);
    return it == d->cards.end() ? -1 : static_cast<int>(it - d->cards.begin());
}

int32_t card_answer(PROP_REQUEST *r, DECK_LIST *d, int index)
{
    // Element 0 of a request arrives here as -1, and a deck's current index may be negative too;
    // both answer PR_E_OBJECT.
    if (index < 0 || index >= static_cast<int>(d->cards.size()))
        return PR_E_OBJECT;
    return sm_prop_return_objid(r, OBJ_WIDGET, d->cards[static_cast<size_t>(index)]->owner);
}

int32_t topmost_set(PROP_REQUEST *r, DECK_LIST *d)
{
    OBJID_NODE *node = sm_prop_objid_lookup(static_cast<int>(r->flags & PROP_F_SPACE), r->int_value);
    if (!node || node->kind != OBJ_WIDGET)
        return PR_E_OBJ_TYPE;
    auto *w = static_cast<WIDGET_REC *>(node->object);
    // The widget type is tested before the link lookup. A card of another deck or a hidden card
    // cannot be brought to the top.
    CARD_LIST *c = w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
    if (!c || c->deck != d || (w->ext_bits & HIDDEN))
        return PR_E_OBJ_TYPE;
    container_set_current(w);
    container_focus_follow(w);
    return 0;
}
} // namespace

int32_t prop_card_get(PROP_REQUEST *r)
{
    CARD_LIST *c = container_of_object(r->object);
    if (c)
        return sm_prop_return_objid(r, OBJ_WIDGET, c->owner);
    r->type = PROP_T_OBJID;
    // Id 0 stands for no card, the same value that takes an object off its card in prop_card_set.
    r->int_value = 0;
    return 0;
}

int32_t prop_card_set(PROP_REQUEST *r)
{
    void *object = r->object;
    if (cannot_join(object))
        return PR_E_NO_SET;
    if (r->int_value == 0) {
        // The card has to be fetched before the detach, as the object no longer leads to it
        // afterwards. An object that lay on no card still sends CARD_MEMBER_LEFT.
        CARD_LIST *was = container_of_object(object);
        container_member_detach(object);
        repaint(object);
        if (was)
            tell(CARD_MEMBERS_CHANGED, was);
        tell(CARD_MEMBER_LEFT, object);
        return 0;
    }
    OBJID_NODE *node = sm_prop_objid_lookup(static_cast<int>(r->flags & PROP_F_SPACE), r->int_value);
    auto *w = node && node->kind == OBJ_WIDGET ? static_cast<WIDGET_REC *>(node->object) : nullptr;
    CARD_LIST *c = w && w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
    if (!c)
        return PR_E_OBJ_TYPE;
    // The card must be on the object's own screen and its area must hold the object; both are
    // checked before the attach, so a refused request changes nothing.
    if (w->h.owner != static_cast<OBJ_HEADER *>(object)->owner)
        return PR_E_BEYOND_SCREEN;
    if (!container_area_holds(c, object))
        return PR_E_PROP_VAL;
    if (container_member_attach(nullptr, nullptr, c, object))
        return PR_E_MALLOC;
    repaint(object);
    tell(CARD_MEMBERS_CHANGED, c);
    return 0;
}

int32_t prop_tab_card_get(PROP_REQUEST *r)
{
    CARD_LIST *c = container_link_find(static_cast<WIDGET_REC *>(r->object));
    if (r->prop_id == PR_DECK) {
        if (!c || !c->deck)
            return PR_E_OBJECT;
        return sm_prop_return_objid(r, OBJ_BOX, c->deck->owner);
    }
    int n = r->element;
    if (!c || n < 1 || n > static_cast<int>(c->members.size()))
        return PR_E_PROP_ITEM;
    void *member = c->members[static_cast<size_t>(n - 1)];
    return sm_prop_return_objid(r, obj_kind(member), member);
}

int32_t prop_card_number_get(PROP_REQUEST *r)
{
    CARD_LIST *c = container_link_find(static_cast<WIDGET_REC *>(r->object));
    int at = c && c->deck ? index_in(c->deck, c) : -1;
    if (at < 0)
        return PR_E_OBJ_TYPE;
    r->type = PROP_T_INT;
    r->int_value = at + 1;
    return 0;
}

int32_t prop_card_number_set(PROP_REQUEST *r)
{
    CARD_LIST *c = container_link_find(static_cast<WIDGET_REC *>(r->object));
    DECK_LIST *d = c ? c->deck : nullptr;
    int from = d ? index_in(d, c) : -1;
    if (from < 0)
        return PR_E_OBJ_TYPE;
    int n = static_cast<int>(d->cards.size());
    if (int rc = sm_prop_range_check(r, 1, n))
        return rc;
    int to = r->int_value - 1;
    if (to == from)
        return 0;
    /* the indices keep naming the same cards */
    std::vector<CARD_LIST *> before;
    try {
        // The copy records which card each index named before the move. Taking it first means a
        // failed allocation leaves the deck as it was; the later insert reuses the slot freed by
        // the erase and needs no new memory.
        before = d->cards;
    } catch (const std::bad_alloc &) {
        return PR_E_MALLOC;
    }
    d->cards.erase(d->cards.begin() + from);
    // With the erase done first, to is the card's final index in both directions. Moving A to
    // number 3 in A B C D gives from 0 and to 2: B C D after the erase, then B C A D. A current
    // index of 0 follows A to 2.
    d->cards.insert(d->cards.begin() + to, c);
    for (int32_t *i : {&d->current, &d->previous, &d->exposed, &d->entered})
        if (*i >= 0 && *i < n)
            *i = index_in(d, before[static_cast<size_t>(*i)]);
    /* the platform is told about the moved tab during the layout */
    c->options |= CARD_RETELL;
    // The flag is up only while this layout runs; left set, it would still be there for later
    // layouts that move nothing.
    container_layout(d->owner);
    c->options &= ~CARD_RETELL;
    return 0;
}

int32_t prop_deck_get(PROP_REQUEST *r)
{
    DECK_LIST *d = deck_of(r);
    if (!d)
        return PR_E_OBJ_TYPE;
    switch (r->prop_id) {
    case PR_MEMBER: return card_answer(r, d, r->element - 1);
    case PR_TOPMOST_CARD: return card_answer(r, d, d->current);
    case PR_NUMBER_OF_CARDS:
        r->type = PROP_T_INT;
        r->int_value = static_cast<int32_t>(d->cards.size());
        return 0;
    case PR_CONCEAL_TABS:
        r->type = PROP_T_BOOL;
        r->int_value = (d->options & static_cast<uint32_t>(prop_row_arg(r))) ? 1 : 0;
        return 0;
    default: return PR_E_PROP;
    }
}

int32_t prop_deck_set(PROP_REQUEST *r)
{
    DECK_LIST *d = deck_of(r);
    if (!d)
        return PR_E_OBJ_TYPE;
    if (r->prop_id == PR_TOPMOST_CARD)
        return topmost_set(r, d);
    if (r->prop_id != PR_CONCEAL_TABS)
        return PR_E_NO_SET;
    // The row's argument is the option bit, the same one prop_deck_get tests. Other bits are kept,
    // and the layout runs only if the options really change.
    uint32_t bit = static_cast<uint32_t>(prop_row_arg(r));
    uint32_t options = r->int_value ? d->options | bit : d->options & ~bit;
    if (options != d->options) {
        d->options = options;
        container_layout(d->owner);
    }
    return 0;
}
