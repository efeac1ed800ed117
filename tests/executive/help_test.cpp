#include <string>
#include <vector>

#include "entrycells.h"
#include "test_windows.h"
#include "keys_fixture.h"
#include "korv/executive.h"
#include "korv/qpl/qplinstall.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/help.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/messages.h"
#include "message_catch.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "entry_cells.h"

namespace {

const std::vector<int> &messages() { return message_numbers_caught(); }
const int shown_messages[] = {SM_MAXHELP, SM_NOHELP, SM_FRMHELP};

class Help : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        data_entry_install();
        data_cells().ref_parse = calc_reference_eval;
        model_entry_cells_fill();
        for (int msgno : shown_messages)
            sm_msg_set(msgno, "shown");
        message_catch_start();
        windows = std::make_unique<TestWindows>();
    }
    void TearDown() override
    {
        // The windows go first, while the executive state they were opened under still exists.
        windows.reset();
        exec_reset();
        options_reset();
        for (int msgno : shown_messages)
            sm_msg_set(msgno, nullptr);
        KeysTest::TearDown();
    }
    // Queues keys to be read in the order written. Each pushed-back key is read before the earlier
    // ones, so the list is pushed from its end: for {HELP, EXIT}, EXIT goes in first and HELP
    // comes out first.
    static void keys(std::initializer_list<int> k)
    {
        std::vector<int> v(k);
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            sm_ungetkey(*it);
    }
    /* Opens the calling screen: fields "fld1" and "fld2", the cursor in fld1. */
    SCREEN_REC *caller(const char *help = nullptr)
    {
        windows->known["caller"] = {};
        // The layout has to be registered before the open call, which builds the screen from it by
        // name.
        windows->layouts["caller"] = [help](ScreenBuilder &b) {
            WIDGET_REC *w = b.widget(1, 1, 10, "fld1");
            b.widget(2, 1, 10, "fld2");
            if (help)
                b.edit(w, HELPSCR, help);
        };
        EXPECT_EQ(exec_service(EXEC_WINDOW_OPEN, const_cast<char *>("caller")), 0);
        SCREEN_REC *s = model().current_screen;
        sm_gofield(1);
        return s;
    }
    /* A help screen that shows a text in a field no one can enter. */
    void display_only(const char *name, const char *text)
    {
        windows->known[name] = {};
        windows->layouts[name] = [](ScreenBuilder &b) {
            WIDGET_REC *w = b.widget(1, 1, 10, "shown");
            // This bit closes the field to entry, which makes the screen a display-only help.
            w->elements[0].flags[2] |= 1;
        };
        // Only the pointer is captured, so the text must live until the window opens; string
        // literals do.
        windows->on_open[name] = [text] {
            SCREEN_REC *s = model().current_screen;
            sm_putfield(1, text);
            // Set by hand because the cursor can't enter a protected field, while the copy back to
            // the caller needs a current field.
            s->cur_field = s->fields[0];
        };
    }
    static std::string field(const char *name)
    {
        char buffer[64] = {};
        sm_n_getfield(buffer, name);
        return buffer;
    }
    std::unique_ptr<TestWindows> windows;
};

TEST_F(Help, ACharacterKeyOnADisplayOnlyHelpCopiesItsFieldBack)
{
    SCREEN_REC *s = caller();
    display_only("shown", "ABC");
    keys({'x'});
    // The answer 1 says that something was copied. The key only ends the help: fld1 receives
    // "ABC", not the "x".
    EXPECT_EQ(help_display("shown", 0, s->cur_field), 1);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(field("fld1"), "ABC");
    EXPECT_EQ(windows->log.back(), "close shown");
    EXPECT_EQ(help_level(), 0);
}

TEST_F(Help, ExitOnADisplayOnlyHelpCopiesNothing)
{
    SCREEN_REC *s = caller();
    sm_n_putfield("fld1", "old");
    display_only("shown", "ABC");
    keys({EXIT});
    // EXIT answers 0 and leaves the caller's old value in place.
    EXPECT_EQ(help_display("shown", 0, s->cur_field), 0);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(field("fld1"), "old");
}

