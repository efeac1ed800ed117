/*
 * Checks the timer list against a clock that the tests move by hand. Timers are added with an
 * interval and a function, timer_next_due reports the milliseconds left for the nearest one, and
 * timer_dispatch runs those that are due and arms them again. The fixture starts the clock at 1000
 * and records fired handles in order; afterwards it drops the timers before it puts the default
 * cells back. The last test runs without the fixture, on the default clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "korv/foundation/timer.h"

namespace {
uint32_t fake_now;
std::vector<int> fired;

class Timers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fake_now = 1000;
        fired.clear();
        timer_cells().tick = [] { return fake_now; };
    }
    void TearDown() override
    {
        timer_reset();
        timer_cells() = TimerCells{};
    }
};

void record(int handle, void *) { fired.push_back(handle); }

TEST_F(Timers, AddRemoveAndNextDue)
{
    uint32_t left = 0;
    EXPECT_EQ(timer_next_due(&left), -1); /* no pool */
    // A timer without a function is refused.
    EXPECT_EQ(timer_add(100, nullptr, nullptr), -1);
    int a = timer_add(300, nullptr, record);
    int b = timer_add(100, nullptr, record);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    fake_now += 40;
    ASSERT_EQ(timer_next_due(&left), 0);
    // b is due at 1100 and the clock stands at 1040, so 60 are left; a, due at 1300, comes later.
    EXPECT_EQ(left, 60u);
    EXPECT_EQ(timer_remove(b), 0);
    EXPECT_EQ(timer_remove(b), -1);
    ASSERT_EQ(timer_next_due(nullptr), 0);
    ASSERT_EQ(timer_next_due(&left), 0);
    // With b gone a is the nearest: 1300 - 1040 = 260.
    EXPECT_EQ(left, 260u);
    EXPECT_EQ(timer_remove(a), 0);
    EXPECT_EQ(timer_next_due(&left), -1); /* empty list */
    EXPECT_EQ(timer_remove(12345), -1);
}

TEST_F(Timers, BusyStatesHideTheNextTimer)
{
    timer_add(100, nullptr, record);
    // Static, because a lambda that captures nothing can still reach it and convert to a plain
    // function pointer.
    static int busy_code;
    timer_cells().inquire = [](int code) { return code == busy_code ? 1 : 0; };
    uint32_t left = 0;
    for (int code : {I_INHELP, I_INZOOM, I_INERROR}) {
        busy_code = code;
        EXPECT_EQ(timer_next_due(&left), -1) << code;
    }
    busy_code = 0;
    EXPECT_EQ(timer_next_due(&left), 0);
}

TEST_F(Timers, DispatchFiresDueTimersInOrder)
{
    int a = timer_add(100, nullptr, record);
    int b = timer_add(100, nullptr, record);
    int c = timer_add(250, nullptr, record);
    fake_now += 99;
    timer_dispatch();
    EXPECT_TRUE(fired.empty());
    fake_now += 1;
    timer_dispatch();
    EXPECT_EQ(fired, (std::vector<int>{a, b}));
    fake_now += 100; /* a and b rearmed at 1100: due at 1200 */
    timer_dispatch();
    EXPECT_EQ(fired, (std::vector<int>{a, b, a, b}));
    fake_now += 50;
    timer_dispatch();
    // c was armed at 1000 with 250 and is due now, at 1250; a and b wait until 1300.
    EXPECT_EQ(fired, (std::vector<int>{a, b, a, b, c}));
}

TEST_F(Timers, IntervalZeroFiresOncePerDispatch)
{
    int z = timer_add(0, nullptr, record);
    fake_now += 1;
    timer_dispatch();
    EXPECT_EQ(fired, (std::vector<int>{z}));
    timer_dispatch(); /* same tick: rearmed at it, waits */
    EXPECT_EQ(fired.size(), 1u);
    fake_now += 1;
    timer_dispatch();
    EXPECT_EQ(fired.size(), 2u);
}

int replaced_handle;

TEST_F(Timers, SelfRemovalIsNotRearmed)
{
    int t = timer_add(10, nullptr, [](int h, void *) {
        fired.push_back(h);
        timer_remove(h);
    });
    fake_now += 10;
    timer_dispatch();
    EXPECT_EQ(fired, (std::vector<int>{t}));
    EXPECT_EQ(timer_next_due(nullptr), -1);
}

TEST_F(Timers, ReplacementInTheSameSlotIsLeftAlone)
{
    timer_add(10, nullptr, [](int h, void *) {
        fired.push_back(h);
        timer_remove(h);
        fake_now += 5; /* the new timer is made at a later tick */
        replaced_handle = timer_add(1000, nullptr, record);
        fake_now += 7;
    });
    fake_now += 10;
    timer_dispatch();
    ASSERT_EQ(fired.size(), 1u);
    // The new timer gets the old handle back, so the handle alone cannot tell dispatch that the
    // timer it called is gone.
    EXPECT_EQ(replaced_handle, fired[0]);
    uint32_t left = 0;
    ASSERT_EQ(timer_next_due(&left), 0);
    /* Armed when added, not re-armed after the call. */
    EXPECT_EQ(left, 993u);
}

TEST_F(Timers, NextIntervalCountsFromEndOfCall)
{
    timer_add(100, nullptr, [](int h, void *) {
        fired.push_back(h);
        fake_now += 30; /* a slow function */
    });
    fake_now += 100;
    timer_dispatch();
    uint32_t left = 0;
    ASSERT_EQ(timer_next_due(&left), 0);
    // The function ends at 1130 and the timer is due at 1230. Counting from the start of the call,
    // 1100, would leave only 70.
    EXPECT_EQ(left, 100u);
}

TEST_F(Timers, TickWrap)
{
    fake_now = 0xFFFFFFF0u;
    int t = timer_add(100, nullptr, record);
    fake_now += 0x20; /* wrapped: 32 ms later */
    uint32_t left = 0;
    ASSERT_EQ(timer_next_due(&left), 0);
    // The clock now reads 0x10. Unsigned subtraction still gives 0x20, or 32, elapsed, and 100 -
    // 32 = 68.
    EXPECT_EQ(left, 68u);
    fake_now += 68;
    timer_dispatch();
    EXPECT_EQ(fired, (std::vector<int>{t}));
}

TEST_F(Timers, SaveAndRestore)
{
    timer_add(100, nullptr, record);
    TIMER_SAVE outer{};
    timer_state_save(&outer);
    // Restoring from null gives an empty state; the first timer lives on only through outer.
    timer_state_restore(nullptr);
    EXPECT_EQ(timer_next_due(nullptr), -1);
    int inner = timer_add(5, nullptr, record);
    fake_now += 5;
    timer_dispatch();
    EXPECT_EQ(fired, (std::vector<int>{inner}));
    timer_reset();
    timer_state_restore(&outer);
    uint32_t left = 0;
    ASSERT_EQ(timer_next_due(&left), 0);
    // The saved timer keeps its start at 1000 while the clock has moved on to 1005, so 95 are
    // left.
    EXPECT_EQ(left, 95u);
}

TEST(TimerClock, SystemCounterMoves)
{
    timer_cells() = TimerCells{};
    int t = timer_add(1000000, nullptr, record);
    ASSERT_GE(t, 0);
    uint32_t left = 0;
    ASSERT_EQ(timer_next_due(&left), 0);
    // Real time may pass between the two calls, so only an upper bound can be checked.
    EXPECT_LE(left, 1000000u);
    timer_reset();
}
} // namespace
