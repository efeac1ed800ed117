/*
 * cards_test.cpp - the model's decks as data entry and validation see them:
 * the card a widget lies on, the cards that show a tab, the first card of a
 * screen, raising a card and a card's member widgets.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "entrycells.h"
#include "inputstate.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/model/containers.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "screen_builder.h"
#include "valstate.h"

namespace {

class CardJoin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        exec_reset();
        validation_state_reset();
        entry_cards_join();
    }
    void TearDown() override
    {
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
        ASSERT_EQ(card_attach(deck, w, -1), i);
        cards.push_back(w);
    }
    cards[1]->ext_bits |= HIDDEN;
    container_layout(deck);
    WIDGET_REC *field = b.widget(6, 2, 8);
    WIDGET_REC *loose = b.widget(20, 2, 8);
    REGION_REC *text = b.region(7, 2, "text");
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, field), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, text), 0);

    ServiceCells &sv = entry_cells().services;
    ASSERT_NE(sv.card_of, nullptr);
    EXPECT_EQ(sv.card_of(field), cards[0]);
    EXPECT_EQ(sv.card_of(cards[2]), cards[2]);
    EXPECT_EQ(sv.card_of(loose), nullptr);
    EXPECT_EQ(validation_state().cells.container_of(field), cards[0]);
    EXPECT_EQ(validation_state().cells.container_of(cards[2]), nullptr);

    /* the hidden card shows no tab */
    WIDGET_REC *shown[4] = {};
    ASSERT_EQ(sv.card_siblings(cards[0], shown, 4), 2);
    EXPECT_EQ(shown[0], cards[0]);
    EXPECT_EQ(shown[1], cards[2]);
    EXPECT_EQ(sv.card_siblings(cards[0], shown, 1), 1);

    EXPECT_EQ(sv.first_card(b.screen()), cards[0]);
    sv.card_raise(cards[2]);
    EXPECT_EQ(sv.card_is_current(cards[2]), 1);
    EXPECT_EQ(sv.card_is_current(cards[0]), 0);
    EXPECT_EQ(sv.first_card(b.screen()), cards[2]);
    box_member_list(deck)->options |= DECK_NO_TABS;
    EXPECT_EQ(sv.first_card(b.screen()), nullptr);

    /* only widgets are a card's members for validation */
    WIDGET_REC *members[4] = {};
    ASSERT_EQ(validation_state().cells.container_members(cards[0], members, 4), 1);
    EXPECT_EQ(members[0], field);
    EXPECT_EQ(validation_state().cells.container_members(loose, members, 4), 0);
}

TEST_F(CardJoin, EnteringLeavingAndDeckEventsReachTheCardFunctions)
{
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
    ServiceCells &sv = entry_cells().services;
    EXPECT_EQ(sv.group_box_events(b.screen(), 0), 0);
    EXPECT_EQ(sv.cards_activate(cards[0]), 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(cards[0], int{CARD_CALL_EXPOSE}));
    EXPECT_EQ(calls[1], std::make_pair(cards[0], int{CARD_CALL_ENTRY}));
    /* the loop has card 0 entered; leaving for no card exits its deck */
    CURSOR_POS entered = screen_entered(b.screen());
    entered.card = cards[0];
    screen_entered_set(b.screen(), entered);
    calls.clear();
    EXPECT_EQ(sv.cards_show_path(nullptr), 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(cards[0], int{CARD_CALL_EXIT}));
    /* another screen's events are not run */
    ScreenBuilder other;
    calls.clear();
    EXPECT_EQ(sv.group_box_events(other.screen(), 0), 0);
    EXPECT_TRUE(calls.empty());
}

} // namespace
