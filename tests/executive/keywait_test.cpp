/*
 * Tests what goes on while sm_getkey or sm_keyhit waits: timeout hooks, installed timers, field
 * timers, the busy state and the cursor. Waiting moves the scripted driver's clock, which now()
 * and bytes_at() count in tenths of a second, so a test schedules a key and then looks at which
 * hooks ran before it. The hooks are plain functions without captures, and so they leave their
 * results in static or namespace variables that a test clears first.
 */
#include <string>
#include <vector>

#include "dispstate.h"
#include "keys_fixture.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive/winleave.h"
#include "keytimers.h"
#include "korv/foundation/timer.h"
#include "korv/model/fieldacc.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "screen_builder.h"

namespace {

/* What the hooks saw: the fake time of each call. */
ScriptedDriver *clock_source = nullptr;
// Returned by reference so that hooks and tests share one list.
std::vector<int> &calls()
{
    static std::vector<int> c;
    return c;
}
// The comma expression records the time and then answers 0, which as a hook's answer means no key.
int note() { return calls().push_back(clock_source->now()), 0; }

// SetUp runs the fixture's reset first and then connects timers to key input, since the reset
// could undo what is set before it. The two helpers install one function each: the timeout hook
// without a count, the timers as a table with a count of one row. The interval is narrowed to an
// unsigned char, so a test must stay within 0 to 255.
class KeyWaits : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        keys_install();
        /* What start-up fills: an install of timers reaches key input. */
        install_cells().timer_table_rebuild = timer_functions_set;
        calls().clear();
        clock_source = &driver;
    }
    static void install_timeout(int interval, int (*fn)())
    {
        FNC_ENTRY row{const_cast<char *>("idle"), reinterpret_cast<sm_func_t>(fn), 0, 0,
                      static_cast<unsigned char>(interval), 0};
        sm_install(13, &row, nullptr);
    }
    static void install_timer(const char *name, int interval, int (*fn)(int))
    {
        // The row's name chooses the unit of the interval: "t" counts tenths of a second and "s"
        // whole seconds.
        FNC_ENTRY row{const_cast<char *>(name), reinterpret_cast<sm_func_t>(fn), 0, 0,
                      static_cast<unsigned char>(interval), 0};
        int count = 1;
        sm_install(21, &row, &count);
    }
};

