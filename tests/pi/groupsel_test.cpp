/* Field groups as the platform reads and selects them. */
#include <string>
#include <vector>

#include "groupsel.h"
#include "korv/bitop.h"
#include "korv/model/groups.h"
#include "platform_screen.h"

namespace {

enum { GROUP_CHECK_BOXES = 4 };

/* The list (5 elements over 40 occurrences, six holding data) in a group
   "choices" that takes any number of selections. */
class GroupSel : public PlatformScreen {
  protected:
    GROUP_REC *g = nullptr;
    void SetUp() override
    {
        // The base set-up runs first because the group is made with the builder and the list that
        // the base fixture provides.
        PlatformScreen::SetUp();
        g = b.group("choices", {list}, GROUP_CHECK_BOXES);
        for (int o = 1; o <= 6; ++o)
            sm_o_putfield(1, o, ("r" + std::to_string(o)).c_str());
    }
    // Reads the selection bits back in ascending order, so a test can compare them whatever order
    // they were set in. Occurrences past 6 are not looked at.
    std::vector<int> selected()
    {
        std::vector<int> out;
        for (int o = 1; o <= 6; ++o)
            if (sm_o_bitop(1, o, BIT_TST, N_SELECTED) == 1)
                out.push_back(o);
        return out;
    }
};

TEST_F(GroupSel, AGroupIsInquiredByNameOnItsScreen)
{
    // Two different numbers go straight into the record, so the answers show which field each code
    // reads. An unknown code or name, a null screen and a null name give -1.
    g->group_flags = 0x24;
    g->total_occurrences = 40;
    struct Case {
        SCREEN_REC *screen;
        const char *name;
        int code, answer;
    } cases[] = {
        {s, "choices", PI_GP_FLAGS, 0x24}, {s, "choices", PI_GP_NOCCS, 40}, {s, "choices", 16386, -1},
        {s, "other", PI_GP_FLAGS, -1},     {nullptr, "choices", PI_GP_FLAGS, -1}, {s, nullptr, PI_GP_NOCCS, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(none)") + " " + std::to_string(c.code));
        EXPECT_EQ(sm_pi_group_inquire(c.screen, c.name, c.code), c.answer);
    }
}

TEST_F(GroupSel, TheSelectedMemberCountsFromOne)
{
    // 99 is no answer the call gives here, so the -1 below proves that the call wrote it.
    int occurrence = 99;
    EXPECT_EQ(sm_pi_group_selected(g, &occurrence), 0);
    EXPECT_EQ(occurrence, -1);
    sm_o_bitop(1, 4, BIT_SET, N_SELECTED);
    EXPECT_EQ(sm_pi_group_selected(g, &occurrence), 4) << "the fourth element shows it";
    EXPECT_EQ(occurrence, 4);
    EXPECT_EQ(sm_pi_group_selected(nullptr, &occurrence), 0);
}

TEST_F(GroupSel, AListsSelectionReplacesTheFieldsInAnyOrder)
{
    // Occurrence 1 is selected beforehand and missing from the list, so it must be cleared. The
    // list runs 5, 2 while the helper reports 2, 5.
    sm_o_bitop(1, 1, BIT_SET, N_SELECTED);
    const int listed[] = {5, 2};
    EXPECT_EQ(sm_pi_field_selection_apply(s, element(1), 2, listed), 1);
    EXPECT_EQ(selected(), (std::vector<int>{2, 5})) << "the others are cleared";
    EXPECT_EQ(sm_pi_field_selection_apply(s, element(1), 0, nullptr), 1);
    EXPECT_TRUE(selected().empty()) << "an empty list clears every one";
    EXPECT_EQ(sm_pi_field_selection_apply(s, nullptr, 2, listed), 0);
}

} // namespace
