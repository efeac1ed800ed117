#include "display_fixture.h"

#include "korv/dialogs/msgbox.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/screenstack.h"
#include "installint.h"
#include "korv/display/dispstart.h"
#include "korv/display/display.h"
#include "memory_forms.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

/* Of the message layer; its header's names clash with key input's. */
using err_print_hook_fn = int (*)(const char *text, int line_end);
err_print_hook_fn err_print_hook_set(err_print_hook_fn fn);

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

TEST_F(MsgBox, ADigitOfNoButtonInTheBoxAnswersNothing)
{
    foundation_cells().ws_hook = [](int, int, void *) { return 0; };
    sm_ungetkey(48 + ID_RETRY); /* read second */
    sm_ungetkey(48 + ID_YES);   /* read first: no Yes in this box */
    EXPECT_EQ(sm_message_box("failed", "Disk", 2, nullptr), ID_RETRY);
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
}

/* A program whose display is not started (or was stopped): a question and
 * a message box print to the error output and take their default answer;
 * a message for the message line goes nowhere. */
std::string printed;
int print_capture(const char *text, int)
{
    printed += text;
    return 0;
}

TEST_F(MsgBox, WithoutADisplayTheErrorOutputTakesTheDefaultAnswer)
{
    display_run_stop();
    err_print_hook_fn old = err_print_hook_set(print_capture);
    const struct {
        const char *what;
        int (*ask)();
        int answer;
        const char *shown;
    } cases[] = {
        {"question", [] { return sm_query_msg("Overwrite?"); }, QUERY_YES, "Overwrite?\n\n        -> YES\n\n"},
        {"yes/no box, second default", [] { return sm_message_box("Save?", "Orders", 4 | (1 << 8), nullptr); }, ID_NO,
         "Orders: Save?\n\n        ->No\n\n"},
        {"OK box", [] { return sm_message_box("Done", "", 0, nullptr); }, ID_OK, "Done\n"},
    };
    for (const auto &c : cases) {
        printed.clear();
        EXPECT_EQ(c.ask(), c.answer) << c.what;
        EXPECT_EQ(printed, c.shown) << c.what;
    }
    err_print_hook_set(old);
    sm_d_msg_line("lost", 0);
    EXPECT_EQ(msg_line_get(nullptr), nullptr) << "the message line keeps nothing";
    EXPECT_TRUE(cap.controls(DC_LINE).empty()) << "nothing reaches the terminal";
}
} // namespace

namespace {
enum { CPROG = 7, TITLE = 36, BUTTON_ID = 39, ACCEL = 56, SCREEN_FUNCTIONS = 16, PROTECT_ENTRY_TAB = 3 };

/* A widget of the box as it was when the box closed. */
struct WidgetSeen {
    bool present = false;
    int row = 0, column = 0, elem_length = 0, elem_count = 0, field_no = 0;
    std::string text;
    std::vector<unsigned char> id, accel;
};
struct BoxSeen {
    int lines = 0, columns = 0, vp_line = 0, vp_column = 0, field_count = 0;
    int current_field = 0;
    std::string message;
    std::string title;
    WidgetSeen message_widget, buttons[5];
} seen;

std::vector<unsigned char> edit_bytes(WIDGET_REC *w, int type)
{
    int len = 0;
    edit_item *e = edit_find_len(&w->h.extensions, type, &len);
    return e ? std::vector<unsigned char>(e, e + len) : std::vector<unsigned char>{};
}

WidgetSeen widget_seen(SCREEN_REC *s, const std::string &name)
{
    WidgetSeen w;
    int n = sm_n_fldno(name.c_str());
    if (n <= 0 || n > s->field_count)
        return w;
    FIELD_REC *f = s->fields[n - 1];
    w.present = true;
    w.row = f->row;
    w.column = f->column;
    w.field_no = f->field_no;
    w.text = f->text ? f->text : "";
    w.elem_length = f->widget->elem_length;
    w.elem_count = f->widget->elem_count;
    w.id = edit_bytes(f->widget, BUTTON_ID);
    w.accel = edit_bytes(f->widget, ACCEL);
    return w;
}

/* The box screen's exit function: what the box showed, read while it is
   still the current screen. */
int box_exit(char *, int flags)
{
    SCREEN_REC *s = model().current_screen;
    if (!(flags & K_EXIT) || !s)
        return 0;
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
    edit_item *t = edit_find_len(&s->h.extensions, TITLE, &len);
    seen.title = t ? std::string(reinterpret_cast<char *>(t)) : "";
    seen.message_widget = widget_seen(s, "message");
    for (int i = 0; i < 5; ++i)
        seen.buttons[i] = widget_seen(s, "button" + std::to_string(i + 1));
    return 0;
}

/* The message box opens the real "qmmsgbox" screen from the form list. */
class MsgBoxScreen : public MsgBox {
  protected:
    std::unique_ptr<MemoryForms> forms;

