/*
 * events.cpp - card functions along chains of nested decks, the deck
 * events of a screen, the deck of the current field, and switching a chain
 * of cards to the top for a test.
 */
#include <algorithm>
#include <utility>

#include "contint.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"

namespace {
// Runs card and deck events and finds decks by walking the nesting in two directions. From a card
// the walks go outward, to the card that holds its deck and so on; from a screen's boxes
// deck_events goes inward, through the members of the cards. Event walks pass beyond one deck only
// on screens with SF_NESTED_DECKS. group_box_event runs the hide pass first and starts the expose
// pass only if the hide pass returned 0. The card being entered is kept in container_state(),
// which stops container_activate_chain from entering it twice.
constexpr int CHAIN_LIMIT = 64; /* deeper nesting than any screen holds */

bool nested(const SCREEN_REC *s) { return s && (s->flags & SF_NESTED_DECKS); }

CARD_LIST *outer_card(CARD_LIST *c) { return c && c->deck ? container_of_object(c->deck->owner) : nullptr; }

// Tests whether c is the card to or one of the cards around it. A null to is on no path, so the
// answer is then false.
bool on_path(CARD_LIST *c, CARD_LIST *to)
{
    for (int n = 0; to && n < CHAIN_LIMIT; ++n, to = outer_card(to))
        if (to == c)
            return true;
    return false;
}

bool shown_deck(BOX_REC *b, bool design)
{
    DECK_LIST *d = box_member_list(b);
    return d && (design || !(d->options & DECK_NO_TABS));
}

struct EventRun {
    int check, reason, quiet;
    SCREEN_REC *screen;
};

int deck_events(BOX_REC *b, EventRun &run, int depth)
{
    DECK_LIST *d = box_member_list(b);
    if (!d || depth > CHAIN_LIMIT)
        return 0;
    // Expose runs before the loop over the members and hide after it, so decks are exposed from
    // the outside in and hidden from the inside out.
    if (!run.check && card_expose(d, run.reason))
        return -1;
    if (nested(run.screen))
        for (CARD_LIST *c : d->cards)
            for (void *m : c->members)
                if (obj_kind(m) == OBJ_BOX && deck_events(static_cast<BOX_REC *>(m), run, depth + 1))
                    return -1;
    // Without quiet, a deck whose exposed card is already the current one has nothing to hide.
    // With quiet, card_hide is called in any case, and its failure counts only if it also changed
    // the current screen.
    if (run.check && !(run.quiet == 0 && d->exposed == d->current)) {
        SCREEN_REC *before = model().current_screen;
        if (card_hide(d, run.reason) && !(run.quiet && model().current_screen == before))
            return -1;
    }
    return 0;
}
} // namespace

int container_activate_chain(CARD_LIST *card, int reason)
{
    DECK_LIST *d = card ? card->deck : nullptr;
    if (!d)
        return 0;
    ContainerState &st = container_state();
    // Stops the recursion when an entry event asks again for the card that is being entered.
    if (st.entering == card)
        return 0;
    CARD_LIST *was = st.entering;
    st.entering = card;
    int rc = 0;
    // The outer card is entered first; if that fails, this card's own entry is skipped. An outer
    // card that is itself being entered (was) is left alone.
    if (nested(d->owner->h.owner))
        if (CARD_LIST *outer = outer_card(card); outer && outer != was)
            rc = container_activate_chain(outer, reason);
    if (rc == 0)
        rc = card_entry(d, reason);
    // Restored on failure too, so that the caller's card is again the one being entered.
    st.entering = was;
    return rc ? -1 : 0;
}

// Exits the cards around from, innermost first, leaving out those that also hold to, since the
// move does not leave them.
int container_path_exit(CARD_LIST *from, CARD_LIST *to, int reason)
{
    SCREEN_REC *screen = model().current_screen;
    for (int n = 0; from && from->deck && n < CHAIN_LIMIT; ++n) {
        DECK_LIST *d = from->deck;
        if (!on_path(from, to)) {
            card_exit(d, reason);
            // An exit event may have switched screens; the rest of the chain belongs to the old
            // one, so the walk ends with -2.
            if (model().current_screen != screen)
                return -2;
        }
        if (!nested(d->owner->h.owner))
            break;
        from = outer_card(from);
    }
    return 0;
}

int group_box_events(int check, int reason, int quiet)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || !(s->flags & SF_CONTAINERS))
        return 0;
    EventRun run{check, reason, quiet, s};
    for (BOX_REC *b = s->boxes; b; b = b->next) {
        if (!(b->box_flags & BX_CONTAINER) || (nested(s) && container_of_object(b)))
            continue; /* nested decks are reached through their cards */
        if (deck_events(b, run, 0))
            return -1;
    }
    return 0;
}

int group_box_events_check(int reason, int quiet) { return group_box_events(1, reason, quiet); }

int group_box_event(int reason)
{
    if (group_box_events(1, reason, 0))
        return -1;
    return group_box_events(0, reason, 0);
}

// Answers 0 when the current field is a card's own widget, 1 when it lies inside a card and 255
// otherwise. out_deck must not be null; it receives the deck only if that deck is shown, so an
// answer of 0 or 1 can come with a null deck.
int container_of_field(int find_single, SCREEN_REC *s, BOX_REC **out_deck)
{
    *out_deck = nullptr;
    bool design = screen_design_mode(s);
    int answer = 255;
    if (s && s->cur_field && s->cur_field->widget) {
        WIDGET_REC *w = s->cur_field->widget;
        CARD_LIST *c = w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
        if (c && c->deck) {
            answer = 0;
        } else {
            c = container_of_object(w);
            answer = c && c->deck ? 1 : 255;
        }
        if (answer != 255 && shown_deck(c->deck->owner, design))
            *out_deck = c->deck->owner;
    }
    if (find_single && !*out_deck && s) {
        BOX_REC *single = nullptr;
        for (BOX_REC *b = s->boxes; b; b = b->next) {
            if (!(b->box_flags & BX_CONTAINER) || !box_member_list(b) || (b->box_flags & BX_HIDDEN) ||
                container_first_hidden(b) || (box_member_list(b)->options & DECK_NO_TABS))
                continue;
            if (single)
                return answer; /* two decks: none is the only one */
            single = b;
        }
        if (single) {
            *out_deck = single;
            return 1;
        }
    }
    return answer;
}

// With flag set, puts each card of the chain on top; without it, swaps the two indexes back. With
// current 2 and the card at index 1, the first call gives current 1 and previous 2, and the second
// gives current 2 again. Only indexes change: no events, notices or repaint marks.
void container_chain_switch(CARD_LIST *card, int flag)
{
    for (int n = 0; card && card->deck && n < CHAIN_LIMIT; ++n, card = outer_card(card)) {
        DECK_LIST *d = card->deck;
        if (flag) {
            d->previous = d->current;
            auto it = std::find(d->cards.begin(), d->cards.end(), card);
            if (it != d->cards.end())
                d->current = static_cast<int32_t>(it - d->cards.begin());
        } else {
            std::swap(d->current, d->previous);
        }
        if (!nested(d->owner->h.owner))
            break;
    }
}
