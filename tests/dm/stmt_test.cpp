/*
 * stmt_test.cpp - the statement path, selection prefixes, the database
 * hook and the interpreter's checks.
 */
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/qplscreen.h"
#include "screen_builder.h"
#include "stmt_fixture.h"
#include "korv/setup.h"

#include <filesystem>
#include <fstream>
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "qpl_cells.h"

namespace {
// Option number given to sm_soption to set the print command, in which %s marks the place of the
// file name.
enum { SO_LPRINT_OPTION = 1 };
using StmtPath = StmtTest;

TEST_F(StmtPath, WithEngineRunsThereAndRestoresTheEngine)
{
    // The prefix names only the engine, so the statement goes to that engine's default connection,
    // c2. Engine e1 must see no request and be current again afterwards.
    EXPECT_EQ(dm_dbms("WITH ENGINE e2 COMMIT"), 0);
    EXPECT_EQ(driver(1).count(DM_REQ_COMMIT), 1);
    EXPECT_EQ(driver(1).calls_of(DM_REQ_COMMIT).at(0).conn, "c2");
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    EXPECT_EQ(dm_dbms("engine e2 commit"), 0); /* WITH is optional */
    EXPECT_EQ(driver(1).count(DM_REQ_COMMIT), 2);
}

TEST_F(StmtPath, PrefixErrors)
{
    // Each kind of bad prefix leaves its own code in @dmretcode, while dm_dbms itself just answers
    // -1: 53260 for a missing selection, then one code each for an unknown engine, connection and
    // cursor.
    EXPECT_EQ(dm_dbms("WITH COMMIT"), -1);
    EXPECT_EQ(retcode(), "53260");
    EXPECT_EQ(dm_dbms("WITH ENGINE nosuch COMMIT"), -1);
    EXPECT_EQ(retcode(), "53249");
    EXPECT_EQ(dm_dbms("WITH CONNECTION nosuch COMMIT"), -1);
    EXPECT_EQ(retcode(), "53254");
    EXPECT_EQ(dm_dbms("WITH CURSOR nosuch COMMIT"), -1);
    EXPECT_EQ(retcode(), "53258");
    // A failed prefix ends the statement; it must not fall back to the current engine.
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT), 0);
}

TEST_F(StmtPath, WithCursorAndCloseCursor)
{
    DM_ENGINE *e = dm_current();
    // The limit has to leave room for k1 and k2 beside the default cursor, which counts as well.
    e->max_cursors = 5;
    ASSERT_EQ(dm_cursor_create("k1"), 0);
    ASSERT_EQ(dm_cursor_create("k2"), 0);
    // The prefix has already chosen k1, so naming k2 in the statement is refused and neither
    // cursor is closed. Without a name, the statement closes the prefix's cursor.
    EXPECT_EQ(dm_dbms("WITH CURSOR k1 CLOSE CURSOR k2"), -1);
    EXPECT_EQ(retcode(), "53254");
    EXPECT_EQ(dm_dbms("WITH CURSOR k1 CLOSE CURSOR"), 0);
    EXPECT_FALSE(dm_is_cursor("k1"));
    EXPECT_TRUE(dm_is_cursor("k2"));
    EXPECT_EQ(dm_dbms("CLOSE CURSOR k2"), 0);
    EXPECT_EQ(e->cursor_count, 1); /* the default cursor */
    EXPECT_EQ(dm_dbms("CLOSE CURSOR nosuch"), -1);
    EXPECT_EQ(retcode(), "53258");
}

/* A selection prefix governs which cursor a statement may name. */
TEST_F(StmtPath, CursorSelectionUnderAPrefix)
{
    DM_ENGINE *e = dm_current();
    e->max_cursors = 5;
    ASSERT_EQ(dm_cursor_create("k1"), 0);
    const struct {
        int flags;
        const char *name;
        bool found;
    } cases[] = {
        {0, "default_cursor", true},
        {0, "k1", true},
        {SEL_CURSOR | SEL_PREFIX, "default_cursor", false},
        {SEL_CURSOR | SEL_PREFIX, "", true},
        {SEL_CURSOR | SEL_PREFIX, "k1", false},
        {SEL_PREFIX | SEL_ENGINE, "default_cursor", true},
        {SEL_PREFIX | SEL_ENGINE, "k1", false},
    };
    // The flags are set by hand in place of a parsed prefix. Under a cursor prefix just the empty
    // name is accepted, meaning the chosen cursor. Under an engine prefix default_cursor is found
    // but k1 is not.
    for (const auto &c : cases) {
        dm_stmt().sel_flags = c.flags;
        EXPECT_EQ(dm_cursor_select(c.name) != nullptr, c.found) << c.flags << " " << c.name;
    }
    // The statement state is shared, so a prefix left in it would go on governing later lookups.
    dm_stmt().sel_flags = 0;
}

