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
/* A scripted executive and display: keys in, what was shown recorded. */
struct Fake {
    std::deque<int> keys;
    std::vector<std::string> log;
    std::vector<std::string> errors;
    std::vector<MSGWIN_REQ> windows;
    std::vector<std::vector<std::string>> window_lines;
    std::vector<std::string> window_kinds;
    int bells = 0;
    int screen_flags = 0;
    bool window_ok = true;
    int width = 80;
};
Fake *fake;

void add(const std::string &s) { fake->log.push_back(s); }

int next_key()
{
    if (fake->keys.empty())
        return KEY_ABORT;
    int k = fake->keys.front();
    fake->keys.pop_front();
    add("key " + std::to_string(k));
    return k;
}

void fill_display()
{
    MessageCells &c = message_cells();
    c.getkey = next_key;
    c.input = [](int) { return next_key(); };
    c.ungetkey = [](int k) { add("unget " + std::to_string(k)); };
    c.keyhit = [](int t) { add("keyhit " + std::to_string(t)); return 0; };
    c.bel = [] { ++fake->bells; };
    c.keyoption = [](int key, int mode, int value) {
        add("keyoption " + std::to_string(key) + " " + std::to_string(mode) + " " + std::to_string(value));
        return 9;
    };
    c.compose = [](const char *text, int start, int end, int attr) {
        add("compose " + std::string(text) + " @" + std::to_string(start) + " a" + std::to_string(attr) +
            (fake->screen_flags & SCREEN_KEEP_ZOOM ? " kept" : ""));
        int n = static_cast<int>(std::string(text).size());
        return start + n >= end ? end | 0x100 : start + n;
    };
    c.section_flush = [] { add("flush"); };
    c.section_clear = [] { add("clear"); };
    c.output_flush = [] { add("output flush"); };
    c.columns = [] { return fake->width; };
    c.screen_lines = [] { return 24; };
    c.status_line = [] { return 23; };
    c.screen_flags = [] { return fake->screen_flags; };
    c.screen_flags_set = [](int f) { fake->screen_flags = f; };
    c.screen_origin = [](int *line, int *column) {
        *line = 5;
        *column = 10;
        return 0;
    };
    c.window_open = [](const MSGWIN_REQ *r) {
        if (!fake->window_ok)
            return -1;
        fake->windows.push_back(*r);
        fake->window_lines.emplace_back(r->lines, r->lines + r->line_count);
        fake->window_kinds.push_back(r->window_kind ? r->window_kind : "(none)");
        add("window");
        return 0;
    };
    c.close_window = [] { add("close window"); };
}

class MessageShow : public ::testing::Test {
  protected:
    Fake f;
    void SetUp() override
    {
        fake = &f;
        message_state_reset();
        message_cells() = MessageCells{};
        options_reset();
        install_reset();
        messages_reset();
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
        foundation_cells().ws_hook = nullptr;
    }
    bool logged(const std::string &s) const
    {
        for (const auto &l : f.log)
            if (l == s)
                return true;
        return false;
    }
};

TEST_F(MessageShow, WithoutDisplayTheErrorOutputWrapsAt72)
{
    std::string text = "The customer file could not be opened because another program holds it "
                       "locked; close that program and try again.%NSecond line.";
    sm_emsg(text.c_str());
    ASSERT_EQ(f.errors.size(), 3u);
    EXPECT_EQ(f.errors[0], "The customer file could not be opened because another program holds it|");
    EXPECT_EQ(f.errors[1], "locked; close that program and try again.|");
    EXPECT_EQ(f.errors[2], "Second line.|");
    for (const auto &e : f.errors)
        EXPECT_LE(e.size(), 73u);

    f.errors.clear();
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
    sm_qui_msg("disk full");
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], std::string(sm_msg_get(32787)) + " disk full|");
    message_label_set("Report:");
    sm_fquiet_err(0, "no rows");
    EXPECT_EQ(f.errors.back(), "Report: no rows|");
    message_label_set(nullptr);
    EXPECT_STREQ(message_label(), sm_msg_get(32787));
}

