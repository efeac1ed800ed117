/*
 * decks.cpp - the records that tie decks, cards and members together, and
 * attaching and detaching. Each side of a link clears the other when its
 * block is freed, so a screen's objects can be freed in any order.
 */
#include <algorithm>
#include <new>

#include "contint.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
// Builds and takes apart the links between decks, cards and the objects on cards. Each link is
// held on both sides: a deck lists its cards and a card names its deck, while a card lists its
// members and each member's CONTAINER_LINK names the card. Both sides must change together, which
// the attach, detach and release functions see to. The records hang on extension blocks of the
// objects, and container_block_release deletes the deck and card records when their blocks go. A
// deck's indices into its card list are shifted whenever a card is put in or taken out.
template <class T> T *payload_of(void *object, int tag)
{
    EXT_BLOCK *b = ext_block_find(static_cast<OBJ_HEADER *>(object)->extensions, tag);
    return b ? *ext_data<T *>(b) : nullptr;
}

/* A 16-bit big-endian option word taken out of the edit list. */
uint32_t options_take(void *object, int type)
{
    EXT_BLOCK **chain = obj_ext_chain(object);
    int length = 0;
    edit_item *p = edit_find_len(chain, type, &length);
    if (!p)
        return 0;
    // Bytes 1 and 2 give 0x0102, which is 258; an item shorter than two bytes gives 0. The value
    // is read before edit_put removes the item that p points into.
    uint32_t value = length >= 2 ? static_cast<uint32_t>(p[0] << 8 | p[1]) : 0;
    // Once taken, the options live only in the record, so deck_cards_write has to produce the item
    // again from there.
    edit_put(chain, type, nullptr, 0);
    return value;
}

/* A block whose payload points at a record made here. */
template <class T> T *record_attach(void *object, int tag, T *record)
{
    EXT_BLOCK *b = ext_block_new(tag, EXT_HEAD + sizeof(T *));
    if (!b) {
        // The record passes to this function even on failure: it is deleted here, so callers must
        // not touch it after a null answer.
        delete record;
        return nullptr;
    }
    *ext_data<T *>(b) = record;
    ext_block_attach(object, b);
    return record;
}

void erase_member(CARD_LIST *card, void *member)
{
    auto &m = card->members;
    m.erase(std::remove(m.begin(), m.end(), member), m.end());
}

/* Indices of a deck at or above `from` shift by `by`; the removed one is gone. */
void indices_shift(DECK_LIST *d, int from, int by, int removed)
{
    // Removing card 1 calls this with from 2, by -1 and removed 1: a current of 3 becomes 2 and a
    // previous of 1 becomes -1. Inserting at 1 uses from 1 and by 1, so a current of 1 becomes 2.
    // An index of -1, meaning none, stays as it is.
    for (int32_t *i : {&d->current, &d->previous, &d->exposed, &d->entered}) {
        if (removed >= 0 && *i == removed)
            *i = -1;
        else if (*i >= from && *i >= 0)
            *i += by;
    }
}

int index_in(DECK_LIST *d, CARD_LIST *card)
{
    auto it = std::find(d->cards.begin(), d->cards.end(), card);
    return it == d->cards.end() ? -1 : static_cast<int>(it - d->cards.begin());
}

/* Takes a card out of its deck's list, keeping the indices right. */
int card_unlist(CARD_LIST *card)
{
    // A card without a deck is accepted and gives -1; its deck and tab position are cleared in
    // either case.
    DECK_LIST *d = card->deck;
    int index = d ? index_in(d, card) : -1;
    if (index >= 0) {
        d->cards.erase(d->cards.begin() + index);
        indices_shift(d, index + 1, -1, index);
    }
    card->deck = nullptr;
    card->tab_position = -1;
    return index;
}
} // namespace

DECK_LIST *box_member_list(BOX_REC *box) { return box ? payload_of<DECK_LIST>(box, EXT_MEMBER_LIST) : nullptr; }

// Returns the deck's existing record or makes one, with no cards and all indices at -1. Null means
// out of memory.
DECK_LIST *box_member_list_make(BOX_REC *box)
{
    if (DECK_LIST *d = box_member_list(box))
        return d;
    auto *d = new (std::nothrow) DECK_LIST{0, box, -1, -1, {}, -1, -1};
    if (!d || !record_attach(box, EXT_MEMBER_LIST, d))
        return nullptr;
    d->options = options_take(box, TAB_WD_PROP);
    // container_link_get answers null on a screen without this flag, so it must be set as soon as
    // the screen has a deck.
    if (box->h.owner)
        box->h.owner->flags |= SF_CONTAINERS;
    return d;
}

CARD_LIST *container_link_find(WIDGET_REC *w) { return w ? payload_of<CARD_LIST>(w, EXT_CONTAINER_DATA) : nullptr; }

CARD_LIST *container_member_list_make(WIDGET_REC *w)
{
    if (CARD_LIST *c = container_link_find(w))
        return c;
    // A new card belongs to no deck yet; card_attach fills that in later.
    auto *c = new (std::nothrow) CARD_LIST{0, w, nullptr, -1, {}};
    if (!c || !record_attach(w, EXT_CONTAINER_DATA, c))
        return nullptr;
    c->options = options_take(w, CARD_PROP);
    return c;
}

