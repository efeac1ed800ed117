#include "display_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "installint.h"
#include "korv/dialogs/msgbox.h"
#include "korv/dialogs/msgshow.h"
#include "korv/display.h"
#include "korv/display/dispstart.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/msgwindow.h"
#include "korv/msgboxreq.h"
#include "memory_forms.h"
#include "msgshowint.h"
#include "msgstate.h"

namespace {
/* A message window as its screen function saw it: text, the place it
   opened at (entry) and the place it was shown at (exit, after centring). */
struct WindowSeen {
    std::string text;
    int line, column;
    int shown_line, shown_column, lines, columns;
};
std::vector<WindowSeen> windows_seen;
int opened_line = -1, opened_column = -1;

int message_window_exit(char *, int flags)
{
    SCREEN_REC *s = model().current_screen;
    if (s && (flags & K_ENTRY)) {
        opened_line = s->origin_line;
        opened_column = s->origin_column;
    }
    if (!(flags & K_EXIT) || !s)
        return 0;
    int field = sm_n_fldno("message");
    std::string text;
    char buf[256];
    for (int i = 1; field > 0 && sm_o_getfield(buf, field, i) >= 0 && buf[0]; ++i)
        text += std::string(i > 1 ? "|" : "") + buf;
    windows_seen.push_back({text, opened_line, opened_column, s->origin_line, s->origin_column, s->lines, s->columns});
    opened_line = opened_column = -1;
    return 0;
}

/* The status line as it stood each time a wait asked the terminal for a
   key: text and the attribute word of each column. */
struct StatusSeen {
    std::string text;
    std::vector<uint32_t> attrs;
};
std::vector<StatusSeen> status_seen;

/* Keys the user types once the engine asks for one: after a message is
   shown, so the reset at the message does not drop them. */
std::vector<int> typed_later;
CaptureDriver *capture = nullptr;

int snapshot_driver(int operation, int value, void *data)
{
    enum { OP_READ = 4, OP_WAIT = 5, OP_READ_INPUT = 8 };
    if (operation == OP_READ || operation == OP_WAIT || operation == OP_READ_INPUT) {
        capture->keys.insert(capture->keys.end(), typed_later.begin(), typed_later.end());
        typed_later.clear();
        int columns = display_columns();
        StatusSeen seen;
        seen.text.assign(reinterpret_cast<const char *>(status_line_chars()), static_cast<size_t>(columns));
        const unsigned char *a = status_line_attrs();
        for (int i = 0; i < columns; ++i) {
            uint32_t word;
            std::memcpy(&word, a + 4 * i, 4);
            seen.attrs.push_back(word);
        }
        if (status_seen.empty() || status_seen.back().text != seen.text)
            status_seen.push_back(seen);
    }
    return capture_driver(operation, value, data);
}

/* The real display, key stack and window stack: keys are typed at the
   terminal once a message's wait asks for them; what reached the status
   line is what the capture driver saw. */
class MessageDisplay : public DisplayTest {
  protected:
    MemoryForms *forms = nullptr;
    void SetUp() override
    {
        DisplayTest::SetUp();
        status_reset();
        sb_layout_create();
        keys_reset();
        install_reset();
        message_state_reset();
        windows_seen.clear();
        message_cells().message_show = message_display; /* as start-up fills it */
        display_run_start();
        term_out_state().driver = snapshot_driver;
        capture = &cap;
        typed_later.clear();
        status_seen.clear();
        cap.clear();
    }
    void TearDown() override
    {
        while (model().current_screen)
            sm_close_screen();
        delete forms;
        foundation_cells().ws_hook = nullptr;
        message_cells() = MessageCells{};
        sm_isabort(ABT_OFF);
        sm_iset(I_NOMSG, 0);
        keys_reset();
        install_reset();
        message_state_reset();
        status_reset();
        typed_later.clear();
        capture = nullptr;
        DisplayTest::TearDown();
    }
    /* Keys for the wait, first to be read first: typed once the engine
       asks the terminal for a key, so the wait puts the status line out
       before it reads them. */
    static void keys(std::vector<int> ks) { typed_later.insert(typed_later.end(), ks.begin(), ks.end()); }
    /* Keys typed, and keys pushed back, before a message is asked for. */
    void typed_ahead(std::vector<int> typed, std::vector<int> pushed)
    {
        cap.keys.insert(cap.keys.end(), typed.begin(), typed.end());
        for (auto k = pushed.rbegin(); k != pushed.rend(); ++k)
            sm_ungetkey(*k);
    }
    std::vector<int> keys_left()
    {
        std::vector<int> left;
        while (sm_keyhit(0))
            left.push_back(sm_getkey());
        return left;
    }
    /* The "qmmessage" screen, its exit function telling what it showed. */
    void message_screen()
    {
        enum { CPROG = 7, ENTRY_CPROG = 37, SCREEN_FUNCTIONS = 16 };
        forms = new MemoryForms;
        static FNC_ENTRY rows[] = {
            {const_cast<char *>("msgseen"), reinterpret_cast<sm_func_t>(message_window_exit), 0, 0, 0, 0}};
        int count = 1;
        sm_install(SCREEN_FUNCTIONS, rows, &count);
        ASSERT_TRUE(forms->add("qmmessage", 8, 60, [](ScreenBuilder &b) {
            b.widget(1, 2, 50, "message", 3);
            b.widget(5, 2, 6, "ok");
            b.widget(5, 12, 6, "cancel");
            b.edit(b.screen(), CPROG, "msgseen");
        b.edit(b.screen(), ENTRY_CPROG, "msgseen");
        }));
    }
    /* The status lines a wait saw holding text, the text at their start. */
    static std::vector<StatusSeen> status_writes(const std::string &text)
    {
        std::vector<StatusSeen> out;
        for (const StatusSeen &c : status_seen) {
            size_t at = c.text.find(text);
            if (at != std::string::npos) {
                StatusSeen from{c.text.substr(at), std::vector<uint32_t>(c.attrs.begin() + static_cast<long>(at), c.attrs.end())};
                out.push_back(from);
            }
        }
        return out;
    }
    size_t bells() { return cap.controls(DC_BELL).size(); }
};

TEST_F(MessageDisplay, BellAloneRingsAndShowsNothing)
{
    static int function_calls;
    function_calls = 0;
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int, MSG_PAIR *) { return ++function_calls, 0; }));
    keys({'q'});
    sm_emsg("%B");
    sm_m_flush();
    EXPECT_EQ(bells(), 1u);
    EXPECT_EQ(function_calls, 0);
    EXPECT_EQ(keys_left(), std::vector<int>{'q'}) << "nothing waited for a key";
}

