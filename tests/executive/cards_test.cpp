/*
 * cards_test.cpp - the model's decks as data entry and validation see them:
 * the card a widget lies on, the cards that show a tab, the first card of a
 * screen, raising a card and a card's member widgets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "entrycells.h"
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

} // namespace
