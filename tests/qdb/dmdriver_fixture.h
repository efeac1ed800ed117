/*
 * dmdriver_fixture.h - the engine registered with the database manager as
 * start-up does it, the manager's messages loaded, a fresh directory for
 * database files, and the manager's view of results.
 */
#ifndef KORV_TEST_DMDRIVER_FIXTURE_H
#define KORV_TEST_DMDRIVER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dmstate.h"
#include "installint.h"
#include "qdbdrv.h"
#include "qdbexec.h"
#include "qdbfile.h"
#include "qdbio.h"
#include "qdbmodel.h"
#include "qdbstate.h"
#include "qdbvalue.h"
#include "korv/dm.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model/globals.h"
#include "korv/model/modelstate.h"
#include "korv/qdb.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qdb/qdbcells.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"

/* Brings up the database manager with the engine registered under the name "qdb" before each test
   and takes both down afterwards. The tests can then work at two levels: statements go through the
   manager with dm_dbms and sql(), while the engine record found by name allows direct calls of
   qdb_driver. Results and errors are read back from the manager's global variables. A test usually
   calls new_database() first and connect() with the path it returns. */
class DmDriverTest : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override
    {
        model_reset();
        /* field names in results resolve through the calculator's reader */
        data_cells().ref_parse = calc_reference_eval;
        qdb_state_reset();
        qdb_io_reset();
        qdb_driver_state_reset();
        /* The engine's error texts are read with sm_msg_get, so the message file has to be loaded
           before a test can compare them. */
        ASSERT_EQ(sm_n_msg_read("DM", 13, 0, KORV_MSGFILE), 0);
        dm_dbi_init();
        dm_dbi_init_2();
        /* The manager has been initialised just above; this adds the engine to it, under the name
           that dm_engine_find looks for. */
        ASSERT_EQ(dm_init("qdb", qdb_driver, 0, ""), 0);
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/qdbdrvXXXXXX";
        /* mkdtemp writes the unique name over the X characters of its argument, so it needs a
           writable buffer that ends in a NUL. */
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        dir = buf.data();
    }
    void TearDown() override
    {
        /* The manager goes before the engine, since its connections and cursors hold the engine's
           areas. */
        dm_state_reset();
        qdb_model_reset();
        qdb_model_cells() = QdbModelCells{};
        qdb_driver_state_reset();
        /* the engine as a fresh process has it: no executors installed */
        qdb_store_reset();
        qdb_state_reset();
        qdb_exec_state_reset();
        qdb_eval_state().subquery = QDB_SUBQUERY_CELL{};
        qdb_io_reset();
        messages_reset();
        settings_reset();
        install_reset();
        model_reset();
        smmem_reset();
        std::error_code ec;
        /* With an error code passed in, a failed removal is reported there and does not throw out
           of the teardown. */
        std::filesystem::remove_all(dir, ec);
    }

    /* A new database file in the directory, made through "@SYSTEM". */
    std::string new_database(const char *name = "app.db")
    {
        std::string path = dir + "/" + name;
        /* EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
           used in a function that returns one. */
        EXPECT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@SYSTEM'"), 0) << retcode();
        EXPECT_EQ(dm_dbms_noexp(("WITH CONNECTION sys SQL CREATE DATABASE '" + path + "'").c_str()), 0)
            << retcode();
        EXPECT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0) << retcode();
        return path;
    }
    void connect(const char *name, const std::string &path)
    {
        /* A failed ASSERT leaves this helper but not the test that called it; the test goes on
           with its next statement. */
        ASSERT_EQ(dm_dbms(("DECLARE " + std::string(name) + " CONNECTION FOR DATABASE '" + path + "'").c_str()), 0)
            << retcode();
    }
    static int sql(const std::string &text) { return dm_dbms_noexp(("SQL " + text).c_str()); }

    /* The text a global variable shows. */
    static std::string global_text(const char *name, int occ = 1)
    {
        DATA_REF ref{};
        if (!global_var_lookup(&ref, name, occ))
            return "<none>";
        /* The text may fill its whole length without a NUL, so the scan is bounded by that length. */
        return std::string(ref.text, strnlen(ref.text, ref.length));
    }
    /* Return code and engine message together, streamed after a check to explain its failure. */
    static std::string retcode() { return global_text("@dmretcode") + " " + global_text("@dmengerrmsg"); }
};

#endif