TEST_F(Help, TheSixthNestedHelpShowsMaxHelp)
{
    SCREEN_REC *s = caller();
    display_only("deep", "");
    // The capture takes a copy of the layout display_only made. Reaching it through the map
    // instead would make the new layout call itself without end. The added edit names the screen
    // as its own help, so HELP can nest.
    windows->layouts["deep"] = [inner = windows->layouts["deep"]](ScreenBuilder &b) {
        inner(b);
        b.edit(b.screen(), HELPSCR, "deep");
    };
    // The call itself opens the first level and four HELP keys open levels two to five. The fifth
    // HELP asks for a sixth and gets only the message; the five EXIT keys then close the five
    // levels.
    keys({HELP, HELP, HELP, HELP, HELP, EXIT, EXIT, EXIT, EXIT, EXIT});
    EXPECT_EQ(help_display("deep", 0, s->cur_field), 0);
    int opened = 0;
    for (const std::string &line : windows->log)
        opened += line == "window deep";
    EXPECT_EQ(opened, 5);
    EXPECT_EQ(messages(), std::vector<int>{SM_MAXHELP});
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(help_level(), 0);
}

TEST_F(Help, AnItemSelectionCopiesEveryTransferPairOnXmit)
{
    SCREEN_REC *s = caller();
    windows->known["items"] = {};
    windows->layouts["items"] = [](ScreenBuilder &b) {
        b.widget(1, 1, 10, "name1");
        b.widget(2, 1, 10, "name2");
    };
    windows->on_open["items"] = [] {
        sm_n_putfield("name1", "first");
        sm_n_putfield("name2", "second");
        // The pairs are given while the help screen is open. Each names the source on that screen
        // first and the target on the caller second.
        EXPECT_EQ(sm_transfer("name1 fld1, name2 fld2"), 0);
    };
    keys({XMIT});
    // The middle argument is 1 for an item selection; the display-only tests pass 0.
    EXPECT_EQ(help_display("items", 1, s->cur_field), 1);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(field("fld1"), "first");
    EXPECT_EQ(field("fld2"), "second");
}

TEST_F(Help, AnItemSelectionWithoutPairsCopiesTheCurrentField)
{
    SCREEN_REC *s = caller();
    // This value picks the starting row: "pear" matches the second element. A cursor left on the
    // first row would bring back "apple".
    sm_n_putfield("fld1", "pear");
    windows->known["fruit"] = {};
    windows->layouts["fruit"] = [](ScreenBuilder &b) { b.widget(1, 1, 10, "fruit", 3); };
    windows->on_open["fruit"] = [] {
        sm_putfield(1, "apple");
        sm_putfield(2, "pear");
        sm_putfield(3, "plum");
    };
    /* The cursor starts on the row matching the calling field. */
    keys({XMIT});
    EXPECT_EQ(help_display("fruit", 1, s->cur_field), 1);
    EXPECT_EQ(field("fld1"), "pear");
}

TEST_F(Help, TransferListsAreCheckedAndTheCallersTextKept)
{
    struct Case {
        const char *pairs;
        int answer;
    };
    // Names come in pairs with a comma between pairs, so a lone name, a third name or an unclosed
    // parenthesis gives -2. An empty list is valid.
    for (Case c : {Case{"a b", 0}, Case{"a b, c d", 0}, Case{"#+0 #+1", 0}, Case{"a b c", -2}, Case{"a (b", -2},
                   Case{"a", -2}, Case{"", 0}}) {
        // A writable copy, so that a change made while reading the list would show in the
        // comparison.
        std::string buffer(c.pairs);
        EXPECT_EQ(sm_transfer(buffer.data()), c.answer) << c.pairs;
        EXPECT_EQ(buffer, c.pairs) << "the caller's text is never changed";
    }
    // Correct as a pair, but a name of 64 characters is too long and is refused.
    std::string long_name(64, 'n');
    EXPECT_EQ(sm_transfer((long_name + " b").c_str()), -2);
}

TEST_F(Help, TheHelpKeyOpensTheFieldsHelpAndComesBackToTheField)
{
    SCREEN_REC *s = caller("shown");
    display_only("shown", "");
    sm_gofield(2);
    sm_gofield(1);
    // HELP opens the screen, EXIT closes it, and KEY_QUIT comes through to end the loop below.
    keys({HELP, EXIT, KEY_QUIT});
    while (sm_input(0) != KEY_QUIT) {
    }
    // The caller is logged as a form and the help as a window over it, closed before control
    // returns.
    EXPECT_EQ(windows->log, (std::vector<std::string>{"form caller", "window shown", "close shown"}));
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(s->cur_field->field_no, 1);
}

