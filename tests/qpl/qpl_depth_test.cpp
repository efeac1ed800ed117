/*
 * qpl_depth_test.cpp - procedures calling each other without end stop with
 * an error at a fixed depth, the same whichever way the statements run,
 * instead of ending the process.
 */
#include <cstdlib>
#include <string>
#include <thread>

#include "exit_trap.h"
#include "korv/foundation/osstack.h"
#include "qpl_fixture.h"
#include "qplstmtform.h"
#include "qplpush.h"
#include "qplnumeric.h"
#include "korv/foundation/invariant.h"

namespace {
class QplDepth : public QplTest, public ::testing::WithParamInterface<bool> {
  protected:
    /* Runs t of the program, the forms on or off as the row says: it must
       end with the depth error, naming the call that went down. */
    void expect_guard_error(const char *program)
    {
        module(program);
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = GetParam();
        qpl_numeric_state() = NumericState{};
        shown().clear();
        squery("t");
        ASSERT_FALSE(shown().empty());
        EXPECT_EQ(shown().front().find("Exceeds allowable stack depth."), 0u) << shown().front();
        EXPECT_NE(shown().front().find("down(n + 1)"), std::string::npos) << shown().front();
    }
    /* The deepest n the program kept against the one expected at the
       depth limit. A stack shorter than the frames need (Windows' main
       thread) stops it sooner, with the same error. */
    static void expect_depth(int deepest, int expected)
    {
        if (os_stack_room() > STACK_AMPLE)
            EXPECT_EQ(deepest, expected);
        else
            EXPECT_GT(deepest, 100);
    }
    static constexpr long long STACK_AMPLE = 6 * 1024 * 1024;
};

/* A procedure that measures how deep it got, then is asked to go on. */
const char *const runaway = "vars deepest\n"
                            "string proc t()\n"
                            "vars a\n"
                            "deepest = 0\n"
                            "a = down(0)\n"
                            "return a\n"
                            "proc down(n)\n"
                            "deepest = n\n"
                            "return down(n + 1) + 1\n"
                            "string proc depth()\n"
                            "return deepest\n";

/* The same through procedures run by plan: the recursing statement is one
   the plan runs, the depth is kept by a callee on the way back. */
const char *const planned_runaway = "vars deepest\n"
                                    "string proc t()\n"
                                    "vars a\n"
                                    "deepest = 0\n"
                                    "a = down(0)\n"
                                    "return a\n"
                                    "proc down(n)\n"
                                    "if n < 0\n"
                                    "  return 0\n"
                                    "return down(n + 1) + mark(n + 0)\n"
                                    "proc mark(n)\n"
                                    "if n > deepest\n"
                                    "  deepest = n\n"
                                    "return 0\n"
                                    "string proc depth()\n"
                                    "return deepest\n";

/* The same through procedures a pure numeric run takes. */
const char *const pure_runaway = "string proc t()\n"
                                 "vars a\n"
                                 "a = down(0)\n"
                                 "return a\n"
                                 "proc down(n)\n"
                                 "if n < 0\n"
                                 "  return 0\n"
                                 "return down(n + 1) + 1\n";
} // namespace

TEST(OsStack, RoomIsKnownAndShrinksWithDepth)
{
    long long outer = os_stack_room();
    ASSERT_GT(outer, 0);
    auto inner = [](auto &&self, int depth) -> long long {
        volatile char pad[512] = {};
        long long r = depth ? self(self, depth - 1) : os_stack_room();
        return r + pad[0];
    };
    long long deeper = inner(inner, 8);
    EXPECT_LT(deeper, outer);
    EXPECT_GT(deeper, 0);
}

/* The guard's bound is learned per thread: another thread's stack lies
   elsewhere, and a bound kept from this one would refuse it or let it run
   out. */
TEST(OsStack, EachThreadGuardsItsOwnStack)
{
    ASSERT_FALSE(os_stack_short(1024));
    bool first = true, again = true, beyond = false;
    long long room = 0;
    std::thread worker([&] {
        first = os_stack_short(1024);
        again = os_stack_short(1024);
        room = os_stack_room();
        beyond = os_stack_short(static_cast<uintptr_t>(room) + 4096);
    });
    worker.join();
    EXPECT_FALSE(first);
    EXPECT_FALSE(again);
    EXPECT_GT(room, 0);
    EXPECT_TRUE(beyond);
}

TEST_P(QplDepth, ARunawayRecursionEndsWithAnError)
{
    /* Still here: the procedure failed, with an error for the user. */
    ASSERT_NO_FATAL_FAILURE(expect_guard_error(runaway));
    /* t is the first frame, down(n) the n + 2nd. */
    expect_depth(std::atoi(squery("depth").c_str()), QPL_DEPTH_MAX - 2);
}

INSTANTIATE_TEST_SUITE_P(FormsOnAndOff, QplDepth, ::testing::Bool());

