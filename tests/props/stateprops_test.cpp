/*
 * stateprops_test.cpp - the hidden state of widgets and the selected state
 * of selection widgets' occurrences.
 */
#include <vector>

#include "korv/wsrequests.h"
#include "korv/bitop.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "props_fixture.h"

namespace {

// Covers two properties that are kept as bits: hidden, on widgets and boxes, with a second state
// that can be left in design mode alone, and selected, on the occurrences of selection widgets.
// Values go in and come out through the property calls, and the tests also look at the flag words
// and at the notices sent to the window system. SetUp installs the recording hook before a test
// builds its widgets, so a test that counts notices has to allow for those sent while building.
enum { P_HIDDEN = 123, P_SELECTED = 125 };
constexpr int WT_PUSH = 4, WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7, WT_LINK = 21;

// Keeps the object's address as well, so a test can check which widget or box a notice is about.
struct Notice {
    int request;
    int value;
    void *object;
};
std::vector<Notice> &notices()
{
    static std::vector<Notice> n;
    return n;
}

class StatePropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        notices().clear();
        foundation_cells().ws_hook = [](int request, int value, void *object) {
            notices().push_back({request, value, object});
            return 0;
        };
    }
};

// Hidden takes 0, 1 and 2. Value 1 sets the first bit alone; 2 is the second state, which refuses
// to go back to 0 unless the screen is in design mode.
TEST_F(StatePropsTest, HiddenStatesAndTheDesignersSecondState)
{
    WIDGET_REC *w = builder->widget(2, 1, 6, "w");
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_HIDDEN), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_HIDDEN, 1), 0);
    EXPECT_EQ(w->ext_bits & (HIDDEN | HIDDEN_SECOND), HIDDEN);
    // Hiding a widget also marks the screen as having changed fields.
    EXPECT_NE(builder->screen()->flags & SF_FIELDS_CHANGED, 0u);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].request, WSR_WIDGET_HIDDEN);
    // The notice carries the state before the change: going from 0 to 1 sends 0, and going from 1
    // to 2 sends 1.
    EXPECT_EQ(notices()[0].value, 0); /* it was shown */
    EXPECT_EQ(notices()[0].object, w);

    ASSERT_EQ(sm_prop_set_int(wid, P_HIDDEN, 2), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_HIDDEN), 2);
    EXPECT_EQ(notices().back().value, 1);
    EXPECT_EQ(sm_prop_set_int(wid, P_HIDDEN, 3), PR_E_PROP_VAL);
    /* only the designer takes a widget out of the second state */
    EXPECT_EQ(sm_prop_set_int(wid, P_HIDDEN, 0), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(wid, P_HIDDEN), 2);
    // The same set to 0 that was refused above is accepted once this flag is on.
    builder->screen()->flags |= SF_DESIGN_MODE;
    size_t before = notices().size();
    ASSERT_EQ(sm_prop_set_int(wid, P_HIDDEN, 0), 0);
    EXPECT_EQ(w->ext_bits & (HIDDEN | HIDDEN_SECOND), 0);
    EXPECT_EQ(notices().size(), before); /* no notices in design mode */

    WIDGET_REC *link = builder->widget(4, 1, 6, "l");
    link->widget_type = WT_LINK;
    // A link widget doesn't have the property, so the get gives an error code and not 0.
    EXPECT_EQ(sm_prop_get_int(id_of(link), P_HIDDEN), PR_E_PROP);
}

// Boxes follow the same three states, with the bits in box_flags, where they sit beside the bits
// for the kind of box.
TEST_F(StatePropsTest, HiddenStatesOfGroupWidgets)
{
    BOX_REC *box = builder->box(2, 1, 6, 20);
    box->box_flags = BX_BOX;
    int bid = id_of(box);
    // Drops whatever was sent while the box was built, so the counts below start from zero.
    notices().clear();
    EXPECT_EQ(sm_prop_get_int(bid, P_HIDDEN), 0);
    ASSERT_EQ(sm_prop_set_int(bid, P_HIDDEN, 1), 0);
    EXPECT_EQ(box->box_flags & (HIDDEN | HIDDEN_SECOND), uint32_t{HIDDEN});
    // The change must leave the other bits alone: losing this one would change the kind of the
    // box.
    EXPECT_EQ(box->box_flags & BX_BOX, uint32_t{BX_BOX});
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].request, WSR_GROUP_ATTR_16);
    EXPECT_EQ(notices()[0].object, box);
    ASSERT_EQ(sm_prop_set_int(bid, P_HIDDEN, 2), 0);
    EXPECT_EQ(sm_prop_set_int(bid, P_HIDDEN, 0), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(bid, P_HIDDEN, 5), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(bid, P_HIDDEN), 2);
    builder->screen()->flags |= SF_DESIGN_MODE;
    ASSERT_EQ(sm_prop_set_int(bid, P_HIDDEN, 0), 0);
    EXPECT_EQ(box->box_flags & (HIDDEN | HIDDEN_SECOND), 0u);
    // The two come from the sets to 1 and to 2; the two refused values sent nothing either.
    EXPECT_EQ(notices().size(), 2u); /* none in design mode */

    BOX_REC *area = builder->box(8, 0, 8, 79);
    // A layout box lacks the property, although it is the same record type as the box above.
    area->box_flags = BX_LAYOUT;
    EXPECT_EQ(sm_prop_get_int(id_of(area), P_HIDDEN), PR_E_PROP);
}

