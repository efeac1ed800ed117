/*
 * pgdrv_test.cpp - the PostgreSQL driver library against a real server
 * (with_server.sh starts one and names it in KORV_PG_CONNINFO): the
 * library is loaded through the settings file, QPL procedures run DBMS
 * statements through it, and a libpq connection of the test's own checks
 * what the server holds.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dmlibs.h"
#include "dmstate.h"
#include "korv/dm.h"
#include "korv/foundation/settings.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/datacells.h"
#include "korv/model/globals.h"
#include "korv/model/modelstate.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/modelcells.h"
#include "korv/qpl/qplinstall.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"

// Each test loads the driver through a settings file, installs a module of QPL procedures and
// calls them one at a time with sm_qplcall, whose result is the status or row count the procedure
// returns. Values travel both ways in the global variables @id, @nm, @v and @d, while @dmretcode,
// @dmerrsqlstate and @dmengerrmsg carry the outcome of a statement. The tests then look at the
// same tables through an Oracle, a separate session that sees committed rows only, so it tells a
// commit from a change still pending. The database is made once per run and shared, so each test
// works on tables with names of its own.
int qpl_screen_module_set(const char *text);

namespace {

/* The server's connection string with the test database in it. */
std::string server()
{
    const char *c = std::getenv("KORV_PG_CONNINFO");
    return c ? c : "";
}
// The database name is appended as one more keyword, so the server's string must be in
// keyword=value form. A dbname already in it is overridden, since libpq lets the later one win.
std::string test_db() { return server() + " dbname=korvtest"; }

/* The test's own view of the server, in UTF-8. */
class Oracle {
  public:
    // The encoding is fixed because the expected strings are written as UTF-8 bytes, whatever the
    // environment's locale is. A failed connection still gives an object, so callers test ok() or
    // see an "<error" text.
    explicit Oracle(const std::string &conninfo) : pg_(PQconnectdb((conninfo + " client_encoding=UTF8").c_str())) {}
    ~Oracle() { PQfinish(pg_); }
    bool ok() const { return PQstatus(pg_) == CONNECTION_OK; }
    /* The first value of the first row; "<null>", "<none>" or "<error ...>". */
    std::string one(const std::string &sql)
    {
        // Outside a transaction block each PQexec commits by itself, so every query sees what
        // other sessions have committed by then.
        PGresult *r = PQexec(pg_, sql.c_str());
        std::string out;
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            out = std::string("<error ") + PQresultErrorMessage(r) + ">";
        else if (PQntuples(r) == 0)
            out = "<none>";
        else if (PQgetisnull(r, 0, 0))
            out = "<null>";
        else
            out = PQgetvalue(r, 0, 0);
        // The text from PQgetvalue lives inside the result, so it is copied to out before the
        // result is freed.
        PQclear(r);
        return out;
    }
    // The result is dropped unread: a failure shows only in what a later query finds.
    void run(const std::string &sql) { PQclear(PQexec(pg_, sql.c_str())); }

  private:
    PGconn *pg_;
};

/* One test database for the program. */
class Database : public testing::Environment {
  public:
    void SetUp() override
    {
        ASSERT_FALSE(server().empty()) << "run through with_server.sh: KORV_PG_CONNINFO names the server";
        // This session uses the server's default database, because PostgreSQL will not drop a
        // database that the session itself is connected to.
        Oracle admin(server());
        ASSERT_TRUE(admin.ok());
        // A database left by an earlier run goes first. The two statements are sent separately
        // because neither may run inside a transaction block, which a joint string would form.
        admin.run("DROP DATABASE IF EXISTS korvtest");
        admin.run("CREATE DATABASE korvtest");
    }
};
// Registered during static initialization, so SetUp runs once before the first test. GoogleTest
// owns the object and deletes it.
testing::Environment *const g_database = testing::AddGlobalTestEnvironment(new Database);

/* The longest text an engine variable holds. */
constexpr int VAR_LENGTH = 255;

std::string global_text(const char *name, int occ = 1)
{
    DATA_REF ref {};
    if (!global_var_lookup(&ref, name, occ))
        return "<none>";
    return std::string(ref.text, strnlen(ref.text, ref.length));
}

