/*
 * Exercises the application's utility functions: directories, TIFF splitting, environment and
 * profile values, key filtering, processes and data source names. The fixture works in a scratch
 * directory and replaces the cells through which the functions reach the rest of the program, so
 * occurrences, calls and error text land in the variables below and the tests read them there.
 * Environment variables and installed lists are state of the whole process, so the fixture saves
 * or resets them around each test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#ifndef _WIN32
#include <tiffio.h>
#endif
#include <unistd.h>
#include <vector>

#include "file_fixtures.h"
#include "installint.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/installed.h"
#include "msgstate.h"
#include "setupint.h"

namespace {

// What the functions write, by occurrence number. The field name is dropped by the replaced cell,
// so a test works with one target field at a time.
std::map<int, std::string> &stored()
{
    static std::map<int, std::string> m;
    return m;
}
// The calls made and the bell share one list, so comparing it with a single entry also shows that
// the other did not happen.
std::vector<std::string> &calls()
{
    static std::vector<std::string> v;
    return v;
}
std::string shown;
std::string widget_name;

class AppFuncs : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        for (const char *v : {"windir", "SMBASE", "KORV_APPTEST", "ODBCSYSINI", "ODBCINI", "HOME"}) {
            const char *old = std::getenv(v);
            // The optional keeps an unset variable apart from one set to an empty string, so
            // TearDown can restore either state exactly.
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        // Set again right after being cleared: with windir unset, the profile file is looked for
        // in this directory, which keeps the tests inside the scratch directory.
        setenv("SMBASE", dir.path.string().c_str(), 1);
        stored().clear();
        calls().clear();
        shown.clear();
        widget_name = "PELOR";
        // Text is appended, so a message printed in several pieces can still be searched as one
        // string.
        err_print_hook_set([](const char *text, int) {
            shown += text;
            return 0;
        });
        AppFuncCells &c = app_func_cells();
        c.put_occurrence = [](const char *, int occurrence, const char *text) {
            stored()[occurrence] = text;
            return 0;
        };
        // The pointer stays good until widget_name is changed; KeyHook changes it between calls to
        // act as another widget.
        c.prop_text = [](const char *, int) { return widget_name.c_str(); };
        c.qpl_call = [](const char *text) {
            calls().push_back(text);
            return 0;
        };
        c.bell = [] { calls().push_back("bell"); };
    }
    void TearDown() override
    {
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        app_functions_reset();
        err_print_hook_set(nullptr);
        message_state_reset();
        setup_reset();
        install_reset();
    }
    // The functions take char *, so arguments must be named strings that outlive the call;
    // literals and temporaries cannot be passed this way.
    char *c(std::string &s) { return s.data(); }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AppFuncs, MkdirsCreatesEveryLevelAfterADrivePrefix)
{
    // The first level exists beforehand, so creation has to step over it and go on with the other
    // two.
    std::filesystem::create_directory(dir.path / "one");
#ifdef _WIN32
    std::string path = dir / "one/two/three"; /* its drive is already in front */
#else
    std::string path = "C:" + (dir / "one/two/three");
#endif
    EXPECT_EQ(mkdirs(c(path)), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "one/two/three"));
    std::string plain = dir / "a/b";
    EXPECT_EQ(mkdirs(c(plain)), 0);
    /* Again: existing directories are no error. */
    EXPECT_EQ(mkdirs(c(plain)), 0);
    EXPECT_TRUE(shown.empty()) << shown;
}

TEST_F(AppFuncs, MkdirsReportsTheFailingLevel)
{
    // A plain file stands where a directory is needed, so the failure comes at file/sub, and the
    // message must name that level and not the full path asked for.
    std::ofstream(dir / "file") << "x";
    std::string path = dir / "file/sub/deeper";
    EXPECT_EQ(mkdirs(c(path)), -1);
    /* The error output may wrap the text (at any space, by the path's
     * length); the path as created so far is in it whole. */
    EXPECT_NE(shown.find("creating directory:"), std::string::npos) << shown;
    EXPECT_NE(shown.find((dir / "file/sub") + "."), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("Error ", 0), 0u) << shown;
}

