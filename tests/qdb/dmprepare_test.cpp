/* Prepared transactions through the manager's statements: PREPARE_COMMIT
 * with a name, then COMMIT or ROLLBACK of that name, in the same run,
 * after the connection was closed, and after the process that prepared
 * (and the one that opened it next) was killed; what a prepared database
 * refuses meanwhile. */
/* Not on Windows: the killed runs are forked copies of the test. */
#ifndef _WIN32
#include "dmdriver_fixture.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "korv/model.h"
#include "qdbdriver.h"
#include "screen_builder.h"

namespace {

class DmPrepare : public DmDriverTest {
  protected:
    /* The values of column a of t, in order, read through a new
     * connection that is closed again. */
    std::vector<std::string> values(const std::string &path)
    {
        connect("rd", path);
        ScreenBuilder sb;
        sb.widget(1, 0, 6, "A", 6);
        model().current_screen = sb.screen();
        std::vector<std::string> out;
        EXPECT_EQ(dm_dbms_noexp("WITH CONNECTION rd SQL SELECT a FROM t ORDER BY a"), 0) << retcode();
        char buffer[64];
        for (int occ = 1; occ <= 6; ++occ) {
            buffer[0] = '\0';
            sm_i_getfield(buffer, "A", occ);
            if (buffer[0])
                out.push_back(buffer);
        }
        model().current_screen = nullptr;
        EXPECT_EQ(dm_dbms("CLOSE CONNECTION rd"), 0) << retcode();
        return out;
    }

    /* t holds 1, committed; then 2 inserted and 1 deleted, prepared as g1. */
    std::string prepare_g1(const char *conn)
    {
        std::string path = new_database();
        connect(conn, path);
        EXPECT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
        EXPECT_EQ(sql("INSERT INTO t VALUES (1)"), 0) << retcode();
        EXPECT_EQ(dm_dbms("COMMIT"), 0) << retcode();
        EXPECT_EQ(sql("INSERT INTO t VALUES (2)"), 0) << retcode();
        EXPECT_EQ(sql("DELETE FROM t WHERE a = 1"), 0) << retcode();
        EXPECT_EQ(dm_dbms("PREPARE_COMMIT g1"), 0) << retcode();
        return path;
    }

    /* Runs `body` in a forked copy that is then killed with SIGKILL. */
    template <class F> void killed_run(F body)
    {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            body();
            ::raise(SIGKILL);
            ::_exit(7);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }

    std::string engine_error() { return global_text("@dmengerrcode"); }
};

/* How the prepared transaction reaches its end: in the run that prepared
 * it, after its connection was closed, after that run was killed, and
 * after the run that opened it next was killed too. */
enum Way { SAME_RUN, CLOSED, KILLED, KILLED_TWICE };

struct Case {
    Way way;
    bool commit;
};

class DmPrepareEnds : public DmPrepare, public ::testing::WithParamInterface<Case> {};

TEST_P(DmPrepareEnds, ThePreparedWorkIsHeldThenCommittedOrUndoneForGood)
{
    const Case c = GetParam();
    std::string path = dir + "/app.db";
    if (c.way == KILLED || c.way == KILLED_TWICE) {
        killed_run([&] { prepare_g1("c1"); });
        ASSERT_FALSE(HasFatalFailure());
        if (c.way == KILLED_TWICE) {
            killed_run([&] { connect("c1", path); });
            ASSERT_FALSE(HasFatalFailure());
        }
        connect("c1", path);
    } else {
        ASSERT_EQ(prepare_g1("c1"), path);
        if (c.way == CLOSED) {
            ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0) << retcode();
            connect("c1", path);
        }
    }
    /* held: no statement, no plain commit or rollback, no other name */
    EXPECT_EQ(sql("INSERT INTO t VALUES (3)"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_PREPARED));
    EXPECT_EQ(sql("SELECT a FROM t"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_PREPARED));
    EXPECT_EQ(dm_dbms("COMMIT"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_PREPARED));
    EXPECT_EQ(dm_dbms("ROLLBACK"), -1);
    EXPECT_EQ(dm_dbms("COMMIT g2"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_NO_PREPARED));
    EXPECT_EQ(dm_dbms("PREPARE_COMMIT g3"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_PREPARED));

    ASSERT_EQ(dm_dbms(c.commit ? "COMMIT g1" : "ROLLBACK g1"), 0) << retcode();
    std::vector<std::string> after = c.commit ? std::vector<std::string>{"2"} : std::vector<std::string>{"1"};
    /* the database takes work again, and the outcome holds */
    EXPECT_EQ(values(path), after);
    EXPECT_EQ(sql("INSERT INTO t VALUES (3)"), 0) << retcode();
    ASSERT_EQ(dm_dbms("COMMIT"), 0) << retcode();
    EXPECT_EQ(dm_dbms(c.commit ? "COMMIT g1" : "ROLLBACK g1"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_NO_PREPARED));
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0) << retcode();
    after.push_back("3");
    EXPECT_EQ(values(path), after);
}

INSTANTIATE_TEST_SUITE_P(Ways, DmPrepareEnds,
                         ::testing::Values(Case{SAME_RUN, true}, Case{SAME_RUN, false}, Case{CLOSED, true},
                                           Case{CLOSED, false}, Case{KILLED, true}, Case{KILLED, false},
                                           Case{KILLED_TWICE, true}, Case{KILLED_TWICE, false}));

/* A name is needed, of at most 30 characters; a database without changes
 * prepares too, and a second connection to the same file sees it held. */
TEST_F(DmPrepare, NamesAndASecondConnection)
{
    std::string path = new_database();
    connect("c1", path);
    ASSERT_EQ(sql("CREATE TABLE t (a INT)"), 0) << retcode();
    ASSERT_EQ(dm_dbms("COMMIT"), 0) << retcode();
    EXPECT_EQ(dm_dbms("PREPARE_COMMIT"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_NO_PREPARED));
    std::string name30(30, 'n');
    ASSERT_EQ(dm_dbms(("PREPARE_COMMIT " + name30).c_str()), 0) << retcode();
    connect("c2", path);
    EXPECT_EQ(dm_dbms_noexp("WITH CONNECTION c2 SQL INSERT INTO t VALUES (5)"), -1);
    EXPECT_EQ(engine_error(), std::to_string(QDB_ERR_PREPARED));
    EXPECT_EQ(dm_dbms(("WITH CONNECTION c2 COMMIT " + name30).c_str()), 0) << retcode();
    EXPECT_EQ(dm_dbms_noexp("WITH CONNECTION c1 SQL INSERT INTO t VALUES (6)"), 0) << retcode();
    EXPECT_EQ(dm_dbms("WITH CONNECTION c1 COMMIT"), 0) << retcode();
    EXPECT_EQ(values(path), std::vector<std::string>{"6"});
}

} // namespace
#endif