// Stores text in one occurrence. A failed ASSERT here leaves this helper only, so the calling test
// goes on with the old value.
void global_set(const char *name, const std::string &text, int occ = 1)
{
    DATA_REF ref {};
    ASSERT_NE(global_var_lookup(&ref, name, occ), nullptr) << name;
    ASSERT_LE(text.size(), static_cast<size_t>(ref.length));
    // The whole field is cleared first. Otherwise "ann" written over "banana" would read back as
    // "annana".
    std::memset(ref.text, 0, static_cast<size_t>(ref.length));
    std::memcpy(ref.text, text.data(), text.size());
}

/* The engine with the driver library named in its settings file. */
class PgDriver : public testing::Test {
  protected:
    // The order matters: the settings file must exist and be named before dm_dbi_init, which is
    // where the "pg" engine comes from.
    void SetUp() override
    {
        const char *base = std::getenv("TMPDIR");
        dir_ = std::string(base && *base ? base : "/tmp") + "/pgdrvXXXXXX";
        // mkdtemp replaces the six X characters in place, so dir_ holds the real directory name
        // from here on.
        ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
        std::string ini = dir_ + "/korv.ini";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the library reads it.
        std::ofstream(ini) << "[databases]\ninstalled = pg\ndefault = pg\n[dbms pg]\ndriver = " KORV_PGDRV
                              "\nmodel = " KORV_PGMODEL "\n";
        settings_file_name_set(ini.c_str());
        dm_state_reset();
        model_reset();
        ASSERT_EQ(dm_dbi_init(), 0);
        dm_dbi_init_2();
        ASSERT_NE(dm_engine_find("pg"), nullptr);
        data_cells().ref_parse = calc_reference_eval;
        // Four occurrences each, which sets how many rows one fetch brings into them: a six-row
        // result arrives as four rows and then two.
        for (const char *name : {"@id", "@nm", "@v", "@d"})
            ASSERT_EQ(global_var_create(name, VAR_LENGTH, 4), 0) << name;
        model().current_screen = sb_.screen();
    }
    // Runs after a failed test too. Connections are closed before the engine is reset, and a
    // session left open here would be counted by the later tests that look for application_name
    // 'korv'.
    void TearDown() override
    {
        model().current_screen = nullptr;
        dm_dbms("CLOSE_ALL_CONNECTIONS");
        dm_reset("pg");
        settings_file_name_set(nullptr);
        for (const char *name : {"@id", "@nm", "@v", "@d"})
            global_var_delete(name);
        std::filesystem::remove_all(dir_);
    }
    /* Procedures of a module whose first lines connect as "c1". */
    void module(const std::string &procs)
    {
        // With "onerror continue" a procedure goes on after a failed statement and reaches its
        // return line, which is how the tests get the error code as a result.
        std::string text = "proc connect()\n"
                           "dbms onerror continue\n"
                           "dbms declare c1 connection for database '" +
                           test_db() +
                           "'\n"
                           "return @dmretcode\n" +
                           procs;
        ASSERT_EQ(qpl_screen_module_set(text.c_str()), 0);
        // Connecting is part of the set-up, so c1 is open when the test calls its first procedure.
        ASSERT_EQ(sm_qplcall("connect"), 0) << status();
    }
    // Return code, SQLSTATE and server message on one line, to be printed when an expectation
    // fails.
    static std::string status()
    {
        return global_text("@dmretcode") + " " + global_text("@dmerrsqlstate") + " " + global_text("@dmengerrmsg");
    }
    std::string dir_;
    ScreenBuilder sb_;
};

TEST_F(PgDriver, TheModelLibraryBecomesTheEnginesTransactionModel)
{
    constexpr int LIST_PROTOTYPED = 20;
    EXPECT_STREQ(dm_model_function_name("pg"), "dm_postgres1");
    // The function is looked up by the name the engine reports, so this fails if the model library
    // was loaded without installing its function. The cast gives back the int(int) type that the
    // call needs.
    FNC_ENTRY *row = installed_func_lookup(LIST_PROTOTYPED, "dm_postgres1");
    ASSERT_NE(row, nullptr);
    /* without a started transaction manager it leaves every event to the
       common model */
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(row->func)(2), -2);
}

