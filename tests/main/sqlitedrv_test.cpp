/*
 * sqlitedrv_test.cpp - a second real engine from a driver library named in
 * the settings file: the SQLite test driver is loaded at start-up, and a
 * QPL procedure connects, creates, inserts with binds, commits and selects
 * into arrays through the same statements it uses on the engine's own
 * database; SQLite itself then finds the rows committed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dmstate.h"
#include "korv/dm.h"
#include "korv/foundation/settings.h"
#include "korv/model/dataref.h"
#include "korv/model/globals.h"
#include "korv/model/modelstate.h"
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"

// Stands outside the unnamed namespace so that it keeps external linkage and binds to the engine's
// function; a parameter type that no longer matches shows up only at link time.
int qpl_screen_module_set(const char *text);

namespace {

std::string global_text(const char *name, int occ = 1)
{
    DATA_REF ref{};
    if (!global_var_lookup(&ref, name, occ))
        return "<none>";
    // The text ends at its NUL or at ref.length, whichever comes first, so a value that fills its
    // whole length is not read past its end.
    return std::string(ref.text, strnlen(ref.text, ref.length));
}

// Counts over a connection of its own, which sees only committed rows. Read-only mode keeps a
// missing file from being created, and -1 for a step that fails keeps a missing table apart from
// an empty one.
int sqlite_rows(const std::string &path)
{
    sqlite3 *db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM staff", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        // The statement goes before the connection: sqlite3_close refuses to close while one is
        // outstanding. Finalizing a null statement does nothing.
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

TEST(SqliteDriverLibrary, AQplProcedureWorksOnTheEngineTheSettingsFileNames)
{
    const char *base = std::getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/sqlitedrvXXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::string ini = dir + "/korv.ini", db = dir + "/lite.db";
    // The temporary stream is closed at the end of this statement, so the settings are on disk
    // before the file's name is handed over.
    std::ofstream(ini) << "[databases]\ninstalled = lite\ndefault = lite\n[dbms lite]\ndriver = " KORV_SQLITEDRV
                          "\n";
    settings_file_name_set(ini.c_str());
    /* a manager left started by an earlier case in this program starts anew */
    dm_state_reset();
    model_reset();
    ASSERT_EQ(dm_dbi_init(), 0);
    dm_dbi_init_2();
    // No dm_init call names the engine here, so finding it shows that start-up took it from the
    // settings file.
    ASSERT_NE(dm_engine_find("lite"), nullptr);

    data_cells().ref_parse = calc_reference_eval;
    ASSERT_EQ(global_var_create("@id", 10, 4), 0);
    ASSERT_EQ(global_var_create("@nm", 20, 4), 0);
    ScreenBuilder sb;
    model().current_screen = sb.screen();
    // The rows go in as 2, then 1, so the order checked below can only come from the ORDER BY.
    std::string module = "proc lite()\n"
                         "dbms declare c1 connection for database '" + db + "'\n"
                         "dbms sql create table staff (id integer, name char(20))\n"
                         "dbms declare ins cursor for insert into staff values (::id, ::nm)\n"
                         "dbms execute ins using id = 2, nm = 'lee'\n"
                         "dbms execute ins using id = 1, nm = 'ann'\n"
                         "dbms commit\n"
                         "dbms declare sel cursor for select id, name from staff order by id\n"
                         "dbms with cursor sel alias @id, @nm\n"
                         "dbms execute sel\n"
                         "return @dmrowcount\n"
                         "proc broken()\n"
                         "dbms onerror continue\n"
                         "dbms sql select * from nowhere\n"
                         "return @dmretcode\n";
    ASSERT_EQ(qpl_screen_module_set(module.c_str()), 0);
    // The procedure returns @dmrowcount after the select, hence 2 for the two inserted rows.
    EXPECT_EQ(sm_qplcall("lite"), 2) << global_text("@dmretcode") << " " << global_text("@dmengerrmsg");
    EXPECT_EQ(global_text("@id", 1), "1");
    EXPECT_EQ(global_text("@nm", 1), "ann");
    EXPECT_EQ(global_text("@id", 2), "2");
    EXPECT_EQ(global_text("@nm", 2), "lee");
    EXPECT_EQ(global_text("@id", 3), "");
    // Connection c1 is still open here, so the rows are visible because of the commit, not because
    // of a close.
    EXPECT_EQ(sqlite_rows(db), 2);

    // With "onerror continue" the procedure runs on past the failed select and returns its error
    // code.
    EXPECT_NE(sm_qplcall("broken"), 0);
    EXPECT_NE(global_text("@dmengerrmsg").find("no such table"), std::string::npos) << global_text("@dmengerrmsg");

    model().current_screen = nullptr;
    dm_dbms("CLOSE_ALL_CONNECTIONS");
    dm_reset("lite");
    settings_file_name_set(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
