/* The message window on the "qmmessage" screen: its lines, buttons and
   title, its size fitted to the text and the display, its place. */
#include "display_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "memory_forms.h"
#include "message_texts.h"
#include "msgwinopen.h"

namespace {
enum { KIND_MESSAGE = 1, KIND_WINDOW = 2, KIND_QUESTION = 3 };

// Set-up puts only the "base" form into the in-memory set. The message screen is added by
// add_message_screen, so a test can leave it out and watch the open fail, as
// WithoutTheScreenTheWindowFails does.
class MessageWindow : public DisplayTest {
  protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        forms = std::make_unique<MemoryForms>();
        ASSERT_TRUE(forms->add("base", 5, 20));
    }
    void TearDown() override
    {
        forms.reset();
        DisplayTest::TearDown();
    }
    /* A screen of the message window's shape. */
    void add_message_screen()
    {
        // Twelve rows by 64 columns: seven text occurrences of 60 from row 1 and two buttons on
        // row 9. The tests below expect other sizes and rows, so the window has to be refitted
        // when it opens.
        ScreenBuilder sb(12, 64);
        sb.widget(1, 2, 60, "message", 7);
        sb.widget(9, 18, 10, "ok");
        sb.widget(9, 36, 10, "cancel");
        ASSERT_TRUE(forms->add("qmmessage", sb));
    }
    /* Names of the display list from the top down. */
    static std::string stack()
    {
        std::string out;
        // Follows the below links from display_top, so the topmost window is named first; a screen
        // without a name shows as "?".
        for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
            out += std::string(out.empty() ? "" : " ") + (s->name ? s->name : "?");
        return out;
    }
    std::unique_ptr<MemoryForms> forms;
};

TEST_F(MessageWindow, OneLinePerOccurrenceUnderTheMessageTitle)
{
    add_message_screen();
    ASSERT_EQ(sm_r_form("base"), 0);
    MessageTexts texts{{33148, "Message"}, {33035, "&OK"}, {33037, "&Yes"}, {33038, "&No"}};
    const char *lines[] = {"first line", "second line", "third"};
    // The 11 is the length of the longest line, "second line"; 4 and 5 are the line and column
    // asked for.
    MSGWIN_REQ req{nullptr, lines, 3, 78, 11, 4, 5, KIND_WINDOW, nullptr};
    ASSERT_EQ(message_window_open(&req), 0);
    SCREEN_REC *s = model().current_screen;
    ASSERT_EQ(stack(), "qmmessage base");
    /* sm_mwindow's window stands where it was asked to. */
    EXPECT_EQ(s->origin_line, 4);
    EXPECT_EQ(s->origin_column, 5);
    char buffer[80];
    for (int k = 1; k <= 3; ++k) {
        sm_o_getfield(buffer, 1, k);
        EXPECT_STREQ(buffer, lines[k - 1]);
    }
    // The caption comes from text 33035, "&OK"; the ampersand does not reach the field.
    sm_getfield(buffer, sm_n_fldno("ok"));
    EXPECT_STREQ(buffer, "OK");
    char title[256];
    EXPECT_EQ(std::string(screen_title_build(s, title)), "Message");
    message_window_close();
    EXPECT_EQ(stack(), "base");
}

TEST_F(MessageWindow, AQuestionIsCentredWithItsTwoButtonsBelowTheLines)
{
    add_message_screen();
    ASSERT_EQ(sm_r_form("base"), 0);
    MessageTexts texts{{33148, "Message"}, {33035, "&OK"}, {33037, "&Yes"}, {33038, "&No"}};
    const char *lines[] = {"first line", "second line", "third"};
    MSGWIN_REQ req{nullptr, lines, 3, 78, 11, 4, 5, KIND_QUESTION, nullptr};
    ASSERT_EQ(message_window_open(&req), 0);
    SCREEN_REC *s = model().current_screen;
    char buffer[80];
    // For a question the field named "ok" carries text 33037 and "cancel" carries 33038, so the
    // field names do not tell the captions.
    sm_getfield(buffer, sm_n_fldno("ok"));
    EXPECT_STREQ(buffer, "Yes");
    sm_getfield(buffer, sm_n_fldno("cancel"));
    EXPECT_STREQ(buffer, "No");
    /* As large as the three lines and the two buttons below them, inside
       its border. */
    EXPECT_EQ(s->lines, 6);
    // Two border rows, three text rows and one button row make the 6. The text alone would need 11
    // + 4 = 15 columns, so the width of 26 is set by the two buttons of 10.
    EXPECT_EQ(s->columns, 26);
    EXPECT_EQ(sm_size_of_array(1), 3);
    // Field numbers count from 1 and the fields array from 0, hence the - 1.
    FIELD_REC *ok = s->fields[sm_n_fldno("ok") - 1], *cancel = s->fields[sm_n_fldno("cancel") - 1];
    EXPECT_EQ(ok->row, 4);
    EXPECT_EQ(cancel->row, 4);
    EXPECT_LT(ok->column, cancel->column);
    /* Placed on the display by itself, not at the asked place, and wholly
       on it. */
    EXPECT_NE(std::make_pair(int{s->origin_line}, int{s->origin_column}), std::make_pair(4, 5));
    EXPECT_GT(s->origin_line, 0);
    EXPECT_GT(s->origin_column, 0);
    EXPECT_LE(s->origin_line + s->lines, display_lines());
    EXPECT_LE(s->origin_column + s->columns, display_columns());
    message_window_close();
    EXPECT_EQ(stack(), "base");
}

