/*
 * dispatch_test.cpp - the platform callback's answers by operation code,
 * and setting the layer up.
 */
#include <cstring>

#include "korv/foundation/keyfile.h"
#include "korv/install.h"
#include "korv/mswin/mswin.h"
#include "korv/platformops.h"
#include "mswin_fixture.h"

namespace {

using DispatchTest = MswinTest;

// One call of the dispatcher without an object: the operation code, the value passed with it and
// the answer expected.
struct Row {
    int code;
    int value;
    int answer;
};

/* Codes with no object: nobody answers, a case of its own, or refused. */
const Row ROWS[] = {
    {18, 0, 0},      {255, 0, 0},      {259, 0, 0},       {801, 0, 0},      {5000, 7, 0},   {65535, 0, 0},
    {2, 0, 0},       {3, 0, 0},        {15, 0, 0},        {785, 1, 0},      {791, 0, 0},    {1539, 0, 0},
    {1795, 0, 0},    {2061, 0, 0},     {2561, 0, 0},      {2562, 0, 0},     {2563, 0, 0},   {3075, 0, 0},
    {3076, 0, 0},    {3085, 0, 0},     {3094, 0, 0},      {3096, 0, 0},     {3586, 0, 0},   {32769, 0, 0},
    {32774, 0, 0},   {49153, 0, 0},    {49157, 0, 0},     {49167, 0, 0},    {32782, 1, 0},  {773, 0, 0},
    {1052, 9, 0},    {796, 0, 1},      {3095, 0, 3},      {1046, 0, -14},   {1046, 5, -14}, {1047, 0, -14},
    {1047, -1, -14}, {1056, 4, 1},     {1056, 3, 0},      {1056, 0, 0},     {258, 0, 0},    {770, 0, -6},
    {774, 0, 0},     {3093, 5, 0},     {3093, 0, 0},      {2305, 0, 0},     {257, -1, -2},  {257, 0, 0},
};

// The rows run in their order against one state of the layer. A mismatch does not end the loop, so
// one run reports them all.
TEST_F(DispatchTest, EveryCodeWithoutAnObjectAnswersAsItsRowSays)
{
    for (const Row &r : ROWS)
        EXPECT_EQ(sm_mw_dispatch(r.code, r.value, nullptr), r.answer) << "code " << r.code << " with " << r.value;
}

TEST_F(DispatchTest, ScreenOperationsWithoutARecordAnswerNoRecord)
{
    // A request whose object is null. The coordinates hold 11 and 12 beforehand, so that a write
    // to them would show even though the answer is -2.
    struct {
        void *object;
        int16_t x, y;
    } req{nullptr, 11, 12};
    for (int code : {775, 776, 777, 779, 783, 784, 793, 1032, 1033, 1037, 1284, 1285, 1286}) {
        EXPECT_EQ(sm_mw_dispatch(code, 0, &req), -2) << code;
        EXPECT_EQ(req.x, 11) << code;
        EXPECT_EQ(req.y, 12) << code;
    }
    // These codes get no request at all and must give the same answer as those with an empty one.
    for (int code : {771, 772, 787, 1038, 1048, 1287})
        EXPECT_EQ(sm_mw_dispatch(code, 0, nullptr), -2) << code;
}

TEST_F(DispatchTest, TheWaitTimerAnswersMinusOneWhileSet)
{
    // Code 257 starts the timer with a value above 0 and stops it with 0; 258 asks whether it
    // runs.
    ASSERT_EQ(sm_mw_dispatch(257, 50, nullptr), 0);
    EXPECT_EQ(sm_mw_dispatch(258, 0, nullptr), -1);
    EXPECT_EQ(sm_mw_dispatch(257, 50, nullptr), -7) << "a second start while it runs";
    EXPECT_EQ(sm_mw_dispatch(257, 0, nullptr), 0);
    EXPECT_EQ(sm_mw_dispatch(258, 0, nullptr), 0);
}

TEST_F(DispatchTest, AnExpiredTimerEndsABlockingWait)
{
    ASSERT_EQ(sm_mw_dispatch(257, 1, nullptr), 0);
    int rounds = 0;
    // A wait can end for other messages than the timer's, so the timer is asked about after each
    // one. The limit of 100 rounds ends the loop if it is still running.
    while (sm_mw_dispatch(258, 0, nullptr) != 0 && rounds < 100) {
        sm_mw_dispatch(256, 1, nullptr);
        ++rounds;
    }
    EXPECT_EQ(sm_mw_dispatch(258, 0, nullptr), 0);
    EXPECT_LT(rounds, 100);
}

// The request's object points to the request itself, so it is not null and the answer does not
// come from a missing object. Sub-operation 3 must leave 5 and 6 as they are.
TEST_F(DispatchTest, NaturalSizeOfAnotherSubOperationWritesNothing)
{
    struct {
        void *object;
        int16_t x, y;
    } req{&req, 5, 6};
    EXPECT_EQ(sm_mw_dispatch(3093, 3, &req), 0);
    EXPECT_EQ(req.x, 5);
    EXPECT_EQ(req.y, 6);
}

TEST_F(DispatchTest, TheStatusRepaintWithAPointerDoesNothing)
{
    int word = 7;
    EXPECT_EQ(sm_mw_dispatch(2305, 0, &word), 0);
    EXPECT_EQ(word, 7);
}

TEST_F(DispatchTest, TheHelpViewerRecordIsFilled)
{
    // Name and kind start with other values, to show that the call itself sets them to null and 0.
    FNC_ENTRY row{};
    row.name = const_cast<char *>("stale");
    row.kind = 9;
    EXPECT_EQ(sm_mw_dispatch(3086, 0, &row), 1);
    EXPECT_EQ(row.name, nullptr);
    EXPECT_EQ(row.kind, 0);
}

TEST_F(DispatchTest, TheKeyMapsAreHandedOutWithTheirRowCounts)
{
    KEY_TRANS *rows = nullptr;
    // The answer is the number of rows, and the rows are handed over to the caller, who frees
    // them.
    EXPECT_EQ(sm_mw_dispatch(13, 0, &rows), 77);
    ASSERT_NE(rows, nullptr);
    std::free(rows);
    // Reset, so that the check after the next call sees what that call stored and not the freed
    // pointer.
    rows = nullptr;
    EXPECT_EQ(sm_mw_dispatch(14, 0, &rows), 4);
    ASSERT_NE(rows, nullptr);
    std::free(rows);
}

TEST_F(DispatchTest, TheEndRequestSetsTheExitFlag)
{
    // The request raises a flag and returns; it does not end the program, so the test can go on to
    // read the flag.
    EXPECT_EQ(sm_mw_dispatch(1, 0, nullptr), 0);
    EXPECT_TRUE(mw_state().flags & MWF_EXIT);
}

TEST_F(DispatchTest, SetupInstallsTheDispatcherAndTheSettingsName)
{
    // The settings path keeps the name as given, and the application name is the same text without
    // its extension.
    sm_pi_mw_setup("C:\\apps\\orders.cfg");
    EXPECT_EQ(sm_pi_platform_callback(), &sm_mw_dispatch);
    EXPECT_EQ(sm_pi_platform_state(), &mw_state());
    EXPECT_STREQ(mw_state().app_name, "C:\\apps\\orders");
    EXPECT_STREQ(mw_state().settings_path, "C:\\apps\\orders.cfg");
    // Only the first setup counts, so the fixture must start each test with a layer that is not
    // set up.
    sm_pi_mw_setup("other");
    EXPECT_STREQ(mw_state().settings_path, "C:\\apps\\orders.cfg") << "a second setup changes nothing";
    EXPECT_EQ(sm_pi_platform_callback(), &sm_mw_dispatch);
}

TEST_F(DispatchTest, ANameWithoutExtensionGetsIni)
{
    sm_pi_mw_setup("orders");
    // The extension is added to the path only: "orders" stays the application name.
    EXPECT_STREQ(mw_state().settings_path, "orders.ini");
    EXPECT_STREQ(mw_state().app_name, "orders");
}

TEST_F(DispatchTest, TheMainArgumentsAreKept)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    char line[] = "korv -x";
    // The show command is stored and also answered, so SW_SHOWMAXIMIZED comes back from this call
    // and from the getter.
    EXPECT_EQ(sm_mw_save_main_args(self, nullptr, line, SW_SHOWMAXIMIZED), SW_SHOWMAXIMIZED);
    EXPECT_EQ(sm_mw_get_instance(), self);
    EXPECT_EQ(sm_mw_get_prev_instance(), nullptr);
    EXPECT_EQ(sm_mw_get_cmd_show(), SW_SHOWMAXIMIZED);
}

} // namespace