TEST_F(PgDriver, EveryStatementKindReachesTheServer)
{
    // Nothing is committed until a procedure says so, and the cursor ins is declared once in make
    // and used again in undone, so it has to outlive a commit. The names after "::" are
    // parameters, filled by name in the "using" list.
    module("proc make()\n"
           "dbms sql create table kinds (id int primary key, name varchar(20))\n"
           "dbms declare ins cursor for insert into kinds values (::id, ::nm)\n"
           "dbms execute ins using id = 1, nm = 'ann'\n"
           "dbms execute ins using id = 2, nm = 'lee'\n"
           "dbms execute ins using id = 3, nm = 'sue'\n"
           "dbms execute ins using id = 4, nm = 'tom'\n"
           "dbms execute ins using id = 5, nm = 'uma'\n"
           "dbms execute ins using id = 6, nm = 'vic'\n"
           "dbms commit\n"
           "return @dmretcode\n"
           "proc undone()\n"
           "dbms execute ins using id = 7, nm = 'wes'\n"
           "dbms rollback\n"
           "return @dmretcode\n"
           "proc change()\n"
           "dbms sql update kinds set name = 'bo' where id >= 5\n"
           "return @dmrowcount\n"
           "proc pick()\n"
           "dbms declare sel cursor for select id, name from kinds where id > ::low order by id\n"
           "dbms with cursor sel alias @id, @nm\n"
           "dbms with cursor sel execute using low = 0\n"
           "return @dmrowcount\n"
           "proc more()\n"
           "dbms with cursor sel continue\n"
           "return @dmrowcount\n"
           "proc drop()\n"
           "dbms sql delete from kinds where id > 4\n"
           "return @dmrowcount\n"
           "proc finish()\n"
           "dbms close cursor sel\n"
           "dbms close cursor ins\n"
           "dbms commit\n"
           "dbms close connection c1\n"
           "return @dmretcode\n");
    Oracle oracle(test_db());
    ASSERT_EQ(sm_qplcall("make"), 0) << status();
    // The count comes from another session, so 6 proves the table and its rows were committed, not
    // just accepted.
    EXPECT_EQ(oracle.one("select count(*) from kinds"), "6");
    ASSERT_EQ(sm_qplcall("undone"), 0) << status();
    EXPECT_EQ(oracle.one("select count(*) from kinds where id = 7"), "0");
    // Ids 5 and 6 satisfy id >= 5, so two rows are changed. The change stays pending until finish
    // commits.
    EXPECT_EQ(sm_qplcall("change"), 2) << status();
    /* not committed yet: the server's other clients do not see it */
    EXPECT_EQ(oracle.one("select name from kinds where id = 5"), "uma");

    // low = 0 selects all six rows, but the variables have four occurrences, so the first fetch
    // stops at id 4.
    EXPECT_EQ(sm_qplcall("pick"), 4) << status();
    EXPECT_EQ(global_text("@id", 1), "1");
    EXPECT_EQ(global_text("@nm", 1), "ann");
    EXPECT_EQ(global_text("@id", 4), "4");
    // The fetch goes on where pick stopped and brings ids 5 and 6 into occurrences 1 and 2.
    EXPECT_EQ(sm_qplcall("more"), 2) << status();
    EXPECT_EQ(global_text("@id", 1), "5");
    // Occurrence 2 is id 6. It reads "bo" because a session sees its own uncommitted update.
    EXPECT_EQ(global_text("@nm", 2), "bo");
    // Occurrence 3 held "3" after pick. A short fetch must empty the occurrences it does not fill,
    // or old rows would look like new ones.
    EXPECT_EQ(global_text("@id", 3), "");

    EXPECT_EQ(sm_qplcall("drop"), 2) << status();
    ASSERT_EQ(sm_qplcall("finish"), 0) << status();
    // Ids 5 and 6 were deleted and the deletion committed, so the four names below them are left.
    EXPECT_EQ(oracle.one("select string_agg(name, ',' order by id) from kinds"), "ann,lee,sue,tom");
    /* the connection is gone from the server */
    std::string left;
    // The server process ends a little after the client has closed, so the count is polled for up
    // to 50 times 100 ms, five seconds. The Oracle does not set that application name and so is
    // not counted.
    for (int i = 0; i < 50; ++i) {
        left = oracle.one("select count(*) from pg_stat_activity where application_name = 'korv'");
        if (left == "0")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(left, "0");
}

TEST_F(PgDriver, ValuesComeBackAsTheyWereBound)
{
    struct Case {
        const char *what;
        std::string value;  /* as the engine holds it (Latin-1) */
        std::string stored; /* as the server shows it (UTF-8); "<null>" for none */
    };
    // Exactly 255 characters, the alphabet over and over up to a final 'u' (254 % 26 = 20). It
    // fills the variable with no room for a terminator.
    const std::string longtext = [] {
        std::string t;
        for (int i = 0; i < VAR_LENGTH; ++i)
            t += static_cast<char>('a' + i % 26);
        return t;
    }();
    // The engine's single byte FC must become C3 BC at the server and FC again on the way back.
    // The texts with quotes, semicolons, ":id" and "$1" come through unchanged only if values are
    // passed as data, not pasted into the statement.
    const std::vector<Case> cases = {
        {"plain", "ann", "ann"},
        {"non-ASCII", "M\xfcller \xc5ngstr\xf6m \xe9t\xe9", "M\xc3\xbcller \xc3\x85ngstr\xc3\xb6m \xc3\xa9t\xc3\xa9"},
        {"long", longtext, longtext},
        {"quote", "O'Brien", "O'Brien"},
        {"backslash", "C:\\dir\\n", "C:\\dir\\n"},
        {"injection", "x'); drop table vals; --", "x'); drop table vals; --"},
        {"semicolon", "a;b; select 1", "a;b; select 1"},
        {"colon", "at :id and $1", "at :id and $1"},
    };
    // get reads into @nm, not @v, so the value read cannot be mistaken for the one just bound. It
    // declares sel anew on each call, so declaring an existing cursor again has to work.
    module("proc make()\n"
           "dbms sql create table vals (k int, v text, d date)\n"
           "dbms declare ins cursor for insert into vals values (::k, ::v, ::d)\n"
           "dbms commit\n"
           "return @dmretcode\n"
           "proc put()\n"
           "dbms with cursor ins execute using k = @id, v = @v, d = @d\n"
           "dbms commit\n"
           "return @dmretcode\n"
           "proc get()\n"
           "dbms declare sel cursor for select v, d from vals where k = ::k\n"
           "dbms with cursor sel alias @nm, @d\n"
           "dbms with cursor sel execute using k = @id\n"
           "return @dmrowcount\n");
    ASSERT_EQ(sm_qplcall("make"), 0) << status();
    Oracle oracle(test_db());
    int k = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Case n is stored under key n, so a row left by an earlier case cannot answer for this
        // one.
        ++k;
        global_set("@id", std::to_string(k));
        global_set("@v", c.value);
        global_set("@d", "2024-02-29");
        // put ends with a commit, without which the Oracle's next query would find no row.
        ASSERT_EQ(sm_qplcall("put"), 0) << status();
        EXPECT_EQ(oracle.one("select v from vals where k = " + std::to_string(k)), c.stored);
        EXPECT_EQ(sm_qplcall("get"), 1) << status();
        EXPECT_EQ(global_text("@nm"), c.value);
    }
    // One row per case, eight in all. Had any text run as a statement, the count or the table
    // itself would differ.
    EXPECT_EQ(oracle.one("select count(*) from vals"), std::to_string(cases.size()));
    EXPECT_EQ(oracle.one("select to_regclass('vals') is not null"), "t");
    EXPECT_EQ(oracle.one("select d from vals where k = 1"), "2024-02-29");
    EXPECT_EQ(global_text("@d"), "2024-02-29");

    /* a text longer than the variable arrives cut to its length */
    global_set("@id", "98");
    ASSERT_EQ(sm_qplcall("put"), 0) << status();
    // The server makes the text 5000 characters long, more than could be bound from a variable.
    // put has committed, so no row lock holds this update up.
    oracle.run("update vals set v = repeat('0123456789', 500) where k = 98");
    EXPECT_EQ(sm_qplcall("get"), 1) << status();
    EXPECT_EQ(global_text("@nm").size(), static_cast<size_t>(VAR_LENGTH));
    // The first 255 characters are kept and the rest dropped: "0123456789" starts over after ten,
    // giving "01" as the eleventh and twelfth.
    EXPECT_EQ(global_text("@nm").substr(0, 12), "012345678901");

    /* an empty date and an empty text go in as nulls */
    global_set("@id", "99");
    global_set("@v", "");
    global_set("@d", "");
    ASSERT_EQ(sm_qplcall("put"), 0) << status();
    EXPECT_EQ(oracle.one("select d from vals where k = 99"), "<null>");
    EXPECT_EQ(oracle.one("select v from vals where k = 99"), "<null>");
    EXPECT_EQ(sm_qplcall("get"), 1) << status();
    EXPECT_EQ(global_text("@d"), "");
}

