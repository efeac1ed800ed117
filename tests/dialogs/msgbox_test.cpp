#include "display_fixture.h"

#include "korv/dialogs/msgbox.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"

#include <algorithm>
#include <memory>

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
    EXPECT_EQ(msgbox_spec(1 | (3 << 8)).default_position, 0); /* fourth of two buttons */
    EXPECT_EQ(msgbox_spec(8 | (1 << 8)).default_position, 0); /* HELP cannot be the default */
    EXPECT_EQ(msgbox_spec(15).set, 0);
    EXPECT_EQ(msgbox_spec(14).count, 5);
    EXPECT_STREQ(msgbox_label(9), "Yes to all");
}

TEST_F(MsgBox, KeysWhileWaiting)
{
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
    sm_iset(I_NOMSG, 1);
    EXPECT_EQ(sm_message_box("x", "y", 3 | (2 << 8), nullptr), ID_CANCEL);
    sm_iset(I_NOMSG, 0);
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
    sm_ungetkey('x');
    EXPECT_EQ(sm_query_msg("Really?"), QUERY_NO);
    auto lines = cap.controls(DC_LINE);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text.substr(0, 7), "Really?");
    display_cells().no_display = [] { return 1; };
    EXPECT_EQ(sm_query_msg("batch"), QUERY_YES);
}
} // namespace

namespace {
SCREEN_REC *box_screen = nullptr;
struct BoxSeen {
    int lines = 0, columns = 0, vp_line = 0, vp_column = 0, field_count = 0;
    int current_field = 0;
    std::string message;
    std::string title;
} seen;

class MsgBoxScreen : public MsgBox {
  protected:
    std::unique_ptr<ScreenBuilder> b;
    WIDGET_REC *buttons[5] = {};
    WIDGET_REC *message = nullptr;

    void SetUp() override
    {
        MsgBox::SetUp();
        b = std::make_unique<ScreenBuilder>(12, 70);
        message = b->widget(1, 1, 20, "message");
        for (int i = 0; i < 5; ++i)
            buttons[i] = b->widget(9, 1 + 12 * i, 8, ("button" + std::to_string(i + 1)).c_str());
        box_screen = b->screen();
        box_screen->cursor_line = 255;
        seen = BoxSeen{};
        display_cells().window_open = [](const char *name, int, int) {
            if (std::string(name) != "qmmsgbox")
                return -1;
            box_screen->below = model().current_screen;
            model().current_screen = box_screen;
            return 0;
        };
        display_cells().window_close = [] {
            SCREEN_REC *s = model().current_screen;
            seen.lines = s->lines;
            seen.columns = s->columns;
            seen.vp_line = s->origin_line + s->vp_top;
            seen.vp_column = s->origin_column + s->vp_left;
            seen.field_count = s->field_count;
            seen.current_field = s->cur_field ? s->cur_field->field_no : 0;
            char buf[256];
            sm_o_getfield(buf, sm_n_fldno("message"), 1);
            seen.message = buf;
            int len = 0;
            edit_item *t = edit_find_len(&s->h.extensions, 36, &len);
            seen.title = t ? std::string(reinterpret_cast<char *>(t)) : "";
            model().current_screen = s->below;
        };
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        b.reset();
        MsgBox::TearDown();
    }
};

TEST_F(MsgBoxScreen, YesNoBoxSizedCentredWithTheCursorOnNo)
{
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_message_box("Do you want to save the changes?", "Save", 4388, nullptr), ID_NO);
    EXPECT_EQ(seen.lines, 6);    /* one line and five */
    EXPECT_EQ(seen.columns, 36); /* the line and four */
    EXPECT_EQ(seen.vp_line, 8);  /* (23 - 6) / 2 */
    EXPECT_EQ(seen.vp_column, 22);
    EXPECT_EQ(seen.field_count, 3); /* the unused buttons are gone */
    /* spacing (36 - 9 - 4) / 3 = 7: Yes at 9, No at 9 + 5 + 7 */
    FIELD_REC *yes = &buttons[0]->elements[0], *no = &buttons[1]->elements[0];
    EXPECT_EQ(std::make_pair(int{yes->row}, int{yes->column}), std::make_pair(4, 9));
    EXPECT_EQ(std::make_pair(int{no->row}, int{no->column}), std::make_pair(4, 21));
    EXPECT_STREQ(yes->text, "Yes  ");
    EXPECT_STREQ(no->text, "No  ");
    EXPECT_EQ(buttons[0]->elem_length, 5);
    EXPECT_EQ(seen.current_field, buttons[1]->elements[0].field_no);
    EXPECT_EQ(seen.message, "Do you want to save the changes?");
    EXPECT_EQ(message->elements[0].row, 2);
    EXPECT_EQ(message->elements[0].column, 2);
    EXPECT_EQ(seen.title, " Save ");
    int len = 0;
    edit_item *id = edit_find_len(&buttons[1]->h.extensions, 39, &len);
    ASSERT_NE(id, nullptr);
    ASSERT_EQ(len, 2);
    EXPECT_EQ(id[0] * 256 + id[1], ID_NO);
}

