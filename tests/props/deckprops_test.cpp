/*
 * deckprops_test.cpp - the card an object lies on and a deck's cards as
 * properties: membership sets and their refusals, the topmost card, the
 * card count, concealed tabs and the members of a card.
 */
#include <vector>

#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

// Sets and reads card and deck properties by object id, then compares the answers with the deck
// list and card links the model keeps. Apart from the test with a card of another screen, the
// tests start from deck(), which attaches the cards and then lays the box out. Properties name
// cards by object id and count from 1, while the deck list's own indexes count from 0, so the two
// sides of a check often differ by one. Changing the topmost card also touches the screen's
// current field, and moving a card sends a notice through a hook.
enum { P_MEMBER = 128, P_CONCEAL_TABS = 129, P_NUMBER_OF_CARDS = 405, P_TOPMOST_CARD = 406, P_DECK = 408, P_CARD_NUMBER = 360,
       P_CARD = 409 };

class DeckPropsTest : public PropsTest {
  protected:
    /* A deck over rows 2-12, columns 0-39, with `n` cards. */
    BOX_REC *deck(int n, std::vector<WIDGET_REC *> &cards, int left = 0, int right = 39)
    {
        BOX_REC *box = builder->box(2, left, 12, right);
        box->box_flags = BX_CONTAINER;
        for (int i = 0; i < n; ++i) {
            WIDGET_REC *w = builder->widget(3, left + 1, 6);
            w->widget_type = WT_CONTAINER;
            // Position -1 appends, and the call returns the card's index from 0, so cards[i] is
            // also the card at index i of the deck. This is an EXPECT because gtest's ASSERT
            // macros return without a value and cannot be used in a function that returns a
            // pointer.
            EXPECT_EQ(card_attach(box, w, -1), i);
            cards.push_back(w);
        }
        // Runs once, after the last card is attached, so that the layout covers the whole deck.
        container_layout(box);
        return box;
    }
};

TEST_F(DeckPropsTest, CardOfObjectsIsSetInsideTheCardOnly)
{
    std::vector<WIDGET_REC *> cards;
    deck(2, cards);
    WIDGET_REC *field = builder->widget(5, 2, 8);
    REGION_REC *text = builder->region(6, 2, "label");
    BOX_REC *line = builder->box(8, 1, 8, 30);
    WIDGET_REC *outside = builder->widget(5, 35, 10); /* ends past column 39 */
    int card1 = id_of(cards[1]);
    // A widget, a region and a box go through the same steps, so membership must work for all
    // three record types.
    for (void *object : std::vector<void *>{field, text, line}) {
        int oid = id_of(object);
        // The object already lies within the deck's rows and columns, yet the answer is 0:
        // position alone makes nothing a member, only the set does.
        EXPECT_EQ(sm_prop_get_int(oid, P_CARD), 0);
        ASSERT_EQ(sm_prop_set_int(oid, P_CARD, card1), 0);
        EXPECT_EQ(sm_prop_get_int(oid, P_CARD), card1);
        // Stops the test here on null, since the next line dereferences the result.
        ASSERT_NE(container_of_object(object), nullptr);
        EXPECT_EQ(container_of_object(object)->owner, cards[1]);
    }
    // Ten characters from column 35 reach column 44, five past the deck's right edge, so the set
    // is refused and no link is made.
    EXPECT_EQ(sm_prop_set_int(id_of(outside), P_CARD, card1), PR_E_PROP_VAL);
    EXPECT_EQ(container_of_object(outside), nullptr);
    /* only tab cards take members; tab cards are no members */
    EXPECT_EQ(sm_prop_set_int(id_of(field), P_CARD, id_of(outside)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(id_of(cards[0]), P_CARD, card1), PR_E_NO_SET);
    /* 0 detaches */
    ASSERT_EQ(sm_prop_set_int(id_of(text), P_CARD, 0), 0);
    EXPECT_EQ(container_of_object(text), nullptr);
    // Three objects were attached and the region was detached again, which leaves the field and
    // the line.
    EXPECT_EQ(container_link_find(cards[1])->members.size(), 2u);
}

TEST_F(DeckPropsTest, CardOfAnotherScreenIsRefused)
{
    ScreenBuilder other;
    BOX_REC *box = other.box(0, 0, 10, 40);
    box->box_flags = BX_CONTAINER;
    WIDGET_REC *card = other.widget(1, 1, 5);
    card->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(box, card, 0), 0);
    WIDGET_REC *field = builder->widget(5, 2, 8);
    // By position alone the field at row 5, column 2 would fit the other box, which spans rows
    // 0-10 and columns 0-40. The refusal therefore comes from the card being on a different
    // screen.
    EXPECT_EQ(sm_prop_set_int(id_of(field), P_CARD, sm_prop_objid_of(PROP_SPACE_API, card)), PR_E_BEYOND_SCREEN);
}