TEST_F(StmtPath, NamedCursorOfAnotherEngineFreesItsNumberThere)
{
    DM_ENGINE *e2 = dm_engine_find("e2");
    {
        EngineSwitch use(e2);
        e2->max_cursors = 3;
        ASSERT_EQ(dm_cursor_create("far"), 0);
    }
    // Cursor numbers in use are kept as bits; "far" holds the bit 0x02 of the first byte in e2.
    EXPECT_NE(e2->cursor_numbers[0] & 0x02, 0);
    // Engine e1 is current here, so the close must find the cursor's owner and clear the bit
    // there. Cleared in e1 instead, the number would stay taken in e2.
    EXPECT_EQ(dm_dbms("CLOSE CURSOR far"), 0);
    EXPECT_EQ(e2->cursor_numbers[0] & 0x02, 0);
}

TEST_F(StmtPath, StatementWithoutPrefixRunsOnTheDefaultConnection)
{
    DM_ENGINE *e = dm_current();
    // The feature flags and the higher cursor limit go in before the second logon on this engine.
    e->features |= DM_FEAT_MULTI_LOGON | DM_FEAT_MULTI_DECLARE;
    e->max_cursors = 5;
    ASSERT_NE(logged_on("c3"), nullptr);
    // The newest logon is the current connection, yet a statement without prefix goes to the
    // default one, c1.
    EXPECT_EQ(e->cur_conn->name, std::string("c3"));
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_COMMIT).at(0).conn, "c1");
}

TEST_F(StmtPath, CapabilityClearedRefusesTheStatement)
{
    // The capability is tested before the driver is called, hence the request count of 0.
    dm_capability_set(KW_COMMIT, 0);
    EXPECT_EQ(dm_dbms("COMMIT"), -1);
    EXPECT_EQ(retcode(), "53272");
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT), 0);
}

TEST_F(StmtPath, PrintAndBinaryNeedNoEngine)
{
    // After the reset no engine is left. PRINT then fails only for its empty print command, which
    // shows that it got past the engine check that stops COMMIT.
    dm_reset("");
    sm_soption(SO_LPRINT_OPTION, "");
    EXPECT_EQ(dm_dbms_interpret("PRINT out.txt"), 32848);
    EXPECT_NE(dm_dbms_interpret("BINARY b1"), DM_NODATABASE);
    EXPECT_EQ(dm_dbms_interpret("COMMIT"), DM_NODATABASE);
    // The interpreter returns the error code itself, whereas dm_dbms answers -1 and leaves the
    // code in @dmretcode.
    EXPECT_EQ(dm_dbms("COMMIT"), -1);
    EXPECT_EQ(retcode(), "53249");
}

/* The print command runs as a program with the file as one argument: a
 * name with blanks and a semicolon reaches it whole, and a failing command
 * is reported. */
TEST_F(StmtPath, PrintRunsTheCommandWithoutAShellAndReportsItsFailure)
{
    std::string dir = ::testing::TempDir() + "dmprint";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string file = dir + "/a b;touch pwned";
    { std::ofstream(file) << "report\n"; }
    // The file name takes the place of %s as a single argument; the path of the copy follows as
    // another.
    sm_soption(SO_LPRINT_OPTION, (std::string(KORV_PRINTCOPY) + " %s " + dir + "/copy").c_str());
    EXPECT_EQ(dm_dbms_interpret(("PRINT " + file).c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/copy"));
    // A shell would split the name at the semicolon and create this file in the working directory.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    // The helper now ends in failure, which PRINT has to pass on. Without a file name it stops
    // earlier, with DM_ARGS_NEEDED.
    sm_soption(SO_LPRINT_OPTION, (std::string(KORV_PRINTCOPY) + " --fail %s").c_str());
    EXPECT_EQ(dm_dbms_interpret(("PRINT " + file).c_str()), DM_ABORTED);
    EXPECT_EQ(dm_dbms_interpret("PRINT"), DM_ARGS_NEEDED);
    sm_soption(SO_LPRINT_OPTION, "");
    std::filesystem::remove_all(dir);
}

TEST_F(StmtPath, HookPrefixKeepsTheEngineAndReplaysAFailure)
{
    const char *text = "COMMIT";
    // The prefix kind answers -3 for a text without a prefix, 0 when a prefix was read and -2 when
    // reading it failed. The DBMS kind then runs the statement.
    EXPECT_EQ(dm_statement_hook(DM_HOOK_PREFIX, 0, const_cast<char *>(text)), -3);
    EXPECT_EQ(dm_statement_hook(DM_HOOK_DBMS, 0, const_cast<char *>(text)), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT), 1);

    const char *other = "WITH ENGINE e2 COMMIT";
    EXPECT_EQ(dm_statement_hook(DM_HOOK_PREFIX, 0, const_cast<char *>(other)), 0);
    EXPECT_EQ(dm_statement_hook(DM_HOOK_DBMS, 0, const_cast<char *>(other)), 0);
    EXPECT_EQ(driver(1).count(DM_REQ_COMMIT), 1);
    // The selection made by the prefix call lasts through the run of its statement and is undone
    // after it.
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));

    const char *bad = "WITH ENGINE nosuch COMMIT";
    EXPECT_EQ(dm_statement_hook(DM_HOOK_PREFIX, 0, const_cast<char *>(bad)), -2);
    // The count is taken after the prefix call, which may already have shown the error; the replay
    // must add none.
    size_t errors = seen().errors.size();
    EXPECT_EQ(dm_statement_hook(DM_HOOK_DBMS, 0, const_cast<char *>(bad)), -1);
    EXPECT_EQ(seen().errors.size(), errors); /* replayed, not run again */
    // The 2 are the two good statements above. The failed one reached neither driver.
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT) + driver(1).count(DM_REQ_COMMIT), 2);
    EXPECT_EQ(dm_statement_hook(DM_HOOK_DBMS, 0, const_cast<char *>(text)), 0); /* pending cleared */
}

