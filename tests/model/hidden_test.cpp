/*
 * hidden_test.cpp - the hidden state of widgets: its two bits, the reads,
 * and what the platform layer and a deck are told.
 */
#include <vector>

#include "korv/wsrequests.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "model_fixture.h"
#include "screen_builder.h"

namespace {

constexpr uint8_t WT_CARD = 15;

struct Notice {
    int request;
    int value;
};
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
        foundation_cells().ws_hook = [](int request, int value, void *) {
            notices().push_back({request, value});
            return 0;
        };
    }
};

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
    EXPECT_EQ(notices()[0].value, 0);
    EXPECT_EQ(notices()[1].value, 1);
    EXPECT_NE(b.screen()->flags & SF_FIELDS_CHANGED, 0u);
    /* the second bit alone still reads as the second state */
    w->ext_bits = HIDDEN_SECOND;
    EXPECT_EQ(obj_hidden_state_set(w, -1), 2);

    /* in design mode the bits change quietly */
    b.screen()->flags |= SF_DESIGN_MODE;
    EXPECT_EQ(obj_hidden_state_set(w, 0), 2);
    EXPECT_EQ(notices().size(), 2u);
}

TEST_F(HiddenState, CardsNeedTheirCardFormAndLayTheirDeckOut)
{
    ScreenBuilder b;
    WIDGET_REC *card = b.widget(1, 1, 4, "card");
    card->widget_type = WT_CARD;
    EXPECT_EQ(obj_hidden_state_set(card, 1), 0);
    EXPECT_EQ(card->ext_bits & HIDDEN, 0);
    static int layouts;
    layouts = 0;
    model().cells.containers_layout = [](SCREEN_REC *) { ++layouts; };
    ASSERT_NE(container_member_list_make(card), nullptr);
    EXPECT_EQ(obj_hidden_state_set(card, 1), 0);
    EXPECT_NE(card->ext_bits & HIDDEN, 0);
    EXPECT_EQ(layouts, 1);
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].request, WSR_CONTAINER);
}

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
    ASSERT_EQ(notices().size(), 2u);
    EXPECT_EQ(notices()[0].request, WSR_GROUP_ATTR_16);
    EXPECT_EQ(box_hidden_state_set(box, 0), 2);
    EXPECT_EQ(box->box_flags, uint32_t{BX_CHART});
}

} // namespace