TEST_P(QplDepth, APlannedRecursionEndsWithAnError)
{
    ASSERT_NO_FATAL_FAILURE(expect_guard_error(planned_runaway));
    /* As mark kept it on the way back. */
    expect_depth(std::atoi(squery("depth").c_str()), QPL_DEPTH_MAX - 3);
}

/* A pure run goes only as deep as the plans could: past that it is given
   up, once, and the plans run on to the frame guard's error. */
TEST_P(QplDepth, APureRecursionEndsWithAnError)
{
    ASSERT_NO_FATAL_FAILURE(expect_guard_error(pure_runaway));
    EXPECT_EQ(qpl_numeric_state().runs, 0);
    EXPECT_EQ(qpl_numeric_state().given_up, GetParam() ? 1 : 0);
    EXPECT_GT(qpl_form_state().calls, GetParam() ? 100 : -1);
}

namespace {
class QplPureDepth : public QplTest {};
} // namespace

/* Within its depth a pure run finishes; beyond, it is given up and the
   plans finish alike. */
TEST_F(QplPureDepth, APureRunGoesAsDeepAsItMayAndNoDeeper)
{
    struct Case {
        int depth;
        long pure, given_up;
    };
    for (Case c : {Case{40, 1, 0}, Case{300, 0, 1}}) {
        std::string text = "string proc t()\nvars a\na = down(" + std::to_string(c.depth) +
                           ")\nreturn a\nproc down(n)\nif n < 1\n  return 0\nreturn down(n - 1) + 1\n";
        module(text.c_str());
        qpl_numeric_state() = NumericState{};
        EXPECT_EQ(squery("t"), std::to_string(c.depth));
        EXPECT_EQ(qpl_numeric_state().runs, c.pure) << c.depth;
        EXPECT_EQ(qpl_numeric_state().given_up, c.given_up) << c.depth;
    }
}

/* A recursion just within the limit gives its result and one just beyond
   the same error, with the forms off, by plans alone and by pure runs:
   where it ends depends on no stack, no build and no path. */
TEST_F(QplPureDepth, TheDepthLimitIsTheSameOnEveryPath)
{
    if (os_stack_room() <= 6 * 1024 * 1024)
        GTEST_SKIP() << "a stack too short for the depth limit";
    const int levels[] = {QPL_DEPTH_MAX - 2, QPL_DEPTH_MAX - 1};
    for (int n : levels) {
        /* t's frame, then down(n) .. down(0): n + 2 frames. */
        std::string text = "string proc t()\nvars a\na = down(" + std::to_string(n) +
                           ")\nreturn a\nproc down(n)\nif n < 1\n  return 0\nreturn down(n - 1) + 1\n";
        std::string results[3];
        std::vector<std::string> messages[3];
        for (int path = 0; path < 3; ++path) {
            module(text.c_str());
            qpl_form_state() = FormState{};
            qpl_form_state().enabled = path > 0;
            qpl_numeric_state() = NumericState{};
            qpl_numeric_state().enabled = path == 2;
            shown().clear();
            results[path] = squery("t");
            messages[path] = shown();
        }
        bool within = n + 2 <= QPL_DEPTH_MAX;
        if (within) {
            EXPECT_EQ(results[0], std::to_string(n));
            EXPECT_TRUE(messages[0].empty());
        } else {
            ASSERT_EQ(messages[0].size(), 1u);
            EXPECT_EQ(messages[0][0].find("Exceeds allowable stack depth."), 0u) << messages[0][0];
        }
        for (int path = 1; path < 3; ++path) {
            EXPECT_EQ(results[path], results[0]) << n << " path " << path;
            EXPECT_EQ(messages[path], messages[0]) << n << " path " << path;
        }
    }
}

/* A pop the stack's count or its module's references cannot account for
   ends the process before it frees what another frame
   still uses. */
TEST_F(QplPureDepth, APopWithoutItsPushEndsTheProcess)
{
    enum Broken { DEPTH_LOST, MODULE_REFERENCE_LOST };
    for (Broken broken : {DEPTH_LOST, MODULE_REFERENCE_LOST}) {
        QplState &s = qpl_state();
        QPL_MODULE held{};
        ProcFound found;
        found.module = &held;
        ASSERT_EQ(qpl_frame_push_found(found), 0);
        ASSERT_EQ(s.depth, 1);
        ASSERT_EQ(held.refs & MOD_COUNT_MASK, 1);
        if (broken == DEPTH_LOST)
            s.depth = 0;
        else
            held.refs = MOD_KEPT;
        int status = 0;
        {
            ExitTrap trap;
            try {
                qpl_frame_pop();
            } catch (const ExitCalled &e) {
                status = e.status;
            }
        }
        EXPECT_EQ(status, ASSERT_EXIT_STATUS) << broken;
        /* Put right, the frame goes as usual; a kept module stays. */
        s.depth = 1;
        held.refs = MOD_KEPT | 1;
        qpl_frame_pop();
        EXPECT_EQ(s.frame, nullptr);
        EXPECT_EQ(s.depth, 0);
        EXPECT_EQ(held.refs, MOD_KEPT);
    }
}
