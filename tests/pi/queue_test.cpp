/*
 * Checks the ring of 16-bit words through which input and events reach the key reader. A producer
 * pushes an event's code followed by its argument words; the reader pops the code first, then has
 * the decoder take the arguments into a pending record that is asked for by that same code. Pushes
 * of several words, multi-word pops and decodes either complete or leave the queue as it was. The
 * ring, the paste flags and the allocator all sit in pi_state(), so tests that change the
 * allocator or the paste flags put them back before going on.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/executive/keycodes.h"
#include "korv/model/screen.h"
#include "pi_fixture.h"
#include "pievents.h"
#include "pistate.h"

namespace {

using InputQueue = PiTest;

// Loops on the count and not on the popped value, since 0 is a valid word as well as the answer of
// an empty queue.
std::vector<int> drain_all()
{
    std::vector<int> words;
    while (sm_pi_queue_count() > 0)
        words.push_back(sm_pi_queue_pop());
    return words;
}

/* Allocations fail from the n-th on (counted from 1), while armed. */
int g_allow = -1;
void *limited_alloc(size_t size)
{
    if (g_allow == 0)
        return nullptr;
    // Only a positive allowance counts down: with 2, two calls succeed and the third returns null.
    // At -1 it is left alone and never runs out.
    if (g_allow > 0)
        --g_allow;
    return std::malloc(size);
}

// A pop or peek of 0 cannot tell an empty queue from a waiting 0, so callers need the count.
// Taking back a word that is not there is reported as -1.
TEST_F(InputQueue, EmptyQueueAnswersZero)
{
    EXPECT_EQ(sm_pi_queue_pop(), 0);
    EXPECT_EQ(sm_pi_queue_peek(), 0);
    EXPECT_EQ(sm_pi_queue_peek_last(), 0);
    EXPECT_EQ(sm_pi_queue_count(), 0);
    EXPECT_EQ(sm_pi_queue_unpush(1), -1);
}

TEST_F(InputQueue, FirstPushMakesARingOf256)
{
    ASSERT_EQ(sm_pi_queue_push('a'), 0);
    EXPECT_EQ(pi_state().queue.capacity, 256);
    EXPECT_EQ(sm_pi_queue_peek(), 'a');
    EXPECT_EQ(sm_pi_queue_peek_last(), 'a');
    EXPECT_EQ(sm_pi_queue_pop(), 'a');
    EXPECT_EQ(sm_pi_queue_count(), 0);
}

// One slot of the ring stays free, so a capacity of 256 holds 255 words and the next push doubles
// it to 512.
TEST_F(InputQueue, The256thWaitingWordGrowsTheRingInOrder)
{
    /* Start the read index in the middle so that the waiting words wrap. */
    for (int i = 0; i < 100; ++i)
        sm_pi_queue_push(1);
    drain_all();
    std::vector<int> pushed;
    // The read index now stands at 100, so these 255 words fill slots 100 to 255 (156 words) and
    // go on in slots 0 to 98 (99 words). Growing has to join the two parts in reading order, which
    // the final comparison checks.
    for (int i = 0; i < 255; ++i) {
        ASSERT_EQ(sm_pi_queue_push(1000 + i), 0);
        pushed.push_back(1000 + i);
    }
    EXPECT_EQ(pi_state().queue.capacity, 256) << "255 words fit";
    ASSERT_EQ(sm_pi_queue_push(2000), 0);
    pushed.push_back(2000);
    EXPECT_EQ(pi_state().queue.capacity, 512);
    EXPECT_EQ(sm_pi_queue_count(), 256);
    EXPECT_EQ(drain_all(), pushed);
}

// Words are stored in 16 bits and read as signed: 0x9000 is 36864, and less 65536 that is -28672.
// 0x7fff is the largest value that comes back unchanged.
TEST_F(InputQueue, WordsComeBackSignExtended)
{
    sm_pi_queue_push(0x9000);
    sm_pi_queue_push(0x7fff);
    EXPECT_EQ(sm_pi_queue_pop(), -28672);
    EXPECT_EQ(sm_pi_queue_pop(), 32767);
}