TEST_F(AppFuncs, RmdirRemovesOnlyAnEmptyDirectory)
{
    std::string empty = dir / "empty", full = dir / "full", none = dir / "none";
    std::filesystem::create_directory(empty);
    std::filesystem::create_directory(full);
    std::ofstream(dir / "full/f") << "x";
    EXPECT_EQ(wtk_rmdir(c(empty)), 0);
    EXPECT_FALSE(std::filesystem::exists(empty));
    EXPECT_EQ(wtk_rmdir(c(full)), -1);
    EXPECT_EQ(wtk_rmdir(c(none)), -1);
}

TEST_F(AppFuncs, ListDirectoryWritesPlainVisibleFiles)
{
    std::filesystem::create_directory(dir.path / "d");
    std::filesystem::create_directory(dir.path / "d/sub");
    for (const char *f : {"a.txt", "b.txt", ".hidden"})
        std::ofstream(dir / (std::string("d/") + f)) << "x";
    // Two files qualify, so occurrence 3 must stay as it is: the function neither clears the rest
    // of the array nor counts the subdirectory or the hidden file.
    stored()[3] = "kept";
    // With and without the trailing slash the names must come out the same, with a single
    // separator.
    for (std::string d : {dir / "d", dir / "d/"}) {
        stored().erase(1);
        stored().erase(2);
        std::string field = "files";
        EXPECT_EQ(listDirectory(c(d), c(field)), 1);
        // A set, because the order in which a directory is read is not fixed.
        std::set<std::string> got{stored()[1], stored()[2]};
        EXPECT_EQ(got, (std::set<std::string>{dir / "d/a.txt", dir / "d/b.txt"}));
        EXPECT_EQ(stored()[3], "kept");
    }
    std::string missing = dir / "missing", field = "files";
    EXPECT_EQ(listDirectory(c(missing), c(field)), 0);
}

/* The fixtures are written with libtiff; Windows has its own cases
 * (win32/tiffsplit_test.cpp). */
#ifndef _WIN32
void write_pages(const std::string &path, int pages)
{
    // A failing ASSERT leaves just this helper; the calling test goes on and fails at its own
    // checks.
    TIFF *t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (int p = 0; p < pages; ++p) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8u);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4u);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4u);
        TIFFSetField(t, TIFFTAG_PAGENUMBER, p, pages);
        TIFFSetField(t, TIFFTAG_DOCUMENTNAME, "scan");
        unsigned char row[8];
        for (uint32_t y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x)
                row[x] = static_cast<unsigned char>(p * 40 + static_cast<int>(y) * 8 + x);
            TIFFWriteScanline(t, row, y, 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
}

TEST_F(AppFuncs, SplitTifWritesOneFilePerPage)
{
    std::string in = dir / "multi.tif", prefix = dir / "page";
    write_pages(in, 3);
    EXPECT_EQ(splitTif(c(in), c(prefix)), SPLIT_OK);
    for (int p = 0; p < 3; ++p) {
        // The page number is zero-based and padded to five digits, as in page00000.tif; the fixed
        // "0000" fits page numbers of one digit.
        std::string name = prefix + "0000" + std::to_string(p) + ".tif";
        TIFF *t = TIFFOpen(name.c_str(), "r");
        ASSERT_NE(t, nullptr) << name;
        EXPECT_EQ(TIFFNumberOfDirectories(t), 1);
        uint32_t width = 0;
        uint16_t page = 0, pages = 0;
        char *doc = nullptr;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(t, TIFFTAG_PAGENUMBER, &page, &pages);
        TIFFGetField(t, TIFFTAG_DOCUMENTNAME, &doc);
        EXPECT_EQ(width, 8u);
        EXPECT_EQ(page, p);
        EXPECT_EQ(pages, 3);
        EXPECT_STREQ(doc, "scan");
        unsigned char row[8];
        // The pages are uncompressed, so the last row can be read without reading the rows before
        // it. Its last pixel on page 1 is 40 + 24 + 7 = 71.
        ASSERT_EQ(TIFFReadScanline(t, row, 3, 0), 1);
        EXPECT_EQ(row[7], p * 40 + 3 * 8 + 7);
        // The document name belongs to the open TIFF handle, so it is compared before the close.
        TIFFClose(t);
    }
    EXPECT_FALSE(std::filesystem::exists(prefix + "00003.tif"));
}

