#include <string>
#include <vector>

#include "calcref.h"
#include "execstate.h"
#include "inputstate.h"
#include "keyedit.h"
#include "korv/executive/keycodes.h"
#include "exit_trap.h"
#include "test_windows.h"
#include "korv/foundation/hookcells.h"
#include "keys_fixture.h"
#include "korv/display/status.h"
#include "korv/executive/exec.h"
#include "korv/foundation/startup.h"
#include "korv/messages.h"
#include "message_catch.h"
#include "korv/model/fieldacc.h"
#include "korv/model/inquiry.h"
#include "korv/model/nameindex.h"
#include "vomem.h"
#include "korv/foundation/records.h"
#include "korv/foundation/vofile.h"
#include "korv/model.h"
#include "korv/model/objects.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "setup_values.h"
#include "display_geometry.h"

namespace {

/* The code the test control function "check" answers. */
int &check_code()
{
    // Handed out by reference so a test can set it before running a control string. It outlives
    // the test, so each test that runs check sets its own value first.
    static int code = 0;
    return code;
}
// The argument text is ignored: the result depends on check_code() alone.
int check(char *) { return check_code(); }

const std::vector<int> &messages() { return message_numbers_caught(); }

// TearDown undoes SetUp roughly in reverse: windows first, then the executive's state, the message
// texts, the geometry and last the base fixture. Anything new set up here should be undone at the
// matching place.
class Exec : public KeysTest {
  protected:
    std::unique_ptr<DisplayGeometryScope> geometry; /* windows are placed on it */
    void SetUp() override
    {
        KeysTest::SetUp();
        geometry = std::make_unique<DisplayGeometryScope>(50, 132); /* room to place a full form */
        exec_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        // The limit and refusal tests expect these three numbers in messages(). TearDown sets the
        // same three back to null, so a number added here belongs there too.
        for (int msgno : {int{SM_MALLOC}, int{SM_PR_TOO_BIG}, int{QM_NOJWIN}})
            sm_msg_set(msgno, "shown");
        message_catch_start();
        windows = std::make_unique<TestWindows>();
        static FNC_ENTRY extra[] = {
            {const_cast<char *>("check"), reinterpret_cast<sm_func_t>(check), 0, CALL_CONTROL, 0, 0}};
        /* Appended to the built-in list so both are found. */
        int count = 0;
        // The present rows are copied and the test's row is put behind them. The copy lives in a
        // member, so the array handed to sm_install stays in place for the whole test.
        FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
        list.assign(rows, rows + count);
        list.push_back(extra[0]);
        int n = static_cast<int>(list.size());
        sm_install(LIST_PROTO, list.data(), &n);
    }
    void TearDown() override
    {
        windows.reset();
        exec_reset();
        for (int msgno : {int{SM_MALLOC}, int{SM_PR_TOO_BIG}, int{QM_NOJWIN}})
            sm_msg_set(msgno, nullptr);
        geometry.reset();
        KeysTest::TearDown();
    }
    /* Keys the loop reads, in order, then the quit key. */
    static void keys_then_quit(std::initializer_list<int> keys)
    {
        // sm_ungetkey puts a key in front of those already waiting, so the quit key is pushed
        // first and the others last to first. For {EXIT, 'a'} the pushes are KEY_QUIT, 'a', EXIT
        // and the reads EXIT, 'a', KEY_QUIT. A key pushed before this call is read after the quit
        // key.
        std::vector<int> k(keys);
        sm_ungetkey(KEY_QUIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
    }
    std::unique_ptr<TestWindows> windows;
    std::vector<FNC_ENTRY> list;
};

// A single EXIT has to close both: b was opened by a's AUTO string and so belongs to a's group.
// The quit key can't account for the closes, since quitting leaves windows open.
TEST_F(Exec, AutoWindowJoinsTheFormsGroupAndExitClosesBoth)
{
    windows->known["a"] = {{AUTO, "&b"}};
    windows->known["b"] = {};
    keys_then_quit({EXIT});
    EXPECT_EQ(sm_jtop("a"), 0);
    /* Once b is closed a is on top: selecting it changes nothing. */
    EXPECT_EQ(windows->log, (std::vector<std::string>{"form a", "window b", "close b", "close a"}));
    EXPECT_TRUE(windows->stack().empty());
}

TEST_F(Exec, ClosingTheLastScreenEndsTheLoop)
{
    windows->known["a"] = {};
    // Pushed first, so it waits behind the quit key. Reading KEY_QUIT and then 'z' afterwards
    // shows that the loop took EXIT and nothing more.
    sm_ungetkey('z');
    keys_then_quit({EXIT});
    EXPECT_EQ(sm_jtop("a"), 0);
    EXPECT_EQ(windows->log, (std::vector<std::string>{"form a", "close a"}));
    /* It returned without reading on: the quit key is still there. */
    EXPECT_EQ(sm_getkey(), KEY_QUIT);
    EXPECT_EQ(sm_getkey(), 'z');
}

TEST_F(Exec, FirstFormMissingReturnsWithoutReadingKeys)
{
    keys_then_quit({});
    EXPECT_NE(sm_jtop("missing"), 0);
    EXPECT_EQ(windows->log, (std::vector<std::string>{}));
    /* The loop never ran: the quit key is still there to read. */
    EXPECT_EQ(sm_getkey(), KEY_QUIT);
}

TEST_F(Exec, AutoGivesTheWindowTheScreensOpenNumber)
{
    windows->known["a"] = {{AUTO, "&b"}};
    windows->known["b"] = {};
    keys_then_quit({});
    sm_jtop("a");
    /* Quit leaves the windows open: look at them. */
    SCREEN_REC *a = windows->find("a"), *b = windows->find("b");
    ASSERT_TRUE(a && b);
    // The form is its own group: its sibling_id equals its screen_id, and b takes the same number.
    // The group in window_state() is back at -1 once the loop has ended.
    EXPECT_EQ(a->sibling_id, a->screen_id);
    EXPECT_EQ(b->sibling_id, a->screen_id);
    EXPECT_EQ(window_state().sibling_group, -1);
}

TEST_F(Exec, ReturnCodePicksTheTarget)
{
    windows->known = {{"formA", {}}, {"winB", {}}, {"formC", {}}};
    // Code 1 picks the item "1=formA" and 2 picks "2=&winB", where the & asks for a window. 7 and
    // -3 match neither number and fall to formC, the item without one.
    struct Case {
        int code;
        const char *opened;
    } cases[] = {{1, "form formA"}, {2, "window winB"}, {7, "form formC"}, {-3, "form formC"}};
    for (const Case &c : cases) {
        windows->log.clear();
        check_code() = c.code;
        ctrl_string_run("^(1=formA;2=&winB;formC)check");
        ASSERT_FALSE(windows->log.empty()) << c.code;
        // Only the last entry is compared, so closes logged ahead of the open don't matter. A code
        // that found its target must not be left pending as a key as well.
        EXPECT_EQ(windows->log.back(), c.opened) << c.code;
        EXPECT_EQ(exec_pending_key(), 0);
    }
}

TEST_F(Exec, UnmatchedPositiveCodeBecomesTheNextKey)
{
    windows->known = {{"formA", {}}};
    check_code() = 7;
    // No item stands here without a number, so 7 finds no target: nothing opens and the code is
    // kept as the pending key. The blanks around "2 =" are part of the test string.
    ctrl_string_run("^(1=formA; 2 = &winB)check");
    EXPECT_TRUE(windows->log.empty());
    EXPECT_EQ(exec_pending_key(), 7);
    /* The loop acts on it next, as a typed key. */
    sm_putjctrl(7, "formA", 1);
    // Queues the quit key alone. The pending 7 is acted on before it, which opens formA, and then
    // the loop ends.
    keys_then_quit({});
    exec_main_loop();
    EXPECT_EQ(windows->log, (std::vector<std::string>{"form formA"}));
}

TEST_F(Exec, TargetListWithNothingAfterItDoesNothing)
{
    windows->known = {{"formA", {}}};
    check_code() = 1;
    // No function follows the list, so there is no return code to match. Although check_code() is
    // 1, formA stays closed.
    ctrl_string_run("^(1=formA)");
    EXPECT_TRUE(windows->log.empty());
}

TEST_F(Exec, SemicolonInsideParenthesesOrQuotesStaysInTheItem)
{
    windows->known = {{"x", {}}, {"y", {}}};
    check_code() = 2;
    // check answers 2 both times. The outer list picks its second item, which is itself a list,
    // and there "2=y" opens y. Cutting at every semicolon would break the first item in two and
    // meet "2=y)check" too early, and would split 'a;b' as well.
    ctrl_string_run("^(1=^(1=x;2=y)check;2=^(3='a;b';2=y)check)check");
    EXPECT_EQ(windows->log, (std::vector<std::string>{"form y"}));
}

TEST_F(Exec, KeysFunctionPushesInWrittenOrder)
{
    // Quoted text gives one key for each character, and a name that isn't known adds no key. Hence
    // four keys are read and sm_keyhit then finds none waiting.
    ctrl_string_run("^qm_keys XMIT 'ab' PF3 nosuchkey");
    EXPECT_EQ(read(4), (std::vector<int>{XMIT, 'a', 'b', PF(3)}));
    EXPECT_EQ(sm_keyhit(0), 0);
}

TEST_F(Exec, ReopeningAStackedFormPopsBackToIt)
{
    windows->known = {{"a", {}}, {"b", {}}, {"c", {}}};
    sm_jform("a");
    sm_jform("b");
    sm_jform("c");
    ASSERT_EQ(exec_state().top->name, std::string("c"));
    // The form is already on the stack, so b and c are dropped instead of a second a being added:
    // a is on top with nothing older.
    sm_jform("a");
    ASSERT_TRUE(exec_state().top);
    EXPECT_EQ(exec_state().top->name, std::string("a"));
    EXPECT_EQ(exec_state().top->older, nullptr);
}

/* A form reopened from the stack comes back where it was, and in menu mode
 * on the field it was left on (both were dropped before). */
TEST_F(Exec, ReopeningAStackedFormRestoresItsPlaceAndMenuField)
{
    windows->known = {{"a", {}}, {"b", {}}};
    windows->layouts["a"] = [](ScreenBuilder &b) {
        b.widget(1, 10, 5, "f1");
        b.widget(2, 10, 5, "f2");
        b.widget(3, 10, 5, "f3");
    };
    ASSERT_EQ(sm_jform("(5,10)a"), 0);
    SCREEN_REC *a = model().current_screen;
    ASSERT_TRUE(a);
    EXPECT_EQ(a->origin_line, 4);
    EXPECT_EQ(a->origin_column, 9);
    a->flags |= SF_MENU_MODE;
    ASSERT_EQ(sm_gofield(2), 0);
    a->cur_field_no = 2; /* as data entry records the field it entered */
    ASSERT_EQ(sm_jform("b"), 0);
    // Reopened by its bare name, so the 4 and 9 checked below can come only from what was kept
    // when b replaced it.
    ASSERT_EQ(sm_jform("a"), 0);
    SCREEN_REC *back = model().current_screen;
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back->name), "a");
    EXPECT_EQ(back->origin_line, 4);
    EXPECT_EQ(back->origin_column, 9);
    ASSERT_GE(back->field_count, 2);
    // Field numbers start at one and the array at zero: field 2 is fields[1].
    EXPECT_EQ(back->cur_field, back->fields[1]);
}

