/*
 * filebox_run_test.cpp - the character file box run by the data-entry
 * loop on a screen laid out like "qmfilebx": its check buttons and the
 * double-click control of its lists.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "keys_fixture.h"
#include "test_windows.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplinstall.h"

namespace {

enum { WT_CHECK = 7, WT_LIST = 9, FIELD_FUNCTION = 7, FIELD_ENTRY_FUNCTION = 37 };

class FileboxRun : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        filebox_reset();
        exec_install(nullptr);
        model_arrays_install();
        data_entry_install();
        validation_layer_install();
        qpl_reference_reader_install();
        windows = std::make_unique<TestWindows>();
        windows->known["form"] = {};
        windows->known["qmfilebx"] = {};
        windows->layouts["qmfilebx"] = [](ScreenBuilder &b) {
            b.edit(b.widget(1, 13, 40, "wild"), FIELD_FUNCTION, "fbx_wild");
            b.edit(b.widget(2, 13, 40, "directory"), FIELD_FUNCTION, "fbx_directory");
            for (auto [name, column] : {std::pair{"dirlist", 2}, std::pair{"filelist", 32}}) {
                WIDGET_REC *w = b.widget(5, column, 20, name, 4);
                w->widget_type = WT_LIST;
                ARRAY_INFO *info = array_info_attach(w, 100, 0, 3);
                EXPECT_TRUE(info && array_scroll_init(info) == 0);
                b.edit(w, 101, "^fbx_mdbl()");
                if (std::string(name) == "filelist")
                    b.edit(w, FIELD_ENTRY_FUNCTION, "fbx_filelist");
            }
            b.widget(13, 2, 20, "status1")->widget_type = WT_CHECK;
            b.widget(13, 32, 20, "status2")->widget_type = WT_CHECK;
        };
        ASSERT_EQ(exec_service(EXEC_WINDOW_OPEN, const_cast<char *>("form")), 0);
        dir = std::filesystem::temp_directory_path() / ("korv_fbx_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "a.txt") << "a";
    }
    void TearDown() override
    {
        windows.reset();
        std::filesystem::remove_all(dir);
        filebox_texts_set(nullptr, nullptr);
        filebox_reset();
        exec_reset();
        options_reset();
        KeysTest::TearDown();
    }
    static void keys(std::initializer_list<int> k)
    {
        std::vector<int> v(k);
        for (auto it = v.rbegin(); it != v.rend(); ++it)
            sm_ungetkey(*it);
    }
    std::unique_ptr<TestWindows> windows;
    std::filesystem::path dir;
};

TEST_F(FileboxRun, ACheckedButtonGivesItsBitAndAButtonWithoutTextIsHidden)
{
    filebox_texts_set("&Append", "");
    /* The name typed; Back to the start of the field, Back again past the
       hidden second button onto the first; Space checks it, Enter chooses. */
    keys({'n', 'e', 'w', '.', 't', 'x', 't', BACK, BACK, ' ', NL});
    char path[256] = {};
    int r = sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Save", FB_SAVE | FB_BUTTON1 | FB_BUTTON2);
    EXPECT_EQ(r, 1 | FB_BUTTON1);
    /* Either separator names the file on Windows. */
    EXPECT_EQ(std::filesystem::path(path).lexically_normal(), (dir / "new.txt").lexically_normal());
}

TEST_F(FileboxRun, ButtonsNotAskedForGiveNoBits)
{
    filebox_texts_set("&Append", "Keep");
    keys({'n', 'e', 'w', '.', 't', 'x', 't', BACK, BACK, ' ', NL});
    char path[256] = {};
    int r = sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Save", FB_SAVE);
    EXPECT_EQ(r, 1);
}

TEST_F(FileboxRun, TheDoubleClickControlAcceptsAsEnterDoes)
{
    /* The pattern names the file: the control the lists' double click runs
       pushes Enter, which takes it. */
    windows->on_open["qmfilebx"] = [] { exec_service(EXEC_BIND_QCTL, const_cast<char *>("^fbx_mdbl()")); };
    keys({QCTL});
    char path[256] = {};
    int r = sm_filebox(path, sizeof path, dir.string().c_str(), "a.txt", "Open", FB_OPEN);
    EXPECT_EQ(r, 1);
    /* Either separator names the file on Windows. */
    EXPECT_EQ(std::filesystem::path(path).lexically_normal(), (dir / "a.txt").lexically_normal());
}

