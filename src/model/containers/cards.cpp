/*
 * cards.cpp - the card functions of a deck, moving an object between
 * decks, and what the screen reader, the writer and reshaping call of the
 * container layer.
 */
#include <algorithm>

#include "contint.h"
#include "korv/model/cursor.h"
#include "korv/model/scrfile.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"

namespace {
// Runs the card function when a card of a deck is entered, left, exposed or hidden, and keeps
// objects on the card whose area they lie in. A deck's entered and exposed indices remember which
// card had the opening call, so that the closing call goes to the same card even if current has
// moved on. Moving an object compares its rectangle with those of the decks on its screen. The
// rest reads and writes the card list of a deck and starts layouts, with the function pointers
// held in the shared ContainerState.
enum { MEMBERS_WRITTEN = 256 };
// These are added to the caller's reason for entry, exit and expose; card_hide passes the reason
// on as it is.
enum { REASON_ENTRY = 0x80, REASON_EXIT = 0x10, REASON_EXPOSE = 0x100 };

// Edges are inclusive, so a rectangle covers itself.
bool covers(const BOX_REC *b, int top, int left, int bottom, int right)
{
    return b->top <= top && b->left <= left && b->bottom >= bottom && b->right >= right;
}

/* The rectangle an object takes on its screen. */
bool extent_of(void *object, int *top, int *left, int *bottom, int *right)
{
    switch (obj_kind(object)) {
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        // A widget without elements has no place on the screen, and callers then treat it as lying
        // in no deck.
        if (!w->elements || w->elem_count == 0)
            return false;
        *top = *bottom = w->elements[0].row;
        *left = *right = w->elements[0].column;
        // The rectangle spans all elements. The right edge is inclusive: column 10 with an element
        // length of 5 gives 14.
        for (int i = 0; i < w->elem_count; ++i) {
            const FIELD_REC &e = w->elements[i];
            *top = std::min(*top, int{e.row});
            *left = std::min(*left, int{e.column});
            *bottom = std::max(*bottom, int{e.row});
            *right = std::max(*right, e.column + w->elem_length - 1);
        }
        return true;
    }
    // A region of length 0 still takes up one cell.
    case OBJ_REGION: {
        auto *r = static_cast<REGION_REC *>(object);
        *top = *bottom = r->row;
        *left = r->column;
        *right = r->column + (r->length ? r->length - 1 : 0);
        return true;
    }
    case OBJ_BOX: {
        auto *b = static_cast<BOX_REC *>(object);
        *top = b->top, *left = b->left, *bottom = b->bottom, *right = b->right;
        return true;
    }
    default: return false;
    }
}

/* The innermost deck whose rectangle encloses the object. */
BOX_REC *deck_under(void *object)
{
    SCREEN_REC *s = static_cast<OBJ_HEADER *>(object)->owner;
    int top, left, bottom, right;
    if (!s || !extent_of(object, &top, &left, &bottom, &right))
        return nullptr;
    BOX_REC *best = nullptr;
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        // The object itself is left out, since a deck covers its own rectangle and would otherwise
        // be found as its own container.
        if (b == object || !(b->box_flags & BX_CONTAINER) || !box_member_list(b))
            continue;
        if (!covers(b, top, left, bottom, right))
            continue;
        // A deck replaces the best one so far only if it lies within it. Of two equal rectangles
        // the later in the list wins; of two that merely overlap the earlier stays.
        if (!best || covers(best, b->top, b->left, b->bottom, b->right))
            best = b;
    }
    return best;
}

// An index outside the list, an empty slot or an unset card function gives 0 without a call. The
// function receives the card's widget, not its CARD_LIST.
int run(DECK_LIST *d, int index, int call, int reason)
{
    CARD_LIST *c = index >= 0 && index < static_cast<int>(d->cards.size()) ? d->cards[static_cast<size_t>(index)]
                                                                         : nullptr;
    auto fn = container_state().cells.card_function;
    return c && fn ? fn(c->owner, call, reason) : 0;
}

} // namespace

ContainerState &container_state()
{
    static ContainerState state{};
    return state;
}
ContainerCells &container_cells() { return container_state().cells; }
// Also drops the function pointers in the cells, so they must be set again after a reset.
void containers_reset() { container_state() = ContainerState{}; }

void screen_containers_layout(SCREEN_REC *s)
{
    for (BOX_REC *b = s ? s->boxes : nullptr; b; b = b->next)
        if (b->box_flags & BX_CONTAINER)
            container_layout(b);
}

WIDGET_REC *container_widget_of(void *object)
{
    CARD_LIST *c = container_of_object(object);
    return c ? c->owner : nullptr;
}

int container_member_read(WIDGET_REC *container, int kind, void *member)
{
    (void)kind;
    if (container->widget_type != WT_CONTAINER)
        return 0; /* not a card: the entry names no membership */
    // The list is made on demand, so members can be read before the card has been put in a deck.
    CARD_LIST *c = container_member_list_make(container);
    if (!c)
        return SCR_NO_MEMORY;
    return container_member_attach(nullptr, nullptr, c, member) ? SCR_NO_MEMORY : 0;
}

/* Grid and chart data belong to their own layers and are not read here. */
int deck_cards_read(BOX_REC *box, const uint16_t *members, int count)
{
    if (!(box->box_flags & BX_CONTAINER))
        return 0;
    if (!box_member_list_make(box))
        return SCR_NO_MEMORY;
    SCREEN_REC *s = box->h.owner;
    for (int i = 0; i < count; ++i) {
        // Entries are field indices counted from 0; one beyond the screen's fields is skipped.
        FIELD_REC *e = s && members[i] < s->field_count ? s->fields[members[i]] : nullptr;
        // card_attach answers -2 both for a widget that is not a card and for lack of memory, so
        // the type test tells the two apart. Position -1 appends, which keeps the cards in the
        // order read.
        if (e && card_attach(box, e->widget, -1) == -2 && e->widget->widget_type == WT_CONTAINER)
            return SCR_NO_MEMORY;
    }
    return 0;
}

