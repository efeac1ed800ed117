/*
 * containers_test.cpp - decks, cards and their members: attaching, the
 * topmost card, the tab layout, hiding through decks, moving between decks
 * and membership kept across a screen file.
 */
#include <vector>

#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "model_fixture.h"
#include "screen_builder.h"

namespace {

// One call of the card function. The last member is taken while the call runs, so a test can tell
// whether the card was detached before or after it.
struct Call {
    WIDGET_REC *card;
    int call;
    int reason;
    bool still_in_deck;
};
// The callbacks capture nothing, so they reach their record through this function. The vector
// lives on from test to test and has to be emptied in SetUp.
std::vector<Call> &calls()
{
    static std::vector<Call> c;
    return c;
}
// One notice to the platform. A changed deck is recorded with its box and position -1, a tab
// notice with its card and tab position.
struct Notice {
    int code;
    int position;
    void *object;
};
std::vector<Notice> &notices()
{
    static std::vector<Notice> n;
    return n;
}

// The fixture records each card call and, after listen(), each container notice, so tests can
// check the order of events as well as the final state. deck() builds the decks that most
// expectations refer to by card index.
class Containers : public ModelTest {
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        calls().clear();
        notices().clear();
        // The recording function answers 0, so it refuses nothing. Tests that need a refusal
        // install their own function in its place.
        container_cells().card_function = [](WIDGET_REC *card, int call, int reason) {
            CARD_LIST *c = container_link_find(card);
            calls().push_back({card, call, reason, c && c->deck});
            return 0;
        };
    }
    // Called before the deck is built; tests that do not ask for it run without a platform hook of
    // their own. Other requests are answered with 0 and not recorded.
    void listen()
    {
        foundation_cells().ws_hook = [](int request, int value, void *data) {
            if (request != WSR_CONTAINER)
                return 0;
            // The type of the data depends on the code: for a changed deck it is the box itself,
            // otherwise a CARD_TAB_NOTICE. Casting without this test would read a box as a notice.
            if (value == CARD_DECK_CHANGED)
                notices().push_back({value, -1, data});
            else
                notices().push_back({value, static_cast<CARD_TAB_NOTICE *>(data)->position,
                                     static_cast<CARD_TAB_NOTICE *>(data)->card});
            return 0;
        };
    }
    /* A deck with `n` cards whose tabs are `tab` long, laid out. */
    BOX_REC *deck(ScreenBuilder &b, int n, int tab, std::vector<WIDGET_REC *> &cards, int left = 0,
                  int right = 19, int top = 2, int bottom = 10)
    {
        // box() takes top, left, bottom, right, while deck() takes left and right first so that
        // tests can place decks side by side with few arguments.
        BOX_REC *box = b.box(top, left, bottom, right);
        // The box must carry this flag before a card is attached, since card_attach answers -1 for
        // a plain box. In the same way a widget that is not yet WT_CONTAINER is refused with -2.
        box->box_flags = BX_CONTAINER;
        for (int i = 0; i < n; ++i) {
            WIDGET_REC *w = b.widget(top + 1, left + 1, tab);
            w->widget_type = WT_CONTAINER;
            // Position -1 appends, and the answer is the card's index in the deck.
            EXPECT_EQ(card_attach(box, w, -1), i);
            cards.push_back(w);
        }
        // The layout chooses the topmost card and places the tabs, so what the tests expect of
        // both holds from here on.
        container_layout(box);
        return box;
    }
};

TEST_F(Containers, TabsFollowEachOtherAndShareTheLastPlace)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 4, 8, cards);
    DECK_LIST *d = box_member_list(box);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->current, 0);
    // Tabs of 8 columns start at column 1 with one column between them: 1, 10, 19. The fourth
    // would start at 28, past the right edge at 19, so it shares column 19. Its tab position still
    // counts on to 3.
    const int columns[] = {1, 10, 19, 19};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cards[i]->elements[0].column, columns[i]) << i;
        // The widgets were made on row 3; the layout moved them to the box's top row.
        EXPECT_EQ(cards[i]->elements[0].row, 2) << i;
        EXPECT_EQ(container_link_find(cards[i])->tab_position, i);
    }
    EXPECT_NE(b.screen()->flags & SF_CONTAINERS, 0u);
}

