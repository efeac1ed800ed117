/*
 * gateway_test.cpp - answer translation, the argument parser, the
 * capability map and the service table.
 */
#include "dm_fixture.h"

namespace {
using GatewayTest = DmTest;

// A driver's -1 says only that it failed; the manager turns it into a message that fits the
// request. Requests without a message of their own, here OJ_PIECE2 and EXECUTE, give DM_ABORTED.
TEST_F(GatewayTest, PlainFailureBecomesTheRequestsMessage)
{
    ASSERT_EQ(engine("e1", 0), 0);
    const struct {
        int request;
        int message;
    } cases[] = {
        {DM_REQ_LOGON, DM_LOGON_DENIED},   {DM_REQ_DATE_PARSE, DM_INVALID_DATE}, {DM_REQ_COMMIT, DM_COMMIT},
        {DM_REQ_ROLLBACK, DM_ROLLBACK},    {DM_REQ_PREPARE, DM_PARSE_ERROR},     {DM_REQ_BIND_COUNT, DM_BIND_COUNT},
        {DM_REQ_BIND, DM_BIND_VAR},        {DM_REQ_COLUMN_READY, DM_DESC_COL},   {DM_REQ_FETCH, DM_FETCH},
        {DM_REQ_OJ_LAST, DM_TM_OJ_UNSUPPORTED}, {DM_REQ_OJ_PIECE2, DM_ABORTED},  {DM_REQ_EXECUTE, DM_ABORTED},
    };
    for (const auto &c : cases) {
        driver(0).standing[c.request] = -1;
        EXPECT_EQ(dm_driver_request(c.request), c.message) << c.request;
    }
    // Answers other than the plain failure pass unchanged, and so does the end of the rows, which
    // callers must be able to tell from an error.
    driver(0).standing[DM_REQ_EXECUTE] = 12345;
    EXPECT_EQ(dm_driver_request(DM_REQ_EXECUTE), 12345);
    driver(0).standing[DM_REQ_FETCH] = DM_NO_MORE_ROWS;
    EXPECT_EQ(dm_driver_request(DM_REQ_FETCH), DM_NO_MORE_ROWS);
}

// Commas and blanks both separate words. A separator at the start or a doubled comma yields an
// empty word, blanks at the end yield none, and quotes keep a blank inside a word.
TEST_F(GatewayTest, ArgumentParserEdges)
{
    ASSERT_EQ(engine("e1", 0), 0);
    const struct {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"a,b c", {"a", "b", "c"}},
        {",a", {"", "a"}},
        {" secret", {"", "secret"}},
        {"a,,b", {"a", "", "b"}},
        {"a  ", {"a"}},
        {"", {}},
        {"'x y',z", {"x y", "z"}},
    };
    DM_ENGINE *e = dm_current();
    for (const auto &c : cases) {
        int n = dm_driver_args_parse(c.text);
        // The return value is the word count; argv itself is the engine's, so the words are copied
        // before the next parse replaces them.
        std::vector<std::string> got(e->argv, e->argv + n);
        EXPECT_EQ(got, c.words) << c.text;
        // The list ends with a null pointer, even when there are no words.
        EXPECT_EQ(e->argv[n], nullptr);
        // The whole text stays reachable in arg_ptr as the caller's own pointer.
        EXPECT_EQ(e->arg_ptr, c.text);
    }
    EXPECT_EQ(dm_driver_args_parse(nullptr), 0);
}

