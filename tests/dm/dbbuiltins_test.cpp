/*
 * dbbuiltins_test.cpp - the builtins of the database menu: ten text-file
 * slots for procedures, and the trace box that never shows a password.
 */
#include <filesystem>
#include <fstream>

#include "dbbuiltins.h"
#include "stmt_fixture.h"

namespace {

class DbBuiltins : public StmtTest {
  protected:
    std::string dir;
    void SetUp() override
    {
        StmtTest::SetUp();
        /* ctest runs the cases side by side: one directory each */
        dir = ::testing::TempDir() + "dmfiles_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        dm_qpl_files_reset();
        std::filesystem::remove_all(dir);
        StmtTest::TearDown();
    }
};

TEST_F(DbBuiltins, TenFileSlotsAndTheirErrors)
{
    std::string path = dir + "/lines.txt";
    int w = dm_qpl_fopen(path.c_str(), "w");
    ASSERT_EQ(w, 0);
    EXPECT_EQ(dm_qpl_fputs(w, "first"), 0);
    EXPECT_EQ(dm_qpl_fputs(w, std::string(300, 'x').c_str()), 0);
    EXPECT_EQ(dm_qpl_fclose(w), 0);
    struct Case {
        int got, want;
        const char *what;
    };
    const Case errors[] = {
        {dm_qpl_fclose(w), -2, "closed twice"},
        {dm_qpl_fclose(10), -1, "slot 10"},
        {dm_qpl_fclose(-1), -1, "slot -1"},
        {dm_qpl_fputs(3, "x"), -2, "free slot"},
        {dm_qpl_fputs(11, "x"), -1, "slot 11"},
        {dm_qpl_fopen((dir + "/none/x").c_str(), "r"), -1, "no such file"},
        {dm_qpl_fopen(path.c_str(), "r; rm"), -1, "no such mode"},
    };
    for (const Case &c : errors)
        EXPECT_EQ(c.got, c.want) << c.what;
    int r = dm_qpl_fopen(path.c_str(), "r");
    ASSERT_EQ(r, 0);
    EXPECT_STREQ(dm_qpl_fgetline(r), "first\n");
    EXPECT_EQ(std::string(dm_qpl_fgetline(r)), std::string(253, 'x'));
    EXPECT_EQ(std::string(dm_qpl_fgetline(r)), std::string(47, 'x') + "\n");
    EXPECT_STREQ(dm_qpl_fgetline(r), "");
    EXPECT_STREQ(dm_qpl_fgetline(7), "");
    /* the eleventh open finds no slot */
    for (int i = 1; i < 10; ++i)
        ASSERT_EQ(dm_qpl_fopen(path.c_str(), "r"), i);
    EXPECT_EQ(dm_qpl_fopen(path.c_str(), "r"), -2);
    EXPECT_EQ(dm_qpl_fclose(4), 0);
    EXPECT_EQ(dm_qpl_fopen(path.c_str(), "r"), 4);
}

TEST_F(DbBuiltins, TheTraceShowsTheStatementWithoutItsPassword)
{
    driver(0).standing[DM_REQ_LOGON] = 0;
    dm_dbms("DECLARE c9 CONNECTION FOR DATABASE 'x' USER 'u' PASSWORD 'se cr,et'");
    EXPECT_EQ(dm_trace("ONENTRY", "", 0), 0);
    EXPECT_TRUE(seen().boxes.empty());
    EXPECT_EQ(dm_trace("ONEXIT", "", 0), 0);
    ASSERT_EQ(seen().boxes.size(), 1u);
    EXPECT_NE(seen().boxes[0].find("DECLARE c9 CONNECTION"), std::string::npos) << seen().boxes[0];
    EXPECT_EQ(seen().boxes[0].find("se cr"), std::string::npos) << seen().boxes[0];
    /* nor in anything else the manager handed out */
    EXPECT_EQ(seen().all().find("se cr"), std::string::npos) << seen().all();
}

TEST_F(DbBuiltins, WithOneConnectionOpenClosingNeedsNoDialog)
{
    /* two open: which one would need the dialog */
    EXPECT_EQ(dm_handle_connect(2), -1);
    EXPECT_NE(dm_connection_lookup("c1"), nullptr);
    ASSERT_EQ(dm_dbms("WITH ENGINE e2 CLOSE_ALL_CONNECTIONS"), 0) << retcode();
    EXPECT_EQ(dm_handle_connect(4), 0);
    EXPECT_EQ(dm_current(), dm_engine_find("e1"));
    /* the one left is the application's: closing it is asked first */
    seen().boxes.clear();
    seen().box_answer = 7; /* No */
    EXPECT_EQ(dm_handle_connect(2), -1);
    EXPECT_NE(dm_connection_lookup("c1"), nullptr);
    seen().box_answer = 6; /* Yes */
    EXPECT_EQ(dm_handle_connect(2), 0);
    EXPECT_EQ(seen().boxes.size(), 2u);
    EXPECT_EQ(dm_connection_lookup("c1"), nullptr);
    /* nothing left to close */
    EXPECT_EQ(dm_handle_connect(2), 0);
    EXPECT_EQ(dm_handle_connect(3), -1);
    /* connecting opens the engine dialog, whose screen this test lacks */
    EXPECT_LT(dm_handle_connect(1), 0);
}

} // namespace
