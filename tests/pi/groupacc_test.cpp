#include <gtest/gtest.h>

#include "groupacc.h"
#include "korv/model/screen.h"
#include "screen_builder.h"

namespace {

TEST(Groups, KindsComeFromTheFirstFlagThatNamesOne)
{
    struct Case {
        uint32_t flags;
        int kind;
    } const cases[] = {
        {BX_BOX, GK_BOX},           {BX_BOX | BX_GRID, GK_BOX},        {BX_CHART | BX_GRID, GK_CHART},
        {BX_GRID, GK_GRID},         {BX_CONTAINER | BX_LAYOUT, GK_TAB_CARD}, {BX_LAYOUT, GK_FULL_WIDTH},
        {BX_VERTICAL, GK_VLINE},    {0, GK_HLINE},                     {BX_RUNTIME, GK_HLINE},
    };
    for (const Case &c : cases) {
        BOX_REC box{};
        box.box_flags = c.flags;
        EXPECT_EQ(sm_pi_group_kind_of(&box), c.kind) << c.flags;
    }
}

TEST(Groups, AScreensGroupsAreWalkedAndCounted)
{
    ScreenBuilder b;
    EXPECT_EQ(sm_pi_screen_group_count(b.screen()), 0);
    b.box(1, 1, 5, 20);
    b.box(6, 1, 6, 20);
    b.edit(b.screen()->boxes, 88, "double");
    EXPECT_EQ(sm_pi_screen_group_count(b.screen()), 2);
    int walked = 0;
    for (BOX_REC *g = sm_pi_screen_first_group(b.screen()); g; g = sm_pi_group_next(g))
        ++walked;
    EXPECT_EQ(walked, 2);
    EXPECT_NE(sm_pi_group_edit(b.screen()->boxes, 88), nullptr);
    EXPECT_EQ(sm_pi_group_edit(b.screen()->boxes->next, 88), nullptr);
    EXPECT_EQ(sm_pi_screen_group_count(nullptr), 0);
    EXPECT_EQ(sm_pi_group_next(nullptr), nullptr);
}

} // namespace