// Two limits apply, the number of words and the bytes they take with their terminators. Whatever
// passes a limit is dropped without an error, so only the count shows it.
TEST_F(GatewayTest, ArgumentParserKeepsTwentyWordsAnd1024Bytes)
{
    ASSERT_EQ(engine("e1", 0), 0);
    DM_ENGINE *e = dm_current();
    std::string text;
    for (int i = 0; i < 21; ++i)
        text += "w" + std::to_string(i) + " ";
    EXPECT_EQ(dm_driver_args_parse(text.c_str()), 20);
    EXPECT_STREQ(e->argv[19], "w19");
    // Twenty words still leave room for the closing null, so argv has at least 21 entries.
    EXPECT_EQ(e->argv[20], nullptr);

    /* Three words of 400 bytes: the third would pass 1024 and is dropped. */
    std::string big(400, 'x');
    // Each word takes 401 bytes with its terminator: two make 802, a third would make 1203.
    std::string three = big + " " + big + " " + big;
    EXPECT_EQ(dm_driver_args_parse(three.c_str()), 2);
    std::string exact(1023, 'y'); /* 1023 characters and the terminator fit */
    EXPECT_EQ(dm_driver_args_parse(exact.c_str()), 1);
    // 1024 characters need 1025 bytes. The word is dropped whole, not cut, so the count is 0.
    std::string over(1024, 'y');
    EXPECT_EQ(dm_driver_args_parse(over.c_str()), 0);
}

// Codes count from 1: code 49 is bit (49 - 1) % 8 = 0 of byte (49 - 1) / 8 = 6, and bit 0 is the
// highest, so clearing it turns 0xff into 0x7f.
TEST_F(GatewayTest, CapabilityBitsCountFromTheMostSignificantBit)
{
    ASSERT_EQ(engine("e1", 0), 0);
    DM_ENGINE *e = dm_current();
    dm_capability_set(49, 0);
    EXPECT_EQ(e->capabilities[6], 0x7f);
    EXPECT_EQ(dm_capability_test(49), 0);
    // The neighbour 48 is the lowest bit of byte 5 and must not change.
    EXPECT_EQ(dm_capability_test(48), 1);
    dm_capability_set(1, 0);
    EXPECT_EQ(e->capabilities[0], 0x7f);
    dm_capability_set(49, 1);
    EXPECT_EQ(e->capabilities[6], 0xff);
    dm_capability_set(500, 0); /* outside the map: nothing */
    dm_capability_set(0, 0);
    // A code outside the map tests as available, even after the attempt to clear it.
    EXPECT_EQ(dm_capability_test(500), 1);
}

// The driver's call works on the engine being initialised, as that one is current. The bit is
// still clear afterwards, so the defaults must be in place before INIT is sent.
TEST_F(GatewayTest, DriverClearsCapabilitiesAtInitialisation)
{
    driver(0).actions[DM_REQ_INIT] = [](DM_ENGINE *) {
        dm_capability_set(12, 0);
        return 0;
    };
    ASSERT_EQ(engine("e1", 0), 0);
    EXPECT_EQ(dm_capability_test(12), 0);
}

