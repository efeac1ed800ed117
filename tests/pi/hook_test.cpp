/*
 * Checks how engine requests become platform operations and how the platform's answers come back.
 * Calls enter through sm_pi_window_system_hook with a request code or through sm_pi_device_driver
 * with a device operation. The fixture's platform records the operations it receives with their
 * value and pointer, and gives the answers a test sets beforehand. Keys that a pump step delivers
 * land in the queue from which the driver's waits and reads are served, so what is left in that
 * queue affects the next wait.
 */
#include <vector>

#include "korv/devops.h"
#include "korv/foundation/video.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"

namespace {

using Hook = PiTest;

/* Requests passed to the platform with their integer and pointer, and
   whether the hook answers 0 whatever the platform said. */
TEST_F(Hook, PassedOnRequestsReachThePlatformUnchanged)
{
    struct Case {
        int request;
        int operation;
        bool zero;
    } const cases[] = {
        {WSR_CLOSE_DOWN, PO_END, true},
        {WSR_HELP_CURSOR, PO_HELP_CURSOR, true},
        {WSR_TOOLTIP_STYLE, PO_TOOLTIP_STYLE_GET, false},
        {WSR_TOOLTIPS, PO_TOOLTIP_STYLE_SET, false},
        {WSR_STATUS_PANES, PO_STATUS_PANES, true},
        {WSR_TOOLBAR_MODE, PO_TOOLBAR_MODE, false},
        {WSR_MESSAGE_OTHER, PO_MESSAGE_OTHER, false},
        {WSR_FONT_ENUM, PO_FONT_ENUM, false},
        {WSR_CHARTS_REDRAW, PO_CHARTS_REDRAW, true},
        {WSR_PLATFORM_3085, PO_PASS_3085, false},
        {WSR_FONT_PARTS, PO_FONT_PARTS, false},
        {WSR_WRAP_LINE_BOUNDS, PO_WRAP_LINE_BOUNDS, false},
        {WSR_WRAP_LINE_MOVE, PO_WRAP_LINE_MOVE, false},
        {WSR_CLOSE_CHECK, PO_CLOSE_CHECK, false},
        {WSR_COLOUR_ENTRIES, PO_COLOUR_ENTRIES, false},
        {WSR_CHART_EXPORT, PO_CHART_EXPORT, false},
        {WSR_GRID_GROUP, PO_GRID_GROUP, false},
        {WSR_CONTAINER, PO_CONTAINER, false},
        {WSR_FILE_DIALOG, PO_FILE_DIALOG, false},
        {WSR_FOLDER_DIALOG, PO_FOLDER_DIALOG, false},
    };
    int payload = 0;
    for (const Case &c : cases) {
        platform->clear();
        // 7 differs from both 0 and the integer 3 passed in, so neither a forced zero nor an
        // echoed argument can pass for the platform's answer.
        platform->answer(c.operation, 7);
        int answer = sm_pi_window_system_hook(c.request, 3, &payload);
        ASSERT_EQ(platform->calls.size(), 1u) << c.request;
        EXPECT_EQ(platform->calls[0].operation, c.operation) << c.request;
        EXPECT_EQ(platform->calls[0].value, 3) << c.request;
        EXPECT_EQ(platform->calls[0].data, &payload) << c.request;
        EXPECT_EQ(answer, c.zero ? 0 : 7) << c.request;
    }
}

TEST_F(Hook, ThePlatformNumberIsAskedWithNothing)
{
    // The hook is called with 5 and a pointer, yet the platform must see 0 and null: this request
    // drops its arguments.
    platform->answer(PO_PLATFORM_NUMBER, 3);
    int payload = 0;
    EXPECT_EQ(sm_pi_window_system_hook(WSR_PLATFORM_NUMBER, 5, &payload), 3);
    EXPECT_EQ(platform->calls[0].value, 0);
    EXPECT_EQ(platform->calls[0].data, nullptr);
}

TEST_F(Hook, ToolbarPropertyAnswersAreTranslated)
{
    // The two sides number their results differently: the platform's -18 becomes 0, while its 0
    // becomes -6. A caller of the hook therefore can't compare against the platform's own codes.
    struct Case {
        int platform_answer;
        int hook_answer;
    } const cases[] = {{-18, 0}, {-1, -2}, {0, -6}, {5, -1}};
    for (int request : {WSR_TOOLBAR_PROP_GET, WSR_TOOLBAR_PROP_SET})
        for (const Case &c : cases) {
            platform->answer(request == WSR_TOOLBAR_PROP_GET ? PO_TOOLBAR_PROP_GET : PO_TOOLBAR_PROP_SET,
                             c.platform_answer);
            EXPECT_EQ(sm_pi_window_system_hook(request, 200, nullptr), c.hook_answer) << request;
        }
}

TEST_F(Hook, DialogsRunWithTheModalCountRaised)
{
    // The handler runs inside the hook call, so it can catch the count while it is raised.
    // Afterwards the count must be back at 0 even though the dialog answered with a negative code.
    int seen = -1;
    platform->on(PO_FILE_DIALOG, [&seen](int, void *) { return seen = pi_state().focus.modal_count, -16; });
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FILE_DIALOG, 1, nullptr), -16);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(pi_state().focus.modal_count, 0);
}