TEST_F(KeyWaits, TimeoutHookFiresEveryIntervalWithoutKeys)
{
    install_timeout(50, [] { return note(); });
    // The key comes at 120, after the calls at 50 and 100 and before a third would be due at 150.
    driver.bytes_at(120, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(calls(), (std::vector<int>{50, 100}));
}

TEST_F(KeyWaits, KeyRestartsTheTimeoutCount)
{
    install_timeout(50, [] { return note(); });
    driver.bytes_at(30, "a");
    // The gap between the keys is 40, below the interval of 50. Without the restart at 30 the hook
    // would have run at 50.
    driver.bytes_at(70, "b");
    EXPECT_EQ(read(2), (std::vector<int>{'a', 'b'}));
    EXPECT_TRUE(calls().empty());
}

TEST_F(KeyWaits, TimeoutAnswerIsTheNextKey)
{
    // An answer other than 0 is delivered as a key, so the read ends at 10 and does not wait for
    // 'k'.
    install_timeout(10, [] { return note(), static_cast<int>(PF(5)); });
    driver.bytes_at(200, "k");
    EXPECT_EQ(sm_getkey(), PF(5));
    EXPECT_EQ(driver.now(), 10);
}

TEST_F(KeyWaits, TimerAnsweringMinusOneStops)
{
    // The argument is 0 when the interval has run out and 1 for the call made when a key arrives.
    // By 55 the timer could have fired five times, but -1 ends it after the first.
    install_timer("t", 10, [](int again) { return again ? 0 : (note(), -1); });
    driver.bytes_at(55, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(calls(), (std::vector<int>{10}));
}

TEST_F(KeyWaits, TimerKeyIsReadNext)
{
    // The answer 'z' is handed out at 10, ahead of the 'k' that comes at 15.
    install_timer("t", 10, [](int again) { note(); return again ? 0 : static_cast<int>('z'); });
    driver.bytes_at(15, "k");
    EXPECT_EQ(read(2), (std::vector<int>{'z', 'k'}));
}

TEST_F(KeyWaits, TimerUnitsFromTheName)
{
    // Two seconds are 20 tenths, so calls fall at 20 and 40, before the key at 45.
    install_timer("s", 2, [](int again) { return again ? 0 : note(); });
    driver.bytes_at(45, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(calls(), (std::vector<int>{20, 40}));
}

TEST_F(KeyWaits, FiredTimerIsCalledAgainWhenAKeyComes)
{
    static std::vector<int> args;
    args.clear();
    install_timer("t", 10, [](int again) { args.push_back(again); return 0; });
    driver.bytes_at(15, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    // The 0 is the firing at 10 and the 1 is the extra call when 'k' comes at 15.
    EXPECT_EQ(args, (std::vector<int>{0, 1}));
}

TEST_F(KeyWaits, KeyHitZeroRunsNoTimeout)
{
    // Even with the shortest interval used here, a check with 0 neither waits nor counts towards
    // the timeout.
    install_timeout(1, [] { return note(); });
    EXPECT_EQ(sm_keyhit(0), 0);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(driver.now(), 0);
}

TEST_F(KeyWaits, KeyHitWithAnIntervalRunsOut)
{
    install_timeout(10, [] { return note(); });
    // The timeout hook runs at 10 and 20 inside the interval, and its answer 0 does not end the
    // wait before 25.
    EXPECT_EQ(sm_keyhit(25), 0);
    EXPECT_EQ(driver.now(), 25);
    EXPECT_EQ(calls(), (std::vector<int>{10, 20}));
    driver.bytes_at(30, "k");
    // This interval starts at 25 and would end at 35, so the key at 30 falls within it. It is
    // reported and left for sm_getkey to read.
    EXPECT_EQ(sm_keyhit(10), 1);
    EXPECT_EQ(sm_getkey(), 'k');
}

TEST_F(KeyWaits, ShortPoolTimerDoesNotPollBusily)
{
    static int fired = 0;
    fired = 0;
    // The 30 ms are shorter than a tenth of a second, the driver's unit. The wait must still let
    // the clock move on to 10, where the key is.
    timer_add(30, nullptr, [](int, void *) { ++fired; });
    driver.bytes_at(10, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    /* One slice of a tenth: the 30 ms timer ran, and the clock moved. */
    EXPECT_GE(fired, 1);
    EXPECT_EQ(driver.now(), 10);
}

TEST_F(KeyWaits, FieldTimerClearsItsField)
{
    ScreenBuilder b;
    b.widget(1, 1, 10, "f");
    SCREEN_REC *screen = b.screen();
    screen->screen_id = 7;
    // The timer is set by screen number and field number, so the screen has to be the current one
    // and on the window stack before field_timer_set is called.
    model().current_screen = screen;
    window_state().display_top = screen;
    FIELD_REC *field = screen->fields[0];
    ASSERT_EQ(element_putfield(field, "hello"), 0);
    field_timer_set(7, 1, 2);
    EXPECT_EQ(field_timer_seconds(field->widget, 0), 2);
    // The two seconds end at 20, before this key, so the field is blank when the read returns.
    driver.bytes_at(25, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(std::string(field->text).find_first_not_of(' '), std::string::npos);

    element_putfield(field, "again");
    // The timer is cleared before the wait up to 80, which is long enough for two more seconds to
    // pass, so the text must survive.
    field_timer_clear(7, 1);
    EXPECT_EQ(field_timer_seconds(field->widget, 0), -1);
    driver.bytes_at(80, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(std::string(field->text).substr(0, 5), "again");
    // The screen comes from the local builder, and TearDown runs only after that is gone, so the
    // model must not keep the pointer.
    model().current_screen = nullptr;
}

/* A screen leaving the stack loses its field timers, except while a modal
 * state holds the keyboard; another screen's timer runs on either way. */
TEST_F(KeyWaits, ALeavingScreenStopsItsTimersUnlessModal)
{
    // With modal 0 the timer is gone and its seconds read -1; with modal 1 it still has its 2
    // seconds.
    const struct {
        int modal;
        int left_seconds;
    } cases[] = {{0, -1}, {1, 2}};
    for (const auto &c : cases) {
        ScreenBuilder below_b, top_b;
        below_b.widget(1, 1, 10, "g");
        top_b.widget(1, 1, 10, "f");
        SCREEN_REC *below = below_b.screen(), *top = top_b.screen();
        below->screen_id = 10;
        top->screen_id = 9;
        // The two screens are linked in both directions to form a stack, with the leaving screen
        // on top.
        top->below = below;
        below->above = top;
        model().current_screen = top;
        window_state().display_top = top;
        field_timer_set(9, 1, 2);
        field_timer_set(10, 1, 3);
        ASSERT_EQ(field_timer_seconds(top->fields[0]->widget, 0), 2);
        screen_leaving(top, c.modal);
        EXPECT_EQ(field_timer_seconds(top->fields[0]->widget, 0), c.left_seconds) << c.modal;
        EXPECT_EQ(field_timer_seconds(below->fields[0]->widget, 0), 3) << "the screen below keeps its timer";
        // The modal round leaves its timer set, so timers, links and pointers are cleared before
        // the builders go and the next round starts.
        field_timer_clear(9, 0);
        field_timer_clear(10, 0);
        top->below = below->above = nullptr;
        model().current_screen = nullptr;
        window_state().display_top = nullptr;
    }
}

TEST_F(KeyWaits, FieldTimerOutsideTheScreenDoesNothing)
{
    ScreenBuilder b;
    b.widget(1, 1, 10, "f");
    b.screen()->screen_id = 3;
    model().current_screen = b.screen();
    // Screen 3 has one field, so field 2 does not exist, and no screen 4 is open. Neither call may
    // leave an entry in the timer list.
    field_timer_set(3, 2, 1);
    field_timer_set(4, 1, 1);
    EXPECT_TRUE(wait_state().field_timers.empty());
    model().current_screen = nullptr;
}

TEST_F(KeyWaits, ABusyEngineShowsWaitingForTheKeyAndBusyAgainAfter)
{
    static std::vector<int> busy_while_waiting;
    busy_while_waiting.clear();
    sm_delay_cursor(1);
    ASSERT_EQ(msg_state_busy(), 1);
    // The pool timer runs in the middle of the wait and notes the busy state there, which cannot
    // be seen from outside sm_getkey.
    timer_add(30, nullptr, [](int, void *) { busy_while_waiting.push_back(msg_state_busy()); });
    driver.bytes_at(10, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    ASSERT_FALSE(busy_while_waiting.empty());
    EXPECT_EQ(busy_while_waiting.front(), 0) << "not busy while the key is awaited";
    EXPECT_EQ(msg_state_busy(), 1) << "busy again once the key is read";

    // The second round starts idle. Ending the wait must bring back the state found before it and
    // not simply set busy.
    sm_delay_cursor(0);
    busy_while_waiting.clear();
    driver.bytes_at(20, "j");
    EXPECT_EQ(sm_getkey(), 'j');
    EXPECT_EQ(msg_state_busy(), 0) << "a key read does not make an idle engine busy";
    status_reset();
}

TEST_F(KeyWaits, CursorPlacedWithinTheDisplay)
{
    dgeo().status_line = 23; /* a display of 24 lines by 80 columns */
    dgeo().columns = 80;
    /* the top window's cursor lies below and right of the display's edge */
    ScreenBuilder b(40, 120);
    SCREEN_REC *s = b.screen();
    // The cursor's display position is 20 + 10 = 30 and 0 + 100 = 100, which is held to the last
    // line and column, 23 and 79.
    s->origin_line = 20;
    s->origin_column = 0;
    s->cursor_line = 10;
    s->cursor_column = 100;
    window_state().display_top = s;
    driver.type("k");
    cursor_show();
    ASSERT_FALSE(driver.calls.empty());
    EXPECT_EQ(driver.calls.back().ints, (std::vector<int>{23, 79}));
    size_t placed = driver.calls.size();
    // The cursor already stands there, so no further call goes to the driver.
    cursor_place(23, 79);
    EXPECT_EQ(driver.calls.size(), placed);
    /* no window: nothing to place */
    window_state().display_top = nullptr;
    cursor_show();
    EXPECT_EQ(driver.calls.size(), placed);
    // The geometry changed above has to be reset here, as the fixture's clean() does not call
    // display_reset.
    display_reset();
}

} // namespace

namespace {
std::vector<std::string> &told()
{
    static std::vector<std::string> t;
    return t;
}
// Kept at namespace scope so that the timeout hook can see what the wait hook last reported.
bool device_waiting = false;
} // namespace

TEST_F(KeyWaits, OnlyTheDevicesOwnWaitLetsOtherThreadsIn)
{
    told().clear();
    // The hook is called with a nonzero value when the device starts to wait and with 0 when the
    // wait ends.
    key_cells().input_wait = [](int waiting) {
        told().push_back(waiting ? "wait" : "run");
        device_waiting = waiting != 0;
    };
    install_timeout(50, [] {
        told().push_back(device_waiting ? "timeout while waiting" : "timeout");
        return 0;
    });
    driver.bytes_at(120, "k");
    EXPECT_EQ(sm_getkey(), 'k');
    // Taken out before the checks, so that a failed assertion cannot leave it in place for later
    // tests.
    key_cells().input_wait = nullptr;
    /* Every wait is ended before the engine goes on: timeouts run as the
     * engine, and the key is read after the last wait ended. */
    EXPECT_FALSE(device_waiting);
    int timeouts = 0;
    for (size_t i = 0; i < told().size(); ++i) {
        const std::string &t = told()[i];
        EXPECT_NE(t, "timeout while waiting");
        timeouts += t == "timeout";
        if (t == "wait") {
            // The bound is tested first, so a "wait" at the end of the list fails and nothing is
            // read past it. Each "wait" must have its "run" right after it, with no hook in
            // between.
            ASSERT_TRUE(i + 1 < told().size() && told()[i + 1] == "run") << i;
        }
    }
    // The interval of 50 runs out at 50 and 100 before the key at 120.
    EXPECT_EQ(timeouts, 2);
    ASSERT_FALSE(told().empty());
    EXPECT_EQ(told().front(), "wait");
}
