/*
 * status_test.cpp - the status variables and the driver and connection
 * options.
 */
#include "dm_fixture.h"

namespace {
using StatusTest = DmTest;

TEST_F(StatusTest, ValuesShowThroughTheGlobalVariables)
{
    // Occurrences 1 and -1 address the same value here: 42 goes in through 1, -7 through -1, and
    // the later read of occurrence 1 answers -7.
    EXPECT_EQ(dm_status_var_set_int(DM_SV_ROWCOUNT, 1, 42), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "42");
    EXPECT_EQ(dm_status_var_set_int(DM_SV_ROWCOUNT, -1, -7), 0);
    EXPECT_EQ(global_text("@dmrowcount"), "-7");
    EXPECT_EQ(dm_status_var_set_str(DM_SV_RETMSG, 1, "failed"), 0);
    EXPECT_EQ(global_text("@dmretmsg"), "failed");
    EXPECT_EQ(dm_status_var_get_int(DM_SV_ROWCOUNT, 1), -7);
    // A variable stored as a number can also be read as text, so the getter has to deliver "-7"
    // and not an empty string.
    EXPECT_STREQ(dm_status_var_get_str(DM_SV_ROWCOUNT, 1), "-7");
    EXPECT_EQ(global_text("@sm_tm_initialized"), "0");
}

TEST_F(StatusTest, RangesAndCutting)
{
    // Occurrences end at 20: the write to 21 is refused, while the write to 20 further down
    // succeeds.
    EXPECT_EQ(dm_status_var_set_int(DM_SV_ROWCOUNT, 21, 1), -1);
    EXPECT_EQ(dm_status_var_set_str(DM_SV_ROWCOUNT, 0, "x"), -1);
    // The first argument is the variable's number. Both 21 and -1 lie outside the table and give
    // -1 before anything is stored.
    EXPECT_EQ(dm_status_var_set_int(21, 1, 1), -1);
    EXPECT_EQ(dm_status_var_set_int(-1, 1, 1), -1);
    EXPECT_EQ(dm_status_var_set_int(DM_SV_ROWCOUNT, 20, 5), 0);
    /* "@tm_pocc" holds one character: a longer text is cut on reading. */
    EXPECT_EQ(dm_status_var_set_str(DM_SV_TM_POCC, 1, "12345"), 0);
    EXPECT_EQ(global_text("@tm_pocc"), "1");
    EXPECT_EQ(dm_status_var_clear(DM_SV_TM_POCC), 0);
    EXPECT_EQ(global_text("@tm_pocc"), "");
    EXPECT_EQ(dm_status_var_clear(99), -1);
}

TEST_F(StatusTest, EngineCountsGrowAndNeverShrink)
{
    EXPECT_EQ(global_text("@dmengerrcode"), "<none>");
    ASSERT_EQ(engine("e1", 0), 0);
    EXPECT_EQ(global_text("@dmengerrcode", 1), "");
    EXPECT_EQ(global_text("@dmengerrcode", 2), "<none>");
    // The handler must be in place before engine() runs, because the initialization request is
    // what reads the engine's wishes. With err_max 3, occurrences 1 to 3 exist and 4 does not.
    driver(1).actions[DM_REQ_INIT] = [](DM_ENGINE *e) {
        e->err_max = 3;
        e->features |= DM_FEAT_WARN_FLAGS;
        return 0;
    };
    ASSERT_EQ(engine("e2", 1), 0);
    EXPECT_NE(global_text("@dmengerrcode", 3), "<none>");
    EXPECT_NE(global_text("@dmengerrdesc", 3), "<none>");
    EXPECT_NE(global_text("@dmengerrmsg", 3), "<none>");
    EXPECT_EQ(global_text("@dmengerrcode", 4), "<none>");
    EXPECT_NE(global_text("@dmengwarncode", 8), "<none>");
    // This engine asks for only 2. The count stays at the largest wish so far, so occurrence 3
    // must still exist afterwards.
    driver(2).actions[DM_REQ_INIT] = [](DM_ENGINE *e) {
        e->err_max = 2;
        return 0;
    };
    ASSERT_EQ(engine("e3", 2), 0);
    EXPECT_NE(global_text("@dmengerrcode", 3), "<none>");
}

TEST_F(StatusTest, StatementResetLeavesCleanSqlStates)
{
    // Three SQL states are requested so that occurrence 2 exists and can be dirtied before the
    // reset.
    driver(0).actions[DM_REQ_INIT] = [](DM_ENGINE *e) {
        e->err_state_max = 3;
        return 0;
    };
    ASSERT_EQ(engine("e1", 0), 0);
    dm_status_var_set_str(DM_SV_ERRSQLSTATE, 2, "42000");
    dm_status_var_set_int(DM_SV_ROWCOUNT, 1, 9);
    DM_ENGINE *e = dm_current();
    // The engine keeps its own copies beside the global variables; both are dirtied, since the
    // reset has to clear both.
    e->row_count = 9;
    e->err_code = 5;
    dm_stmt_status_reset();
    // Only the first state gets the success value "00000"; the further ones become empty.
    EXPECT_EQ(global_text("@dmerrsqlstate", 1), "00000");
    EXPECT_EQ(global_text("@dmerrsqlstate", 2), "");
    EXPECT_EQ(global_text("@dmrowcount"), "0");
    EXPECT_EQ(e->row_count, 0);
    EXPECT_EQ(e->err_code, 0);
    // The detail code rests at -1, unlike the error code, which rests at 0.
    EXPECT_EQ(e->err_detail, -1);
}

TEST_F(StatusTest, DriverOptions)
{
    EXPECT_EQ(dm_set_driver_option("nosuch", "opt", 1), DM_NODATABASE);
    ASSERT_EQ(engine("e1", 0), 0);
    ASSERT_EQ(engine("e2", 1), 0);
    // A driver hands an option's value back in arg_int; its return value only tells success.
    driver(1).actions[DM_REQ_DRIVER_OPT_GET] = [](DM_ENGINE *e) {
        e->arg_int = 77;
        return 0;
    };
    EXPECT_EQ(dm_set_driver_option("e2", "rows", 5), 0);
    EXPECT_EQ(driver(1).calls_of(DM_REQ_DRIVER_OPT_SET).at(0).text, "rows");
    EXPECT_EQ(driver(1).calls_of(DM_REQ_DRIVER_OPT_SET).at(0).arg_int, 5);
    EXPECT_EQ(dm_get_driver_option("e2", "rows"), 77);
    // Naming e2 selects it just for the request, so e1 is current again afterwards.
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    // An empty name means the current engine, e1. Its driver's failure comes out as DM_ABORTED,
    // not as the raw -1.
    driver(0).standing[DM_REQ_DRIVER_OPT_GET] = -1;
    EXPECT_EQ(dm_get_driver_option("", "rows"), DM_ABORTED);
}

TEST_F(StatusTest, ConnectionOptions)
{
    ASSERT_EQ(engine("e1", 0), 0);
    // With no connection logged on, the empty name has nothing to stand for.
    EXPECT_EQ(dm_set_connection_option("", "x", 1), -1);
    EXPECT_EQ(dm_get_connection_option("nosuch", "x"), -1);
    ASSERT_NE(logged_on("c1"), nullptr);
    // The answer depends on cur_conn, so the 3 expected below proves that the connection was
    // selected while the driver ran.
    driver(0).actions[DM_REQ_CONN_OPT_GET] = [](DM_ENGINE *e) {
        e->arg_int = e->cur_conn ? 3 : 0;
        return 0;
    };
    EXPECT_EQ(dm_get_connection_option("c1", "x"), 3);
    EXPECT_EQ(dm_set_connection_option("", "x", 4), 0);
    EXPECT_EQ(driver(0).calls_of(DM_REQ_CONN_OPT_SET).at(0).conn, "c1");
}
} // namespace
