/*
 * dmjoin_test.cpp - the database manager reaches installed functions
 * through the joins start-up makes: an error handler named by ONERROR
 * CALL runs with its call text as it stands, and the event hook is found.
 */
#include <gtest/gtest.h>

#include <string>

#include "celllist.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/installed.h"
#include "korv/qdb.h"

namespace {

std::string g_text;
int g_calls = 0;

extern "C" int on_db_error(const char *text)
{
    g_text = text ? text : "";
    ++g_calls;
    return 61;
}
extern "C" int on_db_event(int) { return 0; }

char error_name[] = "on_db_error";
char event_name[] = "on_db_event(i)";

TEST(DmJoin, InstalledHandlersAreFoundAndCalledWithTheirText)
{
    cell_list_fill("dm_cells()");
    FNC_ENTRY rows[] = {
        {error_name, reinterpret_cast<sm_func_t>(on_db_error), 0, 0x08, 0, 0},
        {event_name, reinterpret_cast<sm_func_t>(on_db_event), 0, 0x08, 0, 0},
    };
    int count = 2;
    sm_install(LIST_PROTO, rows, &count);
    ASSERT_EQ(dm_dbi_init(), 0);
    dm_dbi_init_2();
    ASSERT_EQ(dm_init("qdb", qdb_driver, 0, ""), 0);

    EXPECT_EQ(dm_set_onevent("on_db_event"), 0);
    EXPECT_EQ(dm_set_onevent("not_installed"), -1);
    EXPECT_EQ(dm_set_onevent(""), 0);

    EXPECT_EQ(dm_dbms("ONERROR CALL not_installed"), -1);
    ASSERT_EQ(dm_dbms("ONERROR CALL on_db_error"), 0);
    g_calls = 0;
    /* The failing statement holds a colon that expansion would eat. */
    EXPECT_EQ(dm_dbms_noexp("SQL SELECT :x FROM no_such_table"), 61);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_text.rfind("on_db_error ", 0), 0u) << g_text;
    EXPECT_NE(g_text.find("SELECT :x FROM no_such_table"), std::string::npos) << g_text;
    EXPECT_NE(g_text.find("\"qdb\""), std::string::npos) << g_text;
    EXPECT_EQ(dm_dbms("ONERROR STOP"), 0);

    dm_reset("qdb");
}

} // namespace