TEST_F(MessageDisplay, QuietFormPutsTheLabelFirstInTwoAttributes)
{
    message_label_set("ERR:");
    sm_option(QUIETATT, 0x0001);
    sm_option(EMSGATT, 0x0002);
    keys({32});
    sm_qui_msg("bad date");
    auto writes = status_writes("ERR: bad date");
    ASSERT_FALSE(writes.empty()) << "label, blank, text on the status line";
    const StatusSeen w = writes.front();
    ASSERT_GE(w.attrs.size(), 13u);
    EXPECT_NE(w.attrs[0], w.attrs[5]) << "the label and the text in their own attributes";
    EXPECT_EQ(w.attrs[0], w.attrs[3]);
    EXPECT_EQ(w.attrs[5], w.attrs[12]);
    status_seen.clear();
    keys({32});
    sm_emsg("plain");
    writes = status_writes("plain");
    ASSERT_FALSE(writes.empty()) << "no label on a plain error";
    EXPECT_EQ(writes.front().attrs[0], w.attrs[0]) << "an error in the label's attribute";
}

TEST_F(MessageDisplay, AcknowledgementLoop)
{
    message_screen();
    int mouse_routing = sm_keyoption(MOUS, KEY_ROUTING, 0);
    sm_keyoption(MOUS, KEY_ROUTING, mouse_routing);
    int space_routing = sm_keyoption(32, KEY_ROUTING, 0);
    sm_keyoption(32, KEY_ROUTING, space_routing);

    /* The first wrong key offers the message in a window; later ones ring. */
    keys({'x', 'y', 32, 'z'});
    sm_emsg("Check the amount");
    sm_m_flush();
    EXPECT_EQ(bells(), 1u);
    ASSERT_EQ(windows_seen.size(), 1u) << "the window was opened and closed";
    std::string offer = std::string(sm_msg_get(SM_SP1_MSG)) + " ";
    offer += sm_msg_get(SM_SP2_MSG);
    EXPECT_EQ(windows_seen[0].text, offer) << "labelled, its text on the label's line";
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(keys_left(), std::vector<int>{'z'}) << "the key after the acknowledgement is left";
    EXPECT_EQ(sm_keyoption(MOUS, KEY_ROUTING, mouse_routing), mouse_routing) << "put back";
    EXPECT_EQ(sm_keyoption(32, KEY_ROUTING, space_routing), space_routing) << "put back";

    /* In the window Enter presses its one button, OK: the message is
       acknowledged and the keys after it are left. */
    cap.clear();
    keys({'x', NL, 'z', 32});
    sm_emsg("Check the amount");
    sm_m_flush();
    EXPECT_EQ(bells(), 0u);
    EXPECT_EQ(windows_seen.size(), 2u);
    EXPECT_EQ(keys_left(), (std::vector<int>{'z', 32})) << "Enter acknowledged the message";

    /* Without the offer every wrong key rings. */
    cap.clear();
    sm_option(ER_SP_WIND, 0);
    keys({'x', 'y', 32, 'z'});
    sm_emsg("Check the amount");
    sm_m_flush();
    EXPECT_EQ(bells(), 2u);
    EXPECT_EQ(windows_seen.size(), 2u);
    EXPECT_EQ(keys_left(), std::vector<int>{'z'});

    /* So does 32766. */
    keys({KEY_QUIT, 'z'});
    sm_emsg("Check");
    EXPECT_EQ(keys_left(), std::vector<int>{'z'});

    /* Another acknowledgement key. */
    cap.clear();
    sm_option(ER_ACK_KEY, 'k');
    keys({32, 'k'});
    sm_emsg("Check");
    sm_m_flush();
    EXPECT_EQ(bells(), 1u);
    EXPECT_TRUE(keys_left().empty());
}

