/*
 * Runs small QPL modules through the real statement code and checks what each statement returns,
 * shows or hands to the outside. A test loads its procedures with module(), calls them with
 * sm_qplcall() or squery(), and reads error messages from shown(). Where a statement leaves the
 * language, for middleware, a database or the shell, the test puts a recording function in the
 * hook and compares what arrived. Those hooks, the status line, the window lists and the web mode
 * are state shared by the whole process, so tests that change them put them back at the end.
 */
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/foundation.h"
#include "korv/props/cells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/termout.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/display/status.h"
#include "korv/qpl/qplhooks.h"
#include "qpl_fixture.h"

namespace {
// Given to sm_option() with OPTION_READ_ONLY to read the setting and with a value to change it.
constexpr int MESSAGE_WINDOW_OPTION = 77;
}

// A target written t(3,2) replaces two characters from the third, counting from 1, and leaves the
// rest: "abcdef" becomes "abXYef". A plain target is replaced whole.
TEST_F(QplTest, CatWritesIntoAPlaceOfTheTarget)
{
    module("string proc place()\n"
           "vars t(10) = \"abcdef\"\n"
           "cat t(3,2) \"XY\"\n"
           "return t\n"
           "string proc append()\n"
           "vars t(20) = \"ab\", u = \"cd\"\n"
           "cat t t u \"e\" 12\n"
           "return t\n"
           "string proc pad()\n"
           "vars t(20) = \"ab\"\n"
           "cat t(5,2) \"Z\"\n"
           "return t ## \"|\"\n"
           "string proc clear()\n"
           "vars t = \"abc\"\n"
           "cat t\n"
           "return t ## \"|\"\n"
           "proc far()\n"
           "vars t = \"abc\"\n"
           "cat t(300,2) \"x\"\n"
           "return 0\n");
    EXPECT_EQ(squery("place"), "abXYef");
    // The target is also the first source here, so its old value "ab" has to be read before the
    // result "abcde12" is written over it.
    EXPECT_EQ(squery("append"), "abcde12");
    // The place starts beyond the two characters held, so positions 3 and 4 are filled with
    // blanks. The bar added by the procedure would show trailing blanks, and there are none after
    // Z.
    EXPECT_EQ(squery("pad"), "ab  Z|");
    EXPECT_EQ(squery("clear"), "|");
    /* Past the 256-byte work text: refused, nothing written. */
    EXPECT_EQ(sm_qplcall("far"), -1);
    // Stops the test on an empty list, because back() below needs an element.
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find(sm_msg_get(SM_FNUM)), std::string::npos) << shown().back();
}

TEST_F(QplTest, LengthCountsTheJoinedValues)
{
    module("proc f()\n"
           "vars n, s = \"abc\"\n"
           "length n s \"de\" 123\n"
           "return n\n"
           "proc none()\n"
           "vars n\n"
           "length n\n");
    // The values count as one joined text: 3 for "abc", 2 for "de" and 3 for the digits of 123.
    EXPECT_EQ(sm_qplcall("f"), 8);
    // With a target but no values to measure, the call gives -1.
    EXPECT_EQ(sm_qplcall("none"), -1);
}

// The same yes has three effects. With a variable as target it is stored as "y", with ! it ends
// the procedure, and with nothing after the question the procedure simply goes on.
TEST_F(QplTest, QueryWithAndWithoutTarget)
{
    module("proc ask()\n"
           "vars a\n"
           "msg query \"sure?\" a\n"
           "return a == \"y\"\n"
           "proc stop()\n"
           "msg query \"sure?\" !\n"
           "return 5\n"
           "proc go()\n"
           "msg query \"sure?\"\n"
           "return 6\n");
    /* every question is answered yes on the message line */
    sm_ungetkey('y');
    EXPECT_EQ(sm_qplcall("ask"), 1);
    sm_ungetkey('y');
    // The result is 0 and not 5, as the return after the question is not reached.
    EXPECT_EQ(sm_qplcall("stop"), 0);
    sm_ungetkey('y');
    EXPECT_EQ(sm_qplcall("go"), 6);
}