// Each step sets the hidden bits and d->current by hand and lets the layout choose again, so the
// steps build on one another and cannot be reordered.
TEST_F(Containers, TopmostChoiceSkipsHiddenCardsAndMayFindNone)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 3, 4, cards);
    DECK_LIST *d = box_member_list(box);
    /* current -1: the first card not hidden */
    cards[0]->ext_bits |= HIDDEN;
    d->current = -1;
    container_layout(box);
    EXPECT_EQ(d->current, 1);
    // A hidden card has no tab position, and the others close up: card 2 takes position 1 instead
    // of 2.
    EXPECT_EQ(container_link_find(cards[0])->tab_position, -1);
    EXPECT_EQ(container_link_find(cards[2])->tab_position, 1);
    /* the topmost card hidden: the next one with wrap */
    cards[2]->ext_bits |= HIDDEN;
    cards[0]->ext_bits &= ~HIDDEN;
    // Card 2 is now on top but hidden. The search goes forward from it and wraps round, so it
    // stops at card 0 and not at card 1, though both are visible.
    d->current = 2;
    container_layout(box);
    EXPECT_EQ(d->current, 0);
    /* every card hidden: none */
    for (WIDGET_REC *w : cards)
        w->ext_bits |= HIDDEN;
    // The search starts from a card that was on top and ends with -1; the next call shows that
    // starting from -1 with nothing visible also ends there.
    container_layout(box);
    EXPECT_EQ(d->current, -1);
    d->current = -1;
    container_layout(box);
    EXPECT_EQ(d->current, -1);
    /* in design mode hidden cards count */
    b.screen()->flags |= SF_DESIGN_MODE;
    container_layout(box);
    EXPECT_EQ(d->current, 0);
    EXPECT_EQ(container_link_find(cards[2])->tab_position, 2);
}

TEST_F(Containers, ConcealedTabsComeFromTheDecksEdit)
{
    ScreenBuilder b;
    BOX_REC *box = b.box(0, 0, 8, 30);
    box->box_flags = BX_CONTAINER;
    // The edit is just the carrier of the setting. Once the deck is laid out it has become
    // DECK_NO_TABS in the options and has left the box's chain, so code asking about tabs must
    // look at the options.
    b.edit_bytes(box, TAB_WD_PROP, {0, 1});
    WIDGET_REC *w = b.widget(1, 1, 5);
    w->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(box, w, 0), 0);
    container_layout(box);
    EXPECT_EQ(box_member_list(box)->options & DECK_NO_TABS, DECK_NO_TABS);
    EXPECT_EQ(edit_find(obj_ext_chain(box), TAB_WD_PROP), nullptr);
    // Without tabs the card's widget has no position and counts as hidden although its HIDDEN bit
    // is not set. Design mode shows it again.
    EXPECT_EQ(container_link_find(w)->tab_position, -1);
    EXPECT_EQ(container_hidden(w), 1);
    b.screen()->flags |= SF_DESIGN_MODE;
    EXPECT_EQ(container_hidden(w), 0);
}

// d->current is an index, so inserting in front of the topmost card must move it along. Card 1 is
// on top at index 1; inserting at 0 makes that index 2, still the same card.
TEST_F(Containers, AttachingMovesTheIndicesAndRefusesWhatIsNoCard)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 2, 4, cards);
    DECK_LIST *d = box_member_list(box);
    ASSERT_EQ(container_set_current(cards[1]), 0);
    EXPECT_EQ(d->previous, 0);
    WIDGET_REC *w = b.widget(3, 1, 4);
    EXPECT_EQ(card_attach(box, w, 0), -2); /* not a card widget */
    w->widget_type = WT_CONTAINER;
    BOX_REC *plain = b.box(12, 0, 14, 10);
    EXPECT_EQ(card_attach(plain, w, 0), -1);
    EXPECT_EQ(card_attach(box, w, 0), 0);
    EXPECT_EQ(d->current, 2);
    EXPECT_EQ(d->cards[2]->owner, cards[1]);
    // This card is already in the deck at index 1. Attaching it again moves it to the end, index
    // 2, and the size stays 3.
    EXPECT_EQ(card_attach(box, cards[0], 99), 2); /* out of range: appended */
    EXPECT_EQ(d->cards.size(), 3u);
}

