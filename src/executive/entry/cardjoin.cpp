/*
 * cardjoin.cpp - the model's decks and cards given to data entry and
 * validation: the card a widget lies on, the cards of its deck that show a
 * tab, raising a card, and a card's member widgets.
 */
#include "entrycells.h"
#include "inputstate.h"
#include "korv/executive/execinstall.h"
#include "korv/model/containers.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "valstate.h"

namespace {
CARD_LIST *card_form(WIDGET_REC *w) { return w && w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr; }

/* A card widget stands for itself; anything else for the card it lies on. */
WIDGET_REC *card_of(WIDGET_REC *w)
{
    if (!w)
        return nullptr;
    if (card_form(w))
        return w;
    CARD_LIST *c = container_of_object(w);
    return c ? c->owner : nullptr;
}

WIDGET_REC *holding_card(WIDGET_REC *w)
{
    CARD_LIST *c = w ? container_of_object(w) : nullptr;
    return c ? c->owner : nullptr;
}

int card_is_current(WIDGET_REC *card) { return container_is_current(card); }

/* The cards of the card's deck whose tab is shown, in tab order. */
int card_siblings(WIDGET_REC *card, WIDGET_REC **cards, int max)
{
    CARD_LIST *c = card_form(card);
    if (!c || !c->deck)
        return 0;
    int n = 0;
    for (CARD_LIST *other : c->deck->cards)
        if (other->tab_position >= 0 && n < max)
            cards[n++] = other->owner;
    return n;
}

void card_raise(WIDGET_REC *card) { card_path_raise(card); }

/* The topmost card of the screen's first deck that shows its tabs and is
   not hidden. */
WIDGET_REC *first_card(SCREEN_REC *s)
{
    for (BOX_REC *b = s ? s->boxes : nullptr; b; b = b->next) {
        DECK_LIST *d = (b->box_flags & BX_CONTAINER) ? box_member_list(b) : nullptr;
        if (!d || (d->options & DECK_NO_TABS) || (b->box_flags & BX_HIDDEN) || container_first_hidden(b))
            continue;
        if (d->current >= 0 && d->current < static_cast<int>(d->cards.size()))
            return d->cards[static_cast<size_t>(d->current)]->owner;
    }
    return nullptr;
}

/* Leaving the card entered last for `card` (null: no card): the exit
   functions of the decks on the way; 1 when one changed the screen. */
int cards_show_path(WIDGET_REC *card)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *entered = s ? screen_entered(s).card : nullptr;
    return container_path_exit(card_form(entered), card_form(card), 0) ? 1 : 0;
}

/* Entering a card with the cards that hold its deck; 1 when an entry
   function moved the focus. */
int cards_activate(WIDGET_REC *card) { return container_activate_chain(card_form(card), 0) ? 1 : 0; }

/* The decks' hide and expose functions; 1 when a deck refused. */
int deck_events(SCREEN_REC *s, int context)
{
    return s == model().current_screen && group_box_event(context) ? 1 : 0;
}

/* The widgets on a card, in attachment order. */
int container_members(WIDGET_REC *card, WIDGET_REC **members, int max)
{
    CARD_LIST *c = card_form(card);
    if (!c)
        return 0;
    int n = 0;
    for (void *m : c->members)
        if (obj_kind(m) == OBJ_WIDGET) {
            if (n < max)
                members[n] = static_cast<WIDGET_REC *>(m);
            ++n;
        }
    return n;
}
} // namespace

void entry_cards_join()
{
    ServiceCells &sv = entry_cells().services;
    sv.card_of = card_of;
    sv.card_is_current = card_is_current;
    sv.cards_show_path = cards_show_path;
    sv.cards_activate = cards_activate;
    sv.group_box_events = deck_events;
    sv.card_siblings = card_siblings;
    sv.card_raise = card_raise;
    sv.first_card = first_card;
    ValidationCells &v = validation_state().cells;
    v.container_of = holding_card;
    v.container_members = container_members;
}
