/*
 * Tests how typed bytes are matched against the sequences of the enabled key lists. A start that
 * could still grow is held for the sequence wait; then the longest match so far is the key, or the
 * bytes are dropped with a bell. The driver's clock is scripted: now(), bytes_at() and the wait
 * set here count tenths of a second, while the _ms forms count milliseconds. Tests add further
 * lists where a lone Esc or another sequence must also be a key.
 */
#include <vector>

#include "keys_fixture.h"
#include "keyseq.h"

namespace {

// The rows overlap on purpose. Esc O is a key and also the start of Esc O P, and "OP" starts with
// a printable character. Esc alone is no key here until a test adds a list that has it.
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
    /* Bells rung through the driver. */
    int bells() const
    {
        // Counts from the start of the test and hides the fixture's own bells(), which counts from
        // a mark. Loops therefore compare with the count taken before each round.
        int n = 0;
        for (const auto &c : driver.calls)
            n += c.operation == 7 && c.value == 61;
        return n;
    }
};

/* The wait a lone Esc costs when nobody set one: a sequence's rest within
   it is the sequence, later it is keys of their own. */
class DefaultSequenceWait : public KeysTest {
  protected:
    // Esc is both a key and the start of another, so a read has to wait before it can tell them
    // apart. The wait itself is left unset.
    void SetUp() override
    {
        KeysTest::SetUp();
        add_key_list("vt", {{"\x1b", EXIT}, {"\x1b[A", UARR}});
    }
};

TEST_F(DefaultSequenceWait, RestWithinTheWaitIsTheSequence)
{
    driver.type("\x1b");
    driver.bytes_at_ms(20, "[A");
    EXPECT_EQ(sm_getkey(), UARR);
}

TEST_F(DefaultSequenceWait, LoneEscapeWithin25Milliseconds)
{
    driver.type("\x1b");
    // The next byte is far off, so the clock shows how long the read held Esc back.
    driver.bytes_at_ms(200, "x");
    EXPECT_EQ(sm_getkey(), EXIT);
    EXPECT_LE(driver.now_ms(), 25);
    EXPECT_EQ(sm_getkey(), 'x');
}

TEST_F(KeySequences, ArrowSequenceGivesItsKey)
{
    // Nothing longer starts with this sequence, so it is answered without any wait and the clock
    // stays at 0.
    driver.type("\x1b[A");
    EXPECT_EQ(sm_getkey(), UARR);
    EXPECT_EQ(driver.now(), 0);
}

TEST_F(KeySequences, LoneEscapeAfterTheSequenceWait)
{
    add_key_list("esc", {{"\x1b", EXIT}});
    driver.type("\x1b");
    // The byte comes long after the wait of 5, so Esc is given at 5 and 'x' stays for the next
    // read.
    driver.bytes_at(30, "x");
    EXPECT_EQ(sm_getkey(), EXIT);
    EXPECT_EQ(driver.now(), 5);
    EXPECT_EQ(sm_getkey(), 'x');
}

TEST_F(KeySequences, LoneEscapeThatIsNoKeyIsDropped)
{
    driver.type("\x1b");
    driver.bytes_at(30, "x");
    EXPECT_EQ(sm_getkey(), 'x');
    EXPECT_EQ(bells(), 1);
}

/* Sequences no key list knows, each followed by a plain key: only the plain
   key arrives, and the bell rings once for each. */
TEST_F(KeySequences, UnknownSequencesAreDroppedWithTheBell)
{
    // These rows share their start with some of the unknown sequences: Esc [15;2~ leaves Esc [15~
    // only after the 15. The rest must be swallowed too, or its characters would be read as keys
    // before the 'a'.
    add_key_list("esc", {{"\x1b", EXIT}, {"\x1b[15~", PF(5)}, {"\x1b[1;2P", SPF(1)}});
    const char *unknown[] = {"\x1b[x", "\x1b[1;5D", "\x1b[15;2~", "\x1bx", "\x1bOz", "\x1b[1x", "\x1b[1;22;333;4444~"};
    for (const char *seq : unknown) {
        SCOPED_TRACE(seq);
        int before = bells();
        driver.type(std::string(seq) + "a");
        EXPECT_EQ(sm_getkey(), 'a');
        EXPECT_EQ(bells(), before + 1);
        EXPECT_EQ(driver.pending(), 0);
    }
}

