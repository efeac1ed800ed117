/*
 * xamonitor_test.cpp - the transaction-processing monitor library named in
 * the settings file, driven from QPL over two databases of the engine's own
 * SQL engine: commit on both, a database that cannot prepare undoing both,
 * and runs killed with SIGKILL between prepare and commit, before it, and
 * after the databases prepared without a decision, each finished by the
 * next process once it has connected the databases.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dmstate.h"
#include "korv/dm.h"
#include "korv/foundation/hookcells.h"
#include "korv/messages.h"
#include "korv/foundation/settings.h"
#include "korv/model/dataref.h"
#include "korv/model/datacells.h"
#include "korv/model/globals.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/qdb.h"
#include "korv/qpl.h"
#include "korv/qpl/modelcells.h"
#include "korv/qpl/qplscreen.h"
#include "korv/tm/tmstart.h"
#include "korv/tm/tmxa.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"


namespace {

/* The monitor's answers (its header lives with the library). */
enum { IDLE = 7, PENDING = 13, PROTOCOL = -2, FAILED = -1 };

class XaMonitor : public ::testing::Test {
  protected:
    std::string dir, a, b, log, ini;
    ScreenBuilder sb;

    void SetUp() override
    {
        const char *base = std::getenv("TMPDIR");
        dir = std::string(base && *base ? base : "/tmp") + "/xamonXXXXXX";
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        a = dir + "/a.db";
        b = dir + "/b.db";
        log = dir + "/xa.log";
        ini = dir + "/korv.ini";
        settings(log + " qdb");
    }
    void TearDown() override
    {
        dm_dbms("CLOSE_ALL_CONNECTIONS");
        dm_state_reset();
        model().current_screen = nullptr;
        settings_file_name_set(nullptr);
        std::filesystem::remove_all(dir);
    }

    void settings(const std::string &args)
    {
        std::ofstream(ini) << "[xa monitor]\nlibrary = " KORV_XAMON "\nargs = " << args << "\n";
    }

    /* The engine as start-up makes it, with the settings file, and a QPL
     * module on a screen. */
    void start(const std::string &module, bool with_settings = true)
    {
        /* the name is kept, not copied */
        settings_file_name_set(with_settings ? ini.c_str() : nullptr);
        dm_state_reset();
        model_reset();
        for (const char *cls : {"SM", "DM"})
            sm_n_msg_read(cls, std::string(cls) == "SM" ? 8 : 13, 0, KORV_MSGFILE);
        ASSERT_EQ(dm_dbi_init(), 0);
        dm_dbi_init_2();
        ASSERT_EQ(dm_init("qdb", qdb_driver, 0, ""), 0);
        /* the transaction manager's builtins (sm_xa_...) stay installed */
        static bool tm_started = false;
        if (!tm_started) {
            ASSERT_EQ(dm_dbi6_init(), 0);
            tm_started = true;
        }
        data_cells().ref_parse = calc_reference_eval;
        model().current_screen = sb.screen();
        ASSERT_EQ(qpl_screen_module_set(module.c_str()), 0);
    }

    /* Both databases, with the table acct (id, amount). */
    std::string make_databases() const
    {
        std::string out = "proc make()\n"
                          "dbms declare sys connection for database '@SYSTEM'\n";
        for (const std::string &db : {a, b})
            out += "dbms with connection sys sql create database '" + db + "'\n";
        out += "dbms close connection sys\n";
        for (const std::string &db : {a, b})
            out += "dbms declare mk connection for database '" + db + "'\n"
                   "dbms with connection mk sql create table acct (id int, amount int)\n"
                   "dbms with connection mk commit\n"
                   "dbms close connection mk\n";
        return out + "return @dmretcode\n";
    }

    std::string connect_both() const
    {
        return "dbms declare c1 connection for database '" + a + "'\n" + "dbms declare c2 connection for database '" +
               b + "'\n";
    }

    /* Moves 100 from b to a, inside a transaction of the monitor. */
    static std::string move_money(bool begin = true)
    {
        return std::string(begin ? "call sm_xa_begin()\n" : "") +
               "dbms with connection c1 sql insert into acct values (1, 100)\n"
               "dbms with connection c2 sql insert into acct values (1, -100)\n";
    }