TEST_F(MessageDisplay, AnAcknowledgedErrorLeavesNoOlderMessageBehind)
{
    sm_d_msg_line("older message", 7);
    int attr = 0;
    ASSERT_STREQ(msg_line_get(&attr), "older message");
    keys({32});
    sm_emsg("Check the amount");
    EXPECT_FALSE(status_writes("Check the amount").empty());
    const char *now = msg_line_get(&attr);
    EXPECT_EQ(std::string(now ? now : ""), "") << "the message shown before it is forgotten";
}

TEST_F(MessageDisplay, KeyUseAndTimedVariants)
{
    sm_option(ER_SP_WIND, 0);
    struct Case {
        const char *text;
        int keyuse_option;
        std::vector<int> keys, left;
        size_t bells;
        bool cleared;
    } cases[] = {
        /* the key that ends it is left for the application */
        {"%Muplease wait", 0, {'q'}, {'q'}, 0, false},
        {"please wait", 1, {'q'}, {'q'}, 0, false},
        /* %Md waits for the acknowledgement */
        {"%Mdplease wait", 1, {'q', 32, 'r'}, {'r'}, 1, false},
        /* timed: a key ends the wait and stays; the message goes */
        {"%Mtsaved", 0, {'q'}, {'q'}, 0, true},
        {"%Mt(25)saved", 0, {'q'}, {'q'}, 0, true},
        {"%B%Mt(25)saved", 0, {'q'}, {'q'}, 1, true},
    };
    for (const Case &c : cases) {
        cap.clear();
        status_seen.clear();
        sm_option(ER_KEYUSE, c.keyuse_option);
        keys(c.keys);
        sm_emsg(c.text);
        sm_m_flush();
        std::string shown = std::string(c.text).find("saved") != std::string::npos ? "saved" : "please wait";
        EXPECT_FALSE(status_writes(shown).empty()) << c.text << ": the options are not part of the text";
        EXPECT_EQ(keys_left(), c.left) << c.text;
        EXPECT_EQ(bells(), c.bells) << c.text;
        if (c.cleared) {
            int attr = 0;
            const char *now = msg_line_get(&attr);
            EXPECT_EQ(std::string(now ? now : "").find("saved"), std::string::npos) << c.text;
            std::string line(reinterpret_cast<const char *>(status_line_chars()), static_cast<size_t>(display_columns()));
            EXPECT_EQ(line.find("saved"), std::string::npos) << c.text << ": cleared after the wait";
        }
    }
}

