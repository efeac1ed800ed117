/* Window selection: a window and its group brought to the top and put
   back, rotation of the top group, the ring of 21 undo slots. */
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "keys_fixture.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/winselect.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "memory_forms.h"
#include "screen_builder.h"

namespace {
enum { FE_CPROG = 37, LIST_SCREEN_FUNCS = 16, EXPHIDE_OPTION = 38 };

// A function-local list, so that record_fn, installed as a plain function, can reach it. It
// outlives each test, which is why SetUp clears it.
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}

/* A screen function of list 16 that records its calls. */
int record_fn(char *name, int flags)
{
    calls().push_back(std::string(name) + " " + std::to_string(flags));
    return 0;
}

// Fixture for the window stack. open_windows() fills it, order() prints it from the base upwards,
// and named() gives access to one screen's flags.
class Select : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        calls().clear();
        forms = std::make_unique<MemoryForms>();
    }
    void TearDown() override
    {
        forms.reset();
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    /* A base and windows w1..wn over it. */
    void open_windows(int n)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Window wi ends up
        // at position i, with the base at position 0.
        ASSERT_TRUE(forms->add("base"));
        ASSERT_EQ(sm_r_form("base"), 0);
        for (int i = 1; i <= n; ++i) {
            names_.push_back("w" + std::to_string(i));
            ASSERT_TRUE(forms->add(names_.back()));
            ASSERT_EQ(sm_r_window(names_.back().c_str(), i, i), 0);
        }
    }
    /* Names from the base upwards. */
    static std::string order()
    {
        std::string out;
        for (SCREEN_REC *s = window_state().stack_base; s; s = s->above)
            out += std::string(out.empty() ? "" : " ") + s->name;
        return out;
    }
    // Gives null when no open screen has the name. The tests dereference the result at once, so
    // they may only ask for windows they have opened.
    static SCREEN_REC *named(const char *name)
    {
        for (SCREEN_REC *s = window_state().stack_base; s; s = s->above)
            if (std::string(s->name) == name)
                return s;
        return nullptr;
    }
    std::unique_ptr<MemoryForms> forms;
    // Adding to the end of a deque leaves the earlier strings where they are, so pointers from
    // c_str() stay valid while more names are added. A vector could move them.
    std::deque<std::string> names_;
};

TEST_F(Select, AWindowComesToTheTopAndGoesBack)
{
    open_windows(3);
    // The result is the position the window had before the move: w1 leaves position 1 for the top,
    // and w2 and w3 each drop by one.
    EXPECT_EQ(sm_wselect(1), 1);
    EXPECT_EQ(order(), "base w2 w3 w1");
    EXPECT_EQ(std::string(model().current_screen->name), "w1");
    EXPECT_EQ(window_state().touched, 1);
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(order(), "base w1 w2 w3");
    EXPECT_EQ(std::string(model().current_screen->name), "w3");
    /* The top window, or a position past it, changes nothing. */
    EXPECT_EQ(sm_wselect(3), 3);
    // A position past the top counts as the top one, hence 3, while a negative position or an
    // unknown name gives -1.
    EXPECT_EQ(sm_wselect(9), 3);
    EXPECT_EQ(order(), "base w1 w2 w3");
    EXPECT_EQ(sm_wselect(-1), -1);
    EXPECT_EQ(sm_n_wselect("nowhere"), -1);
    EXPECT_EQ(sm_n_wselect("w2"), 2);
    EXPECT_EQ(order(), "base w1 w3 w2");
    // The position is taken from the current order, not the opening order: after w2 has gone up
    // the stack is base w1 w3 w2, so w1 is still at 1.
    EXPECT_EQ(wselect_screen(named("w1")), 1);
    EXPECT_EQ(order(), "base w3 w2 w1");
}

TEST_F(Select, TheBaseCanBeSelectedAndTheBaseFollows)
{
    open_windows(2);
    // With position 0 the base itself goes up, so stack_base must move on to w1, the new lowest
    // screen, and return on the undo.
    EXPECT_EQ(sm_wselect(0), 0);
    EXPECT_EQ(order(), "w1 w2 base");
    EXPECT_EQ(std::string(window_state().stack_base->name), "w1");
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(order(), "base w1 w2");
}