// An existing block is reused, so an object has a single link and can be on one card at a time.
CONTAINER_LINK *container_link_make(void *object)
{
    EXT_BLOCK *b = ext_block_find(static_cast<OBJ_HEADER *>(object)->extensions, EXT_CONTAINER_LINK);
    if (!b) {
        b = ext_block_new(EXT_CONTAINER_LINK, EXT_HEAD + sizeof(CONTAINER_LINK));
        if (!b)
            return nullptr;
        ext_block_attach(object, b);
    }
    auto *link = ext_data<CONTAINER_LINK>(b);
    link->owner = object;
    return link;
}

CONTAINER_LINK *container_link_get(void *object)
{
    SCREEN_REC *s = object ? static_cast<OBJ_HEADER *>(object)->owner : nullptr;
    // The screen flag spares screens without decks the search through the extension chain.
    if (!s || !(s->flags & SF_CONTAINERS))
        return nullptr;
    EXT_BLOCK *b = ext_block_find(static_cast<OBJ_HEADER *>(object)->extensions, EXT_CONTAINER_LINK);
    return b ? ext_data<CONTAINER_LINK>(b) : nullptr;
}

CARD_LIST *container_of_object(void *object)
{
    CONTAINER_LINK *link = container_link_get(object);
    return link ? link->card : nullptr;
}

// Undoes the other side of each link and deletes the record behind the block, but does not free
// the block itself. The pointers are nulled, so a second call on the same block does nothing.
void container_block_release(EXT_BLOCK *b)
{
    if (b->tag == EXT_CONTAINER_LINK) {
        auto *link = ext_data<CONTAINER_LINK>(b);
        if (link->card)
            erase_member(link->card, link->owner);
        link->card = nullptr;
        return;
    }
    if (b->tag == EXT_CONTAINER_DATA) {
        CARD_LIST *c = *ext_data<CARD_LIST *>(b);
        if (!c)
            return;
        // The links are cleared directly; container_member_detach would erase from the list this
        // loop runs over.
        for (void *m : c->members)
            if (EXT_BLOCK *mb = ext_block_find(static_cast<OBJ_HEADER *>(m)->extensions, EXT_CONTAINER_LINK))
                ext_data<CONTAINER_LINK>(mb)->card = nullptr;
        card_unlist(c);
        delete c;
        *ext_data<CARD_LIST *>(b) = nullptr;
        return;
    }
    if (b->tag == EXT_MEMBER_LIST) {
        DECK_LIST *d = *ext_data<DECK_LIST *>(b);
        if (!d)
            return;
        // The cards outlive their deck: they keep their members and can be attached to another
        // one.
        for (CARD_LIST *c : d->cards) {
            c->deck = nullptr;
            c->tab_position = -1;
        }
        delete d;
        *ext_data<DECK_LIST *>(b) = nullptr;
    }
}

// Only the options are copied, not the cards. The indices go to -1 because they refer to the
// source's card list.
DECK_LIST *deck_list_copy(BOX_REC *from_box, BOX_REC *to_box)
{
    DECK_LIST *from = box_member_list(from_box);
    DECK_LIST *to = box_member_list_make(to_box);
    if (from && to) {
        to->options = from->options;
        to->current = to->previous = to->exposed = to->entered = -1;
    }
    return to;
}

void card_list_release(WIDGET_REC *w)
{
    CARD_LIST *c = container_link_find(w);
    if (!c)
        return;
    std::vector<void *> members;
    // Detaching erases each member from c->members, so the list is emptied into a local one before
    // the loop.
    members.swap(c->members);
    for (void *m : members)
        container_member_detach(m);
}

// Returns the card's index in the deck, -1 if there is no usable deck, and -2 if the widget is not
// a card or memory runs out. The card record is made before the deck is tested, so its options are
// taken over even without a deck.
int card_attach(BOX_REC *deck_box, WIDGET_REC *w, int position)
{
    if (!w || w->widget_type != WT_CONTAINER)
        return -2;
    CARD_LIST *c = container_member_list_make(w);
    if (!c)
        return -2;
    if (!deck_box || !(deck_box->box_flags & BX_CONTAINER))
        return -1;
    DECK_LIST *d = box_member_list_make(deck_box);
    if (!d)
        return -1;
    // The card leaves its old deck before the size is read, since that may be this same deck.
    // Moving card 0 of three to position 3 finds n = 2 and puts it at index 2.
    if (c->deck)
        card_detach(c);
    int n = static_cast<int>(d->cards.size());
    int index = position < 0 || position > n ? n : position;
    try {
        d->cards.insert(d->cards.begin() + index, c);
    } catch (const std::bad_alloc &) {
        return -2;
    }
    // Cards at or after the insertion point move up, and the deck's indices must follow to keep
    // naming the same cards.
    indices_shift(d, index, 1, -1);
    c->deck = d;
    // When the deck itself lies on a card of an outer deck, the new card joins that outer card as
    // a member too.
    if (CONTAINER_LINK *link = container_link_get(deck_box); link && link->card)
        container_member_attach(nullptr, nullptr, link->card, w);
    return index;
}

