/*
 * qpl_depth_test.cpp - procedures calling each other without end stop with
 * an error when the stack runs short, instead of ending the process.
 */
#include <cstdlib>
#include <string>
#include <thread>

#include "korv/foundation/osstack.h"
#include "qpl_fixture.h"
#include "qplfast.h"
#include "qplpure.h"

namespace {
class QplDepth : public QplTest, public ::testing::WithParamInterface<bool> {
  protected:
    /* Runs t of the program, the forms on or off as the row says: it must
       end with the frame guard's error, naming the call that went down. */
    void expect_guard_error(const char *program)
    {
        module(program);
        qpl_fast_state() = FastState{};
        qpl_fast_state().enabled = GetParam();
        qpl_pure_state() = PureState{};
        shown().clear();
        squery("t");
        ASSERT_FALSE(shown().empty());
        EXPECT_NE(shown().front().find("Insufficient memory"), std::string::npos) << shown().front();
        EXPECT_NE(shown().front().find("down(n + 1)"), std::string::npos) << shown().front();
    }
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
    /* It went deep before it stopped. */
    EXPECT_GT(std::atoi(squery("depth").c_str()), 100);
}

INSTANTIATE_TEST_SUITE_P(FormsOnAndOff, QplDepth, ::testing::Bool());

TEST_P(QplDepth, APlannedRecursionEndsWithAnError)
{
    ASSERT_NO_FATAL_FAILURE(expect_guard_error(planned_runaway));
    EXPECT_GT(std::atoi(squery("depth").c_str()), 100);
}

/* A pure run goes only as deep as the plans could: past that it is given
   up, once, and the plans run on to the frame guard's error. */
TEST_P(QplDepth, APureRecursionEndsWithAnError)
{
    ASSERT_NO_FATAL_FAILURE(expect_guard_error(pure_runaway));
    EXPECT_EQ(qpl_pure_state().runs, 0);
    EXPECT_EQ(qpl_pure_state().given_up, GetParam() ? 1 : 0);
    EXPECT_GT(qpl_fast_state().calls, GetParam() ? 100 : -1);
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
        qpl_pure_state() = PureState{};
        EXPECT_EQ(squery("t"), std::to_string(c.depth));
        EXPECT_EQ(qpl_pure_state().runs, c.pure) << c.depth;
        EXPECT_EQ(qpl_pure_state().given_up, c.given_up) << c.depth;
    }
}
