/*
 * cards_test.cpp - the model's decks as data entry and validation see them:
 * the card a widget lies on, the cards that show a tab, the first card of a
 * screen, raising a card and a card's member widgets.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cardjoin.h"
#include "inputstate.h"
#include "korv/executive/exec.h"
#include "korv/model.h"
#include "korv/executive/execinstall.h"
#include "korv/model/containers.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"
#include "valstate.h"

namespace {

// The tests share the model, the executive and validation state and the function cells in them, so
// the fixture resets all three around each test. Without this a screen or a hook from one test
// could still be seen by the next.
class CardJoin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        exec_reset();
        validation_state_reset();
    }
    void TearDown() override
    {
        // The model goes last here, after the two states that work on its objects.
        exec_reset();
        validation_state_reset();
        model_reset();
    }
};

TEST_F(CardJoin, CardsOfWidgetsSiblingsAndTheFirstCard)
{
    ScreenBuilder b;
    BOX_REC *deck = b.box(2, 0, 12, 40);
    deck->box_flags = BX_CONTAINER;
    std::vector<WIDGET_REC *> cards;
    for (int i = 0; i < 3; ++i) {
        WIDGET_REC *w = b.widget(3, 1, 5);
        w->widget_type = WT_CONTAINER;
        // With -1 as position the card goes to the end of the deck, and the answer is its index:
        // 0, 1 and 2 in turn.
        ASSERT_EQ(card_attach(deck, w, -1), i);
        cards.push_back(w);
    }
    // Hiding the middle card shows that the tab list skips a card rather than stopping at it.
    cards[1]->ext_bits |= HIDDEN;
    container_layout(deck);
    WIDGET_REC *field = b.widget(6, 2, 8);
    // On the same screen but attached to no card, this widget gives the null and zero answers
    // below.
    WIDGET_REC *loose = b.widget(20, 2, 8);
    REGION_REC *text = b.region(7, 2, "text");
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, field), 0);
    // Card 0 gets two members of different kinds, a widget and a text region. The member count at
    // the end of the test depends on the region being left out.
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, text), 0);

    EXPECT_EQ(card_of_widget(field), cards[0]);
    // A card counts as lying on itself for card_of_widget, but card_holding looks for a card
    // around it and finds none for a card directly in the deck.
    EXPECT_EQ(card_of_widget(cards[2]), cards[2]);
    EXPECT_EQ(card_of_widget(loose), nullptr);
    EXPECT_EQ(card_holding(field), cards[0]);
    EXPECT_EQ(card_holding(cards[2]), nullptr);

    /* the hidden card shows no tab */
    WIDGET_REC *shown[4] = {};
    // Three cards less the hidden one give 2, in deck order. Asking through card 0 lists the tabs
    // of its whole deck.
    ASSERT_EQ(card_tabs_shown(cards[0], shown, 4), 2);
    EXPECT_EQ(shown[0], cards[0]);
    EXPECT_EQ(shown[1], cards[2]);
    // The size of the array caps the answer: two tabs show, but with room for one the result is 1,
    // so callers may loop up to the returned count.
    EXPECT_EQ(card_tabs_shown(cards[0], shown, 1), 1);

    // Card 0 is current without having been raised, and the first card of the screen follows the
    // current card: after raising card 2 it is card 2.
    EXPECT_EQ(screen_first_card(b.screen()), cards[0]);
    card_path_raise(cards[2]);
    EXPECT_EQ(container_is_current(cards[2]), 1);
    EXPECT_EQ(container_is_current(cards[0]), 0);
    EXPECT_EQ(screen_first_card(b.screen()), cards[2]);
    // With this option set the screen has no first card, although card 2 was raised just before.
    box_member_list(deck)->options |= DECK_NO_TABS;
    EXPECT_EQ(screen_first_card(b.screen()), nullptr);

    /* only widgets are a card's members for validation */
    WIDGET_REC *members[4] = {};
    // Two members were attached to card 0, but one is returned, the field.
    ASSERT_EQ(card_members(cards[0], members, 4), 1);
    EXPECT_EQ(members[0], field);
    // A widget that is no card has no members, so the answer is 0 and not an error.
    EXPECT_EQ(card_members(loose, members, 4), 0);
}

