/*
 * hidden_test.cpp - the hidden state of widgets: its two bits, the reads,
 * and what the platform layer and a deck are told.
 */
#include <vector>

#include "korv/wsrequests.h"
#include "korv/model/containers.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "model_fixture.h"
#include "screen_builder.h"

namespace {

constexpr uint8_t WT_CARD = 15;
constexpr int WS_CARD_HIDDEN = 5;

// One call of the platform hook; its third argument is not kept.
struct Notice {
    int request;
    int value;
};
// The hook below captures nothing and reaches the list through this function. The list outlives a
// single test, so SetUp empties it.
std::vector<Notice> &notices()
{
    static std::vector<Notice> n;
    return n;
}

class HiddenState : public ModelTest {
  protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        notices().clear();
        // Stands in for the platform layer: it records the request and value and answers 0.
        foundation_cells().ws_hook = [](int request, int value, void *) {
            notices().push_back({request, value});
            return 0;
        };
    }
};

// The setter answers the state from before the call, and a value outside 0 to 2 changes nothing.
// Here 2 answers 0, the reads with -1 and 7 answer 2, the first 1 answers 2 and the second 1
// answers 1. Just the two real changes send a notice.
TEST_F(HiddenState, StatesReadsAndNotices)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 1, 4, "w");
    EXPECT_EQ(obj_hidden_state_set(w, 2), 0);
    EXPECT_EQ(w->ext_bits & (HIDDEN | HIDDEN_SECOND), HIDDEN | HIDDEN_SECOND);
    EXPECT_EQ(obj_hidden_state_set(w, -1), 2);
    EXPECT_EQ(obj_hidden_state_set(w, 7), 2); /* only reads */
    EXPECT_EQ(obj_hidden_state_set(w, 1), 2);
    EXPECT_EQ(obj_hidden_state_set(w, 1), 1); /* no change, no notice */
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0].request, WSR_WIDGET_HIDDEN);
    // The value sent is not the state itself: going to state 2 sent 0, going to state 1 sends 1.
    EXPECT_EQ(notices()[0].value, 0);
    EXPECT_EQ(notices()[1].value, 1);
    EXPECT_NE(b.screen()->flags & SF_FIELDS_CHANGED, 0u);
    /* the second bit alone still reads as the second state */
    w->ext_bits = HIDDEN_SECOND;
    EXPECT_EQ(obj_hidden_state_set(w, -1), 2);

    /* in design mode the bits change quietly */
    b.screen()->flags |= SF_DESIGN_MODE;
    // The old state is still answered and the bits are cleared, but the count of notices stays at
    // two.
    EXPECT_EQ(obj_hidden_state_set(w, 0), 2);
    EXPECT_EQ(notices().size(), 2u);
}

/* A grid column that changes state has its grid laid out again (through
   the grid layer's cells, faked here); other widgets and design mode do
   not. */
TEST_F(HiddenState, AGridColumnReLaysItsGrid)
{
    // Static because the fakes below are lambdas without captures; both are set anew in this run.
    static WIDGET_REC *column;
    static std::vector<WIDGET_REC *> relaid;
    relaid.clear();
    ScreenBuilder b;
    column = b.widget(1, 1, 4, "column");
    WIDGET_REC *plain = b.widget(2, 1, 4, "plain");
    // The cells are shared by the whole program, so they are copied before two of them are
    // replaced and put back at the end.
    FieldSetCells saved = fieldset_cells();
    fieldset_cells().is_grid_column = [](WIDGET_REC *w) { return w == column ? 1 : 0; };
    fieldset_cells().grid_relayout = [](WIDGET_REC *w) { relaid.push_back(w); };
    // The cases run in order on the same widgets, so each starts from the state the one before
    // left. The column goes 0, 1, 1, 2, 0 and then 1 in design mode. That last step is a real
    // change, so its missing relayout is due to design mode alone.
    struct Case {
        WIDGET_REC *widget;
        int state;
        bool design;
        size_t relayouts;
    } cases[] = {
        {column, 1, false, 1},
        {column, 1, false, 0}, /* no change */
        {column, 2, false, 1},
        {column, 0, false, 1},
        {plain, 1, false, 0},
        {column, 1, true, 0},
    };
    for (const Case &c : cases) {
        // Emptied for each case, so the size counts the relayouts of one call.
        relaid.clear();
        if (c.design)
            b.screen()->flags |= SF_DESIGN_MODE;
        obj_hidden_state_set(c.widget, c.state);
        // Taken off again so that the next case starts outside design mode.
        b.screen()->flags &= ~SF_DESIGN_MODE;
        ASSERT_EQ(relaid.size(), c.relayouts) << (c.widget == column ? "column" : "plain") << " to " << c.state;
        if (c.relayouts) {
            EXPECT_EQ(relaid[0], column);
        }
    }
    fieldset_cells() = saved;
}