TEST_F(MessageDisplay, NestedMessagesAreDropped)
{
    static std::vector<std::string> seen;
    seen.clear();
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int number, MSG_PAIR *pair) {
                            seen.push_back(std::to_string(number) + " " + pair->text + " " + std::to_string(pair->quiet));
                            sm_emsg("from inside");
                            return 1;
                        }));
    keys({'q'});
    sm_qui_msg("outer");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "-1 outer 1");
    EXPECT_TRUE(status_writes("outer").empty()) << "the function showed it";
    EXPECT_TRUE(status_writes("from inside").empty());
    EXPECT_EQ(keys_left(), std::vector<int>{'q'});
    EXPECT_EQ(message_state().busy, 0);
}

TEST_F(MessageDisplay, SuppressedAndAbortedMessagesShowNothing)
{
    keys({'q'});
    sm_iset(I_NOMSG, 1);
    sm_emsg("dropped");
    sm_iset(I_NOMSG, 0);
    sm_isabort(ABT_ON);
    sm_emsg("dropped too");
    sm_isabort(ABT_OFF);
    EXPECT_TRUE(status_writes("dropped").empty());
    EXPECT_EQ(keys_left(), std::vector<int>{'q'});
    EXPECT_EQ(message_state().busy, 0);
    keys({32});
    sm_emsg("shown");
    EXPECT_FALSE(status_writes("shown").empty());
}

/* Keys typed or pushed back before a message is shown cannot answer it:
   every message shown empties the key queues, also one that waits for no
   acknowledgement or that a message function shows. A message that is not
   shown, and a write to the message line, leave them. */
TEST_F(MessageDisplay, KeysTypedAheadAreDroppedWhenAMessageIsShown)
{
    sm_option(ER_SP_WIND, 0);
    static int function_calls;
    struct Case {
        const char *what;
        std::function<void()> show;
        std::vector<int> later, left;
    } cases[] = {
        {"an error on the line", [] { sm_emsg("Check the amount"); }, {32, 'q'}, {'q'}},
        {"a timed message", [] { sm_emsg("%Mtsaved"); }, {'q'}, {'q'}},
        {"a message whose key is used", [] { sm_emsg("%Muplease wait"); }, {'q'}, {'q'}},
        {"a message a function shows",
         [] {
             install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int, MSG_PAIR *) {
                                     return ++function_calls, 1;
                                 }));
             sm_emsg("by the function");
             install_reset();
         },
         {'q'},
         {'q'}},
        {"only the bell", [] { sm_emsg("%B"); }, {'q'}, {'p', 32, 'q'}},
        {"messages suppressed",
         [] {
             sm_iset(I_NOMSG, 1);
             sm_emsg("dropped");
             sm_iset(I_NOMSG, 0);
         },
         {'q'},
         {'p', 32, 'q'}},
        {"an abort pending",
         [] {
             sm_isabort(ABT_ON);
             sm_emsg("dropped");
             sm_isabort(ABT_OFF);
         },
         {'q'},
         {'p', 32, 'q'}},
        {"the message line written", [] { sm_d_msg_line("status", 7); }, {'q'}, {'p', 32, 'q'}},
    };
    function_calls = 0;
    for (const Case &c : cases) {
        cap.clear();
        typed_ahead({32}, {'p'});
        keys(c.later);
        c.show();
        EXPECT_EQ(keys_left(), c.left) << c.what;
        size_t rung = std::string(c.what) == "only the bell" ? 1 : 0;
        EXPECT_EQ(bells(), rung) << c.what << ": no key typed ahead reached a wait";
    }
    EXPECT_EQ(function_calls, 1) << "the message function was called";
}