int card_attach_and_layout(BOX_REC *deck_box, WIDGET_REC *w, int position)
{
    int index = card_attach(deck_box, w, position);
    SCREEN_REC *s = deck_box ? deck_box->h.owner : nullptr;
    // SF_DEFER_LAYOUT on the screen holds the layout back, so a caller adding many cards can do it
    // once at the end.
    if (index >= 0 && !(s && (s->flags & SF_DEFER_LAYOUT)))
        container_layout(deck_box);
    return index;
}

int card_detach(CARD_LIST *c)
{
    DECK_LIST *d = c ? c->deck : nullptr;
    if (!d)
        return -1;
    int index = index_in(d, c);
    // Exit and hide run while the card is still listed, because they find it by its index. Exit
    // comes before hide.
    if (index >= 0 && index == d->entered)
        card_exit(d, CARD_EXIT_DETACH);
    if (index >= 0 && index == d->exposed)
        card_hide(d, CARD_HIDE_DETACH);
    // The notice needs the tab position, which card_unlist sets to -1, so it is sent first.
    CARD_TAB_NOTICE notice{c->tab_position, c->owner};
    ws_notice(CARD_TAB_GONE, &notice);
    card_unlist(c);
    container_layout(d->owner);
    return index;
}

// The target is the card given, else the card of card_widget, else the current card of deck_box.
// With none of these the member is detached and the result is still 0; -2 means out of memory.
int container_member_attach(BOX_REC *deck_box, WIDGET_REC *card_widget, CARD_LIST *card, void *member)
{
    CARD_LIST *target = card;
    if (!target && card_widget && card_widget->widget_type == WT_CONTAINER)
        target = container_link_find(card_widget);
    if (!target) {
        DECK_LIST *d = box_member_list(deck_box);
        if (d && d->current >= 0 && d->current < static_cast<int>(d->cards.size()))
            target = d->cards[static_cast<size_t>(d->current)];
    }
    if (!target) {
        container_member_detach(member);
        return 0;
    }
    CONTAINER_LINK *link = container_link_make(member);
    if (!link)
        return -2;
    // The old entry goes first, so attaching to the same card again moves the member to the end
    // and does not list it twice.
    if (link->card)
        erase_member(link->card, member);
    // If push_back fails, the link must not name a card that no longer lists the member.
    link->card = nullptr;
    try {
        target->members.push_back(member);
    } catch (const std::bad_alloc &) {
        return -2;
    }
    link->card = target;
    // A deck placed on a card brings its own cards along as members of that card, and through the
    // recursion the decks on them.
    if (obj_kind(member) == OBJ_BOX)
        if (DECK_LIST *inner = box_member_list(static_cast<BOX_REC *>(member))) {
            for (CARD_LIST *c : inner->cards)
                container_member_attach(nullptr, nullptr, target, c->owner);
            if (SCREEN_REC *s = static_cast<BOX_REC *>(member)->h.owner)
                s->flags |= SF_NESTED_DECKS;
        }
    return 0;
}

void container_member_detach(void *member)
{
    if (!member)
        return;
    EXT_BLOCK *b = ext_block_find(static_cast<OBJ_HEADER *>(member)->extensions, EXT_CONTAINER_LINK);
    if (!b)
        return;
    // The release takes the member out of its card's list, for which it needs the link, so it must
    // come before the block is removed.
    container_block_release(b);
    ext_block_detach(member, EXT_CONTAINER_LINK, 1);
    // The cards of an inner deck were added along with it and have to leave with it.
    if (obj_kind(member) == OBJ_BOX)
        if (DECK_LIST *inner = box_member_list(static_cast<BOX_REC *>(member)))
            for (CARD_LIST *c : inner->cards)
                container_member_detach(c->owner);
}

// Returns 1 without a call if the box is no deck, 0 after a full pass, and otherwise the visitor's
// first nonzero answer, which ends the visit. It runs over the live card list, unlike
// container_visit.
int box_visit_members(BOX_REC *deck_box, card_visit_fn fn, void *user)
{
    DECK_LIST *d = deck_box && (deck_box->box_flags & BX_CONTAINER) ? box_member_list(deck_box) : nullptr;
    if (!d)
        return 1;
    for (size_t i = 0; i < d->cards.size(); ++i)
        if (int rc = fn(d->cards[i], static_cast<int>(i), user))
            return rc;
    return 0;
}

int container_visit(WIDGET_REC *w, member_visit_fn fn, void *user)
{
    CARD_LIST *c = w && w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
    if (!c)
        return 1;
    /* a visitor may detach the member it is given */
    std::vector<void *> members = c->members;
    // The copy fixes the set of members at the start: the index passed on is the place in that
    // copy, and members added during the visit are not seen.
    for (size_t i = 0; i < members.size(); ++i)
        if (int rc = fn(members[i], static_cast<int>(i), user))
            return rc;
    return 0;
}
