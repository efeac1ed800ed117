/*
 * conndlg_test.cpp - the connection dialogs' helpers: names for new
 * connections, values quoted into statements, the check boxes that
 * exclude each other, and the engine dialog that needs its screen.
 */
#include "conndlg.h"
#include "dbbuiltins.h"
#include "korv/bitop.h"
#include "korv/ldb.h"
#include "korv/model.h"
#include "korv/model/ldb.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/qpl/qplinstall.h"
#include "memory_forms.h"
#include "screen_builder.h"
#include "statusvars.h"
#include "stmt_fixture.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/wopen.h"

namespace {

// Fixture whose drivers 0 and 1 accept each logon unless a test sets another standing answer.
class ConnDialogs : public StmtTest {
  protected:
    void SetUp() override
    {
        StmtTest::SetUp();
        driver(0).standing[DM_REQ_LOGON] = 0;
        driver(1).standing[DM_REQ_LOGON] = 0;
    }
    void TearDown() override
    {
        // An abandoned connect leaves the dialog mode set, so it is reset before the next test.
        conndlg_reset();
        model().current_screen = nullptr;
        StmtTest::TearDown();
    }
};

// A name is built from "dm_", up to three characters of the engine name, a number and "_conn". So
// "dm_e10_conn" is engine e1 with number 0, and the number rises until no engine has a connection
// of that name.
TEST_F(ConnDialogs, ANewConnectionNameSkipsNamesInUse)
{
    EXPECT_EQ(conndlg_new_name("engine"), "dm_eng0_conn");
    EXPECT_EQ(conndlg_new_name("e1"), "dm_e10_conn");
    {
        // The switch lasts for this block only; the connection is created on the engine that is
        // current.
        EngineSwitch use(dm_engine_find("e1"));
        ASSERT_EQ(dm_connection_create_unique("dm_e10_conn"), 0);
    }
    EXPECT_EQ(conndlg_new_name("e1"), "dm_e11_conn") << "number 0 is taken";
    {
        EngineSwitch use(dm_engine_find("e2"));
        ASSERT_EQ(dm_connection_create_unique("dm_e11_conn"), 0);
    }
    EXPECT_EQ(conndlg_new_name("e1"), "dm_e12_conn") << "a name taken on another engine counts too";
}

/* Closing the connection the application uses (its engine's default) is
   asked first; a no keeps it, other connections close without a word. */
TEST_F(ConnDialogs, ClosingTheApplicationsConnectionIsAskedFirst)
{
    DM_ENGINE *e = dm_engine_find("e1");
    {
        EngineSwitch use(e);
        ASSERT_EQ(dm_connection_create_unique("orders"), 0);
        ASSERT_EQ(dm_connection_create_unique("other"), 0);
    }
    DM_CONNECTION *orders = dm_connection_lookup("orders");
    ASSERT_NE(orders, nullptr);
    // The connections were created without a logon, so the flag is set by hand.
    orders->flags |= DM_CONN_LOGGED_ON;
    dm_connection_lookup("other")->flags |= DM_CONN_LOGGED_ON;
    e->default_conn = orders;
    // Records the question and returns the answer the case prepared.
    dm_cells().message_box = [](const char *text, const char *, int) {
        seen().boxes.push_back(text);
        return seen().box_answer;
    };
    // Answer 6 lets the connection close and 7 keeps it. For "other" the 7 has no effect because
    // nothing is asked. An empty connection name, with or without an engine, leads to the default
    // connection "orders".
    struct Case {
        const char *engine, *connection;
        int answer;
        bool asked, allowed;
    } cases[] = {
        {"e1", "other", 7, false, true}, {"e1", "orders", 7, true, false}, {"e1", "orders", 6, true, true},
        {"e1", "", 7, true, false},      {"", "", 7, true, false},
    };
    for (const Case &c : cases) {
        seen().boxes.clear();
        seen().box_answer = c.answer;
        EXPECT_EQ(conndlg_close_confirmed(c.engine, c.connection), c.allowed) << c.engine << " " << c.connection;
        // Has to be an ASSERT, since boxes[0] is read next.
        ASSERT_EQ(seen().boxes.size(), c.asked ? 1u : 0u) << c.engine << " " << c.connection;
        if (c.asked) {
            EXPECT_NE(seen().boxes[0].find("orders"), std::string::npos) << "the question names the connection";
        }
    }
}

// Quotes and backslashes inside the value get a backslash in front, so neither can end the literal
// early: c:\db becomes 'c:\\db'. This differs from dm_literal, which doubles the quote.
TEST_F(ConnDialogs, AValueStaysOneLiteral)
{
    struct Case {
        const char *value, *literal;
    };
    for (Case c : {Case{"orders.db", "'orders.db'"}, Case{"O'Brien", "'O\\'Brien'"}, Case{"c:\\db", "'c:\\\\db'"},
                   Case{"", "''"}, Case{"a' or '1", "'a\\' or \\'1'"}})
        EXPECT_EQ(dm_quoted_literal(c.value), c.literal) << c.value;
}

TEST_F(ConnDialogs, TheTwoCheckBoxesExcludeEachOther)
{
    ScreenBuilder b;
    WIDGET_REC *engines = b.widget(1, 1, 20, "all_engines_check");
    WIDGET_REC *connections = b.widget(2, 1, 20, "all_connections_check");
    engines->widget_type = connections->widget_type = 7;
    model().current_screen = b.screen();
    screen_name_index_build(b.screen());
    data_cells().ref_parse = calc_reference_eval;
    auto checked = [](const char *name) { return sm_i_bitop(name, 1, BIT_TST, N_SELECTED) == 1; };
    // Both boxes start out checked, so each validation has something to clear.
    sm_i_bitop("all_engines_check", 1, BIT_SET, N_SELECTED);
    sm_i_bitop("all_connections_check", 1, BIT_SET, N_SELECTED);
    char engines_text[] = "All engines";
    // The first argument tells which box was used: 1 for engines, 2 for connections. That box
    // stays checked and the other is cleared.
    dm_valid_connect(1, engines_text, 1, 0);
    EXPECT_TRUE(checked("all_engines_check"));
    EXPECT_FALSE(checked("all_connections_check"));
    sm_i_bitop("all_connections_check", 1, BIT_SET, N_SELECTED);
    char connections_text[] = "All connections";
    dm_valid_connect(2, connections_text, 1, 0);
    EXPECT_TRUE(checked("all_connections_check"));
    EXPECT_FALSE(checked("all_engines_check"));
    dm_valid_connect(1, engines_text, 1, 0);
    EXPECT_TRUE(checked("all_connections_check")) << "an unchecked box clears nothing";
}

TEST_F(ConnDialogs, AFileEngineWithoutAFileChosenConnectsNothing)
{
    /* The file box cannot open here: as if cancelled, nothing is declared. */
    DM_ENGINE *e = dm_engine_find("e1");
    char family[] = "qdb";
    e->family = family;
    // Drops earlier requests, so the logon count below covers this connect alone.
    driver(0).calls.clear();
    EXPECT_EQ(dm_connect("e1", "c8"), -1);
    EXPECT_EQ(dm_connection_lookup("c8"), nullptr);
    EXPECT_EQ(driver(0).count(DM_REQ_LOGON), 0);
    EXPECT_EQ(conndlg_mode(), DLG_CONNECT) << "the mode stays until a connection is made or cancelled";
    // The engine would otherwise keep a pointer to the local array after the test returns.
    e->family = nullptr;
}

// When the logon fails inside the dialog, dm_connect passes on the driver's code and leaves no
// connection behind. A cancelled or unsupported prompt shows no message; a denied logon does.
TEST_F(ConnDialogs, TheDriversOwnPromptCancelledIsNoError)
{
    DM_ENGINE *e = dm_engine_find("e1");
    char family[] = "odb";
    e->family = family;
    e->features |= DM_FEAT_MULTI_LOGON | DM_FEAT_MULTI_DECLARE;
    e->max_cursors = 10;
    /* The driver's own option that asks it to prompt for the logon. */
    static DM_WORD completion[] = {{"COMPLETION", 0}};
    e->conn_opt_words = completion;
    e->conn_opt_count = 1;
    struct Case {
        int answer;
        bool shown;
    };
    for (Case c : {Case{DM_NATIVE_CANCEL, false}, Case{DM_NATIVE_NO_SUPPORT, false}, Case{DM_LOGON_DENIED, true}}) {
        seen().errors.clear();
        driver(0).standing[DM_REQ_LOGON] = c.answer;
        EXPECT_EQ(dm_connect("e1", "c9"), c.answer) << "the dialog answers @dmretcode";
        EXPECT_EQ(seen().errors.empty(), !c.shown) << c.answer;
        EXPECT_EQ(dm_connection_lookup("c9"), nullptr);
    }
    seen().errors.clear();
    // The same cancel from a typed statement is an ordinary failure and shows one error.
    driver(0).standing[DM_REQ_LOGON] = DM_NATIVE_CANCEL;
    EXPECT_NE(dm_dbms("declare c10 connection"), 0);
    EXPECT_EQ(seen().errors.size(), 1u) << "outside the dialog the outcome is reported";
    driver(0).standing[DM_REQ_LOGON] = 0;
    EXPECT_EQ(dm_connect("e1", "c9"), 0);
    EXPECT_NE(dm_connection_lookup("c9"), nullptr);
    // Closed while the engine still has its option table, which is taken away just below.
    EXPECT_EQ(dm_dbms("close connection c9"), 0) << "its option values go with it";
    e->family = nullptr;
    e->conn_opt_words = nullptr;
    e->conn_opt_count = 0;
}

// Both forms have a field called "note", and an active local data block shares values by field
// name. The dialog must therefore turn sharing off while it opens, or "from block" would show up
// in its own field.
TEST_F(ConnDialogs, TheEngineDialogTakesNothingFromALocalDataBlock)
{
    MemoryForms forms;
    ldb_install();
    auto note = [](ScreenBuilder &b) { b.widget(1, 1, 12, "note"); };
    ASSERT_TRUE(forms.add("blk", 3, 20, note));
    ASSERT_TRUE(forms.add("dmcheng", 5, 40, note));
    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
    ASSERT_EQ(sm_ldb_putfield(1, "blk", "from block"), 0);
    data_cells().ref_parse = calc_reference_eval;
    ASSERT_EQ(dm_connect(nullptr, nullptr), 0);
    char text[32] = "";
    sm_n_getfield(text, "note");
    EXPECT_STREQ(text, "");
    // sm_dd_able returns the previous setting, so 1 shows that the dialog restored it.
    EXPECT_EQ(sm_dd_able(1), 1) << "sharing is on again";
    // Windows are closed before the block state is reset and the local forms go away.
    MemoryForms::close_all();
    ldb_state_reset();
}

TEST_F(ConnDialogs, AFileBoxThatCannotOpenChoosesNothing)
{
    // The answer is an empty string and not a null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(dm_filebox("", "*", "Pick", 0), "");
}

} // namespace