TEST_F(CardJoin, EnteringLeavingAndDeckEventsReachTheCardFunctions)
{
    // Static storage lets the lambda below record calls without a capture. The list outlives the
    // test body, hence the clear before use.
    static std::vector<std::pair<WIDGET_REC *, int>> calls;
    calls.clear();
    container_cells().card_function = [](WIDGET_REC *card, int call, int) {
        calls.push_back({card, call});
        return 0;
    };
    ScreenBuilder b;
    model().current_screen = b.screen();
    BOX_REC *deck = b.box(2, 0, 12, 40);
    deck->box_flags = BX_CONTAINER;
    std::vector<WIDGET_REC *> cards;
    for (int i = 0; i < 2; ++i) {
        WIDGET_REC *w = b.widget(3, 1, 5);
        w->widget_type = WT_CONTAINER;
        ASSERT_EQ(card_attach(deck, w, -1), i);
        cards.push_back(w);
    }
    container_layout(deck);
    // Between them these two steps make exactly two calls for card 0, the expose first and the
    // entry second; card 1 is not called at all.
    EXPECT_EQ(screen_deck_events(b.screen(), 0), 0);
    EXPECT_EQ(card_path_enter(cards[0]), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(cards[0], int{CARD_CALL_EXPOSE}));
    EXPECT_EQ(calls[1], std::make_pair(cards[0], int{CARD_CALL_ENTRY}));
    /* the loop has card 0 entered; leaving for no card exits its deck */
    CURSOR_POS entered = screen_entered(b.screen());
    entered.card = cards[0];
    // The position was taken as a copy, so the changed card counts only once it is stored back on
    // the screen. card_path_leave is given no card and has to learn from there which one to exit.
    screen_entered_set(b.screen(), entered);
    calls.clear();
    EXPECT_EQ(card_path_leave(nullptr), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(cards[0], int{CARD_CALL_EXIT}));
    /* another screen's events are not run */
    ScreenBuilder other;
    calls.clear();
    // The current screen of the model is still the first one, so asking for this one answers 0 and
    // makes no calls.
    EXPECT_EQ(screen_deck_events(other.screen(), 0), 0);
    EXPECT_TRUE(calls.empty());
}

/* What the card functions tell the debugger, the Java hook and the
   installed-function bridge, in order. */
std::vector<std::string> &card_log()
{
    // One list for all the fakes below keeps the order between the different hooks, which is what
    // the test compares.
    static std::vector<std::string> log;
    return log;
}
// A zeroed row that the fake lookup hands out. Its address is not null, so the lookup counts as a
// hit and the call follows.
FNC_ENTRY card_row{};
// When not 0, the fake function moves the cursor to this field during the call. It is a global, so
// the test puts it back to 0 after use.
int card_moves_to = 0;

