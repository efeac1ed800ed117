/*
 * connstmt_test.cpp - DECLARE CONNECTION in its two forms, the pool, a
 * failed declaration, USE, and cursors of a closed connection.
 */
#include "stmt_fixture.h"

namespace {
// Sends connection statements as text through dm_dbms and compares two things: the engine's own
// connection records, and the requests that reached the scripted driver. A statement answers 0 or
// -1 and leaves its detail in @dmretcode and @dmretmsg, so the failure tests check the code or
// message as well as the answer. Connection c1 is already open when a test starts and is the
// current one, so new names begin beside it. In the later tests the order of statements matters,
// because a closed connection changes what following errors say.
class ConnStmt : public StmtTest {
  protected:
    void SetUp() override
    {
        // The base set-up has to come first: it makes the engine and c1 that the lines below
        // adjust.
        StmtTest::SetUp();
        DM_ENGINE *e = dm_current();
        e->features |= DM_FEAT_MULTI_LOGON | DM_FEAT_MULTI_DECLARE;
        e->max_cursors = 10;
        // The mask holds one bit for each option number, so 0xff admits options 0 to 7.
        // DisallowedStandardOption narrows it to a single bit to get a refusal.
        e->conn_opt_mask = 0xff;
        // Requests made while c1 was opened are dropped, so that at(0) and count() in the tests
        // see only the test's own statements.
        driver(0).calls.clear();
    }
};

TEST_F(ConnStmt, WordFormOptionsAndLogon)
{
    // Quotes keep the blank inside the user name and are removed from the value. In the word form
    // a comma does not end a value, so pw,1 stays one password.
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR USER 'ann lee' PASSWORD pw,1 DATABASE sales SERVER s1"), 0)
        << global_text("@dmretcode");
    DM_CONNECTION *c = dm_connection_find("c9");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->database, "sales");
    EXPECT_STREQ(c->server, "s1");
    EXPECT_STREQ(c->opt_values[DM_OPT_USER], "ann lee");
    // User and password travel together as the logon's two arguments, in this order, while server
    // and database each go in a request of their own.
    std::vector<std::string> words = {"ann lee", "pw,1"};
    EXPECT_EQ(driver(0).calls_of(DM_REQ_LOGON).at(0).argv, words);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_SERVER).at(0).text, "s1");
    EXPECT_EQ(driver(0).calls_of(DM_REQ_DATABASE).at(0).text, "sales");
    EXPECT_EQ(c->flags & (DM_CONN_LOGGED_ON | DM_CONN_SERVER | DM_CONN_DATABASE), 0x7u);
}

TEST_F(ConnStmt, OptionWithoutValue)
{
    // DATABASE follows USER directly and is read as the next option, not as a user name, so USER
    // stays null.
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR USER DATABASE sales"), 0);
    DM_CONNECTION *c = dm_connection_find("c9");
    EXPECT_EQ(c->opt_values[DM_OPT_USER], nullptr);
    EXPECT_STREQ(c->database, "sales");
    EXPECT_EQ(dm_dbms("DECLARE c8 CONNECTION"), 0);
    // A logon without user or password still carries two arguments, both empty. back() picks c8's
    // logon, since c9 has logged on before it.
    std::vector<std::string> empty = {"", ""};
    EXPECT_EQ(driver(0).calls_of(DM_REQ_LOGON).back().argv, empty);
}

