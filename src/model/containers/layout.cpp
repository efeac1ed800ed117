/*
 * layout.cpp - which card of a deck is on top, where the tabs go, and
 * whether an object is hidden by the decks around it.
 */
#include <algorithm>

#include "contint.h"
#include "korv/foundation/fcells.h"
#include "korv/model/datacells.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/fieldacc.h"

namespace {
// Keeps each deck's current index on a card that may be shown, places the tabs and tells the
// window system hook what changed. container_layout settles the index first, then has tabs_place
// position the tabs, and finally rebuilds the screen's fields. The query functions walk outward
// from an object, through its card to the box of that card's deck, to answer whether it is hidden
// or held. Design mode lifts the hidden flags of cards and boxes throughout. The outward walks
// stop after 64 steps, so a damaged chain cannot loop forever.
enum { WF_REDRAW = 1 };

SCREEN_REC *screen_of(const void *object) { return static_cast<const OBJ_HEADER *>(object)->owner; }

bool card_hidden(const CARD_LIST *c) { return (c->owner->ext_bits & HIDDEN) != 0; }
bool box_hidden(const BOX_REC *b) { return (b->box_flags & BX_HIDDEN) != 0; }

void tab_mark_changed(CARD_LIST *c)
{
    if (c && c->owner->elements)
        field_mark_changed(&c->owner->elements[0]);
}

// An index out of range, such as the -1 of a deck without a current card, gives null, so callers
// can pass d->current unchecked.
CARD_LIST *card_at(DECK_LIST *d, int index)
{
    return index >= 0 && index < static_cast<int>(d->cards.size()) ? d->cards[static_cast<size_t>(index)] : nullptr;
}

// Gives each tab its cell on the box's top line and its number among the shown tabs, -1 for a card
// not shown. The notices compare the new state with the old tab_position, which is therefore
// overwritten last.
void tabs_place(DECK_LIST *d, bool design)
{
    BOX_REC *box = d->owner;
    bool tell = foundation_cells().ws_hook != nullptr;
    int column = box->left + 1;
    bool advancing = true;
    int shown_count = 0;
    int inserted = 0;
    for (CARD_LIST *c : d->cards) {
        WIDGET_REC *w = c->owner;
        bool shown = design || (!(d->options & DECK_NO_TABS) && !card_hidden(c));
        if (w->elements) {
            tab_mark_changed(c);
            w->elements[0].row = box->top;
            w->elements[0].column = static_cast<uint8_t>(column);
        }
        if (shown && advancing) {
            // With left 10, right 30 and tabs of length 6, the columns are 11, 18 and 25; the next
            // would be 32, so the fourth and later tabs stay at 25.
            int next = column + w->elem_length + 1;
            /* past the right edge the last position is shared */
            if (next > box->right)
                advancing = false;
            else
                column = next;
        }
        w->widget_flags |= WF_REDRAW;
        int old = c->tab_position;
        if (tell) {
            if (shown && old < 0) {
                CARD_TAB_NOTICE n{shown_count, w};
                ws_notice(CARD_TAB_NEW, &n);
                ++inserted;
            } else if (!shown && old >= 0) {
                // The listener's list has already changed by the notices sent so far, so the old
                // number is shifted by their net count. If tabs 0 and 2 of three go, the notices
                // say 0 and then 1.
                CARD_TAB_NOTICE n{inserted + old, w};
                ws_notice(CARD_TAB_GONE, &n);
                --inserted;
            } else if (shown && (c->options & CARD_RETELL)) {
                CARD_TAB_NOTICE n{shown_count, w};
                ws_notice(CARD_TAB_RETOLD, &n);
            }
        }
        c->tab_position = shown ? shown_count++ : -1;
    }
}
} // namespace

void ws_notice(int code, void *data)
{
    if (ws_hook_fn hook = foundation_cells().ws_hook)
        hook(WSR_CONTAINER, code, data);
}

int screen_design_mode(const SCREEN_REC *s) { return s && (s->flags & SF_DESIGN_MODE) ? 1 : 0; }