TEST_F(AppFuncs, SplitTifFailures)
{
    std::string missing = dir / "none.tif", prefix = dir / "p";
    // A missing input also gives SPLIT_OK and writes nothing, so the result alone does not tell a
    // caller that there are pages; an output that cannot be created does give an error.
    EXPECT_EQ(splitTif(c(missing), c(prefix)), SPLIT_OK);
    EXPECT_FALSE(std::filesystem::exists(prefix + "00000.tif"));
    std::string in = dir / "one.tif", nowhere = dir / "no/such/dir/p";
    write_pages(in, 1);
    EXPECT_EQ(splitTif(c(in), c(nowhere)), SPLIT_OUTPUT_FAILED);
}
#endif

TEST_F(AppFuncs, EnvironmentValues)
{
    std::string name = "KORV_APPTEST";
    EXPECT_STREQ(getEnvVar(c(name)), "");
    setenv("KORV_APPTEST", std::string(300, 'v').c_str(), 1);
    // An unset variable reads as an empty string, and a long value is cut to 254 characters
    // without an error.
    EXPECT_EQ(std::string(getEnvVar(c(name))), std::string(254, 'v'));
}

TEST_F(AppFuncs, ProfileValuesWithoutWindir)
{
    std::string arg = "x";
    /* No file yet: the error text and a message, the process goes on. */
    EXPECT_STREQ(getIniVar(c(arg)), "(ERROR)");
    EXPECT_NE(shown.find("ZVRStatement.ini"), std::string::npos) << shown;
    std::string section = "Korvimund Options", key = "SMBASE", value = "/srv/app";
    std::string other_key = "Other", other = "1";
    EXPECT_EQ(setIniVar(c(section), c(other_key), c(other)), 1);
    // The file exists now but lacks the SMBASE key, which gives the same error text as having no
    // file.
    EXPECT_STREQ(getIniVar(c(arg)), "(ERROR)");
    EXPECT_EQ(setIniVar(c(section), c(key), c(value)), 1);
    // The argument is "x" throughout, yet the value written under SMBASE comes back: the argument
    // does not select the key.
    EXPECT_STREQ(getIniVar(c(arg)), "/srv/app");
    /* A key differing in case is the same key. */
    std::string lower = "smbase", second = "/srv/two";
    EXPECT_EQ(setIniVar(c(section), c(lower), c(second)), 1);
    EXPECT_STREQ(getIniVar(c(arg)), "/srv/two");
    std::ifstream in(dir / "ZVRStatement.ini");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Replacing one key must leave the other entries of the section in the file.
    EXPECT_NE(all.find("Other=1"), std::string::npos) << all;
    /* windir, when set, names the directory. */
    std::filesystem::create_directory(dir.path / "win");
    setenv("windir", (dir / "win").c_str(), 1);
    EXPECT_STREQ(getIniVar(c(arg)), "(ERROR)");
}

TEST_F(AppFuncs, AsciiAndModulus)
{
    EXPECT_STREQ(int_to_ascii(65), "A");
    // Only the low byte counts: 321 - 256 = 65, which is again "A".
    EXPECT_STREQ(int_to_ascii(321), "A");
    struct {
        int a, b, want;
    } cases[] = {{-7, 3, -1}, {7, 3, 1}, {7, -3, 1}, {-7, -3, -1}, {5, 0, 0}, {INT_MIN, -1, 0}};
    for (auto &k : cases)
        EXPECT_EQ(modulus(k.a, k.b), k.want) << k.a << " % " << k.b;
}

TEST_F(AppFuncs, KeyHook)
{
    // A result of 0 swallows the key. Backslash and colon are doubled inside the call text; the
    // doubled escapes in these literals stand for two backslashes.
    struct {
        int key;
        int result;
        const char *call; /* null: none */
    } cases[] = {
        {'a', 'a', "key_intercept(1, 'a', 2, 'A')"},
        {'B', 'B', "key_intercept(1, 'B', 0, 'B')"},
        {'\\', '\\', "key_intercept(1, '\\\\', 0, '\\\\')"},
        {':', ':', "key_intercept(1, '::', 0, '::')"},
        {280, 280, "key_intercept(0, '280', 0, ' ')"},
        {'"', 0, "bell"},
        {'%', 0, "bell"},
        {'\'', 0, "bell"},
        {300, 300, nullptr},
        {0, 0, nullptr},
    };
    for (auto &k : cases) {
        calls().clear();
        EXPECT_EQ(app_key_change_hook(k.key), k.result) << k.key;
        // The key is remembered even when the hook refuses it, so this is the key pressed and not
        // the result.
        EXPECT_EQ(get_current_key(), k.key);
        if (k.call)
            EXPECT_EQ(calls(), std::vector<std::string>{k.call}) << k.key;
        else
            EXPECT_TRUE(calls().empty()) << k.key;
    }
    /* Anywhere else they are text: O'Brien, 50%. */
    widget_name = "OTHER";
    calls().clear();
    for (int key : {'x', '"', '%', '\''})
        EXPECT_EQ(app_key_change_hook(key), key) << key;
    EXPECT_TRUE(calls().empty());
}

