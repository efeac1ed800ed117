#include <vector>

#include "keys_fixture.h"
#include "keyseq.h"

namespace {

class KeySequences : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        vt = add_key_list("vt", {{"\x1b[A", UARR}, {"\x1b[B", DARR}, {"\x1b[1~", HOME}, {"\x1bOP", PF(1)},
                                 {"\x1bO", PF(9)}, {"OP", PF(2)}});
        key_sequence_wait_set(5);
    }
    KEY_LIST *vt = nullptr;
};

TEST_F(KeySequences, ArrowSequenceGivesItsKey)
{
    driver.type("\x1b[A");
    EXPECT_EQ(sm_getkey(), UARR);
    EXPECT_EQ(driver.now(), 0);
}

TEST_F(KeySequences, LoneEscapeAfterTheSequenceWait)
{
    driver.type("\x1b");
    driver.bytes_at(30, "x");
    EXPECT_EQ(sm_getkey(), 0x1b);
    EXPECT_EQ(driver.now(), 5);
    EXPECT_EQ(sm_getkey(), 'x');
}

TEST_F(KeySequences, BrokenSequenceIsReplayedInOrder)
{
    driver.type("\x1b[x");
    EXPECT_EQ(read(3), (std::vector<int>{0x1b, '[', 'x'}));
}

TEST_F(KeySequences, BrokenAfterThreeKeys)
{
    driver.type("\x1b[1x\x1b[B");
    EXPECT_EQ(read(5), (std::vector<int>{0x1b, '[', '1', 'x', DARR}));
}

TEST_F(KeySequences, StalledSequenceGivesItsKeysBackAfterTheWait)
{
    driver.type("\x1b[");
    driver.bytes_at(40, "y");
    EXPECT_EQ(read(2), (std::vector<int>{0x1b, '['}));
    EXPECT_EQ(driver.now(), 5);
    EXPECT_EQ(sm_getkey(), 'y');
}

TEST_F(KeySequences, ShorterKeyWhenTheRestComesLate)
{
    driver.type("\x1bO");
    driver.bytes_at(20, "P");
    EXPECT_EQ(sm_getkey(), PF(9));
    EXPECT_EQ(sm_getkey(), 'P');
}

TEST_F(KeySequences, LongerKeyWhenTheRestComesInTime)
{
    driver.type("\x1bO");
    driver.bytes_at(3, "P");
    EXPECT_EQ(sm_getkey(), PF(1));
    EXPECT_EQ(driver.pending(), 0);
}

TEST_F(KeySequences, PrintableIsNeverHeldBack)
{
    driver.type("O");
    driver.bytes_at(1, "P");
    EXPECT_EQ(sm_getkey(), 'O');
    EXPECT_EQ(driver.now(), 0);
    EXPECT_EQ(driver.pending(), 1);
}

TEST_F(KeySequences, ControlCharacterStartingNoSequence)
{
    driver.type("\x01");
    EXPECT_EQ(sm_getkey(), 1);
    EXPECT_EQ(driver.now(), 0);
}

TEST_F(KeySequences, DisabledTablesPassEverything)
{
    vt->flags &= ~KL_ENABLED;
    driver.type("\x1b[A");
    EXPECT_EQ(read(3), (std::vector<int>{0x1b, '[', 'A'}));
    EXPECT_EQ(driver.now(), 0);
}

TEST_F(KeySequences, ReplayedEscapeStartsANewSequence)
{
    driver.type("\x1b\x1b[A");
    EXPECT_EQ(read(2), (std::vector<int>{0x1b, UARR}));
}

TEST_F(KeySequences, UnsortedRowsStillMatch)
{
    add_key_list("late", {{"\x02z", PF(20)}, {"\x02" "a", PF(21)}, {"\x02m", PF(22)}});
    driver.type("\x02m\x02" "a\x02z");
    EXPECT_EQ(read(3), (std::vector<int>{PF(22), PF(21), PF(20)}));
}

TEST_F(KeySequences, NoWaitLimitWaitsForTheNextKey)
{
    key_sequence_wait_set(0);
    driver.type("\x1b");
    driver.bytes_at(100, "[A");
    EXPECT_EQ(sm_getkey(), UARR);
    EXPECT_EQ(driver.now(), 100);
}

TEST_F(KeySequences, CharacterClasses)
{
    EXPECT_EQ(key_char_class(0x1b), 0);
    EXPECT_EQ(key_char_class(0x85), 0);
    EXPECT_EQ(key_char_class(127), 0);
    EXPECT_EQ(key_char_class(255), 0);
    EXPECT_EQ(key_char_class('7'), 1);
    EXPECT_EQ(key_char_class('q'), 2);
    EXPECT_EQ(key_char_class('#'), 3);
}

} // namespace