// Raising a card changes d->current and sends one notice, but calls no card function; hiding and
// exposing wait for group_box_event. The answer is 0 for a change and 1 where nothing was done,
// for the card already on top as for a hidden one.
TEST_F(Containers, SettingTheTopmostCardTellsThePlatformOnly)
{
    listen();
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 3, 4, cards);
    // Building and laying out the deck may have sent notices of its own, which would upset the
    // counts below.
    notices().clear();
    EXPECT_EQ(container_set_current(cards[0]), 1); /* already on top */
    cards[2]->ext_bits |= HIDDEN;
    EXPECT_EQ(container_set_current(cards[2]), 1);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(container_set_current(cards[1]), 0);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].code, CARD_DECK_CHANGED);
    EXPECT_EQ(notices()[0].object, box);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(container_is_current(cards[1]), 1);
    EXPECT_EQ(container_is_current(cards[0]), 0);
}

TEST_F(Containers, DetachingTheEnteredCardRunsItsExitFirst)
{
    listen();
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 3, 4, cards);
    DECK_LIST *d = box_member_list(box);
    // The card is entered and exposed first, so that the detach has both to undo.
    ASSERT_EQ(card_entry(d, 0), 0);
    ASSERT_EQ(card_expose(d, 0), 0);
    calls().clear();
    notices().clear();
    EXPECT_EQ(card_detach(container_link_find(cards[0])), 0);
    // The exit comes before the hide, and it runs while the card still belongs to its deck, so the
    // function can still find the deck. Its reason arrives with bit 0x10 added.
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].call, CARD_CALL_EXIT);
    EXPECT_EQ(calls()[0].reason, CARD_EXIT_DETACH | 0x10);
    EXPECT_TRUE(calls()[0].still_in_deck);
    EXPECT_EQ(calls()[1].call, CARD_CALL_HIDE);
    EXPECT_EQ(calls()[1].reason, CARD_HIDE_DETACH);
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices()[0].code, CARD_TAB_GONE);
    EXPECT_EQ(notices()[0].object, cards[0]);
    EXPECT_EQ(d->cards.size(), 2u);
    // No card is entered any more. The current index is 0 as before, but it now means the former
    // card 1, which moved down one place.
    EXPECT_EQ(d->entered, -1);
    EXPECT_EQ(d->current, 0); /* laid out again: the next card is on top */
    EXPECT_EQ(d->cards[0]->owner, cards[1]);
    // The card keeps its link after the detach; just the deck pointer in it is cleared.
    EXPECT_EQ(container_link_find(cards[0])->deck, nullptr);
}

// Three questions are kept apart here. For a member of a visible deck whose card is not on top,
// container_first_hidden answers 1, while container_chain_hidden with 1 and
// obj_hidden_by_container answer 0. A hidden box makes obj_hidden_by_container answer 1 too, until
// design mode is on.
TEST_F(Containers, MembersOfCardsThatAreNotOnTopAreHidden)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 2, 4, cards);
    WIDGET_REC *field = b.widget(5, 2, 6);
    REGION_REC *text = b.region(6, 2, "text");
    ASSERT_EQ(container_member_attach(box, cards[1], nullptr, field), 0);
    // With neither a card nor a link given, the object joins the card on top, here card 0.
    ASSERT_EQ(container_member_attach(box, nullptr, nullptr, text), 0); /* topmost card */
    EXPECT_EQ(container_of_object(text)->owner, cards[0]);
    EXPECT_EQ(container_first_hidden(field), 1);
    EXPECT_EQ(container_chain_hidden(field, 1), 0);
    EXPECT_EQ(obj_hidden_by_container(field), 0);
    EXPECT_EQ(container_first_hidden(text), 0);
    box->box_flags |= BX_HIDDEN;
    EXPECT_EQ(container_first_hidden(text), 1);
    EXPECT_EQ(obj_hidden_by_container(text), 1);
    b.screen()->flags |= SF_DESIGN_MODE;
    EXPECT_EQ(obj_hidden_by_container(text), 0);
    EXPECT_EQ(container_contains(container_link_find(cards[1]), &field->elements[0]), 1);
    EXPECT_EQ(container_contains(container_link_find(cards[0]), &field->elements[0]), 0);
}

