/* Guarded blocks, allocation contexts and string helpers of the SQL engine. */
#include <gtest/gtest.h>

#include <cstring>

#include "qdbmem.h"
#include "qdbstate.h"

namespace {

// Checks the engine's memory layer and its string helpers. Each block carries a guard in front of
// it that links it into the list of the context current at the time of the allocation; a block can
// be freed singly, or with the whole context. Contexts form a stack of limited depth above a
// default one. The stack, the error and the failure counter are global, so the state is reset
// around each test, and tests that push a local context pop it before returning.
class QdbMem : public ::testing::Test {
  protected:
    void SetUp() override { qdb_state_reset(); }
    void TearDown() override { qdb_state_reset(); }
};

// Counts the guards from the newest to the null that ends the list. The context is the head of the
// list and is not counted itself.
int blocks_in(QDB_CONTEXT *c)
{
    int n = 0;
    for (QDB_GUARD *g = c->next; g; g = g->next)
        ++n;
    return n;
}

TEST_F(QdbMem, BlocksAreZeroedAndLinkedNewestFirstInTheCurrentContext)
{
    QDB_CONTEXT ctx{};
    qdb_context_push(&ctx);
    auto *a = static_cast<unsigned char *>(qdb_mem_alloc(16));
    auto *b = static_cast<unsigned char *>(qdb_mem_alloc(8));
    ASSERT_TRUE(a && b);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(a[i], 0);
    // The guard sits directly in front of the bytes handed out, so stepping back by one QDB_GUARD
    // from the block finds it.
    EXPECT_EQ(ctx.next, reinterpret_cast<QDB_GUARD *>(b) - 1);
    EXPECT_EQ(ctx.next->next, reinterpret_cast<QDB_GUARD *>(a) - 1);
    // The newest block points back at the context, not at null, so unlinking it needs no special
    // case for the head.
    EXPECT_EQ(ctx.next->prev, &ctx);
    EXPECT_EQ(ctx.next->magic, QDB_GUARD_MAGIC);
    // The pushed context took both blocks; none went to the default one.
    EXPECT_EQ(blocks_in(&qdb_mem_state().default_context), 0);

    /* Unlinking the newest, then the only one, leaves the context empty. */
    EXPECT_EQ(qdb_mem_free(b), 0);
    EXPECT_EQ(ctx.next, reinterpret_cast<QDB_GUARD *>(a) - 1);
    EXPECT_EQ(ctx.next->prev, &ctx);
    EXPECT_EQ(qdb_mem_free(a), 0);
    EXPECT_EQ(ctx.next, nullptr);
    EXPECT_EQ(qdb_mem_free(nullptr), 0);
    qdb_context_pop();
}

TEST_F(QdbMem, FreeingTheMiddleBlockKeepsBothNeighboursLinked)
{
    QDB_CONTEXT ctx{};
    qdb_context_push(&ctx);
    void *a = qdb_mem_alloc(1), *b = qdb_mem_alloc(1), *c = qdb_mem_alloc(1);
    EXPECT_EQ(qdb_mem_free(b), 0);
    // The list runs c, b, a, so once b is gone c and a must point at each other.
    QDB_GUARD *ga = static_cast<QDB_GUARD *>(a) - 1, *gc = static_cast<QDB_GUARD *>(c) - 1;
    EXPECT_EQ(gc->next, ga);
    EXPECT_EQ(ga->prev, gc);
    qdb_context_free(&ctx);
    EXPECT_EQ(ctx.next, nullptr);
    qdb_context_pop();
}

TEST_F(QdbMem, BadGuardIsRefusedWithInternalErrorTenAndFreesNothing)
{
    QDB_CONTEXT ctx{};
    qdb_context_push(&ctx);
    auto *a = static_cast<char *>(qdb_mem_alloc(32));
    ASSERT_NE(a, nullptr);
    /* A pointer into the middle of a block has no guard in front of it. */
    EXPECT_NE(qdb_mem_free(a + 24), 0);
    EXPECT_EQ(qdb_state().error, QDB_ERR_INTERNAL);
    EXPECT_EQ(qdb_state().detail, QDB_DETAIL_BAD_GUARD);
    // The refused call left the block linked, so freeing the context can still release it.
    EXPECT_EQ(blocks_in(&ctx), 1);
    qdb_context_free_current();
    EXPECT_EQ(blocks_in(&ctx), 0);
    qdb_context_pop();
}

TEST_F(QdbMem, TenthPushReplacesTheTopAndPopsEndAtTheDefault)
{
    QDB_CONTEXT ctx[10]{};
    for (int i = 0; i < 10; ++i)
        qdb_context_push(&ctx[i]);
    EXPECT_EQ(qdb_mem_state().depth, QDB_CONTEXT_DEPTH - 1);
    // The default context takes depth 0 and ctx[0] to ctx[8] take 1 to 9. With the stack full,
    // ctx[9] overwrites ctx[8], which is why the next pop uncovers ctx[7].
    EXPECT_EQ(qdb_context_current(), &ctx[9]);
    qdb_context_pop();
    EXPECT_EQ(qdb_context_current(), &ctx[7]);
    // More pops than there are contexts left: the surplus ones must stay at the default and not
    // take depth below 0.
    for (int i = 0; i < 20; ++i)
        qdb_context_pop();
    EXPECT_EQ(qdb_mem_state().depth, 0);
    EXPECT_EQ(qdb_context_current(), &qdb_mem_state().default_context);
}

TEST_F(QdbMem, FailedAllocationSetsErrorOne)
{
    qdb_mem_state().fail_allocation_after = 1;
    EXPECT_EQ(qdb_mem_alloc(10), nullptr);
    EXPECT_EQ(qdb_state().error, QDB_ERR_MEMORY);
    /* Only the one allocation fails. */
    EXPECT_NE(qdb_strdup("x"), nullptr);
}

TEST_F(QdbMem, StringHelpers)
{
    char *copy = qdb_strdup(nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    EXPECT_STREQ(qdb_strdup("Abc"), "Abc");

    char buf[4];
    // The size counts the terminator, so 4 bytes keep three characters. The result points at that
    // terminator, where a further copy could go on.
    char *end = qdb_strcopy(buf, "abcdef", sizeof buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(end, buf + 3);
    EXPECT_EQ(qdb_strcopy(buf, nullptr, sizeof buf), buf);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(qdb_strcopy(nullptr, "a", 4), nullptr);
    EXPECT_EQ(qdb_strcopy(buf, "a", 0), nullptr);

    char bytes[4] = {'a', 'b', 'c', 'd'};
    // A null source clears the given number of bytes and leaves the rest, so c at index 2
    // survives.
    qdb_memcopy(bytes, nullptr, 2);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[2], 'c');
    qdb_memcopy(bytes, "xy", 2);
    EXPECT_EQ(bytes[1], 'y');

    // Null compares equal to the empty string, and the results are exactly -1, 0 or 1.
    EXPECT_EQ(qdb_strcmp_null(nullptr, ""), 0);
    EXPECT_EQ(qdb_strcmp_null("a", nullptr), 1);
    EXPECT_EQ(qdb_strcmp_null("A", "a"), -1);

    EXPECT_EQ(qdb_name_compare_nocase("MyTable", "mytABLE"), 0);
    EXPECT_EQ(qdb_name_compare_nocase(nullptr, ""), 0);
    /* Ordered by folded characters: "B" after "a", "_" (0x5f) before "a". */
    EXPECT_EQ(qdb_name_compare_nocase("B", "a"), 1);
    EXPECT_EQ(qdb_name_compare_nocase("a", "B"), -1);
    // Folding must go to lower case: 'a' is 0x61, above '_', while 'A' is 0x41 and would reverse
    // the order.
    EXPECT_EQ(qdb_name_compare_nocase("_", "A"), -1);
    EXPECT_EQ(qdb_name_compare_nocase("ab", "AbC"), -1);

    EXPECT_EQ(qdb_lower('Q'), 'q');
    EXPECT_EQ(qdb_lower('1'), '1');
    char word[] = "MiXeD_9";
    EXPECT_STREQ(qdb_strlower(word), "mixed_9");
}

} // namespace