TEST_F(DeckPropsTest, TopmostCardAndCardCount)
{
    std::vector<WIDGET_REC *> cards, others;
    BOX_REC *box = deck(3, cards);
    // A second deck on the same screen, to the right of the first, supplies a genuine card that
    // belongs to the wrong deck.
    deck(1, others, 50, 70);
    int did = id_of(box);
    EXPECT_EQ(sm_prop_get_int(did, P_NUMBER_OF_CARDS), 3);
    EXPECT_EQ(sm_prop_get_int(did, P_TOPMOST_CARD), id_of(cards[0]));
    ASSERT_EQ(sm_prop_set_int(did, P_TOPMOST_CARD, id_of(cards[2])), 0);
    // The property takes the card's id, but the list stores its index: the third card gives 2.
    EXPECT_EQ(box_member_list(box)->current, 2);
    EXPECT_EQ(sm_prop_get_int(did, P_TOPMOST_CARD), id_of(cards[2]));
    /* another deck's card, a hidden card, a plain widget: refused, unchanged */
    cards[1]->ext_bits |= HIDDEN;
    // The three refusals share one error code, so a caller cannot tell from it which rule was
    // broken.
    for (void *w : std::vector<void *>{others[0], cards[1], builder->widget(20, 1, 3)})
        EXPECT_EQ(sm_prop_set_int(did, P_TOPMOST_CARD, id_of(w)), PR_E_OBJ_TYPE);
    EXPECT_EQ(box_member_list(box)->current, 2);
    /* a box that is no deck */
    BOX_REC *plain = builder->box(14, 0, 16, 10);
    plain->box_flags = BX_CONTAINER;
    // The container flag does not make a deck by itself. No card was attached here, so the count
    // is an error and not 0.
    EXPECT_EQ(sm_prop_get_int(id_of(plain), P_NUMBER_OF_CARDS), PR_E_OBJ_TYPE);
}

TEST_F(DeckPropsTest, CursorLeavesACardThatGoesUnder)
{
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(3, cards);
    WIDGET_REC *field = builder->widget(5, 2, 8);
    WIDGET_REC *free_field = builder->widget(20, 2, 8);
    // Ties the field to the first card, which is the topmost one at the start; free_field at row
    // 20 lies below the deck and stays on no card.
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, field), 0);
    SCREEN_REC *s = builder->screen();
    /* a field on no card stays current */
    s->cur_field = &free_field->elements[0];
    ASSERT_EQ(sm_prop_set_int(id_of(box), P_TOPMOST_CARD, id_of(cards[1])), 0);
    EXPECT_EQ(s->cur_field, &free_field->elements[0]);
    /* a field on the card that went under moves to the new card's tab */
    ASSERT_EQ(sm_prop_set_int(id_of(box), P_TOPMOST_CARD, id_of(cards[0])), 0);
    // The first card had to come back on top before this line, because the step above left the
    // second one there. Only then does the next set push the card holding the cursor under.
    s->cur_field = &field->elements[0];
    ASSERT_EQ(sm_prop_set_int(id_of(box), P_TOPMOST_CARD, id_of(cards[2])), 0);
    // A card's tab is the first element of the card's own widget, so that is where the cursor
    // lands.
    EXPECT_EQ(s->cur_field, &cards[2]->elements[0]);
    /* with concealed tabs to no field */
    ASSERT_EQ(sm_prop_set_int(id_of(box), P_TOPMOST_CARD, id_of(cards[0])), 0);
    s->cur_field = &field->elements[0];
    // The option bit is set directly in the list, not through P_CONCEAL_TABS, so this step depends
    // on the bit alone.
    box_member_list(box)->options |= DECK_NO_TABS;
    ASSERT_EQ(sm_prop_set_int(id_of(box), P_TOPMOST_CARD, id_of(cards[1])), 0);
    EXPECT_EQ(s->cur_field, nullptr);
    // Losing the current field must not lose the current screen.
    EXPECT_EQ(model().current_screen, s);
}