TEST_F(InputQueue, AFailedGrowthLeavesTheQueueAsItWas)
{
    for (int i = 0; i < 254; ++i)
        sm_pi_queue_push(i);
    pi_state().alloc = limited_alloc;
    // Failure is armed only after 254 words are in, because the very first push needs an
    // allocation of its own.
    g_allow = 0;
    EXPECT_EQ(sm_pi_queue_push_words(3, 7, 8, 9), -1) << "the second word needs a bigger ring";
    EXPECT_EQ(sm_pi_queue_count(), 254) << "the word that fitted is taken back";
    EXPECT_EQ(sm_pi_queue_peek_last(), 253);
    // The text follows the same rule as the words: its first character would fit as word 255, the
    // second needs a bigger ring, so none of the three stays.
    EXPECT_EQ(sm_pi_queue_push_text("xyz", 3), -1);
    EXPECT_EQ(sm_pi_queue_count(), 254);
    // With the normal allocator back the same push succeeds: 254 old words and 3 new ones make
    // 257, the old ones ending at index 253.
    pi_state().alloc = nullptr;
    g_allow = -1;
    EXPECT_EQ(sm_pi_queue_push_words(3, 7, 8, 9), 0);
    std::vector<int> words = drain_all();
    ASSERT_EQ(words.size(), 257u);
    EXPECT_EQ(words[253], 253);
    EXPECT_EQ(std::vector<int>(words.end() - 3, words.end()), (std::vector<int>{7, 8, 9}));
}

// Three words are asked for with two waiting, so the call fails and both remain for the smaller
// request that follows.
TEST_F(InputQueue, PopWordsTakesAllOrNothing)
{
    sm_pi_queue_push_words(2, 5, 6);
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(sm_pi_queue_pop_words(3, &a, &b, &c), -1);
    EXPECT_EQ(sm_pi_queue_count(), 2);
    EXPECT_EQ(sm_pi_queue_pop_words(2, &a, &b), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
}

// Words are taken back from the end last pushed, not from the reading end, so 1 is what survives.
TEST_F(InputQueue, UnpushRemovesTheLastWords)
{
    sm_pi_queue_push_words(3, 1, 2, 3);
    EXPECT_EQ(sm_pi_queue_unpush(2), 0);
    EXPECT_EQ(drain_all(), std::vector<int>{1});
    EXPECT_EQ(sm_pi_queue_unpush(1), -1);
}

/* Events as producers push them, decoded as the key reader does. */
TEST_F(InputQueue, EventsDecodeIntoThePendingRecord)
{
    SCREEN_REC screen{};
    // An id this large needs two words, the high half first: 1, then 0x2345. The amounts -1 and
    // 70000 check that a sign and a value beyond 16 bits also survive the trip.
    screen.screen_id = 0x12345;
    ASSERT_EQ(sm_pi_queue_event_4131_at(&screen, 4, 2, 7), 0);
    ASSERT_EQ(sm_pi_queue_event_4130(&screen, 3, -1, 5), 0);
    ASSERT_EQ(sm_pi_queue_event_4130(&screen, 3, 70000, 0), 0);
    // A null screen is refused with -2 and nothing is queued, or the count at the end would not be
    // 0.
    EXPECT_EQ(sm_pi_queue_event_4131_at(nullptr, 1, 1, 0), -2);

    struct Case {
        int code;
        std::vector<intptr_t> args;
    } const cases[] = {
        {PI_EV_GOTO, {0x12345, 4, 2, 7}},
        {PI_EV_SCROLL, {0x12345, 3, -1, 5}},
        {PI_EV_SCROLL, {0x12345, 3, 70000, 0}},
    };
    for (const Case &c : cases) {
        int word = sm_pi_queue_pop();
        ASSERT_EQ(word, c.code);
        ASSERT_EQ(sm_pi_event_decode(word), 0);
        const intptr_t *a = sm_pi_pending_event_args(c.code);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::vector<intptr_t>(a, a + 4), c.args);
        // The arguments are handed out only for the code that was decoded; any other code gets
        // null rather than another event's values.
        EXPECT_EQ(sm_pi_pending_event_args(PI_EV_TEXT), nullptr);
    }
    EXPECT_EQ(sm_pi_queue_count(), 0);
}

