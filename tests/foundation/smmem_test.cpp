/*
 * Checks the small helpers of the foundation library: allocation, the scratch ring, block moves,
 * name comparison and lookup, and integer parsing. The tests share the SmMem fixture, which puts
 * options, memory state and foundation cells back afterwards, so a test may change an option
 * without cleaning up itself. Allocation failure is provoked by asking for SIZE_MAX / 2 bytes.
 * Where that failure ends the process, ExitTrap turns the exit into an ExitCalled exception that
 * carries the status.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exit_trap.h"
#include "installint.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"
#include "message_catch.h"
#include "message_texts.h"
#include "msgstate.h"

namespace {
class SmMem : public ::testing::Test {
  protected:
    void TearDown() override
    {
        options_reset();
        smmem_reset();
        foundation_cells() = FoundationCells{};
    }
};

TEST_F(SmMem, AllocZeroIsNullAndFreeNullIsHarmless)
{
    EXPECT_EQ(sm_fmalloc(0), nullptr);
    EXPECT_EQ(sm_ffree(nullptr), 0);
    EXPECT_EQ(sm_strdup(nullptr), nullptr);
    char *copy = sm_strdup("abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    sm_ffree(copy);
}

TEST_F(SmMem, ScratchRingWrapsAfterTen)
{
    // The ring hands out SCRATCH_COUNT different buffers and then starts over without clearing
    // them. A string built in one therefore stays intact until that many further calls, and stale
    // text is still there on reuse.
    std::vector<char *> seen;
    for (int i = 0; i < SCRATCH_COUNT; ++i)
        seen.push_back(scratch_buffer());
    for (int i = 0; i < SCRATCH_COUNT; ++i)
        for (int j = i + 1; j < SCRATCH_COUNT; ++j)
            EXPECT_NE(seen[i], seen[j]);
    std::strcpy(seen[0], "still here");
    EXPECT_EQ(scratch_buffer(), seen[0]);
    EXPECT_STREQ(seen[0], "still here");
    EXPECT_EQ(scratch_buffer(), seen[1]);
    /* Each buffer holds 256 bytes without touching its neighbour. */
    std::memset(seen[2], 'x', SCRATCH_SIZE);
    EXPECT_STREQ(seen[0], "still here");
}

