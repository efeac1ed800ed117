#include <gtest/gtest.h>

#include <vector>

#include "korv/foundation/dll.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "slib.h"

namespace {
TEST(Options, DefaultsAndRange)
{
    options_reset();
    EXPECT_EQ(sm_option(F_EXTSEP, OPTION_READ_ONLY), 46);
    EXPECT_EQ(sm_option(FCASE, OPTION_READ_ONLY), 1);
    EXPECT_EQ(sm_option(DECIMAL_PLACES, OPTION_READ_ONLY), 257);
    EXPECT_EQ(sm_option(OCTAL_SUPPORT, OPTION_READ_ONLY), 0);
    EXPECT_EQ(sm_option(91, OPTION_READ_ONLY), 0);
    EXPECT_EQ(sm_option(92, 0), -1);
    EXPECT_EQ(sm_option(-1, 0), -1);
    /* Store answers the old value; 65535 only reads. */
    EXPECT_EQ(sm_option(3, 9), 0);
    EXPECT_EQ(sm_option(3, OPTION_READ_ONLY), 9);
    EXPECT_EQ(sm_option(3, OPTION_READ_ONLY), 9);
    options_reset();
    EXPECT_EQ(sm_option(3, OPTION_READ_ONLY), 0);
}

std::vector<std::pair<int, int>> ws_requests;

TEST(Options, ToolbarOptionsReachWindowSystemHook)
{
    options_reset();
    ws_requests.clear();
    foundation_cells().ws_hook = [](int req, int value, void *) {
        ws_requests.emplace_back(req, value);
        return 0;
    };
    sm_option(TOOLBAR_DISPLAY, 0);
    sm_option(TOOLTIP_DISPLAY, 0);
    sm_option(TOOLTIP_DISPLAY, OPTION_READ_ONLY);
    sm_option(5, 3);
    foundation_cells() = FoundationCells{};
    sm_option(TOOLBAR_DISPLAY, 1); /* no hook: nothing sent, no crash */
    EXPECT_EQ(ws_requests, (std::vector<std::pair<int, int>>{{1292, 0}, {1293, 0}}));
    options_reset();
}

class Slib : public ::testing::Test {
  protected:
    /* Another test of the same process may have left libraries loaded
       (start-up loads the system's on Windows). */
    void SetUp() override { slib_unload_all(); }
    void TearDown() override
    {
        slib_unload_all();
        options_reset();
    }
};

using which_fn = int (*)();

TEST_F(Slib, LoadOnceAndMostRecentFirst)
{
    ASSERT_EQ(sm_slib_load(SLIBTEST_A), 0);
    EXPECT_EQ(sm_slib_error(), 0);
    ASSERT_EQ(sm_slib_load(SLIBTEST_B), 0);
    auto which = reinterpret_cast<which_fn>(sm_slib_proc("slibtest_which"));
    ASSERT_NE(which, nullptr);
    EXPECT_EQ(which(), 2);
    /* Asking for A again moves it to the front without loading it twice. */
    ASSERT_EQ(sm_slib_load(SLIBTEST_A), 0);
    which = reinterpret_cast<which_fn>(sm_slib_proc("slibtest_which"));
    EXPECT_EQ(which(), 1);
    int nodes = 0;
    slib_each([](const char *, void *, int, void *u) -> void * {
        ++*static_cast<int *>(u);
        return nullptr;
    }, &nodes);
    EXPECT_EQ(nodes, 2);
    EXPECT_NE(sm_slib_proc("slibtest_only_a"), nullptr);
    EXPECT_EQ(sm_slib_proc("no_such_function"), nullptr);
}

TEST_F(Slib, FailedLoadSetsErrorUntilNextLoad)
{
    EXPECT_EQ(sm_slib_load("/nonexistent/libnothing.so"), -1);
    EXPECT_GT(sm_slib_error(), 0);
    EXPECT_EQ(sm_slib_load(nullptr), -1);
    EXPECT_EQ(sm_slib_error(), -1);
    EXPECT_EQ(sm_slib_load(SLIBTEST_A), 0);
    EXPECT_EQ(sm_slib_error(), 0);
}

TEST_F(Slib, UnloadAllForgetsEverything)
{
    ASSERT_EQ(sm_slib_load(SLIBTEST_A), 0);
    slib_unload_all();
    EXPECT_EQ(sm_slib_proc("slibtest_which"), nullptr);
    EXPECT_EQ(slib_each([](const char *, void *, int, void *) -> void * { return (void *)1; }, nullptr),
              nullptr);
}

TEST_F(Slib, NameCaseFollowsFcase)
{
    std::string upper = SLIBTEST_A;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_EQ(sm_slib_load(SLIBTEST_A), 0);
    /* With FCASE off, a name differing only in case is the library already
     * loaded: no system load happens (the upper-case path does not exist). */
    sm_option(FCASE, 0);
    EXPECT_EQ(sm_slib_load(upper.c_str()), 0);
    /* With the default FCASE on, it is a different name and the load fails
     * (on Windows the file system finds it whatever the case). */
    sm_option(FCASE, 1);
#ifndef _WIN32
    EXPECT_EQ(sm_slib_load(upper.c_str()), -1);
#endif
}

/* A library opened on first use: its function is found, a missing name or
   a missing library answers null, and a library that could not be opened is
   not tried again. */
TEST(LazyLibrary, OpensOnFirstUseAndAnswersNullForWhatIsMissing)
{
    LazyLibrary present;
    present.file_name = SLIBTEST_A;
    EXPECT_FALSE(present.tried);
    auto only_a = reinterpret_cast<which_fn>(lazy_function(present, "slibtest_only_a"));
    ASSERT_NE(only_a, nullptr);
    EXPECT_EQ(only_a(), 11);
    EXPECT_TRUE(present.tried);
    EXPECT_EQ(lazy_function(present, "slibtest_nowhere"), nullptr);

    LazyLibrary missing;
    missing.file_name = "libkorv-nowhere.so.9";
    EXPECT_EQ(lazy_function(missing, "slibtest_only_a"), nullptr);
    EXPECT_TRUE(missing.tried);
    missing.file_name = SLIBTEST_A;
    EXPECT_EQ(lazy_function(missing, "slibtest_only_a"), nullptr) << "tried once";
}
} // namespace