/* The script interpreter offers the expanded text to kind 4, then expands
   it again under the engine the prefix named: a literal may come back
   quoted otherwise, and the prefix must still hold. */
TEST_F(StmtPath, HookPrefixHoldsForATextExpandedAgain)
{
    auto hook = [](int kind, const char *text) { return dm_statement_hook(kind, 0, const_cast<char *>(text)); };
    EXPECT_EQ(hook(DM_HOOK_PREFIX, "WITH ENGINE e2 COMMIT 'ab'"), 0);
    // The text now differs from the one offered before, in its quotes alone. It must still run
    // once, on e2, without being taken for an unrelated statement.
    EXPECT_EQ(hook(DM_HOOK_DBMS, "WITH ENGINE e2 COMMIT \"ab\""), 0) << retcode();
    ASSERT_EQ(driver(1).count(DM_REQ_COMMIT), 1);
    // The driver gets what follows the keyword, taken from the second text and not from the one
    // read ahead.
    EXPECT_EQ(driver(1).calls_of(DM_REQ_COMMIT).at(0).text, "\"ab\"");
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));

    /* a text whose prefix no longer names an engine fails there */
    EXPECT_EQ(hook(DM_HOOK_PREFIX, "WITH ENGINE e2 COMMIT"), 0);
    // The new text's own prefix is read and fails, so the e2 selection held from before must not
    // rescue it.
    EXPECT_EQ(hook(DM_HOOK_DBMS, "WITH ENGINE nosuch COMMIT"), -1);
    EXPECT_EQ(retcode(), "53249");
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    EXPECT_EQ(driver(0).count(DM_REQ_COMMIT) + driver(1).count(DM_REQ_COMMIT), 1);

    /* a prefix read ahead and never run belongs to no later statement */
    EXPECT_EQ(hook(DM_HOOK_PREFIX, "WITH ENGINE e2 COMMIT"), 0);
    // The lasting selection drops the pending prefix and makes e2 current for good. The bare
    // COMMIT therefore runs on e2, and e2 remains current after it.
    EXPECT_EQ(dm_dbms("WITH ENGINE e2"), 0);
    EXPECT_EQ(hook(DM_HOOK_DBMS, "COMMIT"), 0);
    EXPECT_EQ(driver(1).count(DM_REQ_COMMIT), 2);
    EXPECT_EQ(dm_current(), dm_engine_find("e2"));
}

/* The same from a procedure: two engines that quote texts differently and
   an engine-formatted reference. */
TEST_F(StmtPath, ProcedureWithEngineAndAFormattedReference)
{
    // Static, because the engine keeps pointing at this text after the test body has ended, while
    // the fixture is torn down.
    static char double_quote[] = "\"";
    DM_ENGINE *e2 = dm_engine_find("e2");
    e2->quote_chars = double_quote;
    e2->quote_char = 0;
    qpl_install();
    qpl_model_cells_fill();
    ScreenBuilder sb;
    model().current_screen = sb.screen();
    // The value of x is ab without quotes. Formatting :+x under e2, named by the prefix, must give
    // "ab" in double quotes; the returned 7 shows that the procedure went on past the statement.
    ASSERT_EQ(qpl_screen_module_set("proc p()\nvars x = \"ab\"\ndbms WITH ENGINE e2 COMMIT :+x\nreturn 7\n"), 0);
    EXPECT_EQ(sm_qplcall("p"), 7) << retcode();
    ASSERT_EQ(driver(1).count(DM_REQ_COMMIT), 1) << retcode();
    EXPECT_EQ(driver(1).calls_of(DM_REQ_COMMIT).at(0).text, "\"ab\"");
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    // The module and the screen pointer are dropped before the local builder that owns the screen
    // goes away.
    qpl_screen_module_set(nullptr);
    model().current_screen = nullptr;
    qpl_reset();
}