TEST_F(MessageShow, BellAloneRingsAndShowsNothing)
{
    fill_display();
    static int function_calls;
    function_calls = 0;
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int, MSG_PAIR *) { return ++function_calls, 0; }));
    sm_emsg("%B");
    EXPECT_EQ(f.bells, 1);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(function_calls, 0);
    message_cells() = MessageCells{};
    message_cells().bel = [] { ++fake->bells; };
    sm_emsg("%B");
    EXPECT_EQ(f.bells, 2);
    EXPECT_TRUE(f.errors.empty());
}

TEST_F(MessageShow, QuietFormPutsTheLabelFirstInTwoAttributes)
{
    fill_display();
    message_label_set("ERR:");
    f.keys = {32};
    sm_qui_msg("bad date");
    EXPECT_EQ(f.log[0], "compose ERR: @0 a32967");
    EXPECT_EQ(f.log[1], "compose bad date @5 a7");
    EXPECT_TRUE(logged("flush"));
    f.log.clear();
    f.keys = {32};
    sm_emsg("plain");
    EXPECT_EQ(f.log[0], "compose plain @0 a32967");
}

TEST_F(MessageShow, AcknowledgementLoop)
{
    fill_display();
    /* The first wrong key offers the message in a window; later ones ring. */
    f.keys = {'x', 'y', 32, 'z'};
    sm_emsg("Check the amount");
    EXPECT_EQ(f.bells, 1);
    ASSERT_EQ(f.windows.size(), 1u);
    EXPECT_STREQ(f.windows[0].label, sm_msg_get(32788));
    EXPECT_EQ(f.keys.size(), 1u); /* the key after the acknowledgement is left */
    EXPECT_TRUE(logged("keyoption 294 0 3"));
    EXPECT_TRUE(logged("keyoption 32 0 2"));
    EXPECT_TRUE(logged("keyoption 294 0 9"));
    EXPECT_TRUE(logged("keyoption 32 0 9"));
    EXPECT_TRUE(logged("close window"));

    /* Without the offer every wrong key rings; the mouse key is ignored. */
    f = Fake{};
    sm_option(ER_SP_WIND, 0);
    f.keys = {'x', KEY_MOUSE, 'y', KEY_ABORT, 'z'};
    sm_emsg("Check the amount");
    EXPECT_EQ(f.bells, 2);
    EXPECT_TRUE(f.windows.empty());
    EXPECT_EQ(f.keys.size(), 1u);

    /* The mouse key ends it while the mouse is pressed; so does 32766. */
    f = Fake{};
    message_cells().mouse_pressed = [] { return 1; };
    f.keys = {KEY_MOUSE, 'z'};
    sm_emsg("Check");
    EXPECT_EQ(f.keys.size(), 1u);
    f.keys = {KEY_NONE, 'z'};
    sm_emsg("Check");
    EXPECT_EQ(f.keys.size(), 1u);

    /* Another acknowledgement key. */
    f = Fake{};
    sm_option(ER_ACK_KEY, 'k');
    f.keys = {32, 'k'};
    sm_emsg("Check");
    EXPECT_EQ(f.bells, 1);
    EXPECT_TRUE(f.keys.empty());
}

TEST_F(MessageShow, AnAcknowledgedErrorLeavesNoOlderMessageBehind)
{
    fill_display();
    message_cells().message_drop = [] { add("drop"); };
    message_cells().line_compose = [] { add("compose"); };
    f.keys = {32};
    sm_emsg("Check the amount");
    auto drop = std::find(f.log.begin(), f.log.end(), "drop");
    ASSERT_NE(drop, f.log.end()) << "the message shown before it is forgotten";
    EXPECT_NE(std::find(drop, f.log.end(), "compose"), f.log.end()) << "before the status line is recomposed";
}

