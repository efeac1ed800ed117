/*
 * libraries_test.cpp - engines from driver libraries named in the settings
 * file: the loading order, the case word, $SMBASE in paths, refusal of the
 * service table, names already registered, and the model builtin.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dmlibs.h"
#include "installint.h"
#include "msgstate.h"
#include "stmt_fixture.h"
#include "korv/foundation/options.h"
#include "korv/foundation/settings.h"
#include "korv/qpl/fnbridge.h"

namespace {
// Loads database engines from a settings file written for the test, then checks which engines were
// registered, which became current and which messages were shown. The fixture points the settings
// at a file in the test's own directory and installs a hook that collects message texts in a
// shared list. A test must write its settings before it calls dm_libraries_load, since that call
// reads them. The fake driver libraries come in through macros holding their paths, and one of
// them refuses the service table.
enum { LIST_PROTOTYPED = 20 };

// The message hook is a plain function with no access to the fixture, so the texts go to a static
// list. That list outlives a test, which is why SetUp empties it.
std::vector<std::string> &shown()
{
    static std::vector<std::string> s;
    return s;
}

class Libraries : public StmtTest {
  protected:
    std::string dir, ini;
    void SetUp() override
    {
        StmtTest::SetUp();
        ASSERT_EQ(sm_n_msg_read("SM", 8, 0, KORV_MSGFILE), 0);
        /* ctest runs the cases side by side: one directory each, named
           short, as the settings keep 79 characters of a path */
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The remainder has at most six digits, so the directory name adds no more than nine
        // characters to the temporary path.
        dir = ::testing::TempDir() + "dml" + std::to_string(std::hash<std::string>{}(test) % 1000000);
        std::filesystem::create_directories(dir);
        ini = dir + "/korv.ini";
        settings_file_name_set(ini.c_str());
#if defined(_WIN32)
        _putenv("KORV_FAKEDRV_UNLOADED=");
#else
        // A value left by an earlier load in the same process would otherwise satisfy the check
        // that the refusing library was closed.
        unsetenv("KORV_FAKEDRV_UNLOADED");
#endif
        shown().clear();
        // The plus sign turns the lambda into an ordinary function pointer, which the cast to
        // sm_func_t needs.
        install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(+[](int, MSG_PAIR *pair) {
                                shown().push_back(pair->text);
                                return 1;
                            }));
        dm_cells().func_lookup = [](int list, const char *name) -> const FNC_ENTRY * {
            return installed_func_lookup(list, name);
        };
    }
    void TearDown() override
    {
        settings_file_name_set(nullptr);
        std::filesystem::remove_all(dir);
        StmtTest::TearDown();
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a load reads it.
    void settings(const std::string &text) { std::ofstream(ini) << text; }
};

TEST_F(Libraries, ADriverLibraryBecomesAnEngineAndItsModelABuiltin)
{
    settings("[databases]\ninstalled = fk1 e1\ndefault = fk1\n"
             "[dbms fk1]\ncase = UPPER\ndriver = " KORV_FAKEDRV "\nargs = a b\nmodel = " KORV_FAKEDRV "\n"
             "[dbms e1]\ndriver = " KORV_FAKEDRV "\n");
    DM_ENGINE *chosen = dm_libraries_load();
    DM_ENGINE *e = dm_engine_find("fk1");
    ASSERT_NE(e, nullptr);
    // The default named in the settings is both returned and made current, although e1 is listed
    // too.
    EXPECT_EQ(chosen, e);
    EXPECT_EQ(dm_current(), e);
    EXPECT_EQ(e->case_mode, 3);
    EXPECT_NE(static_cast<DM_LIBRARY *>(e->driver_lib)->handle, nullptr);
    EXPECT_NE(static_cast<DM_LIBRARY *>(e->model_lib)->handle, nullptr);
    EXPECT_STREQ(dm_model_function_name("fk1"), "dm_fake1");
    // Finding the row shows that loading the model installed its function. Calling it, with 5
    // giving 105, shows that the pointer leads to code that runs.
    FNC_ENTRY *row = installed_func_lookup(LIST_PROTOTYPED, "dm_fake1");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->func, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)(int)>(row->func)(5), 105);
    /* e1 was registered before: its library is not loaded */
    EXPECT_EQ(static_cast<DM_LIBRARY *>(dm_engine_find("e1")->driver_lib)->handle, nullptr);
}

// Three engines fail to load but there are three messages in all, the last about the default:
// none1, which names no driver, is passed over without one. The messages come in the order of the
// installed list, with the default checked last.
TEST_F(Libraries, RefusedTablesBadCaseWordsAndMissingDefaults)
{
    settings("[databases]\ninstalled = no1 bad1 none1\ndefault = nowhere\n"
             "[dbms no1]\ndriver = " KORV_FAKEDRV_REFUSE "\n"
             "[dbms bad1]\ncase = shouting\ndriver = " KORV_FAKEDRV "\n"
             "[dbms none1]\ncase = lower\n");
    DM_ENGINE *before = dm_current();
    EXPECT_EQ(dm_libraries_load(), nullptr);
    EXPECT_EQ(dm_engine_find("no1"), nullptr);
    EXPECT_EQ(dm_engine_find("bad1"), nullptr);
    EXPECT_EQ(dm_engine_find("none1"), nullptr);
    EXPECT_EQ(dm_current(), before);
    /* the refusing library was closed again */
    EXPECT_STREQ(std::getenv("KORV_FAKEDRV_UNLOADED"), "1");
    ASSERT_EQ(shown().size(), 3u);
    EXPECT_NE(shown()[0].find(KORV_FAKEDRV_REFUSE), std::string::npos) << shown()[0];
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins like message 33070.
    EXPECT_EQ(shown()[0].rfind(sm_msg_get(33070) ? std::string(sm_msg_get(33070)).substr(0, 8) : "", 0), 0u);
    EXPECT_NE(shown()[1].find("dbms bad1"), std::string::npos) << shown()[1];
    EXPECT_NE(shown()[1].find("shouting"), std::string::npos) << shown()[1];
    EXPECT_NE(shown()[2].find("nowhere"), std::string::npos) << shown()[2];
}

TEST_F(Libraries, SmbaseIsReplacedOnlyAsAWord)
{
    const char *base = setup_value("SMBASE");
    // A std::string must not be built from a null pointer, so a missing SMBASE counts as empty
    // text.
    std::string b = base ? base : "";
    EXPECT_EQ(std::string(dm_dll_path_expand("$SMBASE\\drv.so")), b + "\\drv.so");
    EXPECT_EQ(std::string(dm_dll_path_expand("$SMBASEx/drv.so")), "$SMBASEx/drv.so");
    // A path of 303 characters is too long and gives an empty answer, not a shortened path.
    EXPECT_EQ(std::string(dm_dll_path_expand(("/x/" + std::string(300, 'a')).c_str())), "");
}

TEST_F(Libraries, AMissingLibraryIsReportedAndTheNextOneStillLoads)
{
    settings("[databases]\ninstalled = gone2 fk2\n"
             "[dbms gone2]\ndriver = " + dir + "/missing.so\n"
             "[dbms fk2]\ndriver = " KORV_FAKEDRV "\n");
    dm_libraries_load();
    EXPECT_EQ(dm_engine_find("gone2"), nullptr);
    EXPECT_NE(dm_engine_find("fk2"), nullptr);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_NE(shown()[0].find("missing.so"), std::string::npos) << shown()[0];
    EXPECT_NE(shown()[0].find("LoadLibrary = "), std::string::npos) << shown()[0];
}

} // namespace