TEST_F(MessageDisplay, ResetFormsLiftTheKeepZoomFlag)
{
    ScreenBuilder b(5, 20);
    push(b.screen());
    model().current_screen->flags = SCREEN_KEEP_ZOOM | 1;
    static std::vector<int> flags_seen;
    flags_seen.clear();
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int, MSG_PAIR *) {
                            flags_seen.push_back(current_screen_flags());
                            return 1;
                        }));
    sm_err_reset("lifted");
    sm_fquiet_err(0, "lifted too");
    sm_emsg("kept");
    ASSERT_EQ(flags_seen.size(), 3u);
    EXPECT_EQ(flags_seen[0], 1);
    EXPECT_EQ(flags_seen[1], 1);
    EXPECT_EQ(flags_seen[2], SCREEN_KEEP_ZOOM | 1);
    EXPECT_EQ(static_cast<int>(model().current_screen->flags), SCREEN_KEEP_ZOOM | 1) << "put back";
    model().current_screen = nullptr;
    window_state().display_top = nullptr;
}

TEST_F(MessageDisplay, QuestionWindowOpensWithoutLabel)
{
    keys({32}); /* acknowledges the error that the screen is missing */
    EXPECT_EQ(message_query_window_open("Again?", -1, -1), -1) << "no qmmessage screen";
    message_screen();
    ASSERT_EQ(message_query_window_open("Delete the customer?", 4, 6), 0);
    SCREEN_REC *s = model().current_screen;
    ASSERT_NE(s, nullptr);
    char buf[64];
    ASSERT_GE(sm_o_getfield(buf, sm_n_fldno("message"), 1), 0);
    EXPECT_STREQ(buf, "Delete the customer?");
    sm_close_screen();
}

TEST_F(MessageDisplay, LongTextsAndTheWindowOptionGoToAWindow)
{
    message_screen();
    std::string long_text = "a text that is longer than the status line of the display, which has eighty "
                            "columns, so it goes to a window";
    keys({32});
    sm_emsg(long_text.c_str());
    ASSERT_EQ(windows_seen.size(), 1u);
    EXPECT_NE(windows_seen[0].text.find("a text that is longer"), std::string::npos);
    EXPECT_TRUE(status_writes("a text that").empty()) << "not flushed to the status line";

    /* %W: a place relative to the current screen's origin, or absolute. */
    ScreenBuilder b(5, 20);
    push(b.screen(), 5, 10);
    keys({32});
    sm_emsg("%W(+1,+2)placed");
    ASSERT_EQ(windows_seen.size(), 2u);
    EXPECT_EQ(windows_seen[1].text, "placed");
    EXPECT_EQ(windows_seen[1].line, 6);
    EXPECT_EQ(windows_seen[1].column, 12);
    keys({32});
    sm_emsg("%W(3,4)absolute");
    ASSERT_EQ(windows_seen.size(), 3u);
    EXPECT_EQ(windows_seen[2].line, 3);
    EXPECT_EQ(windows_seen[2].column, 4);
    /* Wherever it opened, a message's window is then centred on the display. */
    for (const WindowSeen &w : windows_seen) {
        EXPECT_LE(std::abs(2 * w.shown_line + w.lines - display_lines()), 1) << w.text;
        EXPECT_LE(std::abs(2 * w.shown_column + w.columns - display_columns()), 1) << w.text;
    }
    model().current_screen = nullptr;
    window_state().display_top = nullptr;

    /* The message-window option; a timed message stays on the line. */
    sm_option(MESSAGE_WINDOW, 1);
    keys({32});
    sm_emsg("short");
    EXPECT_EQ(windows_seen.size(), 4u);
    keys({'q'});
    sm_emsg("%Mtshort");
    EXPECT_EQ(windows_seen.size(), 4u);
    EXPECT_EQ(keys_left(), std::vector<int>{'q'});
}