TEST_F(GatewayTest, TextAnswerIsCopiedAndTheDriversTextFreed)
{
    ASSERT_EQ(engine("e1", 0), 0);
    driver(0).actions[DM_REQ_OJ_FIRST] = [](DM_ENGINE *e) {
        // The driver's text comes from the manager's allocator, because the manager frees it after
        // copying.
        e->arg_text = sm_strdup("LEFT JOIN");
        return 0;
    };
    char *out = nullptr;
    EXPECT_EQ(dm_driver_request_text(DM_REQ_OJ_FIRST, nullptr, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "LEFT JOIN");
    // The copy belongs to the caller, who frees it.
    sm_ffree(out);
    driver(0).standing[DM_REQ_OJ_PIECE3] = -1;
    EXPECT_EQ(dm_driver_request_text(DM_REQ_OJ_PIECE3, nullptr, &out), DM_TM_OJ_UNSUPPORTED);
    // A failure sets the output to null, so the pointer freed above does not remain in it.
    EXPECT_EQ(out, nullptr);
}

/* A request's pointer argument reaches the driver in arg_ptr, the driver's
   pointer answers come back to the caller, and neither stays in the
   engine's fields after the call, whatever the driver answered. */
TEST_F(GatewayTest, PointerArgumentAndAnswersPassOnlyForTheCall)
{
    ASSERT_EQ(engine("e1", 0), 0);
    // Static, so that the lambda can use them without a capture.
    static char handle[] = "handle", indicators[] = "ind";
    static void *seen = nullptr;
    driver(0).actions[DM_REQ_OUTPUT_DESCRIBE] = [](DM_ENGINE *e) {
        seen = e->arg_ptr;
        e->arg_ptr = handle;
        e->arg_ptr2 = indicators;
        return 0;
    };
    char argument[] = "in";
    DM_ENGINE *e = dm_current();
    ASSERT_NE(e, nullptr);
    const struct {
        int answer;
        int expected;
    } cases[] = {{0, 0}, {-1, DM_ABORTED}};
    for (const auto &c : cases) {
        // The action still fills the fields while this value decides the answer, so the second
        // case is a driver that leaves pointers and then fails.
        driver(0).standing[DM_REQ_OUTPUT_DESCRIBE] = c.answer;
        void *data = nullptr, *more = nullptr;
        seen = nullptr;
        EXPECT_EQ(dm_driver_request_answer(DM_REQ_OUTPUT_DESCRIBE, argument, &data, &more), c.expected);
        EXPECT_EQ(seen, argument);
        // The answers come back in the failing case too; callers have to go by the return code.
        EXPECT_EQ(data, handle);
        EXPECT_EQ(more, indicators);
        EXPECT_EQ(e->arg_ptr, nullptr);
        EXPECT_EQ(e->arg_ptr2, nullptr);
    }
    void *unchanged = nullptr;
    // Without the action nothing writes arg_ptr, so the argument itself is what the manager reads
    // back.
    driver(0).actions.erase(DM_REQ_OUTPUT_DESCRIBE);
    driver(0).standing[DM_REQ_OUTPUT_DESCRIBE] = 0;
    EXPECT_EQ(dm_driver_request_answer(DM_REQ_OUTPUT_DESCRIBE, argument, &unchanged), 0);
    EXPECT_EQ(unchanged, argument) << "a driver that leaves the field answers the argument";
    EXPECT_EQ(dm_driver_request_arg(DM_REQ_OUTPUT_DESCRIBE, argument), 0);
    EXPECT_EQ(e->arg_ptr, nullptr);
}

// Drivers reach the manager only by slot number, so size, version and slot count are fixed here; a
// change to one of them has to be made on both sides.
TEST_F(GatewayTest, ServiceTable)
{
    const DM_SERVICES *s = dm_services();
    EXPECT_EQ(s->size, static_cast<intptr_t>(sizeof(DM_SERVICES)));
    EXPECT_EQ(s->version, 7);
    EXPECT_EQ(s->slots, 79);
    // The slots are untyped, and each must be cast to the exact signature of its service before
    // the call.
    auto find = reinterpret_cast<DM_ENGINE *(*)(const char *)>(s->slot[DM_SVC_ENGINE_FIND]);
    ASSERT_EQ(engine("e1", 0), 0);
    EXPECT_EQ(find(nullptr), dm_current());
    auto size = reinterpret_cast<int (*)()>(s->slot[DM_SVC_WORK_BUFFER_SIZE]);
    EXPECT_EQ(size(), 1024);
    auto buf2 = reinterpret_cast<char *(*)()>(s->slot[DM_SVC_WORK_BUFFER2]);
    auto buf = reinterpret_cast<char *(*)()>(s->slot[DM_SVC_WORK_BUFFER]);
    // The second buffer starts right where the first ends, 1024 bytes on, which is the size the
    // service reports.
    EXPECT_EQ(buf2(), buf() + 1024);
    // Slot 11 holds the address of characters, not a function, so it is converted through an
    // integer and must not be called.
    auto no = reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(s->slot[11]));
    EXPECT_EQ(no[0], 'n');
    EXPECT_EQ(no[1], 'N');
}
} // namespace
