/* Column slot arrays: data buffers, loading, copying and comparing rows. */
#include <gtest/gtest.h>

#include <cstring>

#include "qdbslots.h"
#include "qdbmem.h"
#include "qdbstate.h"

namespace {

// Each test runs with its own context pushed, so the blocks allocated by the slot functions hang
// on ctx and can be counted. Tests compare these counts to see which buffers were kept or
// released.
class QdbSlots : public ::testing::Test {
  protected:
    QDB_CONTEXT ctx{};
    void SetUp() override
    {
        qdb_state_reset();
        qdb_context_push(&ctx);
    }
    void TearDown() override
    {
        qdb_context_pop();
        qdb_context_free(&ctx);
        qdb_state_reset();
    }

    // Walks the guard list of ctx. A slot array counts as one block and each data buffer as
    // another, so a filled row() gives 1 + 2 = 3.
    int blocks()
    {
        int n = 0;
        for (QDB_GUARD *g = ctx.next; g; g = g->next)
            ++n;
        return n;
    }

    // The third column has width 0 on purpose, to cover a slot that gets no buffer.
    QDB_COLUMN *row()
    {
        QDB_COLUMN *s = qdb_slots_new(3);
        s[0].type = QDB_T_INTEGER;
        s[0].width = 4;
        s[1].type = QDB_T_CHAR;
        s[1].width = 8;
        s[2].type = QDB_T_CHAR;
        s[2].width = 0;
        return s;
    }
};

TEST_F(QdbSlots, AllocateCopyAndCompare)
{
    QDB_COLUMN *a = row();
    ASSERT_TRUE(a);
    // row() never sets position, so qdb_slots_new must have numbered the slots from 0.
    EXPECT_EQ(a[2].position, 2);
    ASSERT_EQ(qdb_slots_alloc_data(a, 3), 0);
    EXPECT_TRUE(a[0].data && a[1].data);
    EXPECT_EQ(a[2].data, nullptr); /* no length, no buffer */
    EXPECT_EQ(blocks(), 3);
    std::strcpy(a[1].data, "abc");
    std::memcpy(a[0].data, "\1\2\3\4", 4);

    QDB_COLUMN *b = qdb_slots_new(3);
    ASSERT_EQ(qdb_slots_copy(b, a, 3), 0);
    EXPECT_NE(b[1].data, a[1].data);
    EXPECT_STREQ(b[1].data, "abc");
    EXPECT_EQ(qdb_slots_equal(a, b, 3), 1);

    /* text compares as text: bytes after the NUL do not count */
    b[1].data[6] = 'z';
    EXPECT_EQ(qdb_slots_equal(a, b, 3), 1);
    b[1].data[2] = 'd';
    EXPECT_EQ(qdb_slots_equal(a, b, 3), 0);
    b[1].data[2] = 'c';
    b[0].data[4] = 9; /* other types compare length + 1 bytes */
    EXPECT_EQ(qdb_slots_equal(a, b, 3), 0);
    // Only four bytes of a's integer were written, so the rows match again only if its fifth byte
    // was already zero.
    b[0].data[4] = 0;
    b[0].indicator = -1;
    EXPECT_EQ(qdb_slots_equal(a, b, 3), 0);
    b[0].indicator = 0;
    EXPECT_EQ(qdb_slots_equal(a, b, 3), 1);

    /* copying again frees the old buffers first */
    int before = blocks();
    ASSERT_EQ(qdb_slots_copy(b, a, 3), 0);
    EXPECT_EQ(blocks(), before);

    /* loading takes the descriptions without the buffers */
    QDB_COLUMN *c = qdb_slots_new(3);
    qdb_slots_load(c, a, 3);
    EXPECT_EQ(c[1].width, 8);
    EXPECT_EQ(c[1].data, nullptr);
    EXPECT_EQ(qdb_slots_equal(a, c, 3), 0);
}

TEST_F(QdbSlots, FailedAllocationLeavesNoBuffer)
{
    QDB_COLUMN *a = row();
    int before = blocks();
    qdb_mem_state().fail_allocation_after = 2;
    // Just columns 0 and 1 need buffers, so a buffer obtained before the failure must be given
    // back, leaving the slot array alone.
    EXPECT_EQ(qdb_slots_alloc_data(a, 3), QDB_ERR_MEMORY);
    EXPECT_EQ(a[0].data, nullptr);
    EXPECT_EQ(a[1].data, nullptr);
    EXPECT_EQ(blocks(), before);
}

TEST_F(QdbSlots, FreeTakesTheBuffersOnlyAfterAnError)
{
    QDB_COLUMN *a = row();
    ASSERT_EQ(qdb_slots_alloc_data(a, 3), 0);
    // With no error set only the array goes: 3 blocks become 2.
    qdb_slots_free(a, 3);
    EXPECT_EQ(blocks(), 2); /* the buffers stay with the context */

    QDB_COLUMN *b = row();
    ASSERT_EQ(qdb_slots_alloc_data(b, 3), 0);
    // The pending error makes the free take b's buffers too: 2 + 3 blocks fall back to a's 2.
    qdb_set_error(QDB_ERR_FILE);
    qdb_slots_free(b, 3);
    EXPECT_EQ(blocks(), 2);
}

} // namespace