// Check boxes are independent: clearing occurrence 2 leaves occurrence 3 selected. Radio buttons
// exclude each other: selecting 2 clears 1, and clearing 2 directly is refused because none would
// be left.
TEST_F(StatePropsTest, SelectedOccurrencesOfCheckBoxesAndRadioButtons)
{
    WIDGET_REC *checks = builder->widget(2, 1, 4, "c", 3);
    checks->widget_type = WT_CHECK;
    int cid = id_of(checks);
    EXPECT_EQ(sm_prop_get_x_int(cid, 2, P_SELECTED), 0);
    ASSERT_EQ(sm_prop_set_x_int(cid, 2, P_SELECTED, 1), 0);
    ASSERT_EQ(sm_prop_set_x_int(cid, 3, P_SELECTED, 1), 0);
    EXPECT_EQ(sm_prop_get_x_int(cid, 2, P_SELECTED), 1);
    EXPECT_EQ(sm_prop_get_x_int(cid, 1, P_SELECTED), 0);
    /* an element item stands for the occurrence it shows */
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API | PROP_F_ELEMENT, cid, 3, P_SELECTED, 0), 1);
    ASSERT_EQ(sm_prop_set_x_int(cid, 2, P_SELECTED, 0), 0);
    EXPECT_EQ(sm_prop_get_x_int(cid, 2, P_SELECTED), 0);
    EXPECT_EQ(sm_prop_get_x_int(cid, 3, P_SELECTED), 1);

    /* exactly one radio button stays selected: it moves, it is not cleared */
    WIDGET_REC *radios = builder->widget(6, 1, 4, "r", 2);
    radios->widget_type = WT_RADIO;
    int rid = id_of(radios);
    ASSERT_EQ(sm_prop_set_x_int(rid, 1, P_SELECTED, 1), 0);
    ASSERT_EQ(sm_prop_set_x_int(rid, 2, P_SELECTED, 1), 0);
    EXPECT_EQ(sm_prop_get_x_int(rid, 1, P_SELECTED), 0);
    EXPECT_EQ(sm_prop_get_x_int(rid, 2, P_SELECTED), 1);
    EXPECT_EQ(sm_prop_set_x_int(rid, 2, P_SELECTED, 0), PR_E_PROP_VAL);
    // The refused clearing changed nothing, so the second button is still the selected one.
    EXPECT_EQ(sm_prop_get_x_int(rid, 2, P_SELECTED), 1);

    /* a toggle button selects; a plain field outside a group offers no
       choice to select; a push button has no selected state */
    WIDGET_REC *toggle = builder->widget(9, 1, 4, "t");
    toggle->widget_type = WT_TOGGLE;
    // The toggle has one occurrence, so the form without an item is enough to select it.
    ASSERT_EQ(sm_prop_set_int(id_of(toggle), P_SELECTED, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(toggle), P_SELECTED), 1);
    WIDGET_REC *plain = builder->widget(10, 1, 4, "p");
    EXPECT_EQ(sm_prop_set_int(id_of(plain), P_SELECTED, 1), PR_E_PROP_VAL);
    // A plain field can be read and answers 0, though it can't be selected; the push button below
    // fails already on the get.
    EXPECT_EQ(sm_prop_get_int(id_of(plain), P_SELECTED), 0);
    WIDGET_REC *button = builder->widget(11, 1, 4, "b");
    button->widget_type = WT_PUSH;
    EXPECT_EQ(sm_prop_get_int(id_of(button), P_SELECTED), PR_E_PROP);
}

} // namespace
