/*
 * Pasted input through the real data-entry loop: the core is the device
 * driver and the window-system hook, the platform delivers a bracket of
 * keys with line breaks.
 */
#include <string>
#include <vector>

#include "installint.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/options.h"
#include "korv/foundation/timer.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"
#include "pi_fixture.h"
#include "screen_builder.h"
#include "entry_cells.h"

namespace {

// Runs the real key loop on a clean executive and model. The cleaning is done before the installs
// as well as after the test, so state left by an earlier test cannot reach the loop, and it comes
// before the base TearDown, while the platform still exists.
class Paste : public PiTest {
  protected:
    void SetUp() override
    {
        PiTest::SetUp();
        clean();
        data_entry_install();
        model_entry_cells_fill();
        int argc = 0;
        char **argv = nullptr;
        ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    }
    void TearDown() override
    {
        clean();
        PiTest::TearDown();
    }
    static void clean()
    {
        keys_reset();
        install_reset();
        key_lists_free();
        timer_reset();
        exec_reset();
        options_reset();
        model_reset();
    }
    // Makes the built screen current under id 5, which the goto test sets against a screen with id
    // 77.
    SCREEN_REC *use(ScreenBuilder &b)
    {
        SCREEN_REC *s = b.screen();
        s->screen_id = 5;
        model().current_screen = s;
        return s;
    }
    /* The platform delivers `words`; data entry runs until XMIT. */
    void run(std::vector<int> words)
    {
        // XMIT goes last because it is the key that makes sm_input return; the words before it
        // have been handled by then.
        words.push_back(XMIT);
        platform->deliver(words);
        EXPECT_EQ(sm_input(IN_AUTO), XMIT);
    }
    static std::string occurrence(int field, int occurrence)
    {
        char buffer[256] = {};
        sm_o_getfield(buffer, field, occurrence);
        return buffer;
    }
    // One key for each character, to be joined with the event codes around it.
    static std::vector<int> keys(const std::string &text)
    {
        return std::vector<int>(text.begin(), text.end());
    }
    static std::vector<int> join(std::initializer_list<std::vector<int>> parts)
    {
        std::vector<int> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

TEST_F(Paste, ThreeLinesIntoTwoOccurrencesDropTheThird)
{
    ScreenBuilder b;
    // The two occurrences take fields 1 and 2, so "after" is field 3. "six" has no third
    // occurrence to go to and must not turn up there.
    b.widget(1, 0, 6, "a", 2);
    b.widget(5, 0, 6, "after");
    use(b);
    sm_o_gofield(1, 1);
    run(join({{PI_EV_PASTE_OPEN}, keys("one"), {PI_EV_LINE_BREAK}, keys("two"), {PI_EV_LINE_BREAK}, keys("six"),
              {PI_EV_PASTE_CLOSE}}));
    EXPECT_EQ(occurrence(1, 1), "one");
    EXPECT_EQ(occurrence(1, 2), "two");
    EXPECT_EQ(occurrence(3, 0), "") << "nothing spills into the next field";
    EXPECT_EQ(pi_state().paste.flags, 0) << "the bracket is over";
    EXPECT_EQ(sm_pi_queue_count(), 0);
}

TEST_F(Paste, AFullFieldDrainsTheRestOfItsLine)
{
    ScreenBuilder b;
    b.widget(1, 0, 3, "a", 2);
    b.widget(5, 0, 6, "after");
    use(b);
    sm_o_gofield(1, 1);
    // The field holds three characters, so "def" is dropped up to the line break. The break then
    // moves on to occurrence 2, where "xy" lands.
    run(join({{PI_EV_PASTE_OPEN}, keys("abcdef"), {PI_EV_LINE_BREAK}, keys("xy"), {PI_EV_PASTE_CLOSE}}));
    EXPECT_EQ(occurrence(1, 1), "abc");
    EXPECT_EQ(occurrence(1, 2), "xy") << "the rest of the first line is dropped, the second line goes on";
}

TEST_F(Paste, TheInsertBracketSwitchesInsertModeBackAtItsEnd)
{
    ScreenBuilder b;
    b.widget(1, 0, 6, "a");
    use(b);
    sm_gofield(1);
    ASSERT_EQ(insert_mode(), 0);
    int seen = -1;
    // The bracket is left open on purpose. sm_getkey handles the opening event on its way to 'q',
    // so the mode can be read while the paste is still going on.
    platform->deliver(join({{PI_EV_PASTE_INSERT}, keys("q")}));
    int key = sm_getkey();
    seen = insert_mode();
    EXPECT_EQ(key, 'q');
    EXPECT_EQ(seen, 1) << "insert mode while the bracket is open";
    // The closing event is handled before 'r' is returned, so insert mode is already back at 0 by
    // then.
    platform->deliver({PI_EV_PASTE_CLOSE, 'r'});
    EXPECT_EQ(sm_getkey(), 'r');
    EXPECT_EQ(insert_mode(), 0);
}

TEST_F(Paste, AGotoEventMovesTheCursorOnTheCurrentScreenOnly)
{
    ScreenBuilder b;
    b.widget(1, 0, 6, "a");
    b.widget(3, 0, 6, "b");
    SCREEN_REC *s = use(b);
    sm_gofield(1);
    SCREEN_REC other{};
    other.screen_id = 77;
    // Both events ask for field 2, and the one for the other screen is queued first. The cursor
    // must still be in field 1 after it and reach field 2 only with the second.
    ASSERT_EQ(sm_pi_queue_event_4131_at(&other, 2, 0, 0), 0);
    ASSERT_EQ(sm_pi_queue_event_4131_at(s, 2, 0, 0), 0);
    platform->deliver({});
    EXPECT_EQ(sm_pi_read_key(1), PI_EV_GOTO);
    // Reading gives just the event's code; this call carries it out. It answers 0 for the other
    // screen's event too, so the cursor shows the difference.
    EXPECT_EQ(sm_pi_internal_event(PI_EV_GOTO), 0);
    EXPECT_EQ(sm_getcurno(), 1) << "another screen's event does nothing";
    EXPECT_EQ(sm_pi_read_key(1), PI_EV_GOTO);
    EXPECT_EQ(sm_pi_internal_event(PI_EV_GOTO), 0);
    EXPECT_EQ(sm_getcurno(), 2);
}

TEST_F(Paste, ATextEventFillsTheField)
{
    ScreenBuilder b;
    b.widget(1, 0, 6, "a");
    SCREEN_REC *s = use(b);
    // The text travels with the event and is put into the field by sm_pi_internal_event, without
    // single keys passing through the data-entry loop.
    ASSERT_EQ(sm_pi_queue_text_event(s, 1, 0, "hello"), 0);
    EXPECT_EQ(sm_pi_read_key(1), PI_EV_TEXT);
    EXPECT_EQ(sm_pi_internal_event(PI_EV_TEXT), 0);
    EXPECT_EQ(occurrence(1, 0), "hello");
}

} // namespace