    /* Runs the procedure in a forked copy of this process, which then
     * either ends (its exit status the procedure's answer) or, with
     * `killed`, reports the answer and waits to be killed with SIGKILL
     * from here. The answer, or -1000 when there was none. */
    int in_process(const std::string &module, const char *proc, bool killed)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return -1000;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            start(module);
            if (::testing::Test::HasFatalFailure())
                ::_exit(90);
            int answer = sm_qplcall(proc);
            if (::write(fds[1], &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer))
                ::_exit(91);
            if (!killed) {
                dm_dbms("CLOSE_ALL_CONNECTIONS");
                ::_exit(0);
            }
            for (;;)
                ::pause();
        }
        ::close(fds[1]);
        int answer = -1000;
        pollfd p{fds[0], POLLIN, 0};
        if (pid > 0 && ::poll(&p, 1, 60000) == 1 &&
            ::read(fds[0], &answer, sizeof answer) != static_cast<ssize_t>(sizeof answer))
            answer = -1000;
        ::close(fds[0]);
        if (pid <= 0)
            return -1000;
        if (killed)
            ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (killed ? !(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) : !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            return -1000;
        return answer;
    }

    /* The amounts of acct in a database, read here without the monitor. */
    std::vector<std::string> amounts(const std::string &db)
    {
        start("proc nothing()\nreturn 0\n", false);
        ScreenBuilder rows;
        rows.widget(1, 0, 8, "AMOUNT", 4);
        model().current_screen = rows.screen();
        std::vector<std::string> out;
        EXPECT_EQ(dm_dbms_noexp(("DECLARE rd CONNECTION FOR DATABASE '" + db + "'").c_str()), 0);
        EXPECT_EQ(dm_dbms_noexp("WITH CONNECTION rd SQL SELECT amount FROM acct ORDER BY amount"), 0)
            << global("@dmengerrmsg");
        for (int occ = 1; occ <= 4; ++occ) {
            char buffer[32] = "";
            if (sm_i_getfield(buffer, "AMOUNT", occ) >= 0 && buffer[0])
                out.push_back(buffer);
        }
        EXPECT_EQ(dm_dbms("CLOSE CONNECTION rd"), 0);
        model().current_screen = nullptr;
        return out;
    }

    static std::string global(const char *name)
    {
        DATA_REF ref{};
        if (!global_var_lookup(&ref, name, 1))
            return "<none>";
        return std::string(ref.text, strnlen(ref.text, ref.length));
    }

    std::uintmax_t log_size() const { return std::filesystem::file_size(log); }

    /* The next process: the databases not yet connected leave the
     * transaction pending; connected, it is finished. Answers the two
     * statuses as before * 100 + after. */
    std::string recovery() const
    {
        return "proc recover()\n"
               "if sm_xa_status() == 13\n"
               "    return 1300 + after()\n"
               "if sm_xa_status() == 7\n"
               "    return 700 + after()\n"
               "return -99\n"
               "proc after()\n" +
               connect_both() + "return sm_xa_status()\n";
    }
};

TEST_F(XaMonitor, TheMonitorCommitsBothDatabasesOrNeither)
{
    ASSERT_EQ(in_process(make_databases(), "make", false), 0);
    /* both prepare and commit; then a rollback undoes the next move */
    std::string module = "proc both()\n" + connect_both() + move_money() +
                         "if sm_xa_commit() != 0\n"
                         "    return 1\n" +
                         move_money() +
                         "if sm_xa_rollback() != 0\n"
                         "    return 2\n"
                         "return sm_xa_status()\n";
    EXPECT_EQ(in_process(module, "both", false), IDLE);
    EXPECT_EQ(amounts(a), std::vector<std::string>{"100"});
    EXPECT_EQ(amounts(b), std::vector<std::string>{"-100"});
    EXPECT_EQ(log_size(), 0u);

    /* b cannot prepare (another prepared transaction holds it): a's insert
       is undone too, and the error names b */
    module = "proc half()\n" +
             connect_both() +
             "dbms with connection c2 prepare_commit other\n"
             "call sm_xa_begin()\n"
             "dbms with connection c1 sql insert into acct values (2, 5)\n"
             "if sm_xa_commit() != -1\n"
             "    return 1\n"
             "if sm_xa_err_msg() == \"\"\n"
             "    return 2\n"
             "return 0\n";
    EXPECT_EQ(in_process(module, "half", false), 0);
    /* what held b is undone here */
    start("proc nothing()\nreturn 0\n", false);
    EXPECT_EQ(dm_dbms_noexp(("DECLARE h CONNECTION FOR DATABASE '" + b + "'").c_str()), 0);
    EXPECT_EQ(dm_dbms("WITH CONNECTION h ROLLBACK other"), 0) << global("@dmengerrmsg");
    EXPECT_EQ(dm_dbms("CLOSE CONNECTION h"), 0);
    EXPECT_EQ(amounts(a), std::vector<std::string>{"100"});
    EXPECT_EQ(amounts(b), std::vector<std::string>{"-100"});
    EXPECT_EQ(log_size(), 0u);
}