TEST_F(Help, AHelpKeyWithoutHelpSaysSo)
{
    caller();
    // The caller was opened without a help screen. Both keys still answer 0, and each has its own
    // message.
    EXPECT_EQ(help_key_run(HELP), 0);
    EXPECT_EQ(help_key_run(FHLP), 0);
    EXPECT_EQ(messages(), (std::vector<int>{SM_NOHELP, SM_FRMHELP}));
}

TEST_F(Help, AHelpScreenThatDoesNotOpenLeavesTheCallerAlone)
{
    SCREEN_REC *s = caller();
    // The name was never registered with the windows, so the open fails. The help level must be
    // back at 0, or later help would reach its nesting limit too early.
    EXPECT_EQ(sm_hlp_by_name("missing"), -1);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(help_level(), 0);
}

} // namespace

namespace {
/* The platform's highlighted menu item as a test gives it. */
struct Highlighted {
    // Function-local statics returned by reference: the hooks below are lambdas without captures,
    // and the test sets and reads its values through these.
    static const char *&text()
    {
        static const char *t = nullptr;
        return t;
    }
    static const char *&screen()
    {
        static const char *s = nullptr;
        return s;
    }
    static int &forgotten()
    {
        static int n = 0;
        return n;
    }
    static std::vector<std::string> &topics()
    {
        static std::vector<std::string> t;
        return t;
    }
};

TEST_F(Help, AHighlightedMenuItemHasItsOwnHelp)
{
    exec_cells().highlighted_item = [](const char **text, const char **screen) {
        *text = Highlighted::text();
        *screen = Highlighted::screen();
        // The answer stays 1 even when both texts are null, which is the last case of this test:
        // an item is highlighted but has no help.
        return 1;
    };
    exec_cells().highlighted_forget = [] { ++Highlighted::forgotten(); };
    SCREEN_REC *s = caller("shown");
    display_only("shown", "");
    display_only("itemhelp", "");

    Highlighted::text() = "topic";
    Highlighted::screen() = "itemhelp";
    keys({EXIT});
    EXPECT_EQ(help_key_run(HELP), 0);
    EXPECT_EQ(windows->log.back(), "close itemhelp") << "the item's screen, not the field's";
    EXPECT_EQ(model().current_screen, s);

    FNC_ENTRY hook{};
    // The plus sign turns the lambda into a plain function pointer, which the cast to the general
    // function type needs.
    hook.func = reinterpret_cast<sm_func_t>(+[](char *topic) {
        Highlighted::topics().push_back(topic);
        return 0;
    });
    // The count is passed by address and sm_install writes its answer there, so the removal below
    // uses a fresh variable holding 0.
    int one = 1;
    sm_install(105, &hook, &one);
    size_t logged = windows->log.size();
    EXPECT_EQ(help_key_run(HELP), 0);
    EXPECT_EQ(Highlighted::topics(), std::vector<std::string>{"topic"}) << "the online help takes the item's text";
    EXPECT_EQ(windows->log.size(), logged) << "and no screen opens";
    int none = 0;
    sm_install(105, nullptr, &none);

    Highlighted::text() = nullptr;
    Highlighted::screen() = nullptr;
    // The calling field still has its help screen, yet the message appears: an item without help
    // doesn't fall back to the field's.
    EXPECT_EQ(help_key_run(HELP), 0);
    EXPECT_EQ(messages(), std::vector<int>{SM_NOHELP});
    // Counted over the three key presses of this test together.
    EXPECT_EQ(Highlighted::forgotten(), 1);
    exec_cells().highlighted_item = nullptr;
    exec_cells().highlighted_forget = nullptr;
}
} // namespace

namespace {
TEST_F(Help, AMenuOpenWhenHelpBeganWaitsIdleUntilItEnds)
{
    SCREEN_REC *s = caller();
    display_only("shown", "");
    // Starts at -1, so an opening step that never ran can't be taken for an idle menu.
    static int open_during = -1;
    // Replaces the step display_only registered, so this screen gets neither its text nor a
    // current field set by hand.
    windows->on_open["shown"] = [] { open_during = char_menu_open(); };
    char_menu_idle_restore(0); /* as if the bar were open */
    ASSERT_EQ(char_menu_open(), 1);
    keys({EXIT});
    EXPECT_EQ(help_display("shown", 0, s->cur_field), 0);
    EXPECT_EQ(open_during, 0) << "idle while the help screen runs";
    EXPECT_EQ(char_menu_open(), 1) << "and open again after it";
    char_menu_idle_restore(-1);
}
} // namespace

