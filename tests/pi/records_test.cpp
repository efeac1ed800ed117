/*
 * Checks the records that tie model widgets and their elements to platform windows. A widget
 * record is made first and hangs on its widget; opening an element then fills its slot in that
 * record, asks the platform for an element record and after that for a window. Closing runs the
 * other way, window before record. The recording platform keeps the list of operations, so the
 * tests compare both what was asked for and in which order, including when the platform refuses.
 */
#include <vector>

#include "korv/model/addin.h"
#include "korv/model/objects.h"
#include "korv/platformops.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "screen_builder.h"

namespace {

class Records : public PiTest {
  protected:
    /* A platform record for each element the platform is asked to make. */
    void SetUp() override
    {
        PiTest::SetUp();
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            // The element's own address serves as its platform record: nothing is allocated, and a
            // slot that has a record can be told from one without by a pointer that is not null.
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
    }
};

TEST_F(Records, TheChainHoldsRecordsByTag)
{
    // The chain only links blocks it is given and never frees them, which is why they can live on
    // the stack here. The tags 4 and 9 are the search keys.
    EXT_BLOCK a{4, nullptr}, b{9, nullptr};
    EXT_BLOCK *head = nullptr;
    pi_chain_insert(&head, &a);
    pi_chain_insert(&head, &b);
    EXPECT_EQ(pi_chain_find(head, 4), &a);
    EXPECT_EQ(pi_chain_find(head, 9), &b);
    EXPECT_EQ(pi_chain_find(head, 5), nullptr);
    pi_chain_unlink(&head, &a);
    EXPECT_EQ(pi_chain_find(head, 4), nullptr);
    pi_chain_unlink(&head, &a);
    EXPECT_EQ(head, &b) << "unlinking a record not in the chain does nothing";
}

// A list box shows all its elements in one window, so only the first element reaches the platform.
// The other four still get their field, because the rest of the code finds a field through its
// slot, but their platform pointer stays null.
TEST_F(Records, AListBoxOfFiveElementsGetsOneWindow)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "list", 5);
    w->widget_type = 9;
    PI_WIDGET *pw = sm_pi_widget_new(nullptr, w, 1);
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(sm_pi_record_of(PI_OBJ_WIDGET, w), pw);
    EXPECT_EQ(pw->kind, PK_LIST_BOX);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(sm_pi_element_open(&w->elements[i]), 0) << i;
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_ELEMENT_RECORD, PO_ELEMENT_WINDOW}));
    // The window request carries the element's slot as its data and the platform kind as its
    // value.
    EXPECT_EQ(platform->calls[1].data, &pw->elements[0]);
    EXPECT_EQ(platform->calls[1].value, PK_LIST_BOX);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(pw->elements[i].field, &w->elements[i]) << "a record without a window";
        EXPECT_EQ(pw->elements[i].platform, nullptr);
    }
    // An element slot lies inside its widget's record, so looking up the slot yields the widget
    // record and not a record of its own.
    EXPECT_EQ(sm_pi_record_of(PI_OBJ_ELEMENT, &pw->elements[3]), pw);
    platform->clear();
    sm_pi_widget_free(pw);
    // Freed without closing its elements, the widget gives back the one platform record it had and
    // asks for no window to be destroyed. It also takes itself off the widget, so the lookup finds
    // nothing afterwards.
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_ELEMENT_RECORD_FREE});
    EXPECT_EQ(sm_pi_widget_of(w), nullptr);
}

// Type 15 maps to no window. Opening still succeeds and notes the kind, while open, close and free
// all pass without a single platform call.
TEST_F(Records, AnElementWithoutAWindowNeverReachesThePlatform)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "card");
    w->widget_type = 15;
    PI_WIDGET *pw = sm_pi_widget_new(nullptr, w, 0);
    ASSERT_EQ(sm_pi_element_open(&w->elements[0]), 0);
    EXPECT_EQ(pw->elements[0].kind, PK_NO_WINDOW);
    sm_pi_element_close(&w->elements[0], 0);
    sm_pi_widget_free(pw);
    EXPECT_TRUE(platform->calls.empty());
}