TEST_F(Hook, UnlistedCodesAnswerZeroAndSendNothing)
{
    for (int code : {0, 1, 255, 514, 517, 1281, 1539, 1807, 3082, 3087, 3091, 3110, 4617, 5123, 9999}) {
        EXPECT_EQ(sm_pi_window_system_hook(code, 1, nullptr), 0) << code;
    }
    EXPECT_TRUE(platform->calls.empty());
}

TEST_F(Hook, TheGotoEventTestAnswersForIts4131Only)
{
    EXPECT_EQ(sm_pi_window_system_hook(WSR_IS_GOTO_EVENT, PI_EV_GOTO, nullptr), 1);
    EXPECT_EQ(sm_pi_window_system_hook(WSR_IS_GOTO_EVENT, PI_EV_TEXT, nullptr), 0);
}

TEST_F(Hook, ADisplayFlushPumpsEveryWaitingMessage)
{
    // Each answer of 1 serves one pump step. Two of them make the flush step three times, because
    // it stops at the first step that answers 0. The 9 from the frame update is dropped and the
    // hook answers 0.
    platform->answer(PO_PUMP, 1);
    platform->answer(PO_PUMP, 1);
    platform->answer(PO_FRAME_UPDATE, 9);
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FLUSH, 0, nullptr), 0);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_FRAME_UPDATE, PO_PUMP, PO_PUMP, PO_PUMP}));
    EXPECT_EQ(platform->values(PO_PUMP), (std::vector<int>{0, 0, 0}));
}

using Driver = PiTest;

TEST_F(Driver, OperationsBecomePlatformOperations)
{
    // Terminal operations send their own code as the value; the character of DEV_PUTC travels in
    // the record behind the pointer. DEV_CONTROL splits by its value: VC_BELL has an operation of
    // its own and sends 0, while 12 goes on as the value of PO_DISPLAY_CONTROL.
    int value = 0;
    struct Case {
        int operation;
        int value;
        int sent;
        int sent_value;
    } const cases[] = {
        {DEV_OPEN, 0, PO_TERMINAL, DEV_OPEN},
        {DEV_CLOSE, 0, PO_TERMINAL, DEV_CLOSE},
        {DEV_PUTC, 'x', PO_TERMINAL, DEV_PUTC},
        {DEV_OUTPUT_FLUSH, 0, PO_TERMINAL, DEV_OUTPUT_FLUSH},
        {DEV_PREPARE, 0, PO_TERMINAL, DEV_PREPARE},
        {DEV_CONTROL, VC_BELL, PO_BELL, 0},
        {DEV_CONTROL, 12, PO_DISPLAY_CONTROL, 12},
    };
    for (const Case &c : cases) {
        platform->clear();
        EXPECT_EQ(sm_pi_device_driver(c.operation, c.value, &value), 0) << c.operation;
        ASSERT_EQ(platform->calls.size(), 1u) << c.operation;
        EXPECT_EQ(platform->calls[0].operation, c.sent) << c.operation;
        EXPECT_EQ(platform->calls[0].value, c.sent_value) << c.operation;
    }
    platform->clear();
    EXPECT_EQ(sm_pi_device_driver(14, 0, nullptr), 0);
    EXPECT_TRUE(platform->calls.empty()) << "operations past the table do nothing";
}