TEST_F(ConnStmt, ListForm)
{
    // The comma after the last pair is accepted, and an unquoted 30 becomes the number 30.
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION WITH DATABASE = 'sales', TIMEOUT = 30,"), 0);
    DM_CONNECTION *c = dm_connection_find("c9");
    EXPECT_STREQ(c->database, "sales");
    EXPECT_EQ(c->timeout, 30);
    // Between two pairs the comma is required. The refusal leaves no c7 behind, which lets the
    // following statements use the name again.
    EXPECT_EQ(dm_dbms("DECLARE c7 CONNECTION WITH DATABASE = 'a' SERVER = 'b'"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53254");
    EXPECT_FALSE(dm_is_connection("c7"));
    EXPECT_EQ(dm_dbms("DECLARE c7 CONNECTION WITH DATABASE 'a'"), -1);
    EXPECT_EQ(dm_dbms("DECLARE c7 CONNECTION BY x"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53260");
    EXPECT_EQ(dm_dbms("DECLARE c7 CONNECTION FOR CURSORS 3"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53254");
    // c1 is still open, so its name is taken and the code differs from that of a bad option.
    EXPECT_EQ(dm_dbms("DECLARE c1 CONNECTION"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53251");
}

TEST_F(ConnStmt, FailedDatabaseClosesTheHalfMadeConnection)
{
    DM_ENGINE *e = dm_current();
    DM_CONNECTION *before = e->cur_conn;
    // A lambda without captures can reach a local variable only if it is static. A static keeps
    // its value between runs of the test in one process, hence the reset below.
    static int cleanup_seen;
    cleanup_seen = 0;
    // Only the database request fails, so the logon has already succeeded and there is a
    // connection to log off.
    driver(0).standing[DM_REQ_DATABASE] = -1;
    driver(0).actions[DM_REQ_LOGOFF] = [](DM_ENGINE *) {
        cleanup_seen = dm_declare_cleanup_active();
        return 0;
    };
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR DATABASE nope"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53257");
    EXPECT_FALSE(dm_is_connection("c9"));
    // A 1 proves two things at once: the driver was asked to log off, and the cleanup mark was set
    // during that request. Without a logoff the variable would still be 0.
    EXPECT_EQ(cleanup_seen, 1);
    EXPECT_EQ(dm_declare_cleanup_active(), 0);
    EXPECT_EQ(e->cur_conn, before);
}

TEST_F(ConnStmt, DisallowedStandardOption)
{
    dm_current()->conn_opt_mask = 1 << DM_OPT_DATABASE;
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR SERVER s"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53254");
    // The refused declaration did not keep the name c9, and the one option whose bit is set goes
    // through.
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR DATABASE d"), 0);
}

TEST_F(ConnStmt, ReuseFromThePool)
{
    // With room for one connection in the pool, closing c9 keeps its logon. The declaration of c8
    // asks for the same database and takes it over, so the driver sees one logon for both.
    dm_set_conn_pool_size(1);
    EXPECT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR DATABASE sales"), 0);
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION c9"), 0);
    EXPECT_EQ(dm_dbms("DECLARE c8 CONNECTION FOR DATABASE sales"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_LOGON), 1);
    DM_CONNECTION *c = dm_connection_find("c8");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->default_cursor, nullptr);
}

TEST_F(ConnStmt, Use)
{
    EXPECT_EQ(dm_dbms("USE"), -1);
    EXPECT_EQ(global_text("@dmretcode"), "53254");
    EXPECT_EQ(dm_dbms("USE stock"), 0);
    EXPECT_STREQ(dm_current()->cur_conn->database, "stock");
    // One request for two statements: the bare USE was refused before the driver was asked.
    EXPECT_EQ(driver(0).count(DM_REQ_DATABASE), 1);
    EXPECT_EQ(dm_dbms("USE stock nosuch"), -1);
}

/* A cursor that went with its closed connection is said to be gone with
   it, whichever statement names it; a name never declared, or declared
   again since, is only missing. */
TEST_F(ConnStmt, ACursorOfAClosedConnectionSaysItsConnectionClosed)
{
    const std::string missing = sm_msg_get(DM_NO_CURSOR);
    ASSERT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR DATABASE sales"), 0);
    ASSERT_EQ(dm_dbms("WITH CONNECTION c9 DECLARE k CURSOR FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c9"), 0);
    // Emptied so that back() below can only be an error raised by the loop's statements.
    seen().errors.clear();
    const std::string gone = missing + " The connection c9 was closed.";
    for (const char *statement : {"WITH CURSOR k EXECUTE", "CLOSE CURSOR k", "WITH CURSOR k CONTINUE"}) {
        SCOPED_TRACE(statement);
        EXPECT_EQ(dm_dbms(statement), -1);
        EXPECT_EQ(retcode(), std::to_string(DM_NO_CURSOR));
        EXPECT_EQ(global_text("@dmretmsg"), gone);
    }
    ASSERT_FALSE(seen().errors.empty());
    EXPECT_NE(seen().errors.back().find("The connection c9 was closed."), std::string::npos) << seen().errors.back();
    /* the next statement's result is its own */
    EXPECT_EQ(dm_dbms("WITH CURSOR nosuch EXECUTE"), -1);
    EXPECT_EQ(global_text("@dmretmsg"), missing);
    // The new k lives on the current connection and is closed by itself, so the earlier link
    // between k and c9 must no longer show in the message.
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t"), 0);
    ASSERT_EQ(dm_dbms("CLOSE CURSOR k"), 0);
    EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), -1);
    EXPECT_EQ(global_text("@dmretmsg"), missing);
}

/* Closing the connection statements run on: a statement that needs one
   says which was closed, until another is declared. */
TEST_F(ConnStmt, TheCurrentConnectionClosedIsNamed)
{
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0);
    ASSERT_EQ(dm_current()->cur_conn, nullptr);
    const std::string closed = " The connection c1 was closed.";
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT a FROM t"), -1);
    EXPECT_EQ(retcode(), std::to_string(DM_NOCONNECTION));
    EXPECT_EQ(global_text("@dmretmsg"), sm_msg_get(DM_NOCONNECTION) + closed);
    // No k was ever declared here, yet c1 is named, because without a current connection the
    // closed one explains the missing cursor.
    EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), -1);
    EXPECT_EQ(global_text("@dmretmsg"), sm_msg_get(DM_NO_CURSOR) + closed);
    /* a declaration that fails names nothing closed */
    EXPECT_NE(dm_dbms("DECLARE c8 CONNECTION FOR CURSORS 3"), 0);
    EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), -1);
    EXPECT_EQ(global_text("@dmretmsg"), sm_msg_get(DM_NO_CURSOR) + closed);
    // A successful declaration supplies a current connection, and from then on the missing cursor
    // is reported by the plain message alone.
    ASSERT_EQ(dm_dbms("DECLARE c9 CONNECTION FOR DATABASE sales"), 0);
    EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), -1);
    EXPECT_EQ(global_text("@dmretmsg"), sm_msg_get(DM_NO_CURSOR));
}
} // namespace