TEST_F(PgDriver, TheServersErrorReachesTheStatusVariables)
{
    // twice creates its table and inserts the same key two times in a single transaction, so the
    // duplicate takes the table down with it.
    module("proc broken()\n"
           "dbms sql select * from nowhere\n"
           "return @dmretcode\n"
           "proc twice()\n"
           "dbms sql create table once (k int primary key)\n"
           "dbms sql insert into once values (1)\n"
           "dbms sql insert into once values (1)\n"
           "return @dmretcode\n"
           "proc keep()\n"
           "dbms commit\n"
           "return @dmretcode\n");
    EXPECT_NE(sm_qplcall("broken"), 0);
    EXPECT_EQ(global_text("@dmerrsqlstate"), "42P01");
    // The message is the server's own wording, so the server has to report in English.
    EXPECT_NE(global_text("@dmengerrmsg").find("relation \"nowhere\" does not exist"), std::string::npos) << status();
    // The failed select leaves the transaction aborted. Without this rollback the server would
    // refuse twice's first statement with 25P02, and 23505 would never be reached.
    dm_dbms("rollback");

    /* a failed statement fails its transaction: COMMIT says so, and
       nothing of it stays */
    EXPECT_NE(sm_qplcall("twice"), 0);
    EXPECT_EQ(global_text("@dmerrsqlstate"), "23505") << status();
    // PostgreSQL answers COMMIT in a failed transaction with the tag ROLLBACK and no error, so the
    // driver has to notice that and report a failure itself.
    EXPECT_NE(sm_qplcall("keep"), 0);
    EXPECT_EQ(global_text("@dmerrsqlstate"), "25P02") << status();
    Oracle oracle(test_db());
    // to_regclass gives null for an unknown name where a plain select would raise an error.
    // Creating a table is transactional, so it was undone too.
    EXPECT_EQ(oracle.one("select to_regclass('once') is null"), "t");
}