TEST_F(MessageWindow, AMessageHasOnlyItsOkButton)
{
    add_message_screen();
    ASSERT_EQ(sm_r_form("base"), 0);
    const char *lines[] = {"Press SPACE Press the space bar to acknowledge this message."};
    MSGWIN_REQ req{nullptr, lines, 1, 78, 60, 4, 5, KIND_MESSAGE, nullptr};
    ASSERT_EQ(message_window_open(&req), 0);
    SCREEN_REC *s = model().current_screen;
    // Border, one text row, the button on row 2, border.
    EXPECT_EQ(s->lines, 4);
    EXPECT_EQ(s->columns, 64) << "the line of 60 and its margins";
    EXPECT_EQ(int{s->fields[sm_n_fldno("ok") - 1]->row}, 2);
    WIDGET_REC *cancel = s->fields[sm_n_fldno("cancel") - 1]->widget;
    // With -1 the call is used for its return value, the widget's hidden state; 1 means hidden.
    EXPECT_EQ(obj_hidden_state_set(cancel, -1), 1) << "cancel is hidden";
    message_window_close();
}

/* Lines laid out wider than the text field the display leaves the window
   go on over further lines: every word arrives, none is cut at the field's
   edge. */
TEST_F(MessageWindow, LongLinesGoOnOverFurtherLines)
{
    add_message_screen();
    ASSERT_EQ(sm_r_form("base"), 0);
    std::string words;
    // The running number makes every word different, so a lost word cannot be covered by another
    // one. The loop stops at word22 with exactly 150 characters.
    for (int i = 0; words.size() < 150; ++i)
        words += (i ? " word" : "word") + std::to_string(i);
    // The last blank at or before index 78 is at 73, so the first line ends with word11 and the
    // second starts with word12, 76 characters long.
    size_t split = words.rfind(' ', 78);
    std::string first = words.substr(0, split), second = words.substr(split + 1);
    std::string unbroken(80, 'x');
    const char *lines[] = {first.c_str(), second.c_str(), unbroken.c_str()};
    MSGWIN_REQ req{nullptr, lines, 3, 78, 80, 0, 0, KIND_WINDOW, nullptr};
    ASSERT_EQ(message_window_open(&req), 0);
    WIDGET_REC *text = model().current_screen->fields[sm_n_fldno("message") - 1]->widget;
    size_t width = text->elem_length;
    // Without this the lines could fit the field and nothing would be wrapped. It also keeps 80 -
    // width, further down, from wrapping round as an unsigned number.
    ASSERT_LT(width, 78u);
    std::string shown;
    char buffer[256];
    for (int k = 1; k <= text->elem_count; ++k) {
        sm_o_getfield(buffer, 1, k);
        EXPECT_LE(std::strlen(buffer), width);
        shown += std::string(buffer) + "|";
    }
    // The leading blank and the blanks put in place of the bars give every shown word a blank on
    // both sides. The search for " word1 " therefore cannot be satisfied by word10.
    std::string joined = " ";
    for (char c : shown)
        joined += c == '|' ? ' ' : c;
    for (size_t at = 0; at < words.size();) {
        size_t end = words.find(' ', at);
        std::string word = words.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_NE(joined.find(" " + word + " "), std::string::npos) << word << " in " << shown;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    // The 80 x's have no blank to break at, so they must fill one occurrence to its full width and
    // leave the other 80 - width on the next.
    EXPECT_NE(shown.find(std::string(width, 'x') + "|" + std::string(80 - width, 'x') + "|"), std::string::npos)
        << shown;
    message_window_close();
}

TEST_F(MessageWindow, WithoutTheScreenTheWindowFails)
{
    // Neither "qmmessage" nor "base" is opened here, so current_screen is null beforehand and must
    // still be null after the failed open.
    const char *lines[] = {"text"};
    MSGWIN_REQ req{nullptr, lines, 1, 78, 4, 0, 0, KIND_MESSAGE, nullptr};
    EXPECT_LT(message_window_open(&req), 0);
    EXPECT_EQ(model().current_screen, nullptr);
}
} // namespace
