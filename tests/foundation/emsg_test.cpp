/*
 * Checks where messages end up with and without a display above the foundation. The fixture hooks
 * the error output, so printed lines land in the running test's Fake, and a test may fill the
 * message cell to record forwarded calls instead. Label, option, button and hook rules are checked
 * through the same fixture. SetUp and TearDown reset the message state, cells, options, installed
 * functions and loaded messages, because all of these are shared by the whole program.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "installint.h"
#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/foundation/messages.h"
#include "msgstate.h"
#include "korv/msgboxreq.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"

namespace {
/* What the error output received. */
struct Fake {
    std::vector<std::string> errors;
};
// The hook is a plain function pointer and its lambda can capture nothing, so it reaches the
// current test's buffer through this global.
Fake *fake;

/* What the message display above the foundation was asked to show. */
struct Forwarded {
    std::string text;
    int msgno, how;
};
std::vector<Forwarded> forwarded;

class MessageShow : public ::testing::Test {
  protected:
    Fake f;
    void SetUp() override
    {
        fake = &f;
        message_state_reset();
        message_cells() = MessageCells{};
        forwarded.clear();
        options_reset();
        install_reset();
        messages_reset();
        // A bar is appended only when a line end was asked for, so "text" and "text|" tell an open
        // line from a finished one.
        err_print_hook_set([](const char *text, int line_end) {
            fake->errors.push_back(std::string(text) + (line_end ? "|" : ""));
            return 0;
        });
    }
    void TearDown() override
    {
        message_state_reset();
        message_cells() = MessageCells{};
        options_reset();
        install_reset();
        messages_reset();
    }
};

TEST_F(MessageShow, WithoutDisplayTheErrorOutputWrapsAt72)
{
    // The first line breaks after "it" at 70 characters: a space and "locked;" would make 78, past
    // the limit of 72. The space at the break is dropped, and %N forces the last break.
    std::string text = "The customer file could not be opened because another program holds it "
                       "locked; close that program and try again.%NSecond line.";
    sm_emsg(text.c_str());
    ASSERT_EQ(f.errors.size(), 3u);
    EXPECT_EQ(f.errors[0], "The customer file could not be opened because another program holds it|");
    EXPECT_EQ(f.errors[1], "locked; close that program and try again.|");
    EXPECT_EQ(f.errors[2], "Second line.|");
    // 73 is the 72 columns of text plus the hook's bar.
    for (const auto &e : f.errors)
        EXPECT_LE(e.size(), 73u);

    f.errors.clear();
    // A word with no space to break at is cut hard, here 100 characters into 72 and 28.
    sm_emsg(std::string(100, 'x').c_str());
    ASSERT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.errors[0], std::string(72, 'x') + "|");
    EXPECT_EQ(f.errors[1], std::string(28, 'x') + "|");

    /* Attribute escapes are not printed. */
    f.errors.clear();
    sm_emsg("%A1f;red%A7 text");
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], "red text|");
}

TEST_F(MessageShow, QuietLabelComesFromTheErrorMessage)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    // With no label set, a quiet message is headed by message 32787, which is why the message file
    // has to be read first.
    sm_qui_msg("disk full");
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], std::string(sm_msg_get(32787)) + " disk full|");
    message_label_set("Report:");
    sm_fquiet_err(0, "no rows");
    EXPECT_EQ(f.errors.back(), "Report: no rows|");
    // Null drops the label set above and brings back the one from the message file.
    message_label_set(nullptr);
    EXPECT_STREQ(message_label(), sm_msg_get(32787));
}

TEST_F(MessageShow, NumberedFormsWithoutDisplay)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    // A given text wins over the number, a null text is looked up by number, and number 0 with no
    // text prints nothing. Three calls therefore leave two lines.
    sm_femsg(32787, "given text");
    sm_femsg(32788, nullptr);
    sm_femsg(0, nullptr);
    ASSERT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.errors[0], "given text|");
    EXPECT_EQ(f.errors[1], std::string(sm_msg_get(32788)) + "|");
    EXPECT_EQ(message_state().busy, 0);
}

/* Before start-up has filled the cell (and in programs without a display)
   a message goes to the message function, else quietly to the error
   output; the bell alone shows nothing; a message asked for from inside
   the message function is dropped. */
TEST_F(MessageShow, BeforeStartUpAMessageGoesToTheFunctionOrTheErrorOutput)
{
    sm_emsg("%B");
    EXPECT_TRUE(f.errors.empty());
    sm_qui_msg("%Mt(5)%Bsaved");
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], std::string(message_label()) + " saved|") << "options are not printed";

    static std::vector<std::string> seen;
    seen.clear();
    // The unary plus turns the lambda into a function pointer, which the cast to the slot's type
    // needs. The answer 1 means the message was shown, so the error output gets nothing more.
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int number, MSG_PAIR *pair) {
                            seen.push_back(std::to_string(number) + " " + pair->text + " " + std::to_string(pair->quiet));
                            sm_emsg("from inside");
                            return 1;
                        }));
    sm_fquiet_err(0, "outer");
    sm_femsg(77, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    // Text given with number 0 reaches the function as number -1, here with the quiet mark. Number
    // 77 has no text loaded, so the placeholder <0-77> stands in for it.
    EXPECT_EQ(seen[0], "-1 outer 1");
    EXPECT_EQ(seen[1], "77 <0-77> 0");
    EXPECT_EQ(f.errors.size(), 1u) << "the function showed them";
    EXPECT_EQ(message_state().busy, 0);
}

/* Once filled, every one of the eight calls reaches the display with its
   text, number and form; nothing goes to the error output. */
