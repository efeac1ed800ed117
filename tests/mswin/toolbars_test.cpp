/*
 * toolbars_test.cpp - the state of toolbar names: made on demand, read
 * and set as properties, floated and docked, and the dock order.
 */
#include "barstate.h"
#include "korv/platformops.h"
#include "mswin_fixture.h"

namespace {

class ToolbarStates : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_bar_states_reset();
    }
    void TearDown() override
    {
        mw_bar_states_reset();
        MswinTest::TearDown();
    }
};

TEST_F(ToolbarStates, AnUnseenNameIsMadeDockedOnTopAndVisible)
{
    int32_t value = -1;
    EXPECT_EQ(sm_mw_toolbar_prop_get("never seen", PR_TOOLBAR_HIDDEN, &value), -18);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(sm_mw_toolbar_prop_get("never seen", PR_TOOLBAR_CURRENT_SITE, &value), -18);
    EXPECT_EQ(value, PV_TOOLBAR_TOP);
    EXPECT_EQ(sm_mw_toolbar_prop_get("never seen", PR_TOOLBAR_ALLOWED_SITES, &value), -18);
    EXPECT_EQ(value, PV_TOOLBAR_ALL);
    EXPECT_EQ(mw_bar_state("never seen"), mw_bar_state("never seen")) << "one record a name";
}

TEST_F(ToolbarStates, AnUnknownPropertyIsRefusedAndChangesNothing)
{
    int32_t value = 7;
    EXPECT_EQ(sm_mw_toolbar_prop_set("", 3231, &value), -2);
    EXPECT_EQ(sm_mw_toolbar_prop_get("", 3238, &value), -2);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(sm_mw_dispatch(PO_TOOLBAR_PROP_SET, 3240, &value), -2);
    value = 1;
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_PROP_SET, PR_TOOLBAR_SHOW_LABELS, &value), -18);
    MW_BAR_STATE *app = mw_bar_state("");
    EXPECT_TRUE(app->visibility & MW_BAR_LABELS);
    EXPECT_TRUE(app->changed) << "setting marks the record for the next layout";
    value = 0;
    ASSERT_EQ(sm_mw_dispatch(PO_TOOLBAR_PROP_GET, PR_TOOLBAR_SHOW_LABELS, &value), -18);
    EXPECT_EQ(value, 1);
}

TEST_F(ToolbarStates, FloatingForgetsTheDockTarget)
{
    sm_mw_toolbar_set_dock("edit", PV_TOOLBAR_LEFT, "file");
    MW_BAR_STATE *s = mw_bar_state("edit");
    EXPECT_EQ(s->site, PV_TOOLBAR_LEFT);
    EXPECT_STREQ(s->dock_target, "file");
    s->changed = 0;
    sm_mw_toolbar_set_float_pos("edit", 40, 50);
    EXPECT_EQ(s->site, PV_TOOLBAR_FLOAT);
    EXPECT_STREQ(s->dock_target, "");
    EXPECT_EQ(s->rect.left, 40);
    EXPECT_EQ(s->rect.top, 50);
    EXPECT_TRUE(s->changed);
    s->changed = 0;
    sm_mw_toolbar_set_visible("edit", 1);
    EXPECT_FALSE(s->changed) << "already visible";
    sm_mw_toolbar_set_visible("edit", 0);
    EXPECT_TRUE(s->visibility & MW_BAR_HIDDEN);
    EXPECT_TRUE(s->changed);
}

TEST_F(ToolbarStates, TheDockOrderFloatingTopBottomLeftRight)
{
    auto bar = [](int site, long left, long top, long right) {
        MW_BAR_STATE s{};
        s.site = site;
        s.rect = RECT{left, top, right, 0};
        return s;
    };
    MW_BAR_STATE floating = bar(PV_TOOLBAR_FLOAT, 0, 0, 0), top1 = bar(PV_TOOLBAR_TOP, 50, 0, 0),
                 top2 = bar(PV_TOOLBAR_TOP, 10, 30, 0), top0 = bar(PV_TOOLBAR_TOP, 90, 0, 0),
                 bottom_low = bar(PV_TOOLBAR_BOTTOM, 0, 500, 0), bottom_high = bar(PV_TOOLBAR_BOTTOM, 0, 470, 0),
                 left_in = bar(PV_TOOLBAR_LEFT, 0, 0, 30), left_out = bar(PV_TOOLBAR_LEFT, 0, 0, 60),
                 right_out = bar(PV_TOOLBAR_RIGHT, 0, 0, 800), right_in = bar(PV_TOOLBAR_RIGHT, 0, 0, 770),
                 last = bar(PV_TOOLBAR_TOP | PV_TOOLBAR_LAST, 0, 0, 0);
    struct Case {
        const MW_BAR_STATE *a, *b;
        int order;
    } const cases[] = {
        {&floating, &top1, -1},     {&top1, &top2, -1},          {&top1, &top0, -1},
        {&top2, &bottom_high, -1},  {&bottom_low, &bottom_high, -1}, {&bottom_high, &left_in, -1},
        {&left_in, &left_out, -1},  {&left_out, &right_out, -1}, {&right_out, &right_in, -1},
        {&right_in, &last, -1},     {&floating, &floating, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mw_bar_compare(c.a, c.b), c.order) << c.a->site << " " << c.b->site;
        EXPECT_EQ(mw_bar_compare(c.b, c.a), -c.order) << "the other way round";
    }
    EXPECT_EQ(mw_bar_compare(&top1, nullptr), 0) << "a toolbar without a record sorts equal";
}

} // namespace