TEST_F(PgDriver, ALostConnectionIsSaidPlainlyAndLosesNoCommittedRow)
{
    // Row 1 is committed and row 2 is left pending, so the break shows which of them survives.
    module("proc make()\n"
           "dbms sql create table kept (k int)\n"
           "dbms sql insert into kept values (1)\n"
           "dbms commit\n"
           "dbms sql insert into kept values (2)\n"
           "return @dmretcode\n"
           "proc after()\n"
           "dbms sql insert into kept values (3)\n"
           "return @dmretcode\n"
           "proc again()\n"
           "dbms close connection c1\n"
           "dbms declare c1 connection for database '" +
           test_db() +
           "'\n"
           "dbms sql insert into kept values (4)\n"
           "dbms commit\n"
           "return @dmretcode\n");
    ASSERT_EQ(sm_qplcall("make"), 0) << status();
    Oracle oracle(test_db());
    // The Oracle ends the driver's session from outside. The count of 1 also shows that no other
    // 'korv' session was open.
    ASSERT_EQ(oracle.one("select count(pg_terminate_backend(pid)) from pg_stat_activity where "
                         "application_name = 'korv'"),
              "1");
    EXPECT_NE(sm_qplcall("after"), 0);
    std::string text = global_text("@dmengerrmsg");
    EXPECT_NE(text.find("terminating connection"), std::string::npos) << status();
    // Either the server's own shutdown code or the one for a broken connection may come through,
    // depending on how the loss is noticed.
    EXPECT_TRUE(global_text("@dmerrsqlstate") == "57P01" || global_text("@dmerrsqlstate") == "08006") << status();
    /* a second statement on the dead connection says it is lost */
    EXPECT_NE(sm_qplcall("after"), 0);
    EXPECT_NE(global_text("@dmengerrmsg").find("connection to the server was lost"), std::string::npos) << status();
    // Row 2 was rolled back when its session ended, and both attempts at row 3 failed.
    EXPECT_EQ(oracle.one("select string_agg(k::text, ',') from kept"), "1");
    // The dead connection still holds the name c1, so it is closed before the same name is
    // declared again.
    ASSERT_EQ(sm_qplcall("again"), 0) << status();
    EXPECT_EQ(oracle.one("select string_agg(k::text, ',' order by k) from kept"), "1,4");
}