// Steps from the current card in the given direction and returns the first card that may be shown.
// If there is none it returns d->current unchanged, even when that is out of range, so callers
// must compare or check the result.
int container_next_visible(DECK_LIST *d, int direction, int wrap)
{
    int n = static_cast<int>(d->cards.size());
    bool design = screen_design_mode(d->owner->h.owner);
    int start = d->current;
    if (start < 0 || start >= n)
        wrap = 0; /* no topmost card: never wraps */
    // Starts just outside the matching end, so that the first step lands on card 0 or on card n -
    // 1.
    int i = start < 0 ? -1 : start >= n ? n : start;
    for (int steps = 0; steps < n + 1; ++steps) {
        i += direction;
        if (i < 0 || i >= n) {
            if (!wrap)
                break;
            // One wrap is enough: the search then ends at the starting card.
            wrap = 0;
            i = i < 0 ? n - 1 : 0;
        }
        if (i == start)
            break;
        if (design || !card_hidden(d->cards[static_cast<size_t>(i)]))
            return i;
    }
    return start;
}

// Returns 0 when the card became current and 1 when nothing changed: no deck, already on top, or
// hidden outside design mode.
int container_set_current(WIDGET_REC *card_widget)
{
    CARD_LIST *c = container_link_find(card_widget);
    DECK_LIST *d = c ? c->deck : nullptr;
    if (!d)
        return 1;
    auto it = std::find(d->cards.begin(), d->cards.end(), c);
    int index = static_cast<int>(it - d->cards.begin());
    if (it == d->cards.end() || index == d->current || (card_hidden(c) && !screen_design_mode(d->owner->h.owner)))
        return 1;
    // Both tabs look different afterwards, so the old one is marked while d->current still names
    // it.
    tab_mark_changed(card_at(d, d->current));
    d->previous = d->current;
    d->current = index;
    tab_mark_changed(c);
    if (SCREEN_REC *s = d->owner->h.owner)
        s->flags |= SF_FIELDS_CHANGED;
    ws_notice(CARD_DECK_CHANGED, d->owner);
    return 0;
}

// Brings the object into view by making each card around it current. A card that
// container_set_current refuses does not end the walk; the decks further out are still switched.
void card_path_raise(void *object)
{
    if (obj_kind(object) == OBJ_WIDGET && static_cast<WIDGET_REC *>(object)->widget_type == WT_CONTAINER)
        container_set_current(static_cast<WIDGET_REC *>(object));
    /* outward: each holding card, then the card that holds its deck */
    int guard = 64;
    for (CARD_LIST *c = container_of_object(object); c && guard-- > 0;) {
        container_set_current(c->owner);
        c = c->deck ? container_of_object(c->deck->owner) : nullptr;
    }
}

int container_layout(BOX_REC *deck_box)
{
    ContainerState &st = container_state();
    DECK_LIST *d = box_member_list(deck_box);
    // The flag is shared by all decks, so a call that comes back from a notice or the field
    // rebuild, for whichever deck, returns at once.
    if (st.laying_out || !d)
        return 0;
    st.laying_out = true;
    SCREEN_REC *s = deck_box->h.owner;
    bool design = screen_design_mode(s);
    int n = static_cast<int>(d->cards.size());
    if (n == 0) {
        d->current = -1;
    } else if (d->current < 0) {
        d->current = container_next_visible(d, 1, 0);
    } else if (d->current >= n) {
        d->current = container_next_visible(d, -1, 0);
        // The search hands back the old index when no card may be shown, and that index is still
        // past the end.
        if (d->current >= n)
            d->current = -1;
    } else if (!design && card_hidden(d->cards[static_cast<size_t>(d->current)])) {
        // Looks forward and around the end. With three cards, current 2 hidden and card 0 visible,
        // card 0 comes up; if the search returns 2 itself, the deck is left with no current card.
        int was = d->current;
        int next = container_next_visible(d, 1, 1);
        d->current = next == was ? -1 : next;
    }
    tabs_place(d, design);
    ws_notice(CARD_DECK_CHANGED, deck_box);
    if (s) {
        screen_fields_rebuild(s);
        s->flags |= SF_FULL_REFRESH;
    }
    st.laying_out = false;
    return 0;
}