/* Out of menu mode the reopened form starts at its first field. */
TEST_F(Exec, ReopeningAStackedFormOutOfMenuModeStartsAtTheFirstField)
{
    windows->known = {{"a", {}}, {"b", {}}};
    windows->layouts["a"] = [](ScreenBuilder &b) {
        b.widget(1, 10, 5, "f1");
        b.widget(2, 10, 5, "f2");
    };
    ASSERT_EQ(sm_jform("a"), 0);
    ASSERT_EQ(sm_gofield(2), 0);
    model().current_screen->cur_field_no = 2; /* as data entry records it */
    ASSERT_EQ(sm_jform("b"), 0);
    ASSERT_EQ(sm_jform("a"), 0);
    SCREEN_REC *back = model().current_screen;
    ASSERT_TRUE(back);
    ASSERT_GE(back->field_count, 2);
    EXPECT_NE(back->cur_field, back->fields[1]);
}

TEST_F(Exec, GotopOpensTheOldestForm)
{
    windows->known = {{"a", {}}, {"b", {}}};
    sm_jform("a");
    sm_jform("b");
    ctrl_string_run("^qm_gotop");
    EXPECT_EQ(windows->stack(), (std::vector<std::string>{"a"}));
}

TEST_F(Exec, ExitFromASecondFormGoesBack)
{
    windows->known = {{"a", {}}, {"b", {}}};
    keys_then_quit({EXIT});
    sm_jform("a");
    // a is already on the form stack when the loop starts with b. EXIT therefore goes back to a
    // instead of ending the loop, and the quit key ends it with a still open.
    sm_jtop("b");
    EXPECT_EQ(windows->stack(), (std::vector<std::string>{"a"}));
}

