/*
 * Checks the calls that read a box record as a group: its kind, its place in the screen's list,
 * its edits, title, border style, cells and visibility. A test that needs a screen builds its own
 * with ScreenBuilder and works on the records hanging from it. Edits go in through the builder and
 * are read back through the sm_pi_ calls, while flags are written straight into the records.
 */
#include <gtest/gtest.h>

#include "groupacc.h"
#include "korv/model/screen.h"
#include "screen_builder.h"

namespace {

TEST(Groups, KindsComeFromTheFirstFlagThatNamesOne)
{
    // Rows with two flags fix the precedence: BX_BOX or BX_CHART together with BX_GRID wins over
    // the grid. Zero and BX_RUNTIME alone name no kind and fall to GK_HLINE.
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
    // The edit goes on the head of the list alone, so the failed lookup on its neighbour shows
    // that a group answers for its own edits.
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

TEST(Groups, BorderStylesAreLookedUpIgnoringCase)
{
    ScreenBuilder b;
    b.box(1, 1, 5, 20);
    BOX_REC *box = b.screen()->boxes;
    EXPECT_EQ(sm_pi_group_border_style(box), 11) << "no style name";
    struct Case {
        const char *name;
        int style;
    } const cases[] = {{"double", 21}, {"Etched In", 12}, {"SUNKEN", 26}, {"wavy", 11}};
    // The same box is edited in each round, so a later name has to win over the one before. An
    // unknown name gives 11, the same as no name.
    for (const Case &c : cases) {
        b.edit(box, LB_STYLE, c.name);
        EXPECT_EQ(sm_pi_group_border_style(box), c.style) << c.name;
    }
}

TEST(Groups, ABoxTitleItsAlignmentAndMnemonic)
{
    ScreenBuilder b;
    b.box(1, 1, 5, 20);
    BOX_REC *box = b.screen()->boxes;
    EXPECT_EQ(sm_pi_widget_icon_text(box), nullptr);
    EXPECT_EQ(sm_pi_widget_ext56(box), 0);
    b.edit(box, BOXLABEL, "Orders");
    b.edit(box, ACCEL, "\3");
    ASSERT_NE(sm_pi_widget_icon_text(box), nullptr);
    EXPECT_STREQ(sm_pi_widget_icon_text(box), "Orders");
    EXPECT_EQ(sm_pi_widget_ext56(box), 3);
    // With both bits set, 6 answers 1 like bit 2 alone, so bit 2 is looked at before bit 4.
    struct Case {
        uint32_t flags;
        int state;
    } const cases[] = {{0, 0}, {2, 1}, {4, 2}, {6, 1}};
    for (const Case &c : cases) {
        box->box_flags = BX_BOX | c.flags;
        EXPECT_EQ(sm_pi_object_state(box), c.state) << c.flags;
    }
    signed char cells[4] = {};
    ASSERT_EQ(sm_pi_group_cells(box, cells), 0);
    EXPECT_EQ(cells[0], box->top);
    EXPECT_EQ(cells[3], box->right);
}

TEST(Groups, ABoxIsHiddenByItsStateOrItsScreen)
{
    ScreenBuilder b;
    b.box(1, 1, 5, 20);
    BOX_REC *box = b.screen()->boxes;
    box->box_flags |= BX_RUNTIME;
    EXPECT_EQ(sm_pi_group_is_shown(box), 1) << "a box made at run time is shown";
    EXPECT_EQ(sm_pi_box_is_hidden(box), 0);
    box->box_flags |= HIDDEN;
    EXPECT_EQ(sm_pi_group_is_shown(box), 0);
    EXPECT_EQ(sm_pi_box_is_hidden(box), 1);
    // HIDDEN is taken off first, so the next hidden answer can come from the screen's attribute
    // alone.
    box->box_flags &= ~uint32_t{HIDDEN};
    b.screen()->attribute |= 8; /* the screen is hidden */
    EXPECT_EQ(sm_pi_box_is_hidden(box), 1);
    EXPECT_EQ(sm_pi_group_is_shown(nullptr), 0);
}

} // namespace