TEST_F(SmMem, ReallocLosesBlockResizeKeepsIt)
{
    char *block = static_cast<char *>(sm_fmalloc(4));
    std::memcpy(block, "abcd", 4);
    // Both calls take the old length as well as the new one. After a success the old pointer is
    // dead, so the test goes on with the returned one.
    char *grown = static_cast<char *>(mem_realloc(block, 4, 8));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, "abcd", 4), 0);
    char *shrunk = static_cast<char *>(mem_resize(grown, 8, 2));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, "ab", 2), 0);
    /* A new length of 0 gives null and the caller keeps the block. */
    EXPECT_EQ(mem_resize(shrunk, 2, 0), nullptr);
    EXPECT_EQ(shrunk[0], 'a');
    /* Failed allocation: resize keeps, realloc frees (ASan would flag a leak
     * or a double free if either got it wrong). */
    EXPECT_EQ(mem_resize(shrunk, 2, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(shrunk[1], 'b');
    // Here the failing call has already freed shrunk, so the test must neither read nor free it
    // afterwards.
    EXPECT_EQ(mem_realloc(shrunk, 2, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(mem_realloc(nullptr, 0, 0), nullptr);
}

TEST_F(SmMem, MemDupAndMoveOverlap)
{
    EXPECT_EQ(mem_dup(nullptr, 3), nullptr);
    char text[] = "abcdef";
    // The target lies above the source, so the bytes must be copied from the end: an ascending
    // copy would read bytes it had just written and give "ababab".
    mem_move(text + 2, text, 4);
    EXPECT_STREQ(text, "ababcd");
    char text2[] = "abcdef";
    // The opposite overlap needs an ascending copy; a descending one would give "efefef".
    mem_move(text2, text2 + 2, 4);
    EXPECT_STREQ(text2, "cdefef");
}

TEST_F(SmMem, IntArrayFillCoversEveryCount)
{
    for (size_t count : {0u, 1u, 9u, 10u, 11u, 20u, 37u, 256u}) {
        // The extra last element keeps -7 as a guard, so a fill that runs one past count is
        // noticed. With count 0 the guard is the whole array.
        std::vector<int32_t> a(count + 1, -7);
        int_array_fill(a.data(), 42, count);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(a[i], 42) << "count " << count << " index " << i;
        EXPECT_EQ(a[count], -7) << "wrote past " << count;
    }
}

TEST_F(SmMem, MallocOrExitPrintsMemoryMessageAndExitsTwo)
{
    // Static, because the hook is a lambda without captures and could not reach a local variable.
    // It is cleared first since it outlives the test body.
    static std::string printed;
    printed.clear();
    err_print_hook_set([](const char *t, int line_end) {
        printed += std::string(t) + (line_end ? "\n" : "");
        return 0;
    });
    MessageTexts texts{{SM_MALLOC, "Out of memory."}};
    ExitTrap trap;
    int status = -1;
    try {
        malloc_or_exit(SIZE_MAX / 2);
    } catch (const ExitCalled &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 2);
    EXPECT_EQ(printed, "Out of memory.\n");
    void *ok = malloc_or_exit(16);
    EXPECT_NE(ok, nullptr);
    sm_ffree(ok);
    err_print_hook_set(nullptr);
}

TEST_F(SmMem, MallocOrWarnShowsQuietMessageOnFailure)
{
    MessageTexts texts{{SM_MALLOC, "Out of memory."}};
    message_catch_start();
    // A request for 0 bytes gives null as well, but it is not a failure and shows no message; a
    // caller cannot tell the two apart by the pointer alone.
    EXPECT_EQ(malloc_or_warn(0), nullptr);
    EXPECT_TRUE(messages_caught().empty());
    EXPECT_EQ(malloc_or_warn(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(message_numbers_caught(), std::vector<int>{SM_MALLOC});
    EXPECT_EQ(messages_caught(), std::vector<std::string>{"Out of memory."});
    install_reset();
}

TEST_F(SmMem, NocaseCompare)
{
    // A length of -1 compares up to the terminator, while 2 looks at "ab" alone. A length beyond
    // both strings, such as 10 for "ab", still stops at the terminator.
    EXPECT_LT(nocase_compare("abc", "ABD", -1), 0);
    EXPECT_EQ(nocase_compare("abc", "ABD", 2), 0);
    EXPECT_EQ(nocase_compare("abc", "ABC", -1), 0);
    EXPECT_GT(nocase_compare("abcd", "ABC", -1), 0);
    EXPECT_EQ(nocase_compare("ab", "ab", 10), 0);
}

TEST_F(SmMem, NameCompareFollowsFcase)
{
    /* FCASE defaults to 1: names compare exactly. */
    EXPECT_EQ(sm_option(FCASE, OPTION_READ_ONLY), 1);
    EXPECT_NE(name_compare("Field", "field"), 0);
    sm_option(FCASE, 0);
    EXPECT_EQ(name_compare("Field", "field"), 0);
    // This order holds only with case folded: by character code 'a' (97) comes after 'B' (66).
    EXPECT_LT(name_compare("a", "B"), 0);
}

TEST_F(SmMem, NameTables)
{
    // The row with a null name ends the table. A failed lookup returns that row and not a null
    // pointer, so callers test its name. "Two" stands before "two" to show that the search without
    // case takes the first match.
    static const NAME_ROW table[] = {{"one", 1}, {"Two", 2}, {"two", 3}, {nullptr, -1}};
    EXPECT_EQ(table_find_name("two", table)->value, 3);
    EXPECT_EQ(table_find_name("TWO", table)->name, nullptr);
    EXPECT_EQ(table_find_name(nullptr, table)->name, nullptr);
    EXPECT_EQ(table_find_name_nocase("TWO", table)->value, 2);
    EXPECT_STREQ(table_find_code(3, table)->name, "two");
    EXPECT_EQ(table_find_code(9, table)->name, nullptr);
}

TEST_F(SmMem, SkipBlanks)
{
    EXPECT_EQ(skip_blanks(nullptr), nullptr);
    EXPECT_STREQ(skip_blanks(" \t\n x y"), "x y");
    EXPECT_STREQ(skip_blanks("   "), "");
}

struct ParseCase {
    const char *text;
    int base;     /* 0: automatic */
    int octal;    /* OCTAL_SUPPORT */
    int32_t value;
    int base_out;
    int consumed; /* characters the cursor moved */
};

TEST_F(SmMem, ParseIntegerTable)
{
    // Parsing stops at the first digit outside the base: "0B102" gives binary 10, which is 2,
    // after 4 characters. Too large values keep their low 32 bits, so 4294967295 becomes -1. Signs
    // and prefixes stay consumed even when no digit follows.
    const ParseCase cases[] = {
        {"0x1F", 0, 0, 31, 16, 4},
        {"0X1f", 0, 0, 31, 16, 4},
        {"0b101", 0, 0, 5, 2, 5},
        {"0B102", 0, 0, 2, 2, 4},
        {"017", 0, 0, 17, 10, 3},
        {"017", 0, 1, 15, 8, 3},
        {"019", 0, 1, 1, 8, 2},
        {"  -42 rest", 0, 0, -42, 10, 5},
        {"+7", 0, 0, 7, 10, 2},
        {"-12abc", 10, 0, -12, 10, 3},
        {"zz", 36, 0, 35 * 36 + 35, 36, 2},
        {"", 0, 0, 0, 0, 0},
        {"   ", 16, 0, 0, 16, 3},
        {"-x", 0, 0, 0, 10, 1},
        {"0x", 0, 0, 0, 16, 2},
        {"4294967295", 0, 0, -1, 10, 10},
        {"4294967296", 0, 0, 0, 10, 10},
        {"2147483648", 0, 0, INT32_MIN, 10, 10},
        {"-2147483648", 0, 0, INT32_MIN, 10, 11},
        {"99999999999", 0, 0, static_cast<int32_t>(99999999999LL & 0xffffffff), 10, 11},
    };
    for (const ParseCase &c : cases) {
        sm_option(OCTAL_SUPPORT, c.octal);
        const char *cursor = c.text;
        // Starts at a value no case expects, so a parser that leaves it unset is caught.
        int base_out = -1;
        int32_t v = parse_integer_base(&cursor, c.base, &base_out);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(base_out, c.base_out) << c.text;
        EXPECT_EQ(cursor - c.text, c.consumed) << c.text;
    }
}

TEST_F(SmMem, ParseIntegerWrappers)
{
    const char *text = "-12abc";
    EXPECT_EQ(parse_integer(&text, 10), -12);
    EXPECT_EQ(*text, 'a');
    const char *hex = "0x10";
    int base = 0;
    EXPECT_EQ(parse_integer_auto(&hex, &base), 16);
    EXPECT_EQ(base, 16);
}
} // namespace