// Membership passes through decks: the field is on an inner card, the inner box is on outer card
// 1, so the outer deck contains the field as well. For a card, container_of_object gives the card
// that its deck stands on.
TEST_F(Containers, NestedDecksFollowTheirCard)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> outer_cards, inner_cards;
    BOX_REC *outer = deck(b, 2, 4, outer_cards, 0, 40, 0, 20);
    BOX_REC *inner = deck(b, 2, 4, inner_cards, 2, 30, 4, 15);
    WIDGET_REC *field = b.widget(8, 5, 4);
    ASSERT_EQ(container_member_attach(inner, inner_cards[0], nullptr, field), 0);
    ASSERT_EQ(container_member_attach(outer, outer_cards[1], nullptr, inner), 0);
    EXPECT_NE(b.screen()->flags & SF_NESTED_DECKS, 0u);
    EXPECT_EQ(container_of_object(inner_cards[1])->owner, outer_cards[1]);
    EXPECT_EQ(deck_contains_object(field, outer), 1);
    EXPECT_EQ(container_first_hidden(field), 1); /* outer card 1 is not on top */
    // Raising must cover the whole path. The inner card was on top already, and the field becomes
    // visible once outer card 1 is raised too.
    card_path_raise(field);
    EXPECT_EQ(container_is_current(outer_cards[1]), 1);
    EXPECT_EQ(container_first_hidden(field), 0);
    // Detaching the inner box cuts the field off from the outer deck without touching its place on
    // the inner card.
    container_member_detach(inner);
    EXPECT_EQ(container_of_object(inner_cards[0]), nullptr);
    EXPECT_EQ(deck_contains_object(field, outer), 0);
}

TEST_F(Containers, RehomingJoinsTheNewDecksTopmostCardOnlyWhenAsked)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> left_cards, right_cards;
    BOX_REC *left = deck(b, 2, 4, left_cards, 0, 20);
    deck(b, 2, 4, right_cards, 30, 60);
    REGION_REC *r = b.region(5, 3, "abc");
    ASSERT_EQ(container_member_attach(left, nullptr, nullptr, r), 0);
    ASSERT_EQ(container_set_current(right_cards[1]), 0);
    // The column is set directly, so membership does not follow by itself; container_member_rehome
    // has to be called after such a move.
    r->column = 35; /* moved onto the right deck */
    EXPECT_EQ(container_member_rehome(r, 0), 0);
    EXPECT_EQ(container_of_object(r), nullptr);
    // Attaching does not check the position: the region joins the left deck although it now lies
    // at column 35, outside columns 0 to 20.
    ASSERT_EQ(container_member_attach(left, nullptr, nullptr, r), 0);
    EXPECT_EQ(container_member_rehome(r, 1), 0);
    ASSERT_NE(container_of_object(r), nullptr);
    // The region joins the card on top of the deck it lies on, the right one's card 1, and the
    // left card's member list keeps no entry for it.
    EXPECT_EQ(container_of_object(r)->owner, right_cards[1]);
    EXPECT_EQ(container_link_find(left_cards[0])->members.size(), 0u);
}

// After the resize, "near" at row 4, column 2 is still inside the box and "far" at row 10, column
// 30 is not. "far" is on a card that is not on top, so the check must cover the members of such
// cards too.
TEST_F(Containers, ShrinkingADeckLetsMembersOutsideGo)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 2, 4, cards, 0, 40, 2, 12);
    WIDGET_REC *near = b.widget(4, 2, 6);
    REGION_REC *far = b.region(10, 30, "far");
    ASSERT_EQ(container_member_attach(box, nullptr, nullptr, near), 0);
    ASSERT_EQ(container_member_attach(box, cards[1], nullptr, far), 0);
    b.screen()->flags |= SF_DEFER_LAYOUT; /* a deferred layout re-homes nothing */
    ASSERT_EQ(box_resize(box, 6, 20), 0);
    EXPECT_NE(container_of_object(far), nullptr);
    b.screen()->flags &= ~SF_DEFER_LAYOUT;
    // The size is the same as in the deferred call, yet members are still checked; skipping the
    // work for an unchanged size would leave "far" attached.
    ASSERT_EQ(box_resize(box, 6, 20), 0);
    EXPECT_EQ(container_of_object(far), nullptr);
    ASSERT_NE(container_of_object(near), nullptr);
    EXPECT_EQ(container_of_object(near)->owner, cards[0]);
    EXPECT_EQ(container_link_find(cards[1])->members.size(), 0u);
}

