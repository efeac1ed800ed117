/*
 * filebox_run_test.cpp - the character file box run by the data-entry
 * loop on a screen laid out like "qmfilebx": its check buttons and the
 * double-click control of its lists.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "keys_fixture.h"
#include "test_windows.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/fieldforms.h"
#include "korv/executive/filebox.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplinstall.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "entry_cells.h"

namespace {

enum { WT_CHECK = 7, WT_LIST = 9, FIELD_FUNCTION = 7, FIELD_ENTRY_FUNCTION = 37, SCREEN_EXIT_FUNCTION = 7 };
/* Selection groups: a single choice; one or none. */
enum { GROUP_ONE = 1, GROUP_ZERO_OR_ONE = 0x11 };

class FileboxRun : public KeysTest {
  protected:
    void SetUp() override
    {
        KeysTest::SetUp();
        exec_reset();
        options_reset();
        filebox_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        data_entry_install();
        data_cells().ref_parse = calc_reference_eval;
        model_entry_cells_fill();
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
                if (std::string(name) == "filelist") {
                    b.edit(w, FIELD_ENTRY_FUNCTION, "fbx_filelist");
                    b.edit(b.group("filelistgrp", {w}, GROUP_ZERO_OR_ONE), FIELD_ENTRY_FUNCTION, "fbx_file_grp");
                } else {
                    b.group("dirlistgrp", {w}, GROUP_ONE);
                }
            }
            b.edit(b.screen(), SCREEN_EXIT_FUNCTION, "fbx_reset");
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
    validation_func_lookup() = installed_func_lookup;
    validation_func_call() = installed_func_call;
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
    validation_func_lookup() = nullptr;
    validation_func_call() = nullptr;
}

/* What a probe saw in the box: the name in "wild", the occurrence of the
   list the cursor is in, marks of the lists, the working directory. */
struct Seen {
    std::string name;
    int occurrence = 0;
    bool first_directory_marked = false;
    bool second_file_marked = false;
    std::string directory;
};
Seen &seen()
{
    static Seen s;
    return s;
}
void look()
{
    Seen &s = seen();
    const char *p = sm_n_fptr("wild");
    s.name = p ? p : "";
    s.name.erase(s.name.find_last_not_of(' ') + 1);
    s.occurrence = sm_occur_no();
    s.first_directory_marked = sm_o_bitop(sm_n_fldno("dirlist"), 1, BIT_TST, N_SELECTED) == 1;
    s.second_file_marked = sm_o_bitop(sm_n_fldno("filelist"), 2, BIT_TST, N_SELECTED) == 1;
    s.directory = std::filesystem::current_path().string();
}

/* The steps a control function takes, one per call. */
std::vector<std::function<void()>> &steps()
{
    static std::vector<std::function<void()>> list;
    return list;
}
int step()
{
    if (!steps().empty()) {
        std::function<void()> next = steps().front();
        steps().erase(steps().begin());
        next();
    }
    return 0;
}

class FileboxChoice : public FileboxRun {
  protected:
    void SetUp() override
    {
        FileboxRun::SetUp();
        std::ofstream(dir / "b.txt") << "b";
        const BuiltinRow rows[] = {{"fbx_step()", builtin_fn(step), CALL_PROTO}};
        builtins_install(rows);
        /* Field, group and screen functions reach the installed functions as at start-up. */
        validation_func_lookup() = installed_func_lookup;
        validation_func_call() = installed_func_call;
        windows->on_open["qmfilebx"] = [] { exec_service(EXEC_BIND_QCTL, const_cast<char *>("^fbx_step()")); };
        seen() = Seen{};
    }
    void TearDown() override
    {
        steps().clear();
        validation_func_lookup() = nullptr;
        validation_func_call() = nullptr;
        FileboxRun::TearDown();
    }
};

int routing_of(int key)
{
    int old = sm_keyoption(key, KEY_ROUTING, KEY_IGNORE);
    sm_keyoption(key, KEY_ROUTING, old);
    return old;
}

void choose_second_file() { field_select_item(sm_n_fldno("filelist"), 2); }
void to_first_file() { sm_o_gofield(sm_n_fldno("filelist"), 1); }

TEST_F(FileboxChoice, TheListOfFilesTakesTheFileChosenAndThePatternWhileNoneIs)
{
    struct Case {
        const char *what;
        bool chosen; /* b.txt chosen before the cursor comes into the list at a.txt */
        int options;
        const char *name;
        int occurrence;
    } cases[] = {
        {"none chosen: the pattern stays, the cursor where it came in", false, FB_OPEN, "*.txt", 1},
        {"b.txt chosen: the cursor goes to it, its name is taken", true, FB_OPEN, "b.txt", 2},
        {"a new name is typed: the cursor goes to the choice, the name stays", true, FB_NEW, "*.txt", 2},
    };
    for (const Case &c : cases) {
        seen() = Seen{};
        if (c.chosen)
            steps() = {choose_second_file, to_first_file, look};
        else
            steps() = {to_first_file, look};
        std::vector<int> k(steps().size(), QCTL);
        k.push_back(EXIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        char path[256] = {};
        EXPECT_EQ(sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Open", c.options), 0) << c.what;
        EXPECT_EQ(seen().name, c.name) << c.what;
        EXPECT_EQ(seen().occurrence, c.occurrence) << c.what;
    }
}

TEST_F(FileboxChoice, EnterOnAFileChoosesItAndANewListingClearsTheChoice)
{
    /* Enter on b.txt takes it: the box closes with it. */
    steps() = {[] { sm_o_gofield(sm_n_fldno("filelist"), 2); }};
    keys({QCTL, NL});
    char path[256] = {};
    EXPECT_EQ(sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Open", FB_OPEN), 1);
    EXPECT_EQ(std::filesystem::path(path).filename(), "b.txt");
    /* A file chosen, then the pattern typed again lists the directory anew:
       the choice is gone, the first directory is the one chosen. */
    steps() = {choose_second_file, look, look};
    keys({QCTL, FERA, '*', '.', 't', 'x', 't', NL, QCTL, EXIT});
    sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Open", FB_OPEN);
    EXPECT_FALSE(seen().second_file_marked);
    EXPECT_TRUE(seen().first_directory_marked);
}

TEST_F(FileboxChoice, ClosedByAnApplicationFunctionTheBoxCleansUpAtOnce)
{
    const std::string before = std::filesystem::current_path().string();
    int nl_before = routing_of(NL);
    ASSERT_NE(nl_before, RETURN);
    struct Probe {
        std::string directory;
        int nl_route = -1;
    };
    static Probe probe;
    probe = Probe{};
    /* The box's screen closed under it: at once, before the box's own loop
       sees it, the process is back where it started and Enter routed as before. */
    steps() = {[] {
        sm_close_window();
        probe.directory = std::filesystem::current_path().string();
        probe.nl_route = routing_of(NL);
    }};
    keys({QCTL, EXIT});
    char path[256] = {};
    EXPECT_EQ(sm_filebox(path, sizeof path, dir.string().c_str(), "*.txt", "Open", FB_OPEN), 0);
    EXPECT_EQ(std::filesystem::path(probe.directory), std::filesystem::path(before));
    EXPECT_EQ(probe.nl_route, nl_before);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
}

} // namespace