TEST_F(QplTest, BackgroundStatusKeepsItsAttribute)
{
    std::vector<std::pair<std::string, int>> seen;
    module("proc f()\nmsg setbkstat \"ready\"\nreturn 0\n");
    // Read before the first call, since setbkstat without an attribute is expected to keep
    // whatever is in force.
    int initial = bk_status_attr();
    EXPECT_EQ(sm_qplcall("f"), 0);
    seen.emplace_back(bk_status_text(), bk_status_attr());
    for (int attr : {0x21, 0x44}) {
        // Puts in another text and attribute first, so the pair recorded afterwards shows that the
        // call replaced the text and left the attribute alone.
        sm_setbkstat("before", attr);
        EXPECT_EQ(sm_qplcall("f"), 0);
        seen.emplace_back(bk_status_text(), bk_status_attr());
    }
    std::vector<std::pair<std::string, int>> want = {{"ready", initial}, {"ready", 0x21}, {"ready", 0x44}};
    EXPECT_EQ(seen, want);
    status_reset();
}

// Without a hook, each of these statements must end its procedure with -1 and show exactly one
// message, the one for the missing part. The return 1 behind every statement tells a refusal from
// a statement passed over.
TEST_F(QplTest, HandOffsWithoutHooks)
{
    module("proc s()\nsql select 1\nreturn 1\n"
           "proc d()\ndbms close all\nreturn 1\n"
           "proc t()\ntpi call x\nreturn 1\n"
           "proc b()\nbroadcast x\nreturn 1\n"
           "proc r()\nrunreport x\nreturn 1\n"
           "proc a()\nreceive_args x\nreturn 1\n");
    struct Case {
        const char *call;
        int code;
    } cases[] = {{"s", SM_DBI_NOT_INST}, {"d", SM_DBI_NOT_INST}, {"t", SM_TPI_NOT_INST}, {"b", SM_TPI_NOT_INST}, {"r", SM_RW_NOT_INST}, {"a", SM_TPI_NOT_INST}};
    for (const Case &c : cases) {
        // Messages pile up across calls, so the count of one below holds only from an empty list.
        shown().clear();
        EXPECT_EQ(sm_qplcall(c.call), -1) << c.call;
        ASSERT_EQ(shown().size(), 1u) << c.call;
        EXPECT_NE(shown()[0].find(sm_msg_get(c.code)), std::string::npos) << shown()[0];
    }
    // With this set, the same statements are passed over and the procedures reach their return 1.
    qpl_hooks().suppressed = 1;
    EXPECT_EQ(sm_qplcall("t"), 1);
    EXPECT_EQ(sm_qplcall("r"), 1);
}

namespace {
// Hooks are plain function pointers, so their lambdas cannot capture a local vector; they record
// here instead. The list outlives a test, which is why each user clears it first.
std::vector<std::string> &hook_seen()
{
    static std::vector<std::string> seen;
    return seen;
}
} // namespace

TEST_F(QplTest, MiddlewareAnswersEndTheProcedure)
{
    hook_seen().clear();
    hook_cells().middleware_hook = [](int op, void *data) {
        hook_seen().push_back(std::to_string(op) + ":" + static_cast<char *>(data));
        // Zero lets the procedure go on. Anything else ends it with that number as its result, so
        // "stop" makes f return 7 and its return 1 is not reached.
        return std::strcmp(static_cast<char *>(data), "stop") == 0 ? 7 : 0;
    };
    module("proc f()\n"
           "vars r\n"
           "retvar r\n"
           "post go\n"
           "tpi stop\n"
           "return 1\n");
    EXPECT_EQ(sm_qplcall("f"), 7);
    // Each entry is the operation number and the statement text without its keyword.
    EXPECT_EQ(hook_seen(), (std::vector<std::string>{"57:go", "100:stop"}));
    hook_cells().middleware_hook = nullptr;
}

TEST_F(QplTest, DatabaseStatementsReachTheHook)
{
    hook_seen().clear();
    dbi_hook_set([](int op, int, void *data) {
        if (!data) /* a screen write's notices carry no statement */
            return 0;
        hook_seen().push_back(std::to_string(op) + ":" + static_cast<char *>(data));
        return 0;
    });
    module("proc f()\n"
           "global v = \"x'y\"\n"
           "sql select a from :v // tail\n"
           "dbms select \\/* not a comment */\n"
           "return 3\n");
    EXPECT_EQ(sm_qplcall("f"), 3);
    /* (a reference where a value goes would travel as a bind value) */
    std::vector<std::string> want = {"4:select a from x'y", "1:select a from x'y",
                                     "4:select /* not a comment */", "0:select /* not a comment */"};
    EXPECT_EQ(hook_seen(), want);
    settings_reset(); /* empties the database hook */
}