TEST_F(Driver, TerminalOperationsCarryTheirIntegerAndPointer)
{
    int payload = 0;
    int seen_value = -1;
    void *seen_data = nullptr;
    platform->on(PO_TERMINAL, [&](int, void *data) {
        auto *call = static_cast<int *>(data);
        seen_value = call[0];
        // The record starts with an int and is followed by a pointer, which alignment places one
        // pointer size in: at byte 8 where pointers take 8 bytes, after 4 bytes of padding.
        // Changing the order or types of these two members breaks this read.
        seen_data = *reinterpret_cast<void **>(static_cast<char *>(data) + sizeof(void *));
        return 0;
    });
    sm_pi_device_driver(DEV_PUTC, 'q', &payload);
    EXPECT_EQ(seen_value, 'q');
    EXPECT_EQ(seen_data, &payload);
}

TEST_F(Driver, RunningAProgramAnswersThePlatform)
{
    platform->answer(PO_RUN_PROGRAM, 3);
    char command[] = "ls";
    EXPECT_EQ(sm_pi_device_driver(DEV_RUN_COMMAND, 1, command), 3);
    EXPECT_EQ(platform->calls.back().data, command);
    EXPECT_EQ(platform->calls.back().value, 1);
    const char *argv[] = {"ls", nullptr};
    EXPECT_EQ(sm_pi_device_driver(DEV_RUN_PROGRAM, 0, argv), -1) << "no program runs by its vector";
}

TEST_F(Driver, SleepsRoundToTenthsOnThePlatformTimer)
{
    // Rounding is to the nearest tenth with a floor of one: 149 gives 1 and 150 gives 2, while 1
    // and 49 would round to 0 and are raised to 1.
    struct Case {
        int ms;
        int tenths;
    } const cases[] = {{1, 1}, {49, 1}, {149, 1}, {150, 2}, {1000, 10}};
    for (const Case &c : cases) {
        platform->clear();
        int ms = c.ms;
        EXPECT_EQ(sm_pi_device_driver(DEV_SLEEP, 0, &ms), 0);
        EXPECT_EQ(platform->values(PO_TIMER), std::vector<int>{c.tenths}) << c.ms;
        // Parentheses make a vector of c.tenths ones, where the braces in the check before make a
        // single element. A sleep of 1000 ms is thus one timer start of 10 and ten pump steps with
        // the value 1.
        EXPECT_EQ(platform->values(PO_PUMP), std::vector<int>(c.tenths, 1)) << "waits for messages while it runs";
    }
    platform->clear();
    sm_pi_sleep(0);
    EXPECT_TRUE(platform->calls.empty());
    // Without a pointer the value itself is the time: 2 seconds become 20 tenths.
    sm_pi_device_driver(DEV_SLEEP, 2, nullptr);
    EXPECT_EQ(platform->values(PO_TIMER), std::vector<int>{20}) << "the engine's own callers give seconds";
}

TEST_F(Driver, ASleepWithoutATimerReturns)
{
    // When the timer is refused, nothing would end the wait, so the sleep gives up before its
    // first pump step and has no timer to stop.
    platform->answer(PO_TIMER, -7);
    sm_pi_sleep(500);
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_TIMER});
}

TEST_F(Driver, APollPumpsOnceWithoutBlocking)
{
    int zero = 0;
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY, 0, &zero), 0);
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_PUMP});
    EXPECT_EQ(platform->values(PO_PUMP), std::vector<int>{0});
    platform->clear();
    // The key reaches the queue during the pump step, so the driver has to look at the queue again
    // after pumping. The read that follows takes the key out without another event.
    platform->deliver({'k'});
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY, 0, &zero), 1) << "a key delivered by the pump step";
    EXPECT_EQ(sm_pi_device_driver(DEV_READ_KEY, 0, nullptr), 'k');
}