// Answers 1 if a deck around the object keeps it from view: its card is not the current one, or
// the card or the deck's box is hidden. Design mode skips the hidden flags but not the test for
// the current card; ignore_topmost skips only that test. The object must not be null, as its
// header is read at once, and its own hidden flag is not looked at.
int container_chain_hidden(void *object, int ignore_topmost)
{
    SCREEN_REC *s = screen_of(object);
    if (!s || !(s->flags & SF_CONTAINERS))
        return 0;
    bool design = screen_design_mode(s);
    int guard = 64;
    for (void *o = object; o && guard-- > 0;) {
        CARD_LIST *c = container_of_object(o);
        DECK_LIST *d = c ? c->deck : nullptr;
        if (!d)
            return 0;
        if (!ignore_topmost && card_at(d, d->current) != c)
            return 1;
        if (!design && (box_hidden(d->owner) || card_hidden(c)))
            return 1;
        // Without nested decks only the innermost deck counts.
        if (!(s->flags & SF_NESTED_DECKS))
            return 0;
        o = d->owner;
    }
    return 0;
}

int container_first_hidden(void *object) { return container_chain_hidden(object, 0); }

// Looks only at hidden flags, so an object on a card that is merely not on top answers 0. For a
// card's own widget the walk starts with that card, and otherwise with the card that holds the
// object.
int obj_hidden_by_container(void *object)
{
    SCREEN_REC *s = screen_of(object);
    if (!s || !(s->flags & SF_CONTAINERS) || screen_design_mode(s))
        return 0;
    CARD_LIST *c = nullptr;
    if (obj_kind(object) == OBJ_WIDGET && static_cast<WIDGET_REC *>(object)->widget_type == WT_CONTAINER)
        c = container_link_find(static_cast<WIDGET_REC *>(object));
    if (!c || !c->deck)
        c = container_of_object(object);
    int guard = 64;
    while (c && guard-- > 0) {
        if (card_hidden(c) || (c->deck && box_hidden(c->deck->owner)))
            return 1;
        if (!c->deck || !(s->flags & SF_NESTED_DECKS))
            return 0;
        c = container_of_object(c->deck->owner);
    }
    return 0;
}

// Tells whether a card's tab is missing because of its deck, which shows no tabs or has a hidden
// box. The card's own hidden bit is not part of the answer.
int container_hidden(WIDGET_REC *w)
{
    CARD_LIST *c = w && w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
    if (!c || !c->deck || screen_design_mode(w->h.owner))
        return 0;
    return (c->deck->options & DECK_NO_TABS) || box_hidden(c->deck->owner) ? 1 : 0;
}

int container_is_current(WIDGET_REC *w)
{
    CARD_LIST *c = w && w->widget_type == WT_CONTAINER ? container_link_find(w) : nullptr;
    return c && c->deck && card_at(c->deck, c->deck->current) == c ? 1 : 0;
}

// True at any depth: an object in an inner deck is also contained in the decks around it.
int deck_contains_object(void *object, BOX_REC *deck_box)
{
    int guard = 64;
    for (CARD_LIST *c = container_of_object(object); c && c->deck && guard-- > 0;) {
        if (c->deck->owner == deck_box)
            return 1;
        c = container_of_object(c->deck->owner);
    }
    return 0;
}

int container_contains(CARD_LIST *card, FIELD_REC *element)
{
    if (!card || !element || !element->widget)
        return 0;
    int guard = 64;
    for (CARD_LIST *c = container_of_object(element->widget); c && guard-- > 0;) {
        if (c == card)
            return 1;
        c = c->deck ? container_of_object(c->deck->owner) : nullptr;
    }
    return 0;
}

// Orders two tab fields by the place of their cards in a common deck. With cards A, B, C,
// comparing C with A meets A first and gives 1. Anything but two different cards of one deck
// compares as 0.
int container_member_compare(FIELD_REC *a, FIELD_REC *b)
{
    if (!a || !b || a == b || !a->widget || !b->widget)
        return 0;
    CARD_LIST *ca = a->widget->widget_type == WT_CONTAINER ? container_link_find(a->widget) : nullptr;
    CARD_LIST *cb = b->widget->widget_type == WT_CONTAINER ? container_link_find(b->widget) : nullptr;
    if (!ca || !cb || !ca->deck || ca->deck != cb->deck || ca == cb)
        return 0;
    for (CARD_LIST *c : ca->deck->cards) {
        if (c == ca)
            return -1;
        if (c == cb)
            return 1;
    }
    return 0;
}