TEST_F(Containers, NestedCardsAreEnteredOutsideInAndLeftInsideOut)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> outer_cards, inner_cards;
    BOX_REC *outer = deck(b, 2, 4, outer_cards, 0, 40, 0, 20);
    BOX_REC *inner = deck(b, 2, 4, inner_cards, 2, 30, 4, 15);
    ASSERT_EQ(container_member_attach(outer, outer_cards[1], nullptr, inner), 0);
    CARD_LIST *i0 = container_link_find(inner_cards[0]);
    // Outer card 1 is not on top at first, so the path is raised before its cards are entered.
    card_path_raise(inner_cards[0]);
    ASSERT_EQ(container_activate_chain(i0, 0), 0);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].card, outer_cards[1]);
    EXPECT_EQ(calls()[0].call, CARD_CALL_ENTRY);
    EXPECT_EQ(calls()[1].card, inner_cards[0]);
    EXPECT_EQ(container_activate_chain(i0, 0), 0);
    EXPECT_EQ(calls().size(), 2u); /* entered already */
    /* leaving for the outer card's own field: only the inner deck exits */
    calls().clear();
    // The second argument is where the focus goes. As outer card 1 holds both places, it stays
    // entered and its exit function is not called.
    EXPECT_EQ(container_path_exit(i0, container_link_find(outer_cards[1]), 3), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].card, inner_cards[0]);
    EXPECT_EQ(calls()[0].reason, 3 | 0x10);
    /* leaving the decks: the outer one exits too */
    ASSERT_EQ(container_activate_chain(i0, 0), 0);
    calls().clear();
    // With no card as the target, the whole path is left, the inner card first and the outer one
    // last.
    EXPECT_EQ(container_path_exit(i0, nullptr, 0), 0);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[1].card, outer_cards[1]);
    /* testing an object as if its cards were on top, and back */
    container_chain_switch(container_link_find(outer_cards[0]), 1);
    EXPECT_EQ(container_is_current(outer_cards[0]), 1);
    container_chain_switch(container_link_find(outer_cards[0]), 0);
    EXPECT_EQ(container_is_current(outer_cards[1]), 1);
}

TEST_F(Containers, DeckEventsHideTheOldCardThenExposeTheNew)
{
    ScreenBuilder b;
    // group_box_event takes no screen and works on the current one, so this has to be set first.
    model().current_screen = b.screen();
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 2, 4, cards);
    // Nothing was exposed before, so the first event has no card to hide and just exposes card 0.
    EXPECT_EQ(group_box_event(0), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].call, CARD_CALL_EXPOSE);
    EXPECT_EQ(calls()[0].card, cards[0]);
    calls().clear();
    EXPECT_EQ(group_box_event(0), 0);
    EXPECT_TRUE(calls().empty()); /* nothing changed */
    ASSERT_EQ(container_set_current(cards[1]), 0);
    EXPECT_EQ(group_box_event(0), 0);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].call, CARD_CALL_HIDE);
    EXPECT_EQ(calls()[0].card, cards[0]);
    EXPECT_EQ(calls()[1].call, CARD_CALL_EXPOSE);
    EXPECT_EQ(calls()[1].card, cards[1]);
    /* a hide function that moves the focus refuses, and nothing is exposed */
    container_cells().card_function = [](WIDGET_REC *card, int call, int reason) {
        calls().push_back({card, call, reason, true});
        // Refusing just the hide shows that the event stops there: it answers -1, calls no expose
        // function, and leaves the deck with no exposed card.
        return call == CARD_CALL_HIDE ? -1 : 0;
    };
    ASSERT_EQ(container_set_current(cards[0]), 0);
    calls().clear();
    EXPECT_EQ(group_box_event(0), -1);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].call, CARD_CALL_HIDE);
    EXPECT_EQ(box_member_list(box)->exposed, -1);
}