/* What the box showed when the probe ran: its directory and first file. */
std::vector<std::string> &probed()
{
    static std::vector<std::string> seen;
    return seen;
}
int probe()
{
    auto text = [](const char *name) {
        const char *p = sm_o_fptr(sm_n_fldno(name), 1);
        std::string t = p ? p : "";
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    probed().push_back(text("directory"));
    probed().push_back(text("filelist"));
    return 0;
}

TEST_F(FileboxRun, LeavingAChangedFieldTakesItsPatternOrDirectory)
{
    std::ofstream(dir / "b.dat") << "b";
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "c.txt") << "c";
    const std::string sub = (dir / "sub").string();
    const BuiltinRow rows[] = {{"fbx_probe()", builtin_fn(probe), CALL_PROTO}};
    builtins_install(rows);
    /* Field functions reach the installed functions as at start-up. */
    validation_bridge_set(installed_func_lookup, installed_func_call);
    windows->on_open["qmfilebx"] = [] { exec_service(EXEC_BIND_QCTL, const_cast<char *>("^fbx_probe()")); };
    struct Case {
        const char *what;
        std::vector<int> keys; /* typed in "wild", the probe run after them */
        std::string directory, first_file;
    } cases[] = {
        {"the pattern typed and Tab", {FERA, '*', '.', 'd', 'a', 't', TAB}, dir.string(), "b.dat"},
        {"the directory typed and Tab", {TAB, FERA, 's', 'u', 'b', TAB}, sub, "c.txt"},
        {"nothing typed: the lists stay", {TAB, TAB}, dir.string(), "a.txt"},
    };
    for (const Case &c : cases) {
        probed().clear();
        std::vector<int> k = c.keys;
        k.push_back(QCTL);
        k.push_back(EXIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        char path[256] = {};
        EXPECT_EQ(sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Open", FB_OPEN), 0) << c.what;
        ASSERT_EQ(probed().size(), 2u) << c.what;
        EXPECT_EQ(probed()[1], c.first_file) << c.what;
        EXPECT_EQ(std::filesystem::path(probed()[0]), std::filesystem::path(c.directory)) << c.what;
    }
    validation_bridge_set(nullptr, nullptr);
}

/* The first call puts the cursor on the list of files, the next one
   notes the name the box holds. */
std::string &name_seen()
{
    static std::string seen;
    return seen;
}
int to_files_then_look()
{
    static bool moved = false;
    if (!moved) {
        moved = true;
        sm_n_gofield("filelist");
        return 0;
    }
    moved = false;
    const char *p = sm_n_fptr("wild");
    name_seen() = p ? p : "";
    name_seen().erase(name_seen().find_last_not_of(' ') + 1);
    return 0;
}

TEST_F(FileboxRun, EnteringTheListOfFilesTakesTheFileAsTheName)
{
    std::ofstream(dir / "b.txt") << "b";
    const BuiltinRow rows[] = {{"fbx_look()", builtin_fn(to_files_then_look), CALL_PROTO}};
    builtins_install(rows);
    validation_bridge_set(installed_func_lookup, installed_func_call);
    windows->on_open["qmfilebx"] = [] { exec_service(EXEC_BIND_QCTL, const_cast<char *>("^fbx_look()")); };
    struct Case {
        int options;
        const char *name;
    } cases[] = {{FB_OPEN, "a.txt"}, {FB_NEW, "*.txt"}};
    for (const Case &c : cases) {
        name_seen().clear();
        keys({QCTL, QCTL, EXIT});
        char path[256] = {};
        EXPECT_EQ(sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Open", c.options), 0);
        EXPECT_EQ(name_seen(), c.name) << "options " << c.options;
    }
    validation_bridge_set(nullptr, nullptr);
}

} // namespace