TEST_F(CardJoin, ACardFunctionTellsTheDebuggerAndJavaAroundTheCardsOwnFunction)
{
    ValidationCells &v = validation_state().cells;
    v.debugger = [](int cls, int event, void *, int) {
        card_log().push_back("debugger " + std::to_string(cls) + " " + std::to_string(event));
    };
    v.java_event = [](int request, void *object, int field, int reason, int) {
        // The ending " card" proves that the hook was handed the widget itself and not some other
        // object.
        card_log().push_back("java " + std::to_string(request) + " " + std::to_string(field) + " " +
                             std::to_string(reason) + (obj_kind(object) == OBJ_WIDGET ? " card" : " ?"));
        return 0;
    };
    v.func_lookup = [](int list, const char *name) -> FNC_ENTRY * {
        card_log().push_back("lookup " + std::to_string(list) + " " + name);
        return &card_row;
    };
    v.func_call = [](int type, FNC_ENTRY *, intptr_t, void *data) -> intptr_t {
        auto *r = static_cast<FIELD_CALL *>(data);
        // The braces hold field number, occurrence, context and object id. The context is the
        // reason passed in: 0x80 shows as 128 in {1 1 128 4711}.
        card_log().push_back("call " + std::to_string(type) + " {" + std::to_string(r->field_number) + " " +
                             std::to_string(r->occurrence) + " " + std::to_string(r->context) + " " +
                             std::to_string(r->object_id) + "}");
        if (card_moves_to)
            sm_gofield(card_moves_to);
        return 0;
    };
    // A fixed id makes the last number in the braces predictable.
    exec_cells().widget_objid = [](WIDGET_REC *) { return 4711; };

    ScreenBuilder b;
    WIDGET_REC *card = b.widget(3, 1, 5);
    card->widget_type = WT_CONTAINER;
    WIDGET_REC *plain = b.widget(4, 1, 5);
    plain->widget_type = WT_CONTAINER;
    // The third widget gives the cursor somewhere to go. Fields are numbered in order of creation,
    // so the card is 1, the plain one 2 and this one 3.
    b.widget(6, 1, 5);
    for (int edit : {105, 106, 107, 108})
        b.edit(card, edit, "cardfn" + std::to_string(edit));
    model().current_screen = b.screen();
    // The cursor needs a known starting place, since a move during the call is detected further
    // down.
    sm_gofield(1);

    struct Case {
        int call, reason;
        std::vector<std::string> log;
    };
    // The debugger is told first in all four cases. On entry and expose Java hears before the
    // card's own function, on exit and hide after it.
    const std::vector<Case> cases = {
        {CARD_CALL_ENTRY, 0x80,
         {"debugger 7 4", "java 15 1 128 card", "lookup 30 cardfn105", "call 30 {1 1 128 4711}"}},
        {CARD_CALL_EXPOSE, 0x100,
         {"debugger 7 6", "java 16 1 256 card", "lookup 30 cardfn108", "call 30 {1 1 256 4711}"}},
        {CARD_CALL_EXIT, 0x15,
         {"debugger 7 5", "lookup 30 cardfn106", "call 30 {1 1 21 4711}", "java 17 1 21 card"}},
        {CARD_CALL_HIDE, 5, {"debugger 7 7", "lookup 30 cardfn107", "call 30 {1 1 5 4711}", "java 18 1 5 card"}},
    };
    for (const Case &c : cases) {
        card_log().clear();
        EXPECT_EQ(card_function_run(card, c.call, c.reason), 0) << c.call;
        EXPECT_EQ(card_log(), c.log) << c.call;
    }
    /* A card without the edit still tells the debugger and Java. */
    card_log().clear();
    EXPECT_EQ(card_function_run(plain, CARD_CALL_ENTRY, 0x80), 0);
    EXPECT_EQ(card_log(), (std::vector<std::string>{"debugger 7 4", "java 15 2 128 card"}));
    /* A function that moves the cursor answers -1. */
    card_moves_to = 3;
    // The function takes the cursor from field 1 to field 3 while it runs.
    EXPECT_EQ(card_function_run(card, CARD_CALL_EXIT, 0x10), -1);
    card_moves_to = 0;
    // Nothing here has put the cursor back on field 1, so the 0 shows that a move during the call
    // counts, not where the cursor stands.
    EXPECT_EQ(card_function_run(card, CARD_CALL_EXIT, 0x10), 0);
}

TEST_F(CardJoin, TheDecksRunTheCardFunctionsThroughTheExecutive)
{
    // The real function replaces the recording lambda of the earlier test, which joins the
    // container code to the executive and on to the Java hook.
    container_cells().card_function = card_function_run;
    static std::vector<int> told;
    told.clear();
    validation_state().cells.java_event = [](int request, void *, int, int, int) {
        told.push_back(request);
        return 0;
    };
    ScreenBuilder b;
    model().current_screen = b.screen();
    BOX_REC *deck = b.box(2, 0, 12, 40);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *w = b.widget(3, 1, 5);
    w->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(deck, w, -1), 0);
    container_layout(deck);
    EXPECT_EQ(screen_deck_events(b.screen(), 0), 0);
    EXPECT_EQ(card_path_enter(w), 0);
    // Request 16 is the expose and 15 the entry, as in the table of the test before; the expose
    // comes first.
    EXPECT_EQ(told, (std::vector<int>{16, 15}));
    // The cell is emptied before the test ends, so decks handled afterwards no longer reach the
    // executive through it.
    container_cells().card_function = nullptr;
}

} // namespace