TEST_F(Containers, ClosingAScreenHidesItsExposedCards)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    deck(b, 2, 4, cards);
    // The screen is taken out of the builder before it goes onto the window stack, because closing
    // the window disposes of it.
    SCREEN_REC *s = b.release();
    ASSERT_EQ(screen_push(s, -1, -1, false), 0);
    /* a hide function that opens another screen refuses the close */
    ASSERT_EQ(group_box_event(0), 0);
    // The function below captures nothing, so it reaches the second screen through this static
    // pointer.
    static ScreenBuilder *other;
    ScreenBuilder o;
    other = &o;
    auto recording = container_cells().card_function;
    container_cells().card_function = [](WIDGET_REC *, int call, int) {
        if (call == CARD_CALL_HIDE)
            model().current_screen = other->screen();
        return -1;
    };
    // The refused close leaves the other screen current and the first still at the top of the
    // display.
    EXPECT_NE(window_close_opt(1), 0);
    EXPECT_EQ(model().current_screen, o.screen());
    EXPECT_EQ(window_state().display_top, s);
    model().current_screen = s;
    /* a plain hide: the card is hidden with the leaving reason, the screen
       closes */
    container_cells().card_function = recording;
    // The event makes sure that a card is exposed again, so that the close has one to hide. Its
    // own calls are cleared before the close is counted.
    ASSERT_EQ(group_box_event(0), 0);
    calls().clear();
    EXPECT_EQ(window_close_opt(1), 0);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].call, CARD_CALL_HIDE);
    EXPECT_EQ(calls()[0].card, cards[0]);
    EXPECT_EQ(calls()[0].reason, 5);
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(window_state().display_top, nullptr);
}

TEST_F(Containers, TheDeckOfTheCurrentField)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 2, 4, cards);
    WIDGET_REC *field = b.widget(5, 2, 6);
    WIDGET_REC *loose = b.widget(20, 2, 6);
    ASSERT_EQ(container_member_attach(box, nullptr, nullptr, field), 0);
    SCREEN_REC *s = b.screen();
    BOX_REC *found = nullptr;
    struct Case {
        FIELD_REC *current;
        int find_single;
        int answer;
        BOX_REC *deck;
    } cases[] = {
        {&field->elements[0], 0, 1, box},
        {&cards[1]->elements[0], 0, 0, box},
        {&loose->elements[0], 0, 255, nullptr},
        {&loose->elements[0], 1, 1, box},
    };
    for (const Case &c : cases) {
        s->cur_field = c.current;
        // "found" keeps its value between the cases, so the third one, which follows a found box,
        // also proves that a failed search writes null.
        EXPECT_EQ(container_of_field(c.find_single, s, &found), c.answer);
        EXPECT_EQ(found, c.deck);
    }
    /* a deck without tabs is given only in design mode */
    box_member_list(box)->options |= DECK_NO_TABS;
    s->cur_field = &field->elements[0];
    // The answer is still 1, so a caller must check the deck pointer as well before using it.
    EXPECT_EQ(container_of_field(1, s, &found), 1);
    EXPECT_EQ(found, nullptr);
    s->flags |= SF_DESIGN_MODE;
    EXPECT_EQ(container_of_field(0, s, &found), 1);
    EXPECT_EQ(found, box);
}

TEST_F(Containers, CopiedDecksTakeOptionsAndReleasedCardsLetMembersGo)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 2, 4, cards);
    box_member_list(box)->options = DECK_NO_TABS;
    BOX_REC *copy = b.box(14, 0, 20, 19);
    copy->box_flags = BX_CONTAINER;
    // The copy takes the deck's options but none of its cards, so it starts empty with no card on
    // top.
    DECK_LIST *d = deck_list_copy(box, copy);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->options, DECK_NO_TABS);
    EXPECT_EQ(d->current, -1);
    EXPECT_TRUE(d->cards.empty());
    WIDGET_REC *field = b.widget(5, 2, 6);
    ASSERT_EQ(container_member_attach(box, cards[1], nullptr, field), 0);
    // Releasing empties the card's list and also the members' way back to it, while the card keeps
    // its link.
    card_list_release(cards[1]);
    EXPECT_EQ(container_of_object(field), nullptr);
    EXPECT_TRUE(container_link_find(cards[1])->members.empty());
    /* the member can join again */
    ASSERT_EQ(container_member_attach(box, cards[0], nullptr, field), 0);
    EXPECT_EQ(container_of_object(field)->owner, cards[0]);
}