namespace {
/* What the book browser was asked to show: directory|collection|topic. */
std::vector<std::string> &books_asked()
{
    static std::vector<std::string> asked;
    return asked;
}
int book_answer = 0;

TEST_F(Help, TheOnlineHelpHookNamesBooksDirectoryCollectionAndTopic)
{
    exec_cells().book_show = [](const HELP_BOOK *b) {
        auto text = [](const char *t) { return std::string(t ? t : "<none>"); };
        books_asked().push_back(text(b->books_dir) + "|" + text(b->collection) + "|" + text(b->topic));
        return book_answer;
    };
    dynatext_books_dir_set("/opt/korv/books/");
    dynatext_collection_set("korv4");
    struct Case {
        const char *topic;
        const char *shown;
    } cases[] = {
        {"", "/opt/korv|korv4|edBasics"},
        {"   ", "/opt/korv|korv4|edBasics"},
        {"@intro", "/opt/korv|korv4|intro"},
        {"rw!intro", "/opt/korv|korv4|intro"},
        {"web!", "/opt/korv|korv4|edBasics"},
        {"sales!orders", "/opt/korv|sales|orders"},
        {"c2345678901234567890123456789012345!t", "/opt/korv|c234567890123456789012345678901|t"},
    };
    for (const Case &c : cases) {
        books_asked().clear();
        std::string topic = c.topic;
        EXPECT_EQ(sm_dynatext_help_hook(topic.data()), 0) << c.topic;
        EXPECT_EQ(books_asked(), std::vector<std::string>{c.shown}) << c.topic;
    }
    books_asked().clear();
    // A null topic counts as handled and never reaches the browser, unlike the empty one above.
    EXPECT_EQ(sm_dynatext_help_hook(nullptr), 0);
    EXPECT_TRUE(books_asked().empty()) << "no topic asks for nothing";
    book_answer = -1;
    std::string topic = "intro";
    EXPECT_EQ(sm_dynatext_help_hook(topic.data()), -1) << "the browser's answer";
    book_answer = 0;
    exec_cells().book_show = nullptr;
    // The browser's answer was set back to 0, so this -1 comes from the hook itself.
    EXPECT_EQ(sm_dynatext_help_hook(topic.data()), -1) << "no browser shows nothing";
}

TEST_F(Help, TheBooksDirectoryLosesItsBooksFolderAndBackslashes)
{
    struct Case {
        const char *set;
        const char *kept;
    } cases[] = {
        {"C:\\korv\\books", "C:/korv"},
        {"/opt/korv/books/", "/opt/korv"},
        {"/opt/korv/ebooks", "/opt/korv/ebooks"},
        {"D:books", "D"},
        {"\\\\server\\share\\", "//server/share"},
    };
    for (const Case &c : cases) {
        dynatext_books_dir_set(c.set);
        ASSERT_NE(dynatext_books_dir(), nullptr) << c.set;
        EXPECT_STREQ(dynatext_books_dir(), c.kept) << c.set;
    }
    // Null clears the setting, and the getter then answers null instead of an empty text.
    dynatext_books_dir_set(nullptr);
    EXPECT_EQ(dynatext_books_dir(), nullptr);
    dynatext_collection_set(nullptr);
    EXPECT_EQ(dynatext_default_collection(), nullptr);
}

TEST_F(Help, TheHelpKeyShowsTheFieldsTopicThroughTheBookBrowser)
{
    exec_cells().book_show = [](const HELP_BOOK *b) {
        books_asked().push_back(b->topic);
        return 0;
    };
    FNC_ENTRY hook{};
    hook.func = reinterpret_cast<sm_func_t>(sm_dynatext_help_hook);
    int one = 1;
    sm_install(105, &hook, &one);
    SCREEN_REC *s = caller("shown");
    // This edit holds the field's online help topic. The hook splits it, so the browser sees
    // "entry" as the topic.
    edit_put_text(&s->cur_field->widget->h.extensions, 71, "orders!entry");
    // The list is static and may still hold requests from an earlier test in the same run.
    books_asked().clear();
    size_t logged = windows->log.size();
    EXPECT_EQ(help_key_run(HELP), 0);
    EXPECT_EQ(books_asked(), std::vector<std::string>{"entry"});
    EXPECT_EQ(windows->log.size(), logged) << "the book, not the help screen";
    // Both hooks are removed, or the help key in a later test would still go to the browser.
    int none = 0;
    sm_install(105, nullptr, &none);
    exec_cells().book_show = nullptr;
}
} // namespace
