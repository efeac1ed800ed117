/*
 * Checks when the marks beside the members of a check box group are repainted and when they are
 * held back. The paint hook is replaced by one that writes each span down as "cell
 * row:left-right", and the tests compare that list after calling the group mark functions on a
 * small built screen. Bit 0x80 of the screen's flags carries the held state from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv/executive/groupmarks.h"
#include "korv/foundation/fcells.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"

namespace {

// Kept outside the fixture because the paint hook is a lambda without captures and can't reach the
// fixture's members.
std::vector<std::string> &painted()
{
    static std::vector<std::string> p;
    return p;
}

class GroupMarks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        painted().clear();
        model().cells.inval_span = [](SCREEN_REC *, int row, int left, int right) {
            painted().push_back("cell " + std::to_string(row) + ":" + std::to_string(left) + "-" +
                                std::to_string(right));
        };
        // Two elements on rows 3 and 4 at column 10; their marks are expected at column 8. They
        // become fields[0] and fields[1], and "alone", which is in no group, becomes fields[2].
        boxed = b.widget(3, 10, 1, "boxed", 2);
        b.widget(8, 10, 5, "alone");
        GROUP_REC *g = b.group("choice", {boxed}, GP_CKBOX);
        b.edit(g, 55, std::string(1, '\x02'));
        s = b.screen();
        model().current_screen = s;
    }
    void TearDown() override
    {
        // The model outlives the test, so it must not keep a pointer to this fixture's screen or
        // the recording hook.
        model().current_screen = nullptr;
        model().cells.inval_span = nullptr;
        model_reset();
    }
    ScreenBuilder b;
    WIDGET_REC *boxed = nullptr;
    SCREEN_REC *s = nullptr;
};

TEST_F(GroupMarks, TheMarkCellLeftOfAMemberIsRepainted)
{
    group_mark_draw(&boxed->elements[1]);
    EXPECT_EQ(painted(), std::vector<std::string>{"cell 4:8-8"});
    painted().clear();
    group_mark_draw(s->fields[2]);
    EXPECT_TRUE(painted().empty()) << "no mark for a field in no group";
}

TEST_F(GroupMarks, MarksAreHeldWhileAScreenIsReshaped)
{
    // Showing paints both marks and then sets the hold bit. Until the refresh clears it, drawing a
    // single mark paints nothing.
    group_marks_show(s);
    EXPECT_EQ(painted(), (std::vector<std::string>{"cell 3:8-8", "cell 4:8-8"}));
    EXPECT_TRUE(s->flags & 0x80);
    painted().clear();
    group_mark_draw(&boxed->elements[0]);
    EXPECT_TRUE(painted().empty()) << "held";
    group_marks_refresh(s);
    EXPECT_EQ(painted(), (std::vector<std::string>{"cell 3:8-8", "cell 4:8-8"})) << "drawn at the new places";
    EXPECT_FALSE(s->flags & 0x80);
}

TEST_F(GroupMarks, EveryMemberElementIsMarkedChanged)
{
    // Cleared first, so that a bit found afterwards was set by the call under test.
    for (int i = 0; i < s->field_count; ++i)
        s->fields[i]->flags[3] &= static_cast<uint8_t>(~FB3_CHANGED);
    group_members_mark_changed(s);
    std::vector<std::string> marked;
    for (int i = 0; i < s->field_count; ++i)
        if (s->fields[i]->flags[3] & FB3_CHANGED)
            marked.push_back("field " + std::to_string(s->fields[i]->field_no));
    EXPECT_EQ(marked, (std::vector<std::string>{"field 1", "field 2"}));
}

TEST_F(GroupMarks, AWindowSystemDrawsItsOwnMarks)
{
    // With this hook present, showing neither paints nor sets the hold bit. TearDown names only
    // the model's cells, so the hook is taken out again here.
    foundation_cells().ws_hook = [](int, int, void *) { return 0; };
    group_marks_show(s);
    foundation_cells().ws_hook = nullptr;
    EXPECT_TRUE(painted().empty());
    EXPECT_FALSE(s->flags & 0x80);
}

} // namespace