TEST_F(MessageShow, KeyUseAndTimedVariants)
{
    fill_display();
    struct Case {
        const char *text;
        int keyuse_option;
        std::vector<int> keys;
        std::vector<std::string> expect;
    } cases[] = {
        {"%Muplease wait", 0, {'q'}, {"key 113", "unget 113"}},
        {"please wait", 1, {KEY_MOUSE, 'q'}, {"key 294", "key 113", "unget 113"}},
        {"%Mdplease wait", 1, {'q', 32}, {"key 113", "key 32"}},
        {"%Mtsaved", 0, {}, {"output flush", "keyhit 10", "clear"}},
        {"%Mt5saved", 0, {}, {"output flush", "keyhit 5", "clear"}},
        {"%Mt(25)saved", 0, {}, {"output flush", "keyhit 25", "clear"}},
        {"%B%Mt(25)saved", 0, {}, {"output flush", "keyhit 25", "clear"}},
    };
    for (const Case &c : cases) {
        f.log.clear();
        f.keys.assign(c.keys.begin(), c.keys.end());
        sm_option(ER_KEYUSE, c.keyuse_option);
        sm_option(ER_SP_WIND, 0);
        sm_emsg(c.text);
        std::vector<std::string> got;
        for (const auto &l : f.log)
            if (l.rfind("compose", 0) != 0 && l != "flush" && l.rfind("keyoption", 0) != 0)
                got.push_back(l);
        EXPECT_EQ(got, c.expect) << c.text;
    }
    EXPECT_EQ(f.bells, 2); /* the wrong key of %Md, and %B */
    /* The options are not part of the text. */
    EXPECT_TRUE(logged("compose saved @0 a32967"));
}

TEST_F(MessageShow, NestedMessagesAreDropped)
{
    fill_display();
    static std::vector<std::string> seen;
    seen.clear();
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int number, MSG_PAIR *pair) {
                            seen.push_back(std::to_string(number) + " " + pair->text + " " + std::to_string(pair->quiet));
                            sm_emsg("from inside");
                            return 1;
                        }));
    sm_qui_msg("outer");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "-1 outer 1");
    EXPECT_TRUE(f.log.empty()); /* the function showed it */

    /* A message asked for while waiting for a key is dropped too. */
    install_reset();
    message_cells().getkey = [] {
        sm_emsg("while waiting");
        return 32;
    };
    sm_emsg("waiting");
    int composed = 0;
    for (const auto &l : f.log)
        composed += l.rfind("compose", 0) == 0;
    EXPECT_EQ(composed, 1);
    EXPECT_EQ(message_state().busy, 0);
}

TEST_F(MessageShow, NumberedFormsSuppressionAndAbort)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    sm_femsg(32787, "given text");
    sm_femsg(32788, nullptr);
    sm_femsg(0, nullptr);
    ASSERT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(f.errors[0], "given text|");
    EXPECT_EQ(f.errors[1], std::string(sm_msg_get(32788)) + "|");

    static int suppressed;
    suppressed = 1;
    message_cells().no_messages = [] { return suppressed; };
    sm_emsg("dropped");
    EXPECT_EQ(f.errors.size(), 2u);
    suppressed = 0;
    message_cells().isabort = [](int how) { return how == -2 ? 1 : 0; };
    sm_emsg("dropped too");
    EXPECT_EQ(f.errors.size(), 2u);
    EXPECT_EQ(message_state().busy, 0);
}

TEST_F(MessageShow, ResetFormsLiftTheKeepZoomFlag)
{
    fill_display();
    f.screen_flags = SCREEN_KEEP_ZOOM | 1;
    f.keys = {32, 32};
    sm_err_reset("lifted");
    EXPECT_TRUE(logged("compose lifted @0 a32967"));
    EXPECT_EQ(f.screen_flags, SCREEN_KEEP_ZOOM | 1);
    sm_emsg("kept");
    EXPECT_TRUE(logged("compose kept @0 a32967 kept"));
}

TEST_F(MessageShow, QuestionWindowOpensAsKindThreeWithoutLabel)
{
    fill_display();
    EXPECT_EQ(message_query_window_open("Delete the customer?", 4, 6), 0);
    ASSERT_EQ(f.windows.size(), 1u);
    EXPECT_EQ(f.windows[0].kind, 3);
    EXPECT_EQ(f.window_lines[0][0], "Delete the customer?");
    f.window_ok = false;
    EXPECT_EQ(message_query_window_open("Again?", -1, -1), -1);
}