// The order follows the tabs, card 0 before card 2. Comparing a card with itself or with a widget
// that is no card gives 0, so 0 does not prove that two fields are the same.
TEST_F(Containers, CardOrderComparesTabsOfOneDeckOnly)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    deck(b, 3, 4, cards);
    WIDGET_REC *plain = b.widget(12, 1, 4);
    EXPECT_EQ(container_member_compare(&cards[0]->elements[0], &cards[2]->elements[0]), -1);
    EXPECT_EQ(container_member_compare(&cards[2]->elements[0], &cards[0]->elements[0]), 1);
    EXPECT_EQ(container_member_compare(&cards[0]->elements[0], &plain->elements[0]), 0);
    EXPECT_EQ(container_member_compare(&cards[1]->elements[0], &cards[1]->elements[0]), 0);
}

TEST_F(Containers, MembershipSurvivesTheScreenFile)
{
    ScreenBuilder b;
    WIDGET_REC *card = b.widget(1, 1, 4, "card");
    card->widget_type = WT_CONTAINER;
    WIDGET_REC *field = b.widget(4, 2, 6, "field");
    b.region(5, 2, "label");
    // This card has no deck, so its link is made directly and SF_CONTAINERS is set by hand below,
    // where card_attach is not involved.
    ASSERT_NE(container_member_list_make(card), nullptr);
    ASSERT_EQ(container_member_attach(nullptr, card, nullptr, field), 0);
    ASSERT_EQ(container_member_attach(nullptr, card, nullptr, b.screen()->regions), 0);
    b.screen()->flags |= SF_CONTAINERS;
    int rc = 0;
    SCREEN_REC *read = screen_from_bytes(screen_file_bytes(b.screen()), &rc);
    ASSERT_NE(read, nullptr) << rc;
    WIDGET_REC *card2 = nullptr, *field2 = nullptr;
    for (int i = 0; i < read->field_count; ++i) {
        // The read screen has new records, so the two widgets are told apart by their type and not
        // by the old pointers.
        WIDGET_REC *w = read->fields[i]->widget;
        (w->widget_type == WT_CONTAINER ? card2 : field2) = w;
    }
    ASSERT_NE(card2, nullptr);
    ASSERT_NE(field2, nullptr);
    CARD_LIST *c = container_link_find(card2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->members.size(), 2u);
    // No deck was read that would set the flag, so it is set here before the members are asked for
    // their card.
    read->flags |= SF_CONTAINERS;
    ASSERT_NE(container_of_object(field2), nullptr);
    EXPECT_EQ(container_of_object(field2)->owner, card2);
    EXPECT_EQ(container_of_object(read->regions)->owner, card2);
    screen_free(read);
}

TEST_F(Containers, DecksAndTheirCardsSurviveTheScreenFile)
{
    ScreenBuilder b;
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(b, 3, 4, cards);
    box_member_list(box)->options = DECK_NO_TABS;
    int rc = 0;
    SCREEN_REC *read = screen_from_bytes(screen_file_bytes(b.screen()), &rc);
    ASSERT_NE(read, nullptr) << rc;
    ASSERT_NE(read->boxes, nullptr);
    DECK_LIST *d = box_member_list(read->boxes);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->options, DECK_NO_TABS);
    ASSERT_EQ(d->cards.size(), 3u);
    // The cards are compared by field number, since pointers differ after reading; this checks
    // their order as well.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d->cards[i]->owner->elements[0].field_no, cards[i]->elements[0].field_no);
    // The setting is back in the options, and no edit for it remains on the box that was read.
    EXPECT_EQ(edit_find(obj_ext_chain(read->boxes), TAB_WD_PROP), nullptr);
    EXPECT_NE(read->flags & SF_CONTAINERS, 0u);
    screen_free(read);
}

} // namespace