TEST_F(Driver, ATimedWaitRunsOnTheTimerAndStopsIt)
{
    // The wait goes in rounds of two pump steps and a look at the timer. The third look ends it,
    // and the closing PO_TIMER with 0 stops the timer.
    int tenths = 3;
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY, 0, &tenths), 0);
    EXPECT_EQ(platform->operations(),
              (std::vector<int>{PO_TIMER, PO_PUMP, PO_PUMP, PO_TIMER_RUNNING, PO_PUMP, PO_PUMP, PO_TIMER_RUNNING,
                                PO_PUMP, PO_PUMP, PO_TIMER_RUNNING, PO_TIMER}));
    EXPECT_EQ(platform->values(PO_TIMER), (std::vector<int>{3, 0}));
    platform->clear();
    // The empty delivery is a pump step that brings no key, so the wait has to carry on to the
    // next one. Here the time comes as the value and is already in tenths, unlike the seconds of
    // DEV_SLEEP.
    platform->deliver({});
    platform->deliver({'w'});
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY, 3, nullptr), 1) << "a key within the time";
    EXPECT_EQ(platform->values(PO_TIMER), (std::vector<int>{3, 0})) << "the timer is stopped all the same";
}

/* The key reader's wait for the next word of a key sequence, in
   milliseconds: words already queued answer at once, others are waited
   for in whole tenths. */
TEST_F(Driver, AWaitInMillisecondsWaitsInTenths)
{
    // The first argument counts the words. Popping the leading 0 leaves 0x25 and 1 queued, so the
    // wait can answer without touching the platform.
    sm_pi_queue_push_words(3, 0, 0x25, 1);
    EXPECT_EQ(sm_pi_queue_pop(), 0);
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY_MS, 50, nullptr), 1) << "the key's next word waits";
    EXPECT_TRUE(platform->calls.empty());
    sm_pi_queue_clear();
    // These waits round up, so 101 ms takes 2 tenths, whereas a sleep of 149 ms takes 1.
    struct Case {
        int ms, tenths;
    } cases[] = {{50, 1}, {100, 1}, {101, 2}, {250, 3}};
    for (const Case &c : cases) {
        platform->clear();
        platform->deliver({});
        platform->deliver({'w'});
        EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY_MS, c.ms, nullptr), 1) << c.ms;
        EXPECT_EQ(platform->values(PO_TIMER), (std::vector<int>{c.tenths, 0})) << c.ms;
        // The delivered key is still queued here. Left in place, it would answer the next case at
        // once and no timer would start.
        sm_pi_queue_clear();
    }
}

TEST_F(Driver, ATimedWaitWithoutATimerPollsOnce)
{
    // With no timer to end it, the wait falls back to a single pump step and answers 0; no second
    // PO_TIMER is sent, since nothing was started.
    platform->answer(PO_TIMER, -7);
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY, 4, nullptr), 0);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_TIMER, PO_PUMP}));
}

TEST_F(Driver, AWaitingKeyAnswersAtOnce)
{
    // The queue is looked at before the time is used, so the -1 plays no part when a key is there.
    sm_pi_queue_push('z');
    EXPECT_EQ(sm_pi_device_driver(DEV_WAIT_KEY, -1, nullptr), 1);
    EXPECT_TRUE(platform->calls.empty());
}

TEST_F(Driver, AReadWaitsThroughPumpStepsAndSkipsBrokenEvents)
{
    // The first read uses up the event word and answers the 0 behind it. The second passes over
    // the empty step and takes 'r', which makes three pump steps for three deliveries.
    platform->deliver({PI_EV_GOTO, 0}); /* too short to decode */
    platform->deliver({});
    platform->deliver({'r'});
    EXPECT_EQ(sm_pi_device_driver(DEV_READ_INPUT_KEY, 0, nullptr), 0) << "its words are left as keys";
    EXPECT_EQ(sm_pi_device_driver(DEV_READ_INPUT_KEY, 0, nullptr), 'r');
    EXPECT_EQ(platform->count(PO_PUMP), 3);
}

TEST_F(Driver, DroppingInputClearsTheQueue)
{
    sm_pi_queue_push_words(3, 'a', 'b', 'c');
    EXPECT_EQ(sm_pi_device_driver(DEV_DROP_INPUT, 0, nullptr), 0);
    EXPECT_EQ(sm_pi_queue_count(), 0);
}

TEST_F(Driver, PumpAllStepsUntilNothingIsLeft)
{
    // One answer of 1 means two steps: the second finds nothing and ends the loop.
    platform->answer(PO_PUMP, 1);
    sm_pi_pump_all();
    EXPECT_EQ(platform->values(PO_PUMP), (std::vector<int>{0, 0}));
}

} // namespace