TEST_F(PgDriver, AnInterruptCancelsTheRunningStatement)
{
    module("proc slow()\n"
           "dbms sql select pg_sleep(60)\n"
           "return @dmretcode\n"
           "proc next()\n"
           "dbms rollback\n"
           "dbms sql select 1\n"
           "return @dmretcode\n");
    /* the engine ends on an interrupt outside a statement: the test's
       own handler stands in for it */
    struct sigaction quiet {}, old {};
    // With SIGINT ignored, a signal that arrives outside the statement does not end the test
    // program.
    quiet.sa_handler = SIG_IGN;
    sigaction(SIGINT, &quiet, &old);
    // The 700 ms let the statement start first. A signal sent too early would be ignored and the
    // full minute would pass.
    std::thread user([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        ::kill(::getpid(), SIGINT);
    });
    int rc = sm_qplcall("slow");
    user.join();
    /* the server ended the minute's sleep: cancelled, not finished */
    EXPECT_NE(rc, 0);
    EXPECT_EQ(global_text("@dmerrsqlstate"), "57014") << status();
    // The cancelled statement has failed its transaction, so next rolls back before its select.
    // The select succeeding shows the connection outlived the cancel.
    EXPECT_EQ(sm_qplcall("next"), 0) << status();
    struct sigaction now {};
    // One call puts the old handling back and reports what was in force. Anything but SIG_IGN
    // means the driver left its own handler behind.
    sigaction(SIGINT, &old, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the driver gave the interrupt back";
}

TEST_F(PgDriver, TheTerminalsInterruptKeyCancelsTheRunningStatement)
{
    module("proc slow()\n"
           "dbms sql select pg_sleep(60)\n"
           "return @dmretcode\n");
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Expectations that fail in a child process do not reach the parent's test result, so the
    // child sends its findings as text through this pipe.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The child inherits the open connection c1. The parent leaves it alone while the child uses
    // it, and the child leaves through _exit, so neither TearDown nor destructors run twice.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        /* the engine: its own terminal, read raw, the interrupt key a key */
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, STDIN_FILENO);
        struct termios t {};
        ::tcgetattr(STDIN_FILENO, &t);
        // With ISIG off the terminal passes the interrupt key on as a plain byte and raises no
        // signal, so a cancel depends on what the driver does while it waits.
        t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
        int rc = sm_qplcall("slow");
        std::string said = global_text("@dmerrsqlstate");
        ::tcgetattr(STDIN_FILENO, &t);
        // The terminal mode is read again after the call, since the driver must leave ISIG off as
        // it found it.
        said += (t.c_lflag & ISIG) ? " isig" : " raw";
        said += rc != 0 ? " failed" : " ran";
        if (::write(report[1], said.data(), said.size()) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(slave);
    ::close(report[1]);
    /* the key is pressed while the server sleeps */
    Oracle oracle(test_db());
    std::string running;
    for (int i = 0; i < 300 && running != "1"; ++i) {
        // The key must not come before the statement, so this waits up to 300 times 100 ms, thirty
        // seconds. The backslash makes the underscore literal in LIKE, and this query starts with
        // "select count", so it does not match itself.
        running = oracle.one("select count(*) from pg_stat_activity where state = 'active' and query like "
                             "'select pg\\_sleep%'");
        if (running != "1")
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(running, "1");
    // Byte 3 is Ctrl-C, the usual interrupt character of a new terminal.
    ASSERT_EQ(::write(master, "\x03", 1), 1);
    char buffer[64] = {};
    // The parent has closed its copy of the write end, so a child that dies without writing ends
    // this read with 0 instead of blocking it.
    ssize_t n = ::read(report[0], buffer, sizeof buffer - 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(report[0]);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    /* cancelled by the server, the terminal raw again */
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "57014 raw failed");
}

} // namespace