TEST_F(HiddenState, CardsNeedTheirCardFormAndLayTheirDeckOut)
{
    ScreenBuilder b;
    // A card that was attached to no deck: the call answers 0 and the hidden bit stays clear.
    WIDGET_REC *loose = b.widget(1, 1, 4, "card");
    loose->widget_type = WT_CARD;
    EXPECT_EQ(obj_hidden_state_set(loose, 1), 0);
    EXPECT_EQ(loose->ext_bits & HIDDEN, 0);
    /* a deck of two cards: hiding the topmost one brings up the other and
       takes the hidden card's tab away */
    BOX_REC *box = b.box(3, 0, 10, 19);
    box->box_flags = BX_CONTAINER;
    WIDGET_REC *first = b.widget(4, 1, 4, "first");
    WIDGET_REC *second = b.widget(4, 1, 4, "second");
    first->widget_type = second->widget_type = WT_CARD;
    // The answer is the card's place in the deck, 0 for the first and 1 for the second; the checks
    // on d->current below use the same numbering.
    ASSERT_EQ(card_attach(box, first, -1), 0);
    ASSERT_EQ(card_attach(box, second, -1), 1);
    container_layout(box);
    DECK_LIST *d = box_member_list(box);
    ASSERT_EQ(d->current, 0);
    ASSERT_EQ(container_link_find(first)->tab_position, 0);
    // Forgets what building and laying out the deck sent, so the search below sees the notices of
    // hiding the card and no others.
    notices().clear();
    EXPECT_EQ(obj_hidden_state_set(first, 1), 0);
    EXPECT_NE(first->ext_bits & HIDDEN, 0);
    EXPECT_EQ(d->current, 1);
    EXPECT_EQ(container_link_find(first)->tab_position, -1);
    // With the first card's tab gone, the second moves up from place to place: its tab position is
    // now 0 although it is still card 1 of the deck.
    EXPECT_EQ(container_link_find(second)->tab_position, 0);
    // The notice about the lost tab may stand anywhere among those sent, while the one about the
    // hidden card has to be the last.
    bool tab_gone = false;
    for (const Notice &n : notices())
        tab_gone = tab_gone || (n.request == WSR_CONTAINER && n.value == CARD_TAB_GONE);
    EXPECT_TRUE(tab_gone);
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices().back().request, WSR_CONTAINER);
    EXPECT_EQ(notices().back().value, WS_CARD_HIDDEN);
}

// For a box the hidden bits share box_flags with the kind of box, so a change must leave BX_CHART
// standing. As with widgets, the old state is answered, -1 just reads and a repeated state sends
// nothing.
TEST_F(HiddenState, GroupWidgetsKeepTheStateInTheirFlags)
{
    ScreenBuilder b;
    BOX_REC *box = b.box(1, 1, 4, 10);
    box->box_flags = BX_CHART;
    notices().clear();
    EXPECT_EQ(box_hidden_state_set(box, 1), 0);
    EXPECT_EQ(box->box_flags, uint32_t{BX_CHART} | HIDDEN);
    EXPECT_EQ(box_hidden_state_set(box, -1), 1);
    EXPECT_EQ(box_hidden_state_set(box, 2), 1);
    EXPECT_EQ(box_hidden_state_set(box, 2), 2); /* no change, no notice */
    // The changes 0 to 1 and 1 to 2 were told; the read and the repeated 2 were not.
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0].request, WSR_GROUP_ATTR_16);
    EXPECT_EQ(box_hidden_state_set(box, 0), 2);
    EXPECT_EQ(box->box_flags, uint32_t{BX_CHART});
}

} // namespace

/* A field's widget by its number on the current screen. */
TEST_F(HiddenState, AFieldsWidgetByItsNumber)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 1, 4, "w", 2);
    // Fields are looked up by number on the current screen, so the test puts its own there and
    // restores the former one at the end.
    SCREEN_REC *before = model().current_screen;
    model().current_screen = b.screen();
    // Any element's number leads to the whole widget: the state is set through the second element
    // and read back through the first.
    EXPECT_EQ(field_hidden_state_set(w->elements[1].field_no, 1), 0);
    EXPECT_EQ(obj_hidden_state_set(w, -1), 1);
    EXPECT_EQ(field_hidden_state_set(w->elements[0].field_no, -1), 1);
    // Field numbers run from 1 to field_count, so 0 and field_count + 1 both answer -1.
    EXPECT_EQ(field_hidden_state_set(0, 1), -1);
    EXPECT_EQ(field_hidden_state_set(b.screen()->field_count + 1, 1), -1);
    model().current_screen = before;
}

/* Sized to fit: the edit holding "1", on labels, buttons, regions and
   grid areas only. */
TEST_F(HiddenState, SizeToFitOnTheObjectsThatHaveIt)
{
    // The number of the edit that holds the setting as text.
    constexpr int SIZE_TO_FIT = 102;
    ScreenBuilder b;
    WIDGET_REC *push = b.widget(1, 1, 4, "push");
    push->widget_type = 4;
    WIDGET_REC *text = b.widget(2, 1, 4, "text");
    WIDGET_REC *off = b.widget(3, 1, 4, "off");
    off->widget_type = 7;
    REGION_REC *r = b.region(5, 1, "label");
    BOX_REC *grid = b.box(6, 1, 9, 20);
    // This bit makes the box a grid area. The box named line goes without it and so answers 0,
    // although it carries the same edit.
    grid->box_flags |= 0x40;
    BOX_REC *line = b.box(10, 1, 10, 20);
    // The casts to void * give the braced list one element type, which the loop needs for objects
    // of different kinds.
    for (void *o : {static_cast<void *>(push), static_cast<void *>(text), static_cast<void *>(r),
                    static_cast<void *>(grid), static_cast<void *>(line)})
        b.edit(o, SIZE_TO_FIT, "1");
    // Having the edit is not enough: its text "0" answers as not set.
    b.edit(off, SIZE_TO_FIT, "0");
    EXPECT_EQ(obj_size_to_fit(OBJ_WIDGET, push), 1);
    EXPECT_EQ(obj_size_to_fit(OBJ_WIDGET, text), 0) << "a text field cannot have it";
    EXPECT_EQ(obj_size_to_fit(OBJ_WIDGET, off), 0);
    EXPECT_EQ(obj_size_to_fit(OBJ_REGION, r), 1);
    EXPECT_EQ(obj_size_to_fit(OBJ_BOX, grid), 1);
    EXPECT_EQ(obj_size_to_fit(OBJ_BOX, line), 0) << "only a grid area of the boxes";
    EXPECT_EQ(obj_size_to_fit(OBJ_WIDGET, nullptr), 0);
}
