/*
 * engine_test.cpp - registration, lookup and close-down of engines.
 */
#include "dm_fixture.h"

namespace {
using EngineTest = DmTest;

// Each bad argument is refused on its own: null name, null driver, tab, blank, and a case mode of
// 4.
TEST_F(EngineTest, RegistrationRefusesBadNamesAndDuplicates)
{
    EXPECT_EQ(dm_init(nullptr, mock_driver_fn(0), 0, ""), DM_BAD_ARGS);
    EXPECT_EQ(dm_init("a", nullptr, 0, ""), DM_BAD_ARGS);
    EXPECT_EQ(dm_init("has\ttab", mock_driver_fn(0), 0, ""), DM_BAD_ARGS);
    EXPECT_EQ(dm_init("has blank", mock_driver_fn(0), 0, ""), DM_BAD_ARGS);
    EXPECT_EQ(dm_init("e", mock_driver_fn(0), 4, ""), DM_BAD_ARGS); /* case mode 4 */
    EXPECT_EQ(dm_engine_find("has\ttab"), nullptr);
    // The refusals come before the driver is called, so it has seen no INIT.
    EXPECT_EQ(driver(0).count(DM_REQ_INIT), 0);

    ASSERT_EQ(engine("e1", 0), 0);
    EXPECT_EQ(engine("e1", 1), DM_ALREADY_INIT);      /* same name */
    EXPECT_EQ(dm_init("e2", mock_driver_fn(0), 0, ""), DM_ALREADY_INIT); /* same driver */
    EXPECT_EQ(dm_engine_find("e2"), nullptr);
}

TEST_F(EngineTest, FailedInitialisationLeavesTheListUnchanged)
{
    ASSERT_EQ(engine("e1", 0), 0);
    driver(1).standing[DM_REQ_INIT] = -1;
    EXPECT_EQ(engine("e2", 1), DM_ABORTED);
    // e1 is still the head and has no successor, which shows that the failed e2 was taken out of
    // the list again.
    EXPECT_EQ(dm_core().engines, dm_engine_find("e1"));
    EXPECT_EQ(dm_core().engines->next, nullptr);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    /* A driver's own message number is passed through. */
    driver(2).standing[DM_REQ_INIT] = DM_INIT_ERROR;
    EXPECT_EQ(engine("e3", 2), DM_INIT_ERROR);
    EXPECT_FALSE(dm_is_engine("e3"));
}

TEST_F(EngineTest, FirstEngineBecomesCurrentAndThePreviousIsRestored)
{
    ASSERT_EQ(engine("e1", 0), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    /* During initialisation the new engine is current. */
    std::string seen;
    // The action runs inside the INIT request, so the name it notes is that of the engine being
    // registered.
    driver(1).actions[DM_REQ_INIT] = [&](DM_ENGINE *e) {
        seen = e->name;
        return 0;
    };
    ASSERT_EQ(engine("e2", 1), 0);
    EXPECT_EQ(seen, "e2");
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    /* ... and also after a failed one. */
    driver(2).standing[DM_REQ_INIT] = -1;
    EXPECT_NE(engine("e3", 2), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    // An empty name finds the current engine, as a null one does.
    EXPECT_EQ(dm_engine_find(""), dm_current());
}

// Checks what a new engine holds when its driver sets nothing but the area size.
TEST_F(EngineTest, DefaultsFlagsAndArguments)
{
    // The size becomes known only during INIT, so the area found below must have been allocated
    // after that request.
    driver(0).actions[DM_REQ_INIT] = [](DM_ENGINE *e) {
        e->engine_area_size = 16;
        return 0;
    };
    // 0x23 gives case mode 3 and is kept whole in init_flags; 0x02 further down gives case mode 2
    // but leaves init_flags 0.
    ASSERT_EQ(dm_init("e1", mock_driver_fn(0), 0x23, "a,b c"), 0);
    DM_ENGINE *e = dm_engine_find("e1");
    EXPECT_EQ(e->init_flags, 0x23);
    EXPECT_EQ(e->case_mode, 3);
    EXPECT_NE(e->engine_area, nullptr);
    EXPECT_STREQ(e->null_text, "NULL");
    EXPECT_STREQ(e->is_null_text, " is NULL ");
    EXPECT_EQ(e->bind_marker, ':');
    EXPECT_STREQ(e->err_sqlstate, "00000");
    // Capabilities start switched on; a driver clears what it lacks.
    EXPECT_EQ(e->capabilities[15], 0xff);
    std::vector<std::string> words = {"a", "b", "c"};
    EXPECT_EQ(driver(0).calls_of(DM_REQ_INIT).at(0).argv, words);

    ASSERT_EQ(dm_init("e2", mock_driver_fn(1), 0x02, ""), 0);
    EXPECT_EQ(dm_engine_find("e2")->init_flags, 0);
    EXPECT_EQ(dm_engine_find("e2")->case_mode, 2);
}

TEST_F(EngineTest, ResetByNameAndAll)
{
    ASSERT_EQ(engine("e1", 0), 0);
    ASSERT_EQ(engine("e2", 1), 0);
    ASSERT_EQ(engine("e3", 2), 0);
    EXPECT_EQ(dm_reset("nosuch"), -1);
    // New engines go to the head of the list, and the failed reset of an unknown name changed
    // nothing.
    EXPECT_EQ(dm_core().engines, dm_engine_find("e3"));
    /* Resetting the current engine makes the newest remaining one current. */
    EXPECT_EQ(dm_reset("e1"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_CLOSE_ENGINE), 1);
    EXPECT_EQ(dm_current(), dm_engine_find("e3"));
    // An empty name resets all the engines, unlike in dm_engine_find, where it means the current
    // one.
    EXPECT_EQ(dm_reset(""), 0);
    EXPECT_EQ(dm_current(), nullptr);
    EXPECT_EQ(dm_core().engines, nullptr);
    EXPECT_EQ(driver(2).count(DM_REQ_CLOSE_ENGINE), 1);
}

TEST_F(EngineTest, ResetRefusesWhileTransactionsAreDeclaredButCloseDownClosesAll)
{
    ASSERT_EQ(engine("e1", 0), 0);
    ASSERT_NE(logged_on("c1"), nullptr);
    DM_ENGINE *e = dm_current();
    // The transaction is hung straight into the engine's list: a non-empty tran_list is enough for
    // dm_reset to refuse. The driver must not be asked to close in that case.
    auto *t = static_cast<DM_TRANSACTION *>(sm_fmalloc(sizeof(DM_TRANSACTION)));
    std::memset(t, 0, sizeof *t);
    t->engine = e;
    e->tran_list = t;
    EXPECT_EQ(dm_reset("e1"), DM_TRAN_PEND);
    EXPECT_EQ(dm_engine_find("e1"), e);
    EXPECT_EQ(driver(0).count(DM_REQ_CLOSE_ENGINE), 0);
    /* Close-down through the database hook: the connection is logged off. */
    EXPECT_EQ(dm_statement_hook(DM_HOOK_CLOSEDOWN, 0, nullptr), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_LOGOFF), 1);
    EXPECT_EQ(dm_core().engines, nullptr);
}

TEST_F(EngineTest, ResetClosesConnectionsThatAreNotLoggedOn)
{
    ASSERT_EQ(engine("e1", 0), 0);
    ASSERT_EQ(dm_connection_create("idle"), 0);
    ASSERT_NE(logged_on("c1"), nullptr);
    EXPECT_EQ(dm_reset("e1"), 0);
    // Two connections but a single LOGOFF: the idle one is removed without asking the driver.
    EXPECT_EQ(driver(0).count(DM_REQ_LOGOFF), 1);
    EXPECT_EQ(dm_connection_find("idle"), nullptr);
}

// The hook's answer depends on its kind: 7 is accepted, 25 and 28 answer -1 here, and 99 is
// reported as unknown.
TEST_F(EngineTest, HookKinds)
{
    EXPECT_EQ(dm_statement_hook(7, 0, nullptr), 0);
    EXPECT_EQ(dm_statement_hook(25, 0, nullptr), -1);
    EXPECT_EQ(dm_statement_hook(28, 0, nullptr), -1);
    EXPECT_EQ(dm_statement_hook(99, 0, nullptr), DM_HOOK_UNKNOWN);
    // Kind 26 is passed on to this cell and its answer returned: 26 * 2 = 52.
    dm_cells().tm_property_query = [](int kind, void *) { return kind * 2; };
    EXPECT_EQ(dm_statement_hook(26, 0, nullptr), 52);
    EXPECT_EQ(dbi_hook(), &dm_statement_hook);
}

// The setters return the value now in force. For rows, 0 and 5000 both end as 1000 while 50 is
// kept; for fetches, -3 ends as 1000 and 7 is kept.
TEST_F(EngineTest, FetchLimitsAndTraceImport)
{
    EXPECT_EQ(dm_set_max_rows_per_fetch(0), 1000);
    EXPECT_EQ(dm_set_max_rows_per_fetch(5000), 1000);
    EXPECT_EQ(dm_set_max_rows_per_fetch(50), 50);
    EXPECT_EQ(dm_set_max_fetches(-3), 1000);
    EXPECT_EQ(dm_set_max_fetches(7), 7);
    EXPECT_EQ(dm_set_trace_import(1), 1);
    EXPECT_EQ(dm_get_trace_import(), 1);
}
} // namespace