// The record is made before the window, so a refused window has to give the record back and empty
// the slot, or the field would seem open. When the record itself is refused there is nothing to
// give back and no window is asked for.
TEST_F(Records, ARefusedWindowLeavesNoRecord)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "text");
    w->widget_type = 2;
    PI_WIDGET *pw = sm_pi_widget_new(nullptr, w, 0);
    platform->answer(PO_ELEMENT_WINDOW, -1);
    EXPECT_EQ(sm_pi_element_open(&w->elements[0]), -1);
    EXPECT_EQ(pw->elements[0].field, nullptr);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_ELEMENT_RECORD, PO_ELEMENT_WINDOW, PO_ELEMENT_RECORD_FREE}));
    platform->clear();
    platform->answer(PO_ELEMENT_RECORD, -1);
    EXPECT_EQ(sm_pi_element_open(&w->elements[0]), -1);
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_ELEMENT_RECORD});
    sm_pi_widget_free(pw);
}

// PI_NOT_SERVED is not a failure like -1: the open returns 0 and both records stay. Closing sends
// the window destroy all the same, so the platform must accept it for an element that has no
// window of its own.
TEST_F(Records, AnElementDrawnByAnotherWindowKeepsItsRecord)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "column");
    w->widget_type = 2;
    PI_WIDGET *pw = sm_pi_widget_new(nullptr, w, 0);
    platform->answer(PO_ELEMENT_WINDOW, PI_NOT_SERVED);
    EXPECT_EQ(sm_pi_element_open(&w->elements[0]), 0);
    EXPECT_EQ(pw->elements[0].field, &w->elements[0]) << "clicks and keys still name its field";
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_ELEMENT_RECORD, PO_ELEMENT_WINDOW}));
    platform->clear();
    sm_pi_element_close(&w->elements[0], 0);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_ELEMENT_WINDOW_DESTROY, PO_ELEMENT_RECORD_FREE}));
    sm_pi_widget_free(pw);
}

TEST_F(Records, ClosingAnElementDestroysItsWindowThenItsRecord)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "button");
    w->widget_type = 4;
    PI_WIDGET *pw = sm_pi_widget_new(nullptr, w, 0);
    ASSERT_EQ(sm_pi_element_open(&w->elements[0]), 0);
    platform->clear();
    sm_pi_element_close(&w->elements[0], 1);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_ELEMENT_WINDOW_DESTROY, PO_ELEMENT_RECORD_FREE}));
    EXPECT_EQ(platform->calls[0].value, 1) << "the keep flag travels";
    // The slot is part of the widget record and outlives the element: closing empties its field
    // but leaves its link to the widget.
    EXPECT_EQ(pw->elements[0].field, nullptr);
    EXPECT_EQ(pw->elements[0].widget, pw);
    sm_pi_widget_free(pw);
}

// One widget changes its type from row to row, so the kind has to be worked out from the present
// type at each call. Types 10 and 11 share the slider, and 13 gives PK_NONE, which is a different
// answer from the PK_NO_WINDOW of 15 and 21.
TEST_F(Records, WidgetTypesMapOntoPlatformKinds)
{
    struct Case {
        int type;
        int kind;
    } const cases[] = {{1, PK_STATIC_TEXT}, {2, PK_SINGLE_LINE}, {3, PK_MULTI_LINE},  {4, PK_PUSH_BUTTON},
                       {5, PK_TOGGLE_BUTTON}, {6, PK_RADIO_BUTTON}, {7, PK_CHECK_BOX}, {8, PK_OPTION_MENU},
                       {9, PK_LIST_BOX}, {10, PK_SLIDER},         {11, PK_SLIDER},    {12, PK_COMBO_BOX},
                       {15, PK_NO_WINDOW}, {20, PK_ACTIVEX},      {21, PK_NO_WINDOW}, {13, PK_NONE}};
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "w");
    for (const Case &c : cases) {
        w->widget_type = static_cast<uint8_t>(c.type);
        EXPECT_EQ(sm_pi_widget_platform_kind(w), c.kind) << c.type;
    }
}

TEST_F(Records, DrawnButtonsAndHiddenWidgetsChangeTheirKind)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 8, "w");
    w->widget_type = 4;
    ASSERT_EQ(addin_prop_set(&w->h.extensions, 152, 1, nullptr), 0);
    EXPECT_EQ(sm_pi_widget_platform_kind(w), PK_PICTURE_BUTTON);
    w->widget_type = 1;
    EXPECT_EQ(sm_pi_widget_platform_kind(w), PK_PICTURE_LABEL);
    // Property 152 is still set at this point, so the hidden state is shown to win over the
    // picture kind.
    obj_hidden_state_set(w, 2);
    EXPECT_EQ(sm_pi_widget_platform_kind(w), PK_NO_WINDOW);
}

} // namespace