/* The options go as edit 103, which the reader takes them from. */
int deck_cards_write(BOX_REC *box, unsigned char *item, uint16_t *members, int *count)
{
    DECK_LIST *d = box_member_list(box);
    *count = 0;
    if (!(box->box_flags & BX_CONTAINER) || !d)
        return 0;
    // The caller's array needs room for MEMBERS_WRITTEN entries; cards beyond that are not
    // written. Subtracting 1 gives the 0-based index deck_cards_read expects.
    for (CARD_LIST *c : d->cards)
        if (*count < MEMBERS_WRITTEN && c->owner->elements)
            members[(*count)++] = static_cast<uint16_t>(c->owner->elements[0].field_no - 1);
    if (!d->options)
        return 0;
    // Options go high byte first, and only their low 16 bits are kept: 0x0102 ends the item with 1
    // and 2. The result is the number of bytes put in item, 0 when there are no options.
    item[0] = 4;
    item[1] = TAB_WD_PROP;
    item[2] = static_cast<unsigned char>(d->options >> 8 & 0xFF);
    item[3] = static_cast<unsigned char>(d->options & 0xFF);
    return 4;
}

void container_reshaped(WIDGET_REC *w)
{
    // Only a card that sits in a deck calls for a new layout; the deck's box is laid out as a
    // whole.
    if (CARD_LIST *c = container_link_find(w); c && c->deck)
        container_layout(c->deck->owner);
}

int card_entry(DECK_LIST *d, int reason)
{
    if (!d || d->current < 0 || d->current == d->entered)
        return 0;
    // Set before the call, so a card function that leads back here does not enter the same card
    // twice.
    d->entered = d->current;
    return run(d, d->current, CARD_CALL_ENTRY, reason | REASON_ENTRY);
}

int card_exit(DECK_LIST *d, int reason)
{
    if (!d || d->entered < 0)
        return 0;
    int index = d->entered;
    // Cleared before the call for the same reason: a nested exit finds nothing left to leave.
    d->entered = -1;
    return run(d, index, CARD_CALL_EXIT, reason | REASON_EXIT);
}

int card_expose(DECK_LIST *d, int reason)
{
    // A hidden deck leaves exposed unchanged, so the call can still be made once the deck shows.
    if (!d || d->current < 0 || d->current == d->exposed || (d->owner->box_flags & BX_HIDDEN) ||
        container_chain_hidden(d->owner, 0))
        return 0;
    d->exposed = d->current;
    return run(d, d->current, CARD_CALL_EXPOSE, reason | REASON_EXPOSE);
}

int card_hide(DECK_LIST *d, int reason)
{
    if (!d || d->exposed < 0)
        return 0;
    int index = d->exposed;
    // The index is dropped first, so a nested call does not hide the card again.
    d->exposed = -1;
    return run(d, index, CARD_CALL_HIDE, reason);
}

// Puts an object on a card of the innermost deck around it. Nothing happens when it already
// belongs to that deck, or to none and lies in none.
int container_member_rehome(void *object, int flags)
{
    BOX_REC *deck = deck_under(object);
    CARD_LIST *now = container_of_object(object);
    BOX_REC *present = now && now->deck ? now->deck->owner : nullptr;
    if (deck == present)
        return 0;
    // Without bit 1 of flags the object may only leave its old card; it does not join a new one.
    if (!(flags & 1)) {
        if (now)
            container_member_detach(object);
        return 0;
    }
    // With no deck around the object d is null, and the object just comes off its card.
    DECK_LIST *d = box_member_list(deck);
    if (!d) {
        container_member_detach(object);
        return 0;
    }
    int index = d->current;
    /* coming out of a deck inside the new one, which raised that deck's card */
    if (present && deck_contains_object(present, deck) && d->previous >= 0)
        index = d->previous;
    // A deck with no current card has nothing to join, so the object ends up on no card.
    if (index < 0 || index >= static_cast<int>(d->cards.size())) {
        container_member_detach(object);
        return 0;
    }
    return container_member_attach(nullptr, nullptr, d->cards[static_cast<size_t>(index)], object);
}

// Answers 0 for a card outside any deck and for an object without a rectangle.
int container_area_holds(CARD_LIST *card, void *object)
{
    BOX_REC *deck = card && card->deck ? card->deck->owner : nullptr;
    int top, left, bottom, right;
    if (!deck || !extent_of(object, &top, &left, &bottom, &right))
        return 0;
    return covers(deck, top, left, bottom, right) ? 1 : 0;
}

void container_focus_follow(WIDGET_REC *card_widget)
{
    CARD_LIST *c = container_link_find(card_widget);
    SCREEN_REC *s = card_widget->h.owner;
    // The cursor is moved only if the field it is in is now hidden by a container; otherwise it
    // stays.
    if (!c || !c->deck || !s || !s->cur_field || !container_first_hidden(s->cur_field->widget))
        return;
    SCREEN_REC *was = model().current_screen;
    // The card's screen need not be the current one, so it is made current for the move and the
    // earlier one is put back afterwards.
    model().current_screen = s;
    if (c->deck->options & DECK_NO_TABS)
        screen_set_current_field(s, nullptr);
    else if (card_widget->elements)
        gofield_element(&card_widget->elements[0]);
    model().current_screen = was;
}