TEST_F(Select, AWindowFromTheMiddleOfAGroupStaysInIt)
{
    open_windows(4);
    // SF_SIBLING ties a window to the one below it. The lowest window of a group does not carry
    // the flag, so w1 starts this group and the unflagged w4 starts another.
    named("w2")->flags |= SF_SIBLING;
    named("w3")->flags |= SF_SIBLING;
    /* Group w1 w2 w3 under w4. */
    EXPECT_EQ(sm_wselect(2), 2);
    EXPECT_EQ(order(), "base w4 w1 w3 w2");
    EXPECT_FALSE(named("w1")->flags & SF_SIBLING);
    EXPECT_TRUE(named("w3")->flags & SF_SIBLING);
    EXPECT_TRUE(named("w2")->flags & SF_SIBLING);
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(order(), "base w1 w2 w3 w4");
    EXPECT_FALSE(named("w1")->flags & SF_SIBLING);
    EXPECT_TRUE(named("w2")->flags & SF_SIBLING);
}

TEST_F(Select, RotationTurnsTheTopGroup)
{
    open_windows(3);
    named("w2")->flags |= SF_SIBLING;
    named("w3")->flags |= SF_SIBLING;
    // One step takes the top window w3 to the bottom of its group. As the new lowest member it
    // loses SF_SIBLING, or the group would be tied to the base.
    EXPECT_EQ(sm_wrotate(1), 2);
    EXPECT_EQ(order(), "base w3 w1 w2");
    EXPECT_FALSE(named("w3")->flags & SF_SIBLING);
    // Three steps in a group of three are a full turn, so the order stays as it was.
    EXPECT_EQ(sm_wrotate(3), 2);
    EXPECT_EQ(order(), "base w3 w1 w2");
    /* A rotation leaves nothing to undo. */
    EXPECT_EQ(sm_wdeselect(), -1);
}

TEST_F(Select, ARotatingSelectionIsUndone)
{
    open_windows(3);
    named("w2")->flags |= SF_SIBLING;
    named("w3")->flags |= SF_SIBLING;
    // The group is turned until w2 is on top, giving w3 w1 w2. Lifting w2 out, as sm_wselect does,
    // would give w1 w3 w2. Unlike a plain rotation, this one can be undone.
    EXPECT_EQ(wselect_rotating_by_name("w2"), 2);
    EXPECT_EQ(order(), "base w3 w1 w2");
    EXPECT_EQ(std::string(model().current_screen->name), "w2");
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(order(), "base w1 w2 w3");
    EXPECT_EQ(std::string(model().current_screen->name), "w3");
}

TEST_F(Select, TwentyTwoNestedSelectionsOverwriteTheFirstSlot)
{
    open_windows(2);
    // With two windows over the base, position 1 is never the top, so each of the 22 calls really
    // moves a window. The last one reuses the slot of the first, leaving 21 undos before -1.
    for (int i = 0; i < 22; ++i)
        ASSERT_EQ(sm_wselect(1), 1);
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(sm_wdeselect(), 0) << i;
    EXPECT_EQ(sm_wdeselect(), -1);
}

TEST_F(Select, WithoutProcessingTheWindowsStillMove)
{
    static FNC_ENTRY rows[] = {
        {const_cast<char *>("rec"), reinterpret_cast<sm_func_t>(record_fn), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(LIST_SCREEN_FUNCS, rows, &count);
    // The screen names "rec" as its function, which ties it to the row installed in list 16.
    ASSERT_TRUE(forms->add("entered", 5, 20, [](ScreenBuilder &b) {
        b.widget(1, 1, 4, "g");
        b.edit(b.screen(), FE_CPROG, "rec");
    }));
    ASSERT_TRUE(forms->add("base"));
    ASSERT_TRUE(forms->add("top"));
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("entered", 1, 1), 0);
    ASSERT_EQ(sm_r_window("top", 2, 2), 0);
    sm_option(EXPHIDE_OPTION, 1);
    // Drops whatever was recorded while the windows were opened, so that the checks below see only
    // calls made by selecting.
    calls().clear();
    window_state().no_select_processing = 1;
    EXPECT_EQ(sm_wselect(1), 1);
    EXPECT_EQ(std::string(model().current_screen->name), "entered");
    EXPECT_TRUE(calls().empty());
    window_state().no_select_processing = 0;
    EXPECT_EQ(sm_wdeselect(), 0);
    // The list is compared whole, after both the undo and this selection. It therefore also shows
    // that the undo recorded nothing.
    EXPECT_EQ(sm_wselect(1), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"entered 384"});
}
} // namespace