TEST_F(MsgBoxScreen, AButtonsMnemonicIsTheLetterAfterItsAmpersand)
{
    enum { SM_MB_YESLABEL = 33037, SM_MB_NOLABEL = 33038, ACCEL = 56 };
    ASSERT_EQ(sm_msg_set(SM_MB_YESLABEL, "&Yes"), 0);
    ASSERT_EQ(sm_msg_set(SM_MB_NOLABEL, "N&ope"), 0);
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_message_box("Leave?", "", 4, nullptr), ID_NO);
    sm_msg_set(SM_MB_YESLABEL, nullptr);
    sm_msg_set(SM_MB_NOLABEL, nullptr);
    EXPECT_STREQ(buttons[0]->elements[0].text, "Yes  ");
    EXPECT_STREQ(buttons[1]->elements[0].text, "Nope  ");
    for (int i : {0, 1}) {
        int len = 0;
        edit_item *accel = edit_find_len(&buttons[i]->h.extensions, ACCEL, &len);
        ASSERT_NE(accel, nullptr) << i;
        EXPECT_EQ(accel[0], i) << "the offset of the letter in the label shown";
    }
}

TEST_F(MsgBoxScreen, TooManyLinesMakeAScrollingMessage)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    sm_ungetkey(48 + ID_OK);
    EXPECT_EQ(sm_message_box(text.c_str(), "", 0, nullptr), ID_OK);
    EXPECT_EQ(seen.lines, 23);      /* at most the display */
    EXPECT_EQ(message->elem_count, 17); /* the box height less six shown */
}

} // namespace

namespace {
TEST_F(MsgBoxScreen, ABoxScreenWithoutItsFieldsIsClosedAndFails)
{
    ScreenBuilder bare(5, 20);
    bare.widget(1, 1, 5, "message");
    box_screen = bare.screen();
    box_screen->cursor_line = 255;
    EXPECT_EQ(sm_message_box("x", "y", 0, nullptr), -1);
    EXPECT_EQ(model().current_screen, nullptr); /* closed again */
    EXPECT_EQ(seen.field_count, 1);             /* left as it was */
}
} // namespace

namespace {
struct Asked {
    std::string text;
    int line, column;
};
std::vector<Asked> asked_in_window;
int window_closes = 0;

TEST_F(MsgBox, LongOrWindowQuestionsGoToAMessageWindow)
{
    asked_in_window.clear();
    window_closes = 0;
    display_cells().query_window_open = [](const char *text, int line, int column) {
        asked_in_window.push_back({text, line, column});
        return 0;
    };
    display_cells().window_close = [] { ++window_closes; };
    int mouse_routing = sm_keyoption(MOUS, KEY_ROUTING, 0);
    sm_keyoption(MOUS, KEY_ROUTING, mouse_routing);
    std::string long_question(100, 'q');
    sm_ungetkey(CLWIN);
    EXPECT_EQ(sm_query_msg(long_question.c_str()), QUERY_NO);
    sm_ungetkey('y');
    EXPECT_EQ(sm_query_msg("%W(3,4)Sure?"), QUERY_YES);
    sm_ungetkey('y');
    EXPECT_EQ(sm_query_msg("short"), QUERY_YES); /* fits: asked on the line */
    ASSERT_EQ(asked_in_window.size(), 2u);
    EXPECT_EQ(asked_in_window[0].text, long_question);
    EXPECT_EQ(asked_in_window[0].line, -1);
    EXPECT_EQ(asked_in_window[1].text, "Sure?");
    EXPECT_EQ(asked_in_window[1].line, 3);
    EXPECT_EQ(asked_in_window[1].column, 4);
    EXPECT_EQ(window_closes, 2);
    EXPECT_EQ(sm_keyoption(MOUS, KEY_ROUTING, mouse_routing), mouse_routing); /* put back */
}
} // namespace

#include "msgboxint.h"

namespace {
TEST_F(MsgBox, TextWrapsAsTheMessageLineLaysItOut)
{
    auto lines = msgbox_wrap("first%Nsecond line that is long enough to wrap", 20);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "first"); /* %N breaks the line */
    EXPECT_EQ(lines[1], "second line that is");
    EXPECT_EQ(lines[2], "long enough to wrap");
    lines = msgbox_wrap("%A0017;plain", 20); /* attribute escapes take no room */
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "plain");
}
} // namespace

namespace {
std::string platform_text;
int feeds_answer = 0;

TEST_F(MsgBox, PlatformGetsTheWrappedTextWithItsLineEnds)
{
    foundation_cells().ws_hook = [](int request, int, void *data) {
        if (request == 1538)
            return feeds_answer;
        if (request == 1536) {
            platform_text = static_cast<MSGBOX_REQUEST *>(data)->text;
            return 7; /* the platform ran the box: NO */
        }
        return 0;
    };
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += "word" + std::to_string(i) + " ";
    feeds_answer = 0;
    EXPECT_EQ(sm_message_box(("first%N" + words).c_str(), "t", 4, nullptr), 7);
    EXPECT_EQ(platform_text.substr(0, 6), "first\n"); /* a forced break */
    EXPECT_EQ(std::count(platform_text.begin(), platform_text.end(), '\n'), 1);
    EXPECT_GT(std::count(platform_text.begin(), platform_text.end(), ' '), 18); /* wrapped lines joined by blanks */
    feeds_answer = 1;
    sm_message_box(("first%N" + words).c_str(), "t", 4, nullptr);
    EXPECT_EQ(std::count(platform_text.begin(), platform_text.end(), '\n'), 2); /* a line end after every line */
}
} // namespace