TEST_F(Exec, ApplicationCloseQuitsOnlyOnYes)
{
    // Static because the captureless lambda below can't reach a local variable. It is filled by
    // assignment, so a repeated run starts with both answers again.
    static std::vector<int> answers;
    answers = {7, 6};
    exec_cells().message_box = [](const char *, const char *, int options) {
        EXPECT_EQ(options, 4 | 32);
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    windows->known = {{"a", {}}};
    // No quit key is queued, so the loop must end through the box. Answer 7 keeps it running and
    // it reads the second CLAPP; answer 6 ends it. Both answers and both keys are then used up.
    sm_ungetkey(CLAPP);
    sm_ungetkey(CLAPP);
    EXPECT_EQ(sm_jtop("a"), 0);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(sm_keyhit(0), 0);
}

TEST_F(Exec, BoundApplicationCloseRunsItsString)
{
    windows->known = {{"a", {}}, {"bye", {}}};
    // A bound CLAPP must not ask at all, so reaching the box fails the test. The 6 after the comma
    // only gives the lambda its int result.
    exec_cells().message_box = [](const char *, const char *, int) { return ADD_FAILURE(), 6; };
    sm_putjctrl(CLAPP, "&bye", 1);
    keys_then_quit({CLAPP});
    sm_jtop("a");
    EXPECT_EQ(windows->log.back(), "window bye");
}

TEST_F(Exec, ScreenBindingWinsOverTheApplicationsOne)
{
    windows->known = {{"a", {{PF(2), "&s"}}}, {"s", {}}, {"g", {}}};
    // A last argument of 1 binds the key for the application, 0 for the current screen. Here PF2
    // is bound in both places and the screen's "&s" must win.
    sm_putjctrl(PF(2), "&g", 1);
    keys_then_quit({PF(2)});
    sm_jtop("a");
    EXPECT_EQ(windows->log.back(), "window s");
}

TEST_F(Exec, SetupBindingsReplaceTheDefaults)
{
    EXPECT_STREQ(sm_getjctrl(SPF(1), 1), "^qm_gotop");
    EXPECT_STREQ(sm_getjctrl(SPF(9), 1), "^qm_winsize");
    // Each entry is a string with its NUL, followed by the two bytes of its key. "&w" is bound to
    // PF2 first, and the empty string that follows for the same key takes it away.
    const char packed[] = "^qm_exit\0\x61\x01&w\0\x61\x02\0\x61\x02\0";
    exec_ctrl_reset(packed);
    EXPECT_EQ(sm_getjctrl(SPF(1), 1), nullptr);
    EXPECT_EQ(sm_getjctrl(SPF(3), 1), nullptr);
    EXPECT_STREQ(sm_getjctrl(PF(1), 1), "^qm_exit");
    /* The later empty entry removed the earlier binding of PF2. */
    EXPECT_EQ(sm_getjctrl(PF(2), 1), nullptr);
    // Null brings the built-in bindings back, whereas a packed list replaces them all, as the
    // missing SPF keys above show.
    exec_ctrl_reset(nullptr);
    EXPECT_STREQ(sm_getjctrl(SPF(2), 1), "^qm_system");
}

TEST_F(Exec, BindingLimits)
{
    // 253 characters is the longest string accepted. One more gives -5 and a message, and leaves
    // the key unbound.
    std::string fits(253, 'x'), too_long(254, 'x');
    EXPECT_EQ(sm_putjctrl(PF(1), fits.c_str(), 1), 0);
    EXPECT_EQ(sm_putjctrl(PF(2), too_long.c_str(), 1), -5);
    EXPECT_EQ(messages(), (std::vector<int>{SM_MALLOC}));
    EXPECT_EQ(sm_getjctrl(PF(2), 1), nullptr);
    /* Unbinding the only row of a screen's table, then binding again. */
    windows->known = {{"a", {}}};
    sm_jform("a");
    EXPECT_EQ(sm_putjctrl(PF(5), "&x", 0), 0);
    // An empty string unbinds. The table is left without rows, and it must still take a new
    // binding afterwards.
    EXPECT_EQ(sm_putjctrl(PF(5), "", 0), 0);
    EXPECT_EQ(sm_getjctrl(PF(5), 0), nullptr);
    EXPECT_EQ(sm_putjctrl(PF(6), "&y", 0), 0);
    EXPECT_STREQ(sm_getjctrl(PF(6), 0), "&y");
}

TEST_F(Exec, OverlongControlStringIsRefused)
{
    windows->known = {{"a", {}}};
    // The trailing blanks count: the string is 301 characters long, so it is refused before the
    // known form "a" can open.
    std::string text = "a" + std::string(300, ' ');
    EXPECT_EQ(ctrl_string_run(text.c_str()), -1);
    EXPECT_TRUE(windows->log.empty());
    EXPECT_EQ(messages(), (std::vector<int>{SM_PR_TOO_BIG}));
}

TEST_F(Exec, RefusedWhileInTransfer)
{
    sm_iset(I_INXFORM, 1);
    windows->known = {{"a", {}}};
    EXPECT_EQ(sm_jform("a"), 1);
    EXPECT_EQ(sm_jwindow("&a"), 1);
    EXPECT_EQ(sm_jclose(), 1);
    // Each of the three calls is refused on its own, giving 1 and one message, and none reaches
    // the windows.
    EXPECT_EQ(messages(), (std::vector<int>{QM_NOJWIN, QM_NOJWIN, QM_NOJWIN}));
    EXPECT_TRUE(windows->log.empty());
    sm_iset(I_INXFORM, 0);
}

TEST_F(Exec, ShellCommandQuotesSubstitutedValues)
{
    // This cell supplies the evaluation of references, which the ":f1" in the command depends on.
    data_cells().ref_parse = calc_reference_eval;
    windows->known = {{"a", {}}};
    sm_jform("a");
    ASSERT_EQ(sm_n_fldno("f1"), 1);
    // The value holds a quote, a semicolon and a blank, so it stays one argument only if it is
    // quoted. The "> out" written in the command itself must remain a redirection.
    element_putfield(model().current_screen->fields[0], "x'; rm");
    ctrl_string_run("!echo :f1 > out");
    ASSERT_FALSE(driver.calls.empty());
    const ScriptedDriver::Call &call = driver.calls.back();
    EXPECT_EQ(call.operation, 10);
#ifdef _WIN32
    EXPECT_EQ(call.text, "echo ^\"x'; rm^\" > out");
#else
    // A single quote can't stand inside single quotes, so the quoting is closed, an escaped quote
    // is added and the quoting is opened again.
    EXPECT_EQ(call.text, "echo 'x'\\''; rm' > out");
#endif
}

TEST_F(Exec, ReuseWindowRaisesIt)
{
    windows->known = {{"a", {}}, {"w", {}}, {"v", {}}};
    sm_jform("a");
    sm_jwindow("&w");
    sm_jwindow("&&v");
    /* v is a sibling over w: w can be raised. */
    EXPECT_EQ(sm_jwindow("&&w"), 0);
    EXPECT_EQ(windows->stack().front(), "w");
    EXPECT_EQ(windows->log.back(), "select w");
}

TEST_F(Exec, CyclBringsUpTheSiblingWindowBelowInTurn)
{
    windows->known = {{"a", {}}, {"w", {}}, {"v", {}}};
    sm_jform("a");
    sm_jwindow("&w");
    sm_jwindow("&&v");
    // v starts on top of w. The first CYCL raises w and the second raises v again, while the form
    // a never comes to the front.
    for (const char *up : {"w", "v"}) {
        KEY_EVENT ev{CYCL, 0, CYCL, 0};
        EXPECT_EQ(input_key_default(&ev), KH_HANDLED);
        EXPECT_EQ(windows->stack().front(), up);
        EXPECT_EQ(windows->stack().size(), 3u) << "no window opened or closed";
    }
}

TEST_F(Exec, ReuseWindowUnderANonSiblingOpensANewOne)
{
    windows->known = {{"a", {}}, {"w", {}}, {"v", {}}};
    sm_jform("a");
    sm_jwindow("&w");
    // A single & opens v outside w's group, so w can't be raised from under it. The last call
    // opens a second w, and four windows are stacked.
    sm_jwindow("&v");
    EXPECT_EQ(sm_jwindow("&&w"), 0);
    EXPECT_EQ(windows->log.back(), "window w");
    EXPECT_EQ(windows->stack().size(), 4u);
}

TEST_F(Exec, ServiceBindsQctlAndRunsNested)
{
    windows->known = {{"a", {}}, {"w", {}}};
    EXPECT_EQ(exec_service(EXEC_BIND_QCTL, const_cast<char *>("&w")), 0);
    EXPECT_STREQ(sm_getjctrl(QCTL, 1), "&w");
    sm_jform("a");
    /* The nested executive returns once the window it opened closes. */
    sm_ungetkey(CLWIN);
    // The key is passed by address. No quit key is queued: CLWIN closes w, and that close must end
    // the nested loop with a still open.
    int key = QCTL;
    EXPECT_EQ(exec_service(EXEC_KEY_RUN, &key), 0);
    EXPECT_EQ(windows->log, (std::vector<std::string>{"form a", "window w", "close w"}));
    EXPECT_EQ(windows->stack(), (std::vector<std::string>{"a"}));
}

// Adds nothing to the fixture; it only gives the control string record tests a suite name of their
// own.
class CtrlRecord : public Exec {};

TEST_F(CtrlRecord, TableRoundTripsThroughTheScreenFile)
{
    ScreenBuilder b;
    b.widget(1, 1, 5, "f");
    SCREEN_REC *s = b.screen();
    ASSERT_EQ(ctrl_string_store(s, PF(1), "&Label", "^qm_gotop", 0), 0);
    // Stored under the low 16 bits of AUTO, yet the key read back must equal AUTO itself.
    ASSERT_EQ(ctrl_string_store(s, AUTO & 0xffff, nullptr, "&w", 0), 0);
    std::vector<unsigned char> bytes = screen_file_bytes(s);
    ASSERT_FALSE(bytes.empty());
    int result = 0;
    SCREEN_REC *back = screen_from_bytes(bytes, &result);
    ASSERT_NE(back, nullptr) << result;
    const auto *t = static_cast<const CTRL_ENTRY *>(back->ctrl_table);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[0].key, PF(1));
    EXPECT_STREQ(t[0].string, "^qm_gotop");
    EXPECT_STREQ(t[0].label, "&Label");
    EXPECT_EQ(t[1].key, AUTO);
    EXPECT_STREQ(t[1].string, "&w");
    EXPECT_EQ(t[1].label, nullptr);
    // A zero key ends the table, so code walking it needs no count.
    EXPECT_EQ(t[2].key, 0);
    // The control strings are released by the executive, separately from the screen. Both tables
    // are freed here, but screen_free is called only for the screen that was read back.
    exec_service(EXEC_CTRL_FREE, back);
    exec_service(EXEC_CTRL_FREE, s);
    screen_free(back);
}

