/*
 * cardjoin.cpp - the model's decks and cards given to data entry and
 * validation: the card a widget lies on, the cards of its deck that show a
 * tab, entering and leaving cards, and a card's member widgets.
 */
#include "cardjoin.h"

#include "inputstate.h"
#include "korv/model/containers.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"

namespace {
// Turns the widgets and boxes that data entry holds into the model's card lists and back. The
// lookups find the card list of a widget or box and answer the widget that owns it, with null or 0
// where there is none. Entering and leaving hand the same lists to the container functions, and
// leaving starts from the card recorded as entered on the current screen.
CARD_LIST *card_form(WIDGET_REC *w) { return w && w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr; }
} // namespace

WIDGET_REC *card_of_widget(WIDGET_REC *w)
{
    if (!w)
        return nullptr;
    if (card_form(w))
        return w;
    CARD_LIST *c = container_of_object(w);
    return c ? c->owner : nullptr;
}

WIDGET_REC *card_holding(WIDGET_REC *w)
{
    CARD_LIST *c = w ? container_of_object(w) : nullptr;
    return c ? c->owner : nullptr;
}

WIDGET_REC *card_holding(BOX_REC *grid)
{
    CARD_LIST *c = grid ? container_of_object(grid) : nullptr;
    return c ? c->owner : nullptr;
}

int card_tabs_shown(WIDGET_REC *card, WIDGET_REC **cards, int max)
{
    CARD_LIST *c = card_form(card);
    if (!c || !c->deck)
        return 0;
    int n = 0;
    // max bounds the count as well as the writing: with max 2 and three tabs shown the answer is
    // 2.
    for (CARD_LIST *other : c->deck->cards)
        if (other->tab_position >= 0 && n < max)
            cards[n++] = other->owner;
    return n;
}

WIDGET_REC *screen_first_card(SCREEN_REC *s)
{
    for (BOX_REC *b = s ? s->boxes : nullptr; b; b = b->next) {
        DECK_LIST *d = (b->box_flags & BX_CONTAINER) ? box_member_list(b) : nullptr;
        if (!d || (d->options & DECK_NO_TABS) || (b->box_flags & BX_HIDDEN) || container_first_hidden(b))
            continue;
        // A deck without a valid current card does not end the search; the next box is tried.
        if (d->current >= 0 && d->current < static_cast<int>(d->cards.size()))
            return d->cards[static_cast<size_t>(d->current)]->owner;
    }
    return nullptr;
}

int card_path_leave(WIDGET_REC *card)
{
    SCREEN_REC *s = model().current_screen;
    WIDGET_REC *entered = s ? screen_entered(s).card : nullptr;
    return container_path_exit(card_form(entered), card_form(card), 0) ? 1 : 0;
}

int card_path_enter(WIDGET_REC *card) { return container_activate_chain(card_form(card), 0) ? 1 : 0; }

int screen_deck_events(SCREEN_REC *s, int context)
{
    return s == model().current_screen && group_box_event(context) ? 1 : 0;
}

int card_members(WIDGET_REC *card, WIDGET_REC **members, int max)
{
    CARD_LIST *c = card_form(card);
    if (!c)
        return 0;
    int n = 0;
    // The count runs on past max: 5 widgets with max 3 write 3 and answer 5, so callers must not
    // read the array up to the answer.
    for (void *m : c->members)
        if (obj_kind(m) == OBJ_WIDGET) {
            if (n < max)
                members[n] = static_cast<WIDGET_REC *>(m);
            ++n;
        }
    return n;
}