TEST_F(MessageShow, TheEightCallsForwardToTheDisplay)
{
    // A null text is passed on as null, not looked up first; it is recorded as "(null)" because a
    // std::string cannot be built from null.
    message_cells().message_show = [](const char *text, int msgno, int how) {
        forwarded.push_back({text ? text : "(null)", msgno, how});
    };
    sm_emsg("a");
    sm_femsg(5, "b");
    sm_err_reset("c");
    sm_ferr_reset(6, nullptr);
    sm_qui_msg("d");
    sm_fqui_msg(7, "e");
    sm_quiet_err("f");
    sm_fquiet_err(8, nullptr);
    // Rows follow the order of the calls above, since the two lists are compared by index. The
    // quiet error calls carry both the quiet and the reset bit.
    struct Want {
        const char *text;
        int msgno, how;
    } want[] = {
        {"a", 0, 0},
        {"b", 5, 0},
        {"c", 0, MESSAGE_RESET},
        {"(null)", 6, MESSAGE_RESET},
        {"d", 0, MESSAGE_QUIET},
        {"e", 7, MESSAGE_QUIET},
        {"f", 0, MESSAGE_QUIET | MESSAGE_RESET},
        {"(null)", 8, MESSAGE_QUIET | MESSAGE_RESET},
    };
    ASSERT_EQ(forwarded.size(), std::size(want));
    for (size_t i = 0; i < forwarded.size(); ++i) {
        EXPECT_EQ(forwarded[i].text, want[i].text) << i;
        EXPECT_EQ(forwarded[i].msgno, want[i].msgno) << i;
        EXPECT_EQ(forwarded[i].how, want[i].how) << i;
    }
    EXPECT_TRUE(f.errors.empty());
}

TEST_F(MessageShow, DisplayOptionsAtTheHeadOfAText)
{
    // Without an option, key_use is -1 and wait is 10; %Mu gives 1 and %Md gives 0. %Mt takes its
    // number bare or in parentheses and keeps 10 when there is none. %T takes a parenthesised word
    // or a single character. An unclosed parenthesis or an unknown letter leaves the text whole.
    struct Case {
        const char *text;
        bool bell, timed;
        int key_use, wait;
        const char *kind, *rest;
    } cases[] = {
        {"plain", false, false, -1, 10, "", "plain"},
        {"%Muplease wait", false, false, 1, 10, "", "please wait"},
        {"%Mdplease wait", false, false, 0, 10, "", "please wait"},
        {"%Mtsaved", false, true, -1, 10, "", "saved"},
        {"%Mt5saved", false, true, -1, 5, "", "saved"},
        {"%Mt(25)saved", false, true, -1, 25, "", "saved"},
        {"%B%Mt(25)saved", true, true, -1, 25, "", "saved"},
        {"%T(warn)two", false, false, -1, 10, "(warn)", "two"},
        {"%Tx hello", false, false, -1, 10, "x", " hello"},
        {"%T(open", false, false, -1, 10, "", "%T(open"},
        {"%Z kept", false, false, -1, 10, "", "%Z kept"},
    };
    for (const Case &c : cases) {
        MSG_OPTIONS o = message_options_read(c.text);
        EXPECT_EQ(o.bell, c.bell) << c.text;
        EXPECT_EQ(o.timed, c.timed) << c.text;
        EXPECT_EQ(o.key_use, c.key_use) << c.text;
        EXPECT_EQ(o.wait, c.wait) << c.text;
        EXPECT_EQ(o.window_kind, c.kind) << c.text;
        EXPECT_STREQ(o.text, c.rest) << c.text;
    }
}

TEST_F(MessageShow, ButtonLabels)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    char out[32];
    int mnemonic;
    ASSERT_TRUE(message_button_label_text(SM_MB_OKLABEL_MSG, out, &mnemonic));
    EXPECT_STREQ(out, "OK");
    EXPECT_EQ(mnemonic, 0);
    // The ampersand is removed and its place reported: in "Do not" the marked "o" has index 4,
    // counted from 0. The remaining 39 characters are cut to 27, which fits the buffer of 32.
    sm_msg_set(SM_MB_NOLABEL_MSG, "Do n&ot save this record in the database");
    ASSERT_TRUE(message_button_label_text(SM_MB_NOLABEL_MSG, out, &mnemonic));
    EXPECT_EQ(std::string(out).size(), 27u);
    EXPECT_EQ(mnemonic, 4);
    EXPECT_FALSE(message_button_label_text(12345, out, &mnemonic));
}

TEST_F(MessageShow, ErrPrintHookAndStandardError)
{
    static std::string got;
    // Setting a hook returns the one it replaces, here the one from SetUp, so a caller can put it
    // back later.
    err_print_hook_fn test_hook = err_print_hook_set([](const char *t, int e) {
        got = std::string(t) + (e ? "\\n" : "");
        return 7;
    });
    EXPECT_NE(test_hook, nullptr);
    EXPECT_EQ(sm_err_print("hooked", 1), 7);
    EXPECT_EQ(got, "hooked\\n");
    // With no hook, text goes to standard error. The empty text without a line end adds nothing,
    // so the three calls give just "to stderr", a newline and "no end".
    err_print_hook_set(nullptr);
    testing::internal::CaptureStderr();
    sm_err_print("to stderr", 1);
    sm_err_print("", 0);
    sm_err_print("no end", 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\nno end");
}

TEST_F(MessageShow, AnAllocationFailureOfTheLowestLayerShowsAQuietMessage)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    // Half the address range is more than malloc can grant, so this fails without using up memory.
    EXPECT_EQ(malloc_or_warn(SIZE_MAX / 2), nullptr);
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], std::string(message_label()) + " " + sm_msg_get(SM_MALLOC) + "|");
}
} // namespace