TEST_F(InputQueue, EventTextsKeepTheirFirst255Characters)
{
    SCREEN_REC screen{};
    screen.screen_id = 9;
    std::string long_text(300, 'x');
    // Index 254 is the last character kept, so the y shows that the cut falls after 255 characters
    // and not one earlier.
    long_text[254] = 'y';
    ASSERT_EQ(sm_pi_queue_text_event(&screen, 2, 1, long_text.c_str()), 0);
    ASSERT_EQ(sm_pi_queue_pop(), PI_EV_TEXT);
    ASSERT_EQ(sm_pi_event_decode(PI_EV_TEXT), 0);
    const intptr_t *a = sm_pi_pending_event_args(PI_EV_TEXT);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(a[3])), long_text.substr(0, 255));
    EXPECT_EQ(sm_pi_queue_count(), 0) << "every character word is consumed";
}

TEST_F(InputQueue, AnEventWithMissingWordsFailsAndRemovesNothing)
{
    // The code itself is not pushed, since the reader has already popped it when it calls the
    // decoder. The words are the two halves of the id and one argument, where two more should
    // follow.
    sm_pi_queue_push_words(3, 0, 9, 2); /* a 4131 lacks two of its words */
    EXPECT_NE(sm_pi_event_decode(PI_EV_GOTO), 0);
    EXPECT_EQ(sm_pi_queue_count(), 3);
    drain_all();
    sm_pi_queue_push_words(2, 5, 'a'); /* a 4137 of 5 characters with one */
    EXPECT_NE(sm_pi_event_decode(PI_EV_CONTROL), 0);
    EXPECT_EQ(sm_pi_queue_count(), 2);
}

// A suppressed activation still returns 0, so the producer cannot tell it from a queued one. When
// it is queued, the id 3 travels as a high word 0 and a low word 3.
TEST_F(InputQueue, ActivationIsNotQueuedWhileThePasteStateSaysSo)
{
    SCREEN_REC screen{};
    screen.screen_id = 3;
    pi_state().paste.flags |= PASTE_NO_ACTIVATION;
    EXPECT_EQ(sm_pi_queue_event_4132(&screen), 0);
    EXPECT_EQ(sm_pi_queue_count(), 0);
    pi_state().paste.flags = 0;
    EXPECT_EQ(sm_pi_queue_event_4132(&screen), 0);
    EXPECT_EQ(drain_all(), (std::vector<int>{PI_EV_ACTIVATE, 0, 3}));
}

TEST_F(InputQueue, AControlStringOfLengthZeroStillAnswersQctl)
{
    ASSERT_EQ(sm_pi_queue_string_event(""), 0);
    ASSERT_EQ(sm_pi_queue_pop(), PI_EV_CONTROL);
    ASSERT_EQ(sm_pi_event_decode(PI_EV_CONTROL), 0);
    EXPECT_EQ(sm_pi_internal_event(PI_EV_CONTROL), QCTL);
}

TEST_F(InputQueue, ALineBreakOutsideABracketPassesUnchanged)
{
    sm_pi_queue_line_break();
    EXPECT_EQ(sm_pi_read_key(0), PI_EV_LINE_BREAK);
    EXPECT_EQ(sm_pi_internal_event(PI_EV_LINE_BREAK), PI_EV_LINE_BREAK);
}

// The first read passes over the opening word, which puts the reader inside the bracket, and turns
// the line break into NL. An argument of 1 asks for the raw code even there.
TEST_F(InputQueue, InsideABracketALineBreakReadsAsNewLineExceptRaw)
{
    sm_pi_queue_push_words(3, PI_EV_PASTE_OPEN, PI_EV_LINE_BREAK, PI_EV_LINE_BREAK);
    EXPECT_EQ(sm_pi_read_key(0), NL);
    EXPECT_EQ(sm_pi_read_key(1), PI_EV_LINE_BREAK);
}

// Taking the opening word sets the paste flag and leaves the a waiting. If the clear dropped only
// the words, the flag would remain and later line breaks would still read as pasted new lines.
TEST_F(InputQueue, ClearEmptiesTheQueueAndEndsThePaste)
{
    sm_pi_queue_push_words(2, PI_EV_PASTE_OPEN, 'a');
    EXPECT_EQ(sm_pi_input_take_internal(), 1);
    EXPECT_TRUE(pi_state().paste.flags & PASTE_OPEN);
    sm_pi_queue_clear();
    EXPECT_EQ(sm_pi_queue_count(), 0);
    EXPECT_EQ(pi_state().paste.flags, 0);
}

} // namespace