TEST_F(KeySequences, UnknownSequenceBeforeAKnownOne)
{
    // The 'x' ends the unknown sequence, so the Esc after it starts a new one.
    driver.type("\x1b[1x\x1b[B");
    EXPECT_EQ(sm_getkey(), DARR);
    EXPECT_EQ(bells(), 1);
}

TEST_F(KeySequences, UnknownSequenceArrivingInPiecesIsReadToItsEnd)
{
    // No row goes on with the semicolon, yet reading continues over the pauses up to the closing
    // 'D'; 'q' is then a key of its own.
    driver.type("\x1b[1;");
    driver.bytes_at_ms(10, "5");
    driver.bytes_at_ms(20, "D");
    driver.bytes_at_ms(30, "q");
    EXPECT_EQ(sm_getkey(), 'q');
    EXPECT_EQ(bells(), 1);
}

TEST_F(KeySequences, StalledSequenceIsDroppedAfterTheWait)
{
    driver.type("\x1b[");
    // This comes after the wait has run out, so 'y' is a key and not the end of the stalled
    // sequence.
    driver.bytes_at(40, "y");
    EXPECT_EQ(sm_getkey(), 'y');
    EXPECT_EQ(bells(), 1);
}

TEST_F(KeySequences, HomeAndEndOfTheKeyList)
{
    // HOME now stands in two lists with the same sequence and is still read once. The digits after
    // each tilde are not taken into the sequence.
    add_key_list("tmux", {{"\x1b[1~", HOME}, {"\x1b[4~", EMOH}});
    driver.type("\x1b[1~4\x1b[4~2");
    EXPECT_EQ(read(4), (std::vector<int>{HOME, '4', EMOH, '2'}));
    EXPECT_EQ(bells(), 0);
}

TEST_F(KeySequences, ShorterKeyWhenTheRestComesLate)
{
    // PF(9) is complete but could become PF(1). The 'P' comes at 20, after the wait of 5, so the
    // shorter key is given.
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
    // Although "OP" is a row, a printable first character is answered at once; holding it would
    // delay ordinary typing.
    driver.type("O");
    driver.bytes_at(1, "P");
    EXPECT_EQ(sm_getkey(), 'O');
    EXPECT_EQ(driver.now(), 0);
    EXPECT_EQ(driver.pending(), 1);
}

TEST_F(KeySequences, ControlCharacterThatIsNoKeyIsDropped)
{
    for (int c : {0x01, 0x03, 0x1a, 0x1c, 0x7f, 0x85}) {
        SCOPED_TRACE(c);
        int before = bells();
        driver.raw_at_ms(driver.now_ms(), c);
        driver.type("z");
        EXPECT_EQ(sm_getkey(), 'z');
        EXPECT_EQ(bells(), before + 1);
    }
    // None of these bytes starts a row, so dropping them costs no wait.
    EXPECT_EQ(driver.now(), 0);
}

TEST_F(KeySequences, ControlCharacterOfTheKeyListIsItsKey)
{
    add_key_list("ctl", {{"\x0c", REFR}, {"\x05", EXIT}});
    driver.type("\x05");
    EXPECT_EQ(sm_getkey(), EXIT);
    EXPECT_EQ(bells(), 0);
}

TEST_F(KeySequences, WithoutKeyListsControlCharactersPass)
{
    // With no list to know them, control characters are delivered as their own codes and not
    // dropped.
    key_lists_free();
    driver.type("\x03");
    EXPECT_EQ(sm_getkey(), 3);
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
    add_key_list("esc", {{"\x1b", EXIT}});
    // The second Esc cannot continue the first, so the first is EXIT and the second is looked at
    // again as the start of UARR.
    driver.type("\x1b\x1b[A");
    EXPECT_EQ(read(2), (std::vector<int>{EXIT, UARR}));
    EXPECT_EQ(bells(), 0);
}

TEST_F(KeySequences, UnsortedRowsStillMatch)
{
    // The literal is split before "a" because the compiler would otherwise read the letter as
    // another hex digit of \x02.
    add_key_list("late", {{"\x02z", PF(20)}, {"\x02" "a", PF(21)}, {"\x02m", PF(22)}});
    driver.type("\x02m\x02" "a\x02z");
    EXPECT_EQ(read(3), (std::vector<int>{PF(22), PF(21), PF(20)}));
}

TEST_F(KeySequences, NoWaitLimitWaitsForTheNextKey)
{
    // A wait of 0 means no limit, so the rest may come at 100 and still complete the sequence.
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