TEST_F(MessageDisplay, WithoutAMessageScreenTheStatusLineAfterAll)
{
    keys({32});
    sm_emsg("%Wno screen");
    EXPECT_FALSE(status_writes("no screen").empty());
    EXPECT_TRUE(keys_left().empty());
}

TEST_F(MessageDisplay, MwindowShowsAndReturns)
{
    keys({32}); /* acknowledges the error that the screen is missing */
    EXPECT_LT(sm_mwindow("none", 1, 1), 0) << "no qmmessage screen";
    message_screen();
    keys({'q'});
    EXPECT_EQ(sm_mwindow("%Tx hello", 2, 3), 0);
    SCREEN_REC *first = model().current_screen;
    ASSERT_NE(first, nullptr);
    char buf[64];
    ASSERT_GE(sm_o_getfield(buf, sm_n_fldno("message"), 1), 0);
    EXPECT_STREQ(buf, " hello");
    EXPECT_EQ(first->origin_line, 2);
    EXPECT_EQ(keys_left(), std::vector<int>{'q'}) << "no wait";
    EXPECT_EQ(message_state().busy & MSG_BUSY, 0);
    /* No place: below the last window. */
    EXPECT_EQ(sm_mwindow("next", -1, -1), 0);
    EXPECT_EQ(model().current_screen->origin_line, 3);
    sm_close_screen();
    sm_close_screen();
}

TEST_F(MessageDisplay, PlatformMessageBox)
{
    static std::vector<std::string> requests;
    requests.clear();
    foundation_cells().ws_hook = [](int request, int, void *data) {
        if (request == WSR_MESSAGE_SHOW) {
            auto *r = static_cast<MSGBOX_REQUEST *>(data);
            requests.push_back("box " + std::to_string(r->kind) + " " + std::to_string(r->kind_char) + " " +
                               r->text);
        } else if (request == WSR_MESSAGE_OTHER || request == WSR_MESSAGE_END) {
            requests.push_back(std::to_string(request));
        }
        return 0;
    };
    keys({32});
    sm_emsg("%T(warn)two%Nlines here");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], "1538");
    EXPECT_EQ(requests[1], "box 0 41 (warn)two\nlines here");
    EXPECT_EQ(requests[2], "1537");
    EXPECT_EQ(model().current_screen, nullptr) << "no character window";
}

/* A question shown by the platform goes as a question (class "q"), so its
   box offers yes and no; a message in a window keeps the class it names. */
TEST_F(MessageDisplay, APlatformQuestionIsSentAsAQuestion)
{
    static std::vector<std::string> boxes;
    boxes.clear();
    foundation_cells().ws_hook = [](int request, int, void *data) {
        if (request == WSR_MESSAGE_SHOW) {
            auto *r = static_cast<MSGBOX_REQUEST *>(data);
            boxes.push_back(std::to_string(r->kind_char) + " " + r->text);
        }
        return 0;
    };
    const struct {
        int key, answer;
    } cases[] = {{'y', QUERY_YES}, {'n', QUERY_NO}};
    for (const auto &c : cases) {
        keys({c.key});
        EXPECT_EQ(sm_query_msg("%WDiscard the changes?"), c.answer) << c.key;
    }
    keys({32});
    sm_emsg("%T(warn)not a question");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "113 Discard the changes?");
    EXPECT_EQ(boxes[1], "113 Discard the changes?");
    EXPECT_EQ(boxes[2], "41 (warn)not a question");
}

} // namespace