    void SetUp() override
    {
        MsgBox::SetUp();
        forms = std::make_unique<MemoryForms>();
        static FNC_ENTRY rows[] = {{const_cast<char *>("boxseen"), reinterpret_cast<sm_func_t>(box_exit), 0, 0, 0, 0}};
        int count = 1;
        sm_install(SCREEN_FUNCTIONS, rows, &count);
        ScreenBuilder b(12, 70);
        b.screen()->border_style |= BORDER_ON; /* framed, as the system's box is */
        b.widget(1, 1, 20, "message");
        for (int i = 0; i < 5; ++i)
            b.widget(9, 1 + 12 * i, 8, ("button" + std::to_string(i + 1)).c_str());
        b.edit(b.screen(), CPROG, "boxseen");
        ASSERT_TRUE(forms->add("qmmsgbox", b));
        seen = BoxSeen{};
    }
    void TearDown() override
    {
        forms.reset();
        install_reset();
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
    const WidgetSeen &yes = seen.buttons[0], &no = seen.buttons[1];
    ASSERT_TRUE(yes.present && no.present);
    EXPECT_EQ(std::make_pair(yes.row, yes.column), std::make_pair(4, 9));
    EXPECT_EQ(std::make_pair(no.row, no.column), std::make_pair(4, 21));
    EXPECT_EQ(yes.text, "Yes  ");
    EXPECT_EQ(no.text, "No  ");
    EXPECT_EQ(yes.elem_length, 5);
    EXPECT_EQ(seen.current_field, no.field_no);
    EXPECT_EQ(seen.message, "Do you want to save the changes?");
    EXPECT_EQ(seen.message_widget.row, 2);
    EXPECT_EQ(seen.message_widget.column, 2);
    EXPECT_EQ(seen.title, " Save ");
    ASSERT_EQ(no.id.size(), 2u);
    EXPECT_EQ(no.id[0] * 256 + no.id[1], ID_NO);
}

/* A box with neither title nor icon shows an empty title: no lone blank
   breaking its frame, and not the screen's name either. */
TEST_F(MsgBoxScreen, ABoxWithoutTitleOrIconHasAnEmptyTitle)
{
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_message_box("Leave the application?", "", 4, nullptr), ID_NO);
    EXPECT_EQ(seen.title, "");
}

TEST_F(MsgBoxScreen, AButtonsMnemonicIsTheLetterAfterItsAmpersand)
{
    enum { SM_MB_YESLABEL = 33037, SM_MB_NOLABEL = 33038 };
    ASSERT_EQ(sm_msg_set(SM_MB_YESLABEL, "&Yes"), 0);
    ASSERT_EQ(sm_msg_set(SM_MB_NOLABEL, "N&ope"), 0);
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_message_box("Leave?", "", 4, nullptr), ID_NO);
    sm_msg_set(SM_MB_YESLABEL, nullptr);
    sm_msg_set(SM_MB_NOLABEL, nullptr);
    EXPECT_EQ(seen.buttons[0].text, "Yes  ");
    EXPECT_EQ(seen.buttons[1].text, "Nope  ");
    for (int i : {0, 1}) {
        ASSERT_FALSE(seen.buttons[i].accel.empty()) << i;
        EXPECT_EQ(seen.buttons[i].accel[0], i) << "the offset of the letter in the label shown";
    }
}

/* A text as wide as the display is wrapped so that its lines, the blanks
   around them and the frame all fit: no line runs over the right border. */
TEST_F(MsgBoxScreen, ALongTextStaysInsideTheFrame)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "once it is closed, its data cannot be read ";
    sm_ungetkey(48 + ID_OK);
    EXPECT_EQ(sm_message_box(text.c_str(), "", 0, nullptr), ID_OK);
    EXPECT_LE(seen.columns + 2, display_columns()) << "the frame is off the display";
    EXPECT_LE(seen.message_widget.elem_length + 4, seen.columns) << "the text runs over the frame";
    EXPECT_GT(seen.message_widget.elem_length, 60);
}