TEST_F(MessageShow, LongTextsAndTheWindowOptionGoToAWindow)
{
    fill_display();
    f.width = 30;
    f.keys = {32};
    sm_emsg("a text that is longer than the status line of thirty");
    ASSERT_EQ(f.windows.size(), 1u);
    EXPECT_EQ(f.windows[0].kind, 1);
    EXPECT_EQ(f.windows[0].width, 28);
    EXPECT_EQ(f.windows[0].widest, 26);
    EXPECT_FALSE(logged("flush"));
    EXPECT_EQ(f.window_lines[0][0], "a text that is longer than");

    f = Fake{};
    f.keys = {32};
    sm_emsg("%W(+1,+2)placed");
    ASSERT_EQ(f.windows.size(), 1u);
    EXPECT_EQ(f.windows[0].line, 6);
    EXPECT_EQ(f.windows[0].column, 12);
    EXPECT_EQ(f.window_lines[0][0], "placed");

    f = Fake{};
    f.keys = {32};
    sm_emsg("%W(3,4)absolute");
    EXPECT_EQ(f.windows[0].line, 3);
    EXPECT_EQ(f.windows[0].column, 4);

    /* No message window: the status line after all. */
    f = Fake{};
    f.window_ok = false;
    f.keys = {32};
    sm_emsg("%Wno screen");
    EXPECT_TRUE(logged("flush"));

    /* The message-window option. */
    f = Fake{};
    sm_option(MESSAGE_WINDOW, 1);
    f.keys = {32};
    sm_emsg("short");
    EXPECT_EQ(f.windows.size(), 1u);
    f = Fake{};
    sm_emsg("%Mtshort");
    EXPECT_TRUE(f.windows.empty());
}

TEST_F(MessageShow, MwindowShowsAndReturns)
{
    fill_display();
    EXPECT_EQ(sm_mwindow("%Tx hello", 2, 3), 0);
    ASSERT_EQ(f.windows.size(), 1u);
    EXPECT_EQ(f.windows[0].kind, 2);
    EXPECT_EQ(f.window_kinds[0], "x");
    EXPECT_EQ(f.window_lines[0][0], " hello");
    EXPECT_EQ(f.windows[0].line, 2);
    EXPECT_FALSE(logged("key 32"));
    EXPECT_EQ(message_state().busy & MSG_BUSY, 0);
    /* No place: below the last window. */
    EXPECT_EQ(sm_mwindow("next", -1, -1), 0);
    EXPECT_EQ(f.windows[1].line, 3);
    message_cells().window_open = nullptr;
    EXPECT_LT(sm_mwindow("none", 1, 1), 0);
}

TEST_F(MessageShow, PlatformMessageBox)
{
    fill_display();
    static std::vector<std::string> requests;
    requests.clear();
    foundation_cells().ws_hook = [](int request, int, void *data) {
        if (request == WSR_MESSAGE_SHOW) {
            auto *r = static_cast<MSGBOX_REQUEST *>(data);
            requests.push_back("box " + std::to_string(r->kind) + " " + std::to_string(r->kind_char) + " " +
                               r->text);
        } else {
            requests.push_back(std::to_string(request));
        }
        return 0;
    };
    f.keys = {32};
    sm_emsg("%T(warn)two%Nlines here");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "1538");
    EXPECT_EQ(requests[1], "box 0 41 (warn)two\nlines here");
    EXPECT_EQ(requests[2], "1537");
    EXPECT_TRUE(f.windows.empty());
}

TEST_F(MessageShow, ButtonLabels)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    char out[32];
    int mnemonic;
    ASSERT_TRUE(message_button_label_text(SM_MB_OKLABEL_MSG, out, &mnemonic));
    EXPECT_STREQ(out, "OK");
    EXPECT_EQ(mnemonic, 0);
    sm_msg_set(SM_MB_NOLABEL_MSG, "Do n&ot save this record in the database");
    ASSERT_TRUE(message_button_label_text(SM_MB_NOLABEL_MSG, out, &mnemonic));
    EXPECT_EQ(std::string(out).size(), 27u);
    EXPECT_EQ(mnemonic, 4);
    EXPECT_FALSE(message_button_label_text(12345, out, &mnemonic));
}

TEST_F(MessageShow, ErrPrintHookAndStandardError)
{
    static std::string got;
    err_print_hook_fn test_hook = err_print_hook_set([](const char *t, int e) {
        got = std::string(t) + (e ? "\\n" : "");
        return 7;
    });
    EXPECT_NE(test_hook, nullptr);
    EXPECT_EQ(sm_err_print("hooked", 1), 7);
    EXPECT_EQ(got, "hooked\\n");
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
    EXPECT_EQ(malloc_or_warn(SIZE_MAX / 2), nullptr);
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0], std::string(message_label()) + " " + sm_msg_get(SM_MALLOC) + "|");
}
} // namespace
