/*
 * pool_test.cpp - connections, logon and the connection pool.
 */
#include "dm_fixture.h"
#include "stmtstate.h"

namespace {
// Checks, against a mock driver, how connections are declared, logged on, closed, parked and
// reused, and how cursor numbers are given out. SetUp provides the engine that dm_current() then
// returns. declare() plays a whole declaration: it creates the connection, gives it options, looks
// for a parked match and logs on only if there is none. The tests then compare the requests the
// driver received with the engine's connection list, counts and flags. A test that holds several
// logons at once calls allow_many() before the second one.
class PoolTest : public DmTest {
  protected:
    void SetUp() override
    {
        DmTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its engine.
        ASSERT_EQ(engine("e1", 0), 0);
    }
    /* A declaration that looks for a parked connection first. */
    static DM_CONNECTION *declare(const char *name, const char *database)
    {
        // Creation must succeed before cur_conn is read, because the new connection is picked up
        // from there.
        if (dm_connection_create_unique(name) != 0)
            return nullptr;
        DM_CONNECTION *c = dm_current()->cur_conn;
        c->opt_values = static_cast<char **>(sm_fmalloc(DM_OPT_COUNT * sizeof(char *)));
        // A null entry means the option was not given, which matching tells apart from a present
        // text, so all entries are cleared before one is set.
        std::memset(c->opt_values, 0, DM_OPT_COUNT * sizeof(char *));
        c->opt_values[DM_OPT_DATABASE] = sm_strdup(database);
        // The options must be in place by now, since they decide the match. On a hit the caller
        // gets the parked connection and not c, so tests go on with the returned pointer.
        if (DM_CONNECTION *parked = dm_connection_pool_take(c))
            return parked;
        if (dm_logon("", "") != 0)
            return nullptr;
        // The flag and the count change only after a successful logon; a refused one returns above
        // and leaves both as they were.
        c->flags |= DM_CONN_LOGGED_ON;
        ++dm_current()->logged_on_count;
        return c;
    }
    /* Several logons at once, each with its default cursor. */
    static void allow_many()
    {
        dm_current()->features |= DM_FEAT_MULTI_LOGON;
        // At 0 just one cursor may exist, which the first logon's default cursor would use up.
        dm_current()->max_cursors = 10;
    }
    static int parked_count()
    {
        int n = 0;
        // Parked connections stay linked in the engine's list, so the flag is counted there and
        // checked independently of the pool's own counter.
        for (DM_CONNECTION *c = dm_current()->conn_list; c; c = c->next)
            n += (c->flags & DM_CONN_POOLED) ? 1 : 0;
        return n;
    }
};

TEST_F(PoolTest, LogonPassesUserAndPasswordAsSeparateWords)
{
    allow_many();
    ASSERT_EQ(dm_connection_create("c1"), 0);
    EXPECT_EQ(dm_logon("ann smith", "pa ss,word"), 0);
    // The blank and the comma inside the texts show that neither is split: exactly two words must
    // arrive.
    std::vector<std::string> words = {"ann smith", "pa ss,word"};
    EXPECT_EQ(driver().calls_of(DM_REQ_LOGON).at(0).argv, words);
    EXPECT_NE(dm_current()->cur_conn->default_cursor, nullptr);
}

TEST_F(PoolTest, SecondLogonNeedsTheFeature)
{
    ASSERT_NE(logged_on("c1"), nullptr);
    ASSERT_EQ(dm_connection_create("c2"), 0);
    // The refusal leaves c2 usable: the same logon succeeds below once the feature is on, with no
    // new declaration.
    EXPECT_EQ(dm_logon("", ""), DM_ALREADY_ON);
    allow_many();
    EXPECT_EQ(dm_logon("", ""), 0);
}

TEST_F(PoolTest, CreationLinkingAndLookup)
{
    DM_ENGINE *e = dm_current();
    // An empty name is stored as "default_conn", and the lookup of "" further down finds the same
    // connection.
    ASSERT_EQ(dm_connection_create(""), 0);
    EXPECT_STREQ(e->cur_conn->name, "default_conn");
    EXPECT_EQ(e->default_conn, e->cur_conn);
    EXPECT_EQ(e->cur_conn->timeout, -1);
    ASSERT_EQ(dm_connection_create("c2"), 0);
    EXPECT_EQ(e->conn_count, 2);
    EXPECT_EQ(dm_connection_create_unique("c2"), DM_ALREADY_ON);
    DM_CONNECTION *first = dm_connection_find("default_conn");
    // After the lookup the first connection is current, although c2 was created later, so creation
    // order alone does not tell which one is current.
    EXPECT_EQ(e->cur_conn, first);
    EXPECT_EQ(dm_connection_find(""), first);
    EXPECT_EQ(dm_is_connection("c2"), 1);
    EXPECT_EQ(dm_is_connection("c9"), 0);
    EXPECT_EQ(dm_connection_close("c9"), DM_BAD_ARGS);
}

TEST_F(PoolTest, PoolOfTwoKeepsTwoAndLogsOffTheFirstClosed)
{
    allow_many();
    EXPECT_EQ(dm_set_conn_pool_size(2), 2);
    DM_CONNECTION *a = declare("a", "db");
    ASSERT_NE(declare("b", "db"), nullptr);
    ASSERT_NE(declare("c", "db"), nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dm_connection_close("a"), 0);
    EXPECT_EQ(dm_connection_close("b"), 0);
    EXPECT_EQ(parked_count(), 2);
    EXPECT_EQ(driver().count(DM_REQ_LOGOFF), 0);
    // The pool is full with a and b. Closing c parks it too and pushes out a, the one closed
    // first: three park requests, one logoff, still two parked.
    EXPECT_EQ(dm_connection_close("c"), 0);
    EXPECT_EQ(parked_count(), 2);
    ASSERT_EQ(driver().count(DM_REQ_LOGOFF), 1);
    // substr(10) skips the first ten characters of the recorded connection name; what remains must
    // be exactly "_a".
    EXPECT_EQ(driver().calls_of(DM_REQ_LOGOFF).at(0).conn.substr(10), "_a");
    EXPECT_EQ(driver().count(DM_REQ_POOL_PARK), 3);
    /* Closing a connection does not make a parked one current. */
    EXPECT_EQ(dm_current()->cur_conn, nullptr);
}

TEST_F(PoolTest, ReuseNeedsIdenticalOptions)
{
    allow_many();
    dm_set_conn_pool_size(2);
    ASSERT_NE(declare("a", "sales"), nullptr);
    ASSERT_EQ(dm_connection_close("a"), 0);
    EXPECT_EQ(driver().count(DM_REQ_LOGON), 1);
    DM_CONNECTION *other = declare("b", "stock");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(driver().count(DM_REQ_LOGON), 2);
    // Same database as the parked a, so no third logon is sent. The reused connection takes the
    // new name c, becomes current and loses its parked flag.
    DM_CONNECTION *same = declare("c", "sales");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(driver().count(DM_REQ_LOGON), 2);
    EXPECT_STREQ(same->name, "c");
    EXPECT_EQ(dm_current()->cur_conn, same);
    EXPECT_EQ(same->flags & DM_CONN_POOLED, 0u);
    EXPECT_EQ(dm_pool().parked, 0);
}

TEST_F(PoolTest, MissingAndPresentTextsDiffer)
{
    allow_many();
    dm_set_conn_pool_size(1);
    DM_CONNECTION *a = declare("a", "db");
    ASSERT_NE(a, nullptr);
    // Set before the close, so the parked connection carries a USER while b's entry stays null.
    a->opt_values[DM_OPT_USER] = sm_strdup("ann");
    ASSERT_EQ(dm_connection_close("a"), 0);
    ASSERT_NE(declare("b", "db"), nullptr); /* no USER: no reuse */
    EXPECT_EQ(driver().count(DM_REQ_LOGON), 2);
}

TEST_F(PoolTest, SizeZeroLogsEveryParkedConnectionOff)
{
    allow_many();
    dm_set_conn_pool_size(3);
    ASSERT_NE(declare("a", "db"), nullptr);
    ASSERT_NE(declare("b", "db"), nullptr);
    dm_connection_close("a");
    dm_connection_close("b");
    // A negative size only asks: it returns the 3 in force and both connections stay parked.
    EXPECT_EQ(dm_set_conn_pool_size(-1), 3);
    EXPECT_EQ(parked_count(), 2);
    // Size 0 empties the pool at once; conn_count falling to 0 shows that the connections are also
    // unlinked, not just logged off.
    EXPECT_EQ(dm_set_conn_pool_size(0), 0);
    EXPECT_EQ(parked_count(), 0);
    EXPECT_EQ(driver().count(DM_REQ_LOGOFF), 2);
    EXPECT_EQ(dm_current()->conn_count, 0);
}

TEST_F(PoolTest, ParkedConnectionsWorkIsRolledBack)
{
    dm_set_conn_pool_size(1);
    ASSERT_NE(declare("a", "db"), nullptr);
    ASSERT_EQ(dm_connection_close("a"), 0);
    std::vector<int> tail = driver().requests();
    // Guards the index below, as size() - 2 would wrap around with fewer than two requests.
    ASSERT_GE(tail.size(), 2u);
    // The rollback has to come before the parking, or the next user of the connection would
    // inherit uncommitted work.
    EXPECT_EQ(tail[tail.size() - 2], DM_REQ_ROLLBACK);
    EXPECT_EQ(tail.back(), DM_REQ_POOL_PARK);
}

TEST_F(PoolTest, FailedRollbackLogsOffInsteadOfParking)
{
    dm_set_conn_pool_size(1);
    ASSERT_NE(declare("a", "db"), nullptr);
    driver().standing[DM_REQ_ROLLBACK] = -1;
    // The close itself still reports success; only the parking is given up, because the
    // connection's work could not be undone.
    ASSERT_EQ(dm_connection_close("a"), 0);
    EXPECT_EQ(parked_count(), 0);
    EXPECT_EQ(driver().count(DM_REQ_LOGOFF), 1);
}

TEST_F(PoolTest, AutocommitNeedsNoRollback)
{
    dm_set_conn_pool_size(1);
    // Under autocommit no work is left open, so the connection is parked without the rollback
    // request.
    dm_current()->autocommit = 1;
    ASSERT_NE(declare("a", "db"), nullptr);
    ASSERT_EQ(dm_connection_close("a"), 0);
    EXPECT_EQ(driver().count(DM_REQ_ROLLBACK), 0);
    EXPECT_EQ(parked_count(), 1);
}

TEST_F(PoolTest, CloseRefusedWhileATransactionIsDeclared)
{
    ASSERT_NE(declare("a", "db"), nullptr);
    DM_TRANSACTION t{};
    dm_current()->tran_list = &t;
    EXPECT_EQ(dm_connection_close("a"), DM_TRAN_PEND);
    EXPECT_EQ(dm_connection_close_all(), DM_TRAN_PEND);
    EXPECT_TRUE(dm_is_connection("a"));
    // t lives on this function's stack, so the engine must let go of it before the test ends. It
    // also lifts the refusal for the close that follows.
    dm_current()->tran_list = nullptr;
    EXPECT_EQ(dm_connection_close_all(), 0);
    EXPECT_FALSE(dm_is_connection("a"));
}

TEST_F(PoolTest, CloseNotifiesTheTransactionManager)
{
    // The lambda captures nothing and so can reach only a static, which is set to 0 for each run.
    static int events;
    events = 0;
    dm_cells().tm_notify = [](int event, int, int, int, int) {
        events += event;
        return 0;
    };
    ASSERT_NE(declare("a", "db"), nullptr);
    ASSERT_EQ(dm_connection_close("a"), 0);
    // The event codes are summed, so a second notification with a non-zero code would show here as
    // well.
    EXPECT_EQ(events, DM_NOTIFY_CONN_CLOSED);
}

TEST_F(PoolTest, NativeHandle)
{
    // Static because its address is handed to the engine from a lambda without captures.
    static long handle = 0x5eed;
    driver().actions[DM_REQ_CONN_HANDLE] = [](DM_ENGINE *e) {
        e->arg_ptr = &handle;
        e->arg_index = sizeof handle;
        return 0;
    };
    ASSERT_NE(declare("a", "db"), nullptr);
    long out = 0;
    EXPECT_EQ(dm_get_db_conn_handle("a", nullptr, sizeof out), -1);
    EXPECT_EQ(dm_get_db_conn_handle("zz", &out, sizeof out), -2);
    /* A size other than the handle's (long has 4 bytes on Windows). */
    EXPECT_EQ(dm_get_db_conn_handle("a", &out, sizeof out / 2), -4);
    // The failed calls above must not have written to the caller's variable.
    EXPECT_EQ(out, 0);
    EXPECT_EQ(dm_get_db_handle("a", &out, sizeof out), 0);
    EXPECT_EQ(out, 0x5eed);
}

TEST_F(PoolTest, CursorsAreNumberedAndLimited)
{
    DM_ENGINE *e = dm_current();
    ASSERT_NE(declare("a", "db"), nullptr);
    EXPECT_EQ(e->cur_conn->default_cursor->number, 0);
    EXPECT_STREQ(e->cur_conn->default_cursor->name, "");
    /* max_cursors 0: one cursor in all. */
    EXPECT_EQ(dm_cursor_create("c1"), DM_MANY_CURSORS);
    e->max_cursors = 2;
    EXPECT_EQ(dm_cursor_create("c1"), 0);
    EXPECT_EQ(e->cur_cursor->number, 1);
    EXPECT_EQ(dm_cursor_find("c1"), e->cur_cursor);
    // The limit of 2 covers the named cursors 1 and 2; with the default cursor at number 0 that
    // makes three, and c3 is refused.
    EXPECT_EQ(dm_cursor_create("c2"), 0);
    EXPECT_EQ(e->cursor_count, 3);
    EXPECT_EQ(dm_cursor_create("c3"), DM_MANY_CURSORS);
    dm_connection_close("a");
    EXPECT_EQ(e->cursor_count, 0);
    // Each number must be released with its cursor, or later connections would find fewer free
    // ones.
    for (unsigned char byte : e->cursor_numbers)
        EXPECT_EQ(byte, 0);
}
/* Named cursors fall back to number 0 once 1 to the limit are taken. */
TEST_F(PoolTest, ANamedCursorTakesNumberZeroLast)
{
    DM_ENGINE *e = dm_current();
    ASSERT_NE(declare("a", "db"), nullptr);
    e->max_cursors = 2;
    ASSERT_EQ(dm_cursor_create("c1"), 0);
    ASSERT_EQ(dm_cursor_create("c2"), 0);
    // The default cursor's stored name is empty, but it is closed by this name, which frees number
    // 0 while 1 and 2 stay taken.
    ASSERT_EQ(dm_cursor_close("default_cursor"), 0);
    EXPECT_EQ(e->cur_conn->default_cursor, nullptr);
    ASSERT_EQ(dm_cursor_create("c3"), 0);
    EXPECT_EQ(e->cur_cursor->number, 0);
    // Numbers 0, 1 and 2 are now all in use.
    EXPECT_EQ(dm_cursor_create("c4"), DM_MANY_CURSORS);
    dm_connection_close("a");
}
} // namespace