TEST_F(MsgBoxScreen, TooManyLinesMakeAScrollingMessage)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "line " + std::to_string(i) + "\n";
    sm_ungetkey(48 + ID_OK);
    EXPECT_EQ(sm_message_box(text.c_str(), "", 0, nullptr), ID_OK);
    EXPECT_EQ(seen.lines, 23);      /* at most the display */
    EXPECT_EQ(seen.message_widget.elem_count, 17); /* the box height less six shown */
}

/* The box reads through data entry; each answer key ends the wait the
 * same whether the text fits or scrolls, and a digit of no button in the
 * box answers nothing. */
TEST_F(MsgBoxScreen, EveryAnswerKeyAnswersWhetherOrNotTheTextScrolls)
{
    enum { YESNOCANCEL = 3, QUIT_KEY = 32766 };
    std::string scrolling;
    for (int i = 0; i < 30; ++i)
        scrolling += "line " + std::to_string(i) + "\n";
    const struct {
        int key, answer;
        bool answered; /* by the key, not the quit key after it */
        const char *what;
    } cases[] = {
        {48 + ID_YES, ID_YES, true, "the digit of Yes"},
        {48 + ID_NO, ID_NO, true, "the digit of No"},
        {48 + ID_OK, ID_CANCEL, false, "the digit of a button not shown"},
        {'n', ID_NO, true, "the mnemonic of No"},
        {'C', ID_CANCEL, true, "the mnemonic of Cancel, upper case"},
        {NL, ID_YES, true, "Enter on the default button"},
        {XMIT, ID_YES, true, "XMIT on the default button"},
        {EXIT, ID_CANCEL, true, "Esc"},
    };
    /* As the system library ships it: a protected message, push buttons. */
    ScreenBuilder b(12, 70);
    WIDGET_REC *message = b.widget(1, 1, 20, "message");
    message->elements[0].flags[2] |= PROTECT_ENTRY_TAB;
    for (int i = 0; i < 5; ++i)
        b.widget(9, 1 + 12 * i, 8, ("button" + std::to_string(i + 1)).c_str())->widget_type = WT_PUSH_BUTTON;
    b.edit(b.screen(), CPROG, "boxseen");
    forms = std::make_unique<MemoryForms>();
    ASSERT_TRUE(forms->add("qmmsgbox", b));
    for (const std::string &text : {std::string("Save the changes?"), scrolling})
        for (const auto &c : cases) {
            std::string what = std::string(c.what) + (text == scrolling ? " (scrolling)" : "");
            sm_ungetkey(QUIT_KEY); /* ends a wait the key left going */
            sm_ungetkey(c.key);
            EXPECT_EQ(sm_message_box(text.c_str(), "", YESNOCANCEL, nullptr), c.answer) << what;
            EXPECT_EQ(model().current_screen, nullptr) << what;
            if (c.answered) {
                EXPECT_EQ(sm_getkey(), QUIT_KEY) << what << ": only the key was read";
            }
        }
    EXPECT_EQ(seen.message_widget.elem_count, 17) << "the last box scrolled";
    EXPECT_EQ(sm_keyoption(48 + ID_YES, KEY_ROUTING, EXECUTE), EXECUTE) << "the digit's routing is put back";
}

} // namespace

namespace {
TEST_F(MsgBoxScreen, ABoxScreenWithoutItsFieldsIsClosedAndFails)
{
    ScreenBuilder bare(5, 20);
    bare.widget(1, 1, 5, "message");
    bare.edit(bare.screen(), CPROG, "boxseen");
    ASSERT_TRUE(forms->add("qmmsgbox", bare));
    EXPECT_EQ(sm_message_box("x", "y", 0, nullptr), -1);
    EXPECT_EQ(model().current_screen, nullptr); /* closed again */
    EXPECT_EQ(seen.field_count, 1);             /* left as it was */
}
} // namespace