/* Reads a record-32 payload (count rows) from memory. */
int read_record(const std::vector<unsigned char> &payload, int count, SCREEN_REC *screen)
{
    QFILE *f = cfile_memory_open(payload.data(), static_cast<long>(payload.size()));
    // The header is made up from the payload's size and a count given separately, so a case can
    // claim more rows than its bytes hold.
    REC_HEADER h{};
    h.type = 32;
    h.short_form = 1;
    h.length = static_cast<uint32_t>(payload.size() + 6);
    h.count = static_cast<uint16_t>(count);
    int rc = screen_ctrl_strings_read(f, &h, screen);
    vofile_close(f, 0);
    return rc;
}

TEST_F(CtrlRecord, DamagedRowsFailTheRead)
{
    ScreenBuilder b;
    using V = std::vector<unsigned char>;
    // The two-byte keys of all rows come first, then for each row a length byte, the string with
    // its NUL and perhaps a label with its NUL. The length counts its own byte: 'a', 'b', 0 makes
    // 4, and adding a label as in 'a', 0, 'l', 'x', 0 makes 6.
    struct Case {
        const char *what;
        V payload;
        int count;
        int result;
    } cases[] = {
        {"good", V{0x61, 0x01, 4, 'a', 'b', 0}, 1, 0},
        {"good with label", V{0x61, 0x01, 6, 'a', 0, 'l', 'x', 0}, 1, 0},
        {"length 0", V{0x61, 0x01, 0, 'a', 0}, 1, -1},
        {"length past the record", V{0x61, 0x01, 9, 'a', 0}, 1, -1},
        {"label without its NUL", V{0x61, 0x01, 5, 'a', 0, 'l', 'x'}, 1, -1},
        {"string without its NUL", V{0x61, 0x01, 3, 'a', 'b'}, 1, -1},
        {"keys past the record", V{0x61}, 1, -1},
        {"second row missing", V{0x61, 0x01, 0x61, 0x02, 3, 'a', 0}, 2, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(read_record(c.payload, c.count, b.screen()), c.result) << c.what;
        // All cases share one screen, so its table is released after each read, failed ones
        // included, before the next case fills it.
        exec_service(EXEC_CTRL_FREE, b.screen());
    }
}

} // namespace

