/*
 * Checks message boxes and yes/no questions, from the bare decisions up to the calls that wait for
 * a key. msgbox_spec turns an options word into a button set, and msgbox_key_answer and
 * query_key_answer turn a key into an answer; the tests call these directly. The sm_ calls are
 * then driven by queued keys and by hooks in the foundation and display cells, and cap records
 * what they sent out. Keys are queued in reverse, because the last one put back is read first.
 */
#include "display_fixture.h"

#include "korv/display/msgbox.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"

namespace {
class MsgBox : public DisplayTest {
  protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        status_reset();
        sb_layout_create();
    }
    void TearDown() override
    {
        foundation_cells().ws_hook = nullptr;
        status_reset();
        DisplayTest::TearDown();
    }
};

enum { ID_OK = 1, ID_CANCEL = 2, ID_RETRY = 4, ID_YES = 6, ID_NO = 7 };

TEST_F(MsgBox, OptionsWordAndDefaultButton)
{
    MsgBoxSpec b = msgbox_spec(4388); /* YES/NO, question icon, second default, system modal */
    EXPECT_EQ(b.count, 2);
    EXPECT_EQ(b.ids[b.default_position], ID_NO);
    EXPECT_EQ(b.icon, 32);
    EXPECT_EQ(b.modal, 1);
    // Position 3 does not exist in a set of two buttons, so the choice falls back to the first
    // button.
    EXPECT_EQ(msgbox_spec(1 | (3 << 8)).default_position, 0); /* fourth of two buttons */
    EXPECT_EQ(msgbox_spec(8 | (1 << 8)).default_position, 0); /* HELP cannot be the default */
    EXPECT_EQ(msgbox_spec(15).set, 0);
    EXPECT_EQ(msgbox_spec(14).count, 5);
    EXPECT_STREQ(msgbox_label(9), "Yes to all");
}

TEST_F(MsgBox, KeysWhileWaiting)
{
    // An answer is a button id, 0 for a key that means nothing to the box ('q'), or -1 for a way
    // out that the set does not offer.
    MsgBoxSpec ari = msgbox_spec(2), yn = msgbox_spec(4), okc = msgbox_spec(1);
    EXPECT_EQ(msgbox_key_answer(ari, EXIT), -1); /* no way out: the bell */
    EXPECT_EQ(msgbox_key_answer(yn, EXIT), ID_NO);
    EXPECT_EQ(msgbox_key_answer(okc, CLWIN), ID_CANCEL);
    EXPECT_EQ(msgbox_key_answer(msgbox_spec(0), 32766), ID_OK);
    EXPECT_EQ(msgbox_key_answer(yn, 'q'), 0);
    EXPECT_EQ(msgbox_key_answer(ari, ID_RETRY), ID_RETRY);
}

TEST_F(MsgBox, PlatformBoxAndTheEnginesOwnWait)
{
    foundation_cells().ws_hook = [](int, int, void *) { return 0; }; /* the platform leaves the wait to us */
    sm_ungetkey(48 + ID_RETRY); /* read second */
    sm_ungetkey(EXIT);          /* read first: rings the bell */
    EXPECT_EQ(sm_message_box("failed", "Disk", 2, nullptr), ID_RETRY);
    EXPECT_EQ(cap.controls(DC_BELL).size(), 1u);
}

TEST_F(MsgBox, SuppressedMessagesAnswerTheDefault)
{
    display_cells().messages_suppressed = [] { return 1; };
    // 3 | (2 << 8) picks position 2, the third button, so Cancel comes back although no key was
    // queued.
    EXPECT_EQ(sm_message_box("x", "y", 3 | (2 << 8), nullptr), ID_CANCEL);
}

TEST_F(MsgBox, CharacterBoxThatCannotOpenFails)
{
    EXPECT_LT(sm_message_box("x", "y", 0, nullptr), 0);
}

TEST_F(MsgBox, YesNoKeys)
{
    EXPECT_EQ(query_key_answer(ABORT), QUERY_YES);
    EXPECT_EQ(query_key_answer(XMIT), QUERY_YES);
    EXPECT_EQ(query_key_answer('Y'), QUERY_YES);
    EXPECT_EQ(query_key_answer(CLWIN), QUERY_NO);
    EXPECT_EQ(query_key_answer(EXIT), QUERY_NO);
    EXPECT_EQ(query_key_answer('n'), QUERY_NO);
    EXPECT_EQ(query_key_answer('x'), 0);
}

TEST_F(MsgBox, QuestionOnTheMessageLine)
{
    sm_ungetkey('n');
    // 'x' is read first and answers 0, so the question goes on waiting until 'n' ends it.
    sm_ungetkey('x');
    EXPECT_EQ(sm_query_msg("Really?"), QUERY_NO);
    auto lines = cap.controls(DC_LINE);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text.substr(0, 7), "Really?");
    display_cells().no_display = [] { return 1; };
    EXPECT_EQ(sm_query_msg("batch"), QUERY_YES);
}
} // namespace