// The value of g holds a quote and a semicolon, yet must reach the shell as one argument. For a
// POSIX shell the quote inside is written by closing the quoted text, adding an escaped quote and
// opening it again; the literal words echo and done stay unquoted.
TEST_F(QplTest, ShellStatementsQuoteWhatColonExpansionInserts)
{
    static std::string command;
    // Stands in for the terminal driver and keeps the text that comes with operation 10. The
    // string is static because a lambda without captures cannot reach an ordinary local.
    term_out_state().driver = [](int op, int, void *data) {
        if (op == 10)
            command = static_cast<char *>(data);
        return 0;
    };
    module("proc f()\n"
           "global g = \"a'; rm -rf x\"\n"
           "system echo :g done\n"
           "return 0\n");
    EXPECT_EQ(sm_qplcall("f"), 0);
#ifdef _WIN32
    EXPECT_EQ(command, "echo ^\"a'; rm -rf x^\" done");
#else
    EXPECT_EQ(command, "echo 'a'\\''; rm -rf x' done");
#endif
    term_out_state().driver = nullptr;
}

TEST_F(QplTest, ConstantsStandForTheirValues)
{
    module("proc f()\nreturn SM_MALLOC + 1\n"
           "proc g()\nglobal SM_MALLOC = 5\nreturn SM_MALLOC\n");
    // The constant is therefore 32769. This call comes before g declares its global of the same
    // name.
    EXPECT_EQ(sm_qplcall("f"), 32770);
    /* A global of the name hides the constant. */
    EXPECT_EQ(sm_qplcall("g"), 5);
}

// Outside web mode sm_shell() shows one message after the command, and while it is up the screen,
// the window lists, the message-window option and the menus must look absent. The hook takes a
// snapshot at that moment, and the test then checks that everything came back.
TEST_F(QplTest, ShellWaitsForAKeyUnlessForTheWeb)
{
    term_out_state().driver = [](int, int, void *) { return 0; };
    web_mode_set(0);
    /* what the message sees: the screen, the message-window option, the
       display and window lists and whether keys reach the menus */
    struct Seen {
        SCREEN_REC *screen, *display_top, *stack_base;
        int message_window;
        bool menus, window_menus;
    };
    static std::vector<Seen> seen;
    seen.clear();
    /* the menu block a window would be given */
    static EXT_BLOCK *window_menus = nullptr;
    // The unary plus turns the lambda into a function pointer, which reinterpret_cast needs; it
    // does not accept the lambda object itself.
    install_single_hook(MESSAGE_FUNCTION_SLOT, reinterpret_cast<sm_func_t>(+[](int, char *, int) {
                            seen.push_back({model().current_screen, window_state().display_top,
                                            window_state().stack_base,
                                            sm_option(MESSAGE_WINDOW_OPTION, OPTION_READ_ONLY),
                                            menus_reachable(),
                                            menu_screen_request(MENU_OP_EXT_ENSURE, &window_menus) != 0 ||
                                                window_menus != nullptr});
                            return 1;
                        }));
    SCREEN_REC *screen = model().current_screen;
    ASSERT_NE(screen, nullptr);
    WindowState kept_windows = window_state();
    // The lists, the menus and the option are all given live values first. Otherwise the nulls and
    // zeros seen by the hook would prove nothing.
    window_state().display_top = screen;
    window_state().stack_base = screen;
    sm_mncrinit6();
    ASSERT_TRUE(menus_reachable());
    sm_option(MESSAGE_WINDOW_OPTION, 1);
    EXPECT_EQ(sm_shell("true", 1), 0);
    // Must stop the test on failure, as the checks below index seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].screen, nullptr);
    EXPECT_EQ(seen[0].display_top, nullptr);
    EXPECT_EQ(seen[0].stack_base, nullptr);
    EXPECT_EQ(seen[0].message_window, 0);
    EXPECT_FALSE(seen[0].menus);
    EXPECT_FALSE(seen[0].window_menus) << "a window opens as if there were no menus";
    /* all come back */
    EXPECT_EQ(model().current_screen, screen);
    EXPECT_EQ(window_state().display_top, screen);
    EXPECT_EQ(window_state().stack_base, screen);
    EXPECT_TRUE(menus_reachable());
    EXPECT_EQ(sm_option(MESSAGE_WINDOW_OPTION, OPTION_READ_ONLY), 1);
    window_state().display_top = kept_windows.display_top;
    window_state().stack_base = kept_windows.stack_base;
    menu_state_reset();
    web_mode_set(1);
    // In web mode no message is raised, so the list still holds only the record of the first call.
    EXPECT_EQ(sm_shell("true", 1), 0);
    EXPECT_EQ(seen.size(), 1u);
    web_mode_set(0);
    term_out_state().driver = nullptr;
}