TEST_F(StmtPath, NoHookInstalled)
{
    // Both entry points work through the installed hook. With the settings reset there is none,
    // and they report that with a code of its own instead of -1.
    settings_reset();
    EXPECT_EQ(dm_dbms("COMMIT"), DM_SM_DBI_NOT_INST);
    EXPECT_EQ(dm_dbms_noexp("COMMIT"), DM_SM_DBI_NOT_INST);
}

TEST_F(StmtPath, DebuggerSeesEnterErrorExit)
{
    // COMMITS is no keyword. The debugger is called with 1 and the text on entry, 2 on the error
    // and 3 on exit with no text.
    EXPECT_EQ(dm_dbms("COMMITS"), -1);
    ASSERT_EQ(seen().debugger.size(), 3u);
    EXPECT_EQ(seen().debugger[0], "1 COMMITS");
    EXPECT_EQ(seen().debugger[1].substr(0, 2), "2 ");
    EXPECT_EQ(seen().debugger[2], "3 ");
}

TEST_F(StmtPath, ColonExpansionRunsFirst)
{
    // References are parsed through this cell, so it is filled before the first expanding call.
    data_cells().ref_parse = calc_reference_eval;
    // A doubled colon stands for one literal colon: x::y reaches the driver as x:y. The variant
    // without expansion passes it on unchanged.
    EXPECT_EQ(dm_dbms("WITH ENGINE e2 COMMIT x::y"), 0) << retcode();
    ASSERT_EQ(driver(1).count(DM_REQ_COMMIT), 1);
    EXPECT_EQ(driver(1).calls_of(DM_REQ_COMMIT).at(0).text, "x:y");
    EXPECT_EQ(dm_dbms_noexp("COMMIT x::y"), 0);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_COMMIT).at(0).text, "x::y");
    /* A reference that cannot be expanded is the statement's outcome. */
    EXPECT_EQ(dm_dbms("COMMIT :nosuchname"), -1);
    EXPECT_EQ(retcode(), "32776");
    // The recorded statement is the text as given, since its expansion never finished.
    EXPECT_STREQ(dm_getdbitext(), "COMMIT :nosuchname");
}

TEST_F(StmtPath, LastingSelection)
{
    // A prefix with no statement after it changes the current selection instead of lending it to
    // one statement.
    EXPECT_EQ(dm_dbms("WITH ENGINE e2"), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e2"));
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(driver(1).count(DM_REQ_COMMIT), 1);
    // Connection c1 belongs to e1, so selecting it changes the engine too.
    EXPECT_EQ(dm_dbms("WITH CONNECTION c1"), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    // A cursor cannot be selected lastingly; it can only prefix a statement.
    EXPECT_EQ(dm_dbms("WITH CURSOR default_cursor"), -1);
    EXPECT_EQ(dm_dbms(""), -1);
    EXPECT_EQ(retcode(), "53255");
}

TEST_F(StmtPath, CursorQueries)
{
    DM_ENGINE *e = dm_current();
    e->max_cursors = 5;
    ASSERT_EQ(dm_cursor_create("k1"), 0);
    EXPECT_STREQ(dm_cursor_connection("k1"), "c1");
    EXPECT_STREQ(dm_cursor_engine("k1"), "e1");
    // The empty name stands for the default cursor. An unknown name, as in the next check, gives
    // "" rather than a null pointer.
    EXPECT_STREQ(dm_cursor_engine(""), "e1");
    EXPECT_STREQ(dm_cursor_connection("nosuch"), "");
    EXPECT_EQ(dm_cursor_consistent("k1"), 1);
    EXPECT_EQ(dm_cursor_consistent("nosuch"), 0);
    long out = 0;
    // Each refusal has its own number: -1 for a missing output address, -2 for an unknown cursor,
    // and -4 for k1, which exists but has not been executed.
    EXPECT_EQ(dm_get_db_cursor_handle("k1", nullptr, 8), -1);
    EXPECT_EQ(dm_get_db_cursor_handle("nosuch", &out, 8), -2);
    EXPECT_EQ(dm_get_db_cursor_handle("k1", &out, 8), -4);
}
} // namespace