/* How far the killed run got, and what the next process must make of it. */
struct KillCase {
    const char *name;
    const char *steps;       /* after the inserts */
    int statuses;            /* before * 100 + after in the next process */
    bool committed;
};

class XaMonitorKilled : public XaMonitor, public ::testing::WithParamInterface<KillCase> {};

TEST_P(XaMonitorKilled, TheNextProcessFinishesWhatTheKilledOneLeft)
{
    const KillCase &c = GetParam();
    ASSERT_EQ(in_process(make_databases(), "make", false), 0);
    std::string steps = c.steps;
    bool by_hand = steps == "prepared";
    /* prepared by hand, outside the monitor, under a name its log says
       was about to prepare */
    if (by_hand) {
        std::ofstream(log) << "W\tg7\t" << a << "\t" << b << "\n";
        steps = "dbms with connection c1 prepare_commit g7\n"
                "dbms with connection c2 prepare_commit g7\n";
    }
    std::string module = "proc run()\n" + connect_both() + move_money(!by_hand) + steps + "return @dmretcode\n";
    ASSERT_EQ(in_process(module, "run", true), 0) << "the killed run did not get through its steps";
    if (c.committed || by_hand) {
        EXPECT_GT(log_size(), 0u);
    }
    EXPECT_EQ(in_process(recovery(), "recover", false), c.statuses);
    std::vector<std::string> in_a = c.committed ? std::vector<std::string>{"100"} : std::vector<std::string>{};
    std::vector<std::string> in_b = c.committed ? std::vector<std::string>{"-100"} : std::vector<std::string>{};
    EXPECT_EQ(amounts(a), in_a);
    EXPECT_EQ(amounts(b), in_b);
    EXPECT_EQ(log_size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Points, XaMonitorKilled,
    ::testing::Values(
        /* the decision logged, the databases prepared and not committed */
        KillCase{"AfterTheDecision", "call sm_xa_commit_return(1)\ncall sm_xa_commit()\n", PENDING * 100 + IDLE, true},
        /* nothing prepared: each database undoes its own work */
        KillCase{"BeforeTheCommit", "", IDLE * 100 + IDLE, false},
        /* prepared without a decision: rolled back */
        KillCase{"PreparedWithoutDecision", "prepared", PENDING * 100 + IDLE, false}),
    [](const ::testing::TestParamInfo<KillCase> &info) { return std::string(info.param.name); });

/* The loader: the hook installed only for a library that accepts its
 * args; requests out of order are refused. */
TEST_F(XaMonitor, TheHookIsTheMonitorsOnlyWhenItAccepts)
{
    settings("");
    start("proc nothing()\nreturn 0\n");
    EXPECT_EQ(hook_cells().xa_hook, nullptr);
    settings(log);
    start("proc order()\n"
          "if sm_xa_commit() != -2\n"
          "    return 1\n"
          "call sm_xa_begin()\n"
          "if sm_xa_begin() != -2\n"
          "    return 2\n"
          "if sm_xa_rollback() != 0\n"
          "    return 3\n"
          "return sm_xa_status()\n");
    ASSERT_NE(hook_cells().xa_hook, nullptr);
    EXPECT_EQ(sm_qplcall("order"), IDLE);
    EXPECT_EQ(sm_xa_commit_return(5), PROTOCOL);
    EXPECT_EQ(sm_xa_commit_return(1), 0);
}

} // namespace