TEST_F(DeckPropsTest, CardNumberMovesTheCardAndTheTopmostFollows)
{
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(3, cards);
    // Static so that the lambda can reach it without a capture, which keeps the lambda convertible
    // to a plain function pointer. It outlives the test body, hence the clear that follows.
    static std::vector<std::pair<int, void *>> told;
    told.clear();
    foundation_cells().ws_hook = [](int request, int value, void *data) {
        if (request == WSR_CONTAINER && value == CARD_TAB_RETOLD)
            told.push_back({value, static_cast<CARD_TAB_NOTICE *>(data)->card});
        return 0;
    };
    DECK_LIST *d = box_member_list(box);
    int cid = id_of(cards[0]);
    EXPECT_EQ(sm_prop_get_int(cid, P_CARD_NUMBER), 1);
    // With cards A, B, C, moving A to number 3 gives B, C, A: index 0 then holds B and index 2
    // holds A.
    ASSERT_EQ(sm_prop_set_int(cid, P_CARD_NUMBER, 3), 0);
    EXPECT_EQ(d->cards[2]->owner, cards[0]);
    EXPECT_EQ(d->cards[0]->owner, cards[1]);
    EXPECT_EQ(d->current, 2); /* the topmost card moved with it */
    EXPECT_EQ(sm_prop_get_int(cid, P_CARD_NUMBER), 3);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, cards[0]);
    // Once the notice has been given the retell bit must be clear again.
    EXPECT_EQ(container_link_find(cards[0])->options & CARD_RETELL, 0u);
    /* another card moved: the topmost index keeps naming the same card */
    ASSERT_EQ(sm_prop_set_int(id_of(cards[2]), P_CARD_NUMBER, 3), 0);
    // The order was B, C, A with A on top at index 2. Moving C to number 3 gives B, A, C, so the
    // index has to drop to 1 to keep naming A.
    EXPECT_EQ(d->cards[d->current]->owner, cards[0]);
    // Three cards allow the numbers 1 to 3; 4 and 0 lie just outside on either side.
    EXPECT_EQ(sm_prop_set_int(cid, P_CARD_NUMBER, 4), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(cid, P_CARD_NUMBER, 0), PR_E_RANGE);
    WIDGET_REC *loose = builder->widget(20, 1, 4);
    loose->widget_type = WT_CONTAINER;
    // Gives the widget a member list but no deck. It can hold members, yet it has no number among
    // cards, so the read below fails.
    ASSERT_NE(container_member_list_make(loose), nullptr);
    EXPECT_EQ(sm_prop_get_int(id_of(loose), P_CARD_NUMBER), PR_E_OBJ_TYPE);
}

TEST_F(DeckPropsTest, MembersOfDecksAndCardsByElement)
{
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(2, cards);
    WIDGET_REC *field = builder->widget(5, 2, 8);
    REGION_REC *text = builder->region(6, 2, "label");
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, field), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, text), 0);
    int did = id_of(box);
    EXPECT_EQ(sm_prop_get_m_int(did, P_MEMBER, 2), id_of(cards[1]));
    // The returned value is ignored here and the failure is read from sm_prop_error, which has to
    // be asked before another property call.
    sm_prop_get_m_int(did, P_MEMBER, 0);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJECT);
    int cid = id_of(cards[0]);
    EXPECT_EQ(sm_prop_get_m_int(cid, P_MEMBER, 1), id_of(field));
    EXPECT_EQ(sm_prop_get_m_int(cid, P_MEMBER, 2), id_of(text));
    sm_prop_get_m_int(cid, P_MEMBER, 3);
    // An element past the end of a card gives a different code from element 0 of a deck above.
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_int(cid, P_DECK), did);
    /* the member counts the property system reports */
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, cid, 0, P_MEMBER), 2);
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, did, 0, P_MEMBER), 2);
}

TEST_F(DeckPropsTest, ConcealingTabsLaysTheDeckOutAgain)
{
    std::vector<WIDGET_REC *> cards;
    BOX_REC *box = deck(2, cards);
    int did = id_of(box);
    EXPECT_EQ(sm_prop_get_int(did, P_CONCEAL_TABS), 0);
    ASSERT_EQ(sm_prop_set_int(did, P_CONCEAL_TABS, 1), 0);
    EXPECT_EQ(sm_prop_get_int(did, P_CONCEAL_TABS), 1);
    // A tab position of -1 means the card has no tab. The second card, which is not topmost, then
    // counts as hidden.
    EXPECT_EQ(container_link_find(cards[0])->tab_position, -1);
    EXPECT_EQ(container_hidden(cards[1]), 1);
    ASSERT_EQ(sm_prop_set_int(did, P_CONCEAL_TABS, 0), 0);
    // Showing the tabs again restores the positions, counted from 0, so the second card gets 1.
    EXPECT_EQ(container_link_find(cards[1])->tab_position, 1);
    /* the rows exist for decks only */
    box->box_flags = BX_BOX;
    // The cards are still attached; changing the box's flags is enough to make the property
    // unknown for it.
    EXPECT_EQ(sm_prop_set_int(did, P_CONCEAL_TABS, 1), PR_E_PROP);
}

} // namespace