namespace {
/* A question window: its text, the place it opened at and the place it
   was shown at after centring. */
struct Asked {
    std::string text;
    int line, column;
    int shown_line, shown_column, lines, columns;
};
std::vector<Asked> asked_in_window;
int asked_line = -1, asked_column = -1;

/* The message window's screen function: its place at entry, its text and
   shown place at exit. */
int asked_exit(char *, int flags)
{
    SCREEN_REC *s = model().current_screen;
    if (s && (flags & K_ENTRY)) {
        asked_line = s->origin_line;
        asked_column = s->origin_column;
    }
    if (!(flags & K_EXIT) || !s)
        return 0;
    int field = sm_n_fldno("message");
    std::string text;
    char buf[256];
    for (int i = 1; field > 0 && sm_o_getfield(buf, field, i) >= 0 && buf[0]; ++i)
        text += buf;
    asked_in_window.push_back({text, asked_line, asked_column, s->origin_line, s->origin_column, s->lines, s->columns});
    asked_line = asked_column = -1;
    return 0;
}

TEST_F(MsgBox, LongOrWindowQuestionsGoToAMessageWindow)
{
    enum { CPROG = 7, ENTRY_CPROG = 37, SCREEN_FUNCTIONS = 16 };
    asked_in_window.clear();
    MemoryForms forms;
    static FNC_ENTRY rows[] = {{const_cast<char *>("askedseen"), reinterpret_cast<sm_func_t>(asked_exit), 0, 0, 0, 0}};
    int count = 1;
    sm_install(SCREEN_FUNCTIONS, rows, &count);
    ASSERT_TRUE(forms.add("qmmessage", 8, 60, [](ScreenBuilder &b) {
        b.widget(1, 2, 50, "message", 3);
        b.widget(5, 2, 6, "ok");
        b.widget(5, 12, 6, "cancel");
        b.edit(b.screen(), CPROG, "askedseen");
        b.edit(b.screen(), ENTRY_CPROG, "askedseen");
    }));
    int mouse_routing = sm_keyoption(MOUS, KEY_ROUTING, 0);
    sm_keyoption(MOUS, KEY_ROUTING, mouse_routing);
    std::string long_question(100, 'q');
    sm_ungetkey(CLWIN);
    EXPECT_EQ(sm_query_msg(long_question.c_str()), QUERY_NO);
    sm_ungetkey('y');
    EXPECT_EQ(sm_query_msg("%W(3,4)Sure?"), QUERY_YES);
    sm_ungetkey('y');
    EXPECT_EQ(sm_query_msg("short"), QUERY_YES); /* fits: asked on the line */
    ASSERT_EQ(asked_in_window.size(), 2u) << "each window closed after its answer";
    EXPECT_EQ(asked_in_window[0].text, long_question);
    /* No place asked: the message layer's default, at the display's top. */
    EXPECT_LE(asked_in_window[0].line, 1);
    EXPECT_EQ(asked_in_window[0].column, 0);
    EXPECT_EQ(asked_in_window[1].text, "Sure?");
    EXPECT_EQ(asked_in_window[1].line, 3);
    EXPECT_EQ(asked_in_window[1].column, 4);
    /* A question's window is then centred on the display. */
    for (const Asked &a : asked_in_window) {
        EXPECT_LE(std::abs(2 * a.shown_line + a.lines - display_lines()), 1) << a.text;
        EXPECT_LE(std::abs(2 * a.shown_column + a.columns - display_columns()), 1) << a.text;
    }
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(sm_keyoption(MOUS, KEY_ROUTING, mouse_routing), mouse_routing); /* put back */
    install_reset();
}

/* A question window reads its keys through the data-entry loop, which
 * gives the yes and no characters back (it took them as a button's first
 * letter, and "y" answered nothing); their routing is put back after. */
TEST_F(MsgBox, AQuestionWindowTakesTheYesAndNoCharacters)
{
    enum { PUSH_BUTTON = 4 };
    MemoryForms forms;
    ASSERT_TRUE(forms.add("qmmessage", 8, 60, [](ScreenBuilder &b) {
        b.widget(1, 2, 50, "message", 3);
        b.widget(5, 2, 6, "ok")->widget_type = PUSH_BUTTON;
        b.widget(5, 12, 6, "cancel")->widget_type = PUSH_BUTTON;
    }));
    int routing = sm_keyoption('y', KEY_ROUTING, EXECUTE);
    const struct {
        int key, answer;
    } cases[] = {{'y', QUERY_YES}, {'Y', QUERY_YES}, {'n', QUERY_NO}, {'N', QUERY_NO}, {XMIT, QUERY_YES}};
    for (const auto &c : cases) {
        sm_ungetkey(c.key);
        EXPECT_EQ(sm_query_msg("%WSure?"), c.answer) << c.key;
        EXPECT_EQ(model().current_screen, nullptr) << "the window closed after " << c.key;
    }
    EXPECT_EQ(sm_keyoption('y', KEY_ROUTING, routing), EXECUTE) << "the routing of y is put back";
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