TEST_F(AppFuncs, CreateProcess)
{
    std::string mode = "", nowait = "NOWAIT", bad = dir / "no-such-program";
    std::string marker = dir / "ran";
#ifdef _WIN32
    std::string ok = "cmd /c exit 0";
    std::string touch = "cmd /c type nul > \"" + marker + "\"";
#else
    std::string ok = "true";
    std::string touch = "touch \"" + marker + "\"";
#endif
    EXPECT_EQ(wtk_CreateProcess(c(touch), c(mode)), 0);
    /* Waited for: the file is there on return. */
    EXPECT_TRUE(std::filesystem::exists(marker));
    // Nothing is waited for here, so the test asks for the result alone and uses a command that
    // leaves no file in the scratch directory.
    EXPECT_EQ(wtk_CreateProcess(c(ok), c(nowait)), 0);
    EXPECT_TRUE(shown.empty()) << shown;
    EXPECT_EQ(wtk_CreateProcess(c(bad), c(mode)), -1);
    EXPECT_NE(shown.find("brix_CreateProcess failed. Please call support."), std::string::npos) << shown;
}

// Must be changed together with the list of prototypes that app_functions_install adds.
constexpr int PROTO_ROWS = 15;

TEST_F(AppFuncs, InstallOnce)
{
    app_functions_install();
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    ASSERT_EQ(count, PROTO_ROWS);
    EXPECT_STREQ(rows[0].name, "mkdirs(s)");
    EXPECT_EQ(rows[3].call_flags, CALL_PROTO | CALL_TEXT);
    ASSERT_NE(install_slot(5), nullptr);
    int screens = 0;
    install_list(16, &screens);
    EXPECT_EQ(screens, 1);
    // A second install must not append the prototypes again, so the count stays the same.
    app_functions_install();
    install_list(LIST_PROTO, &count);
    EXPECT_EQ(count, PROTO_ROWS);
}

TEST_F(AppFuncs, DataSourcesByDriverPrefix)
{
#ifdef _WIN32
    GTEST_SKIP() << "the fixture is the unixODBC driver manager's odbc.ini; Windows keeps data sources in the registry";
#endif
    // One source has a driver that starts with the prefix used below and one has not. The empty
    // odbcinst.ini and the redirected HOME keep the machine's own settings out of the result.
    std::ofstream(dir / "odbc.ini") << "[books]\nDriver=QDB Driver\n\n[ledger]\nDriver=Other Driver\n";
    std::ofstream(dir / "odbcinst.ini") << "";
    setenv("ODBCSYSINI", dir.path.string().c_str(), 1);
    setenv("HOME", dir.path.string().c_str(), 1);
    std::string all = "", qdb = "QDB", field = "sources";
    EXPECT_EQ(getODBCDataSourceNames(c(all), c(field)), 0);
    EXPECT_EQ((std::set<std::string>{stored()[1], stored()[2]}), (std::set<std::string>{"books", "ledger"}));
    stored().clear();
    // The prefix is compared with the driver, not with the source name: "QDB" matches "QDB Driver"
    // and so yields books. An empty or null prefix lets both sources through.
    EXPECT_EQ(getODBCDataSourceNames(c(qdb), c(field)), 0);
    EXPECT_EQ(stored(), (std::map<int, std::string>{{1, "books"}}));
    stored().clear();
    EXPECT_EQ(getODBCDataSourceNames(nullptr, c(field)), 0);
    EXPECT_EQ(stored().size(), 2u);
}

} // namespace