namespace {

TEST_F(Exec, CancelEndsWithFailureStatus)
{
    static std::vector<int> told; /* the run-time reset tells the report writer it closes down */
    told.clear();
    hook_cells().report_writer_hook = [](int request, int, void *) { return told.push_back(request), 0; };
    ExitTrap trap;
    // Stays -1 if sm_cancel returns without exiting, which fails the check below. The trap turns
    // the exit into an exception that carries the status.
    int status = -1;
    try {
        sm_cancel();
    } catch (const ExitCalled &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    hook_cells().report_writer_hook = nullptr;
    EXPECT_EQ(told, std::vector<int>{RW_CLOSE_DOWN});
}

TEST_F(Exec, InitialPublicModulesOnce)
{
    static std::vector<std::string> made;
    made.clear();
    SetupValues setup;
    setup.set("SMINITQPL", " one | two;three ");
    exec_cells().qpl_public = [](const char *m) { return made.push_back(m), m == std::string("two") ? -4 : 0; };
    // Blanks, | and ; all separate names. The failure of "two" doesn't stop "three" from being
    // made, but the call as a whole gives -6. A second call gives 0 and makes nothing, even after
    // that failure.
    EXPECT_EQ(sm_load_init_qpl(), -6);
    EXPECT_EQ(made, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(sm_load_init_qpl(), 0);
    EXPECT_EQ(made.size(), 3u);
}

/* The built-in go-to-form dialog's fields. */
void goform_layout(ScreenBuilder &b)
{
    b.widget(1, 10, 20, "sm_open_name");
    b.widget(2, 10, 1, "sm_open_group");
}

/* While the go-to-form dialog runs the background status says so (the
 * cell it was shown through was empty: nothing was shown). */
TEST_F(Exec, GoFormShowsTheStatusTextWhileItsDialogRuns)
{
    enum { SM_1STATS = 32992 };
    static std::string during;
    during.clear();
    ASSERT_EQ(sm_msg_set(SM_1STATS, "Choosing a screen"), 0);
    windows->known["qmgfrmwi"] = {};
    windows->layouts["qmgfrmwi"] = goform_layout;
    windows->on_open["qmgfrmwi"] = [] {
        // Runs while the dialog is opening. The text is copied because the status is empty again
        // by the time qm_goform returns, and the EXIT queued here is what lets the dialog end,
        // with -1.
        during = bk_status_text();
        sm_ungetkey(EXIT); /* cancelled */
    };
    windows->known["caller"] = {};
    sm_jform("caller");
    EXPECT_EQ(qm_goform(nullptr), -1);
    EXPECT_EQ(during, "Choosing a screen");
    EXPECT_STREQ(bk_status_text(), "") << "cleared afterwards";
    sm_msg_set(SM_1STATS, nullptr);
}
} // namespace
