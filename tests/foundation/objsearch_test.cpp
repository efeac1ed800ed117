/*
 * objsearch_test.cpp - the object search (libraries before files, the
 * default extension, the compatibility order, kinds skipped along the path)
 * and the library interface (shared numbers by base name, role conflicts,
 * members to temporary files, storing objects as members).
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/libcells.h"
#include "lopen.h"
#include "message_texts.h"
#include "msgstate.h"
#include "objsearch.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osfile.h"
#include "setup_values.h"
#include "volib_fixtures.h"
#include "volibmem.h"
#include "volibres.h"

namespace {
// Shared buffer for the text the print hook catches. The hook is a lambda without captures, so it
// can reach this only through static storage. Handing out a reference lets SetUp clear it and the
// tests read it.
std::string &printed()
{
    static std::string text;
    return text;
}

/* An object of a kind: file header, payload, closing record. */
std::string object(int kind, const std::string &payload)
{
    // Twelve header bytes with the kind in byte 8, where the search reads it. Together with the
    // six closing bytes this makes the 18 that payload_of takes off again.
    std::string s = {'V', 'O', 0, 12, 0, 0, 7, 0, static_cast<char>(kind), 0, 2, 0};
    s += payload;
    // The length is given because the record contains NUL bytes; without it the string would end
    // after the first byte.
    s += std::string("\xFF\0\0\x06\0\0", 6);
    return s;
}

// Cuts the payload out of a stream built by object(). With "from-lib" the stream is 12 + 8 + 6 =
// 26 bytes, so substr(12, 8) returns the text. An empty payload gives exactly 18 bytes and reads
// as "<short>", so the tests use payloads of at least one byte.
std::string payload_of(QFILE *f)
{
    Bytes b = stream_bytes(f);
    std::string s(b.begin(), b.end());
    return s.size() > 18 ? s.substr(12, s.size() - 18) : "<short>";
}

void put(const std::filesystem::path &p, const std::string &s) { write_file(p, Bytes(s.begin(), s.end())); }

// Starts each test with no search path, default options and an empty print buffer, because the
// search depends on process-wide state that an earlier test may have changed.
class SearchTest : public LibTest {
protected:
    void SetUp() override
    {
        LibTest::SetUp();
        setup_.set("SMPATH", std::nullopt);
        printed().clear();
        // Stands in for the error printer, so that a test can check whether a message was printed.
        // A nonzero line_end becomes a newline in the buffer.
        err_print_hook_set([](const char *t, int line_end) {
            printed() += std::string(t) + (line_end ? "\n" : "");
            return 0;
        });
        options_reset();
        object_search_reset();
        lopen_reset();
    }
    void TearDown() override
    {
        LibTest::TearDown();
        err_print_hook_set(nullptr);
        // Tests put their own callbacks in these cells, such as the form list, the message box and
        // the screen reader. Left in place they would answer for the next test.
        library_cells() = LibraryCells{};
        options_reset();
        object_search_reset();
    }
    std::string found(const char *name, int kind)
    {
        QFILE *f = object_file_open(name, kind, 0);
        if (!f)
            return "<none>";
        char stored[VOFILE_NAME_SIZE];
        // Selector 2 gives the name without its library or directory; selector 0, used in the
        // first test, gives the full form.
        vofile_name(f, 2, stored);
        std::string out = std::string(stored) + ":" + payload_of(f);
        vofile_close(f, 0);
        return out;
    }
    SetupValues setup_;
};
} // namespace

TEST_F(SearchTest, LibraryMemberBeforeAFileOnTheSearchPath)
{
    std::filesystem::create_directories(dir.path / "p");
    put(dir.path / "p" / "menu.scr", object(KIND_SCREEN, "from-file"));
    // The path is deliberately untidy: blanks around the entries and a first directory that does
    // not exist. The search must trim the blanks and go on to the second entry.
    setup_.set("SMPATH", " " + (dir.path / "nowhere").string() + " ;" + (dir.path / "p").string() + "  ");
    // Found while no library is open, which shows that the path entry works before the library
    // member below takes precedence over it.
    EXPECT_EQ(found("menu", KIND_SCREEN), "menu.scr:from-file");
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "menu.scr", object(KIND_SCREEN, "from-lib")), 0);
    EXPECT_EQ(found("menu", KIND_SCREEN), "menu.scr:from-lib");
    /* The member stream's own name is the library's with the member. */
    QFILE *f = object_file_open("menu", KIND_SCREEN, 0);
    ASSERT_NE(f, nullptr);
    char name[VOFILE_NAME_SIZE];
    EXPECT_EQ(std::string(vofile_name(f, 0, name)), path() + "\\menu.scr");
    vofile_close(f, 0);
}

TEST_F(SearchTest, BareNameFirstThenTheExtensionAndTheCompatibilityOrder)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "s", object(KIND_SCREEN, "bare")), 0);
    ASSERT_EQ(write_member(lib, "s.scr", object(KIND_SCREEN, "ext")), 0);
    EXPECT_EQ(found("s", KIND_SCREEN), "s:bare");
    // The option swaps the order for screens, so the name with the extension is tried before the
    // bare one. Both members exist, so the payload shows which was tried first.
    sm_option(QOR5_COMPATIBLE, QOR5_ON);
    EXPECT_EQ(found("s", KIND_SCREEN), "s.scr:ext");
    /* Only screens are reversed. */
    ASSERT_EQ(write_member(lib, "m", object(KIND_MENU, "bare-menu")), 0);
    ASSERT_EQ(write_member(lib, "m.mnu", object(KIND_MENU, "ext-menu")), 0);
    EXPECT_EQ(found("m", KIND_MENU), "m:bare-menu");
    /* Along the path the same order holds. */
    std::filesystem::create_directories(dir.path / "q");
    put(dir.path / "q" / "t", object(KIND_SCREEN, "bare-file"));
    put(dir.path / "q" / "t.scr", object(KIND_SCREEN, "ext-file"));
    setup_.set("SMPATH", (dir.path / "q").string());
    EXPECT_EQ(found("t", KIND_SCREEN), "t.scr:ext-file");
    sm_option(QOR5_COMPATIBLE, 0);
    EXPECT_EQ(found("t", KIND_SCREEN), "t:bare-file");
}

TEST_F(SearchTest, KindsAreCheckedAndAnyKindTakesTheFirst)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "x", object(KIND_MENU, "menu")), 0);
    EXPECT_EQ(found("x", KIND_SCREEN), "<none>");
    // The same member that was refused as a screen is accepted here, since KIND_ANY drops the kind
    // check.
    EXPECT_EQ(found("x", KIND_ANY), "x:menu");
    /* Along the path a file of another kind is skipped. */
    std::filesystem::create_directories(dir.path / "a");
    std::filesystem::create_directories(dir.path / "b");
    put(dir.path / "a" / "y.scr", object(KIND_MENU, "wrong"));
    put(dir.path / "b" / "y.scr", object(KIND_SCREEN, "right"));
    // Entries may be separated by a bar as well as by the semicolon used above. The wrong kind
    // stands in the first directory, so a search that stopped at the first name match would fail
    // here.
    setup_.set("SMPATH", (dir.path / "a").string() + "|" + (dir.path / "b").string());
    EXPECT_EQ(found("y", KIND_SCREEN), "y.scr:right");
    /* The application's path comes before SMPATH. */
    ASSERT_EQ(object_search_set_app_path((dir.path / "a").string().c_str()), 0);
    EXPECT_EQ(found("y.scr", KIND_MENU), "y.scr:wrong");
    EXPECT_EQ(found("", KIND_ANY), "<none>");
    EXPECT_EQ(found(nullptr, KIND_ANY), "<none>");
}

TEST_F(SearchTest, FormListComesFirstWhenFilled)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "f", object(KIND_SCREEN, "lib")), 0);
    // Static because the callback below captures nothing. Its bytes must stay in place while a
    // memory stream reads them.
    static std::string image;
    image = object(KIND_SCREEN, "memory");
    library_cells().formlist_open = [](const char *name) -> QFILE * {
        return std::string(name) == "f" ? cfile_memory_open(image.data(), static_cast<long>(image.size())) : nullptr;
    };
    EXPECT_EQ(found("f", KIND_SCREEN), "f:memory");
    // The object from the list is a screen, and so is the library's "f", so a search for a menu
    // finds neither.
    EXPECT_EQ(found("f", KIND_MENU), "<none>");
}

TEST_F(SearchTest, ApplyRunsTheReaderOverTheObject)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "o", object(KIND_SETUP, "abc")), 0);
    auto reader = [](QFILE *f, void *user) {
        *static_cast<std::string *>(user) = payload_of(f);
        return 7;
    };
    std::string seen;
    // The reader's own result, 7, comes back unchanged and the user pointer reaches it untouched.
    // When nothing is found the answer is -1, so a reader that returns -1 itself could not be told
    // apart from a missing object.
    EXPECT_EQ(object_file_apply(reader, "o", KIND_SETUP, &seen), 7);
    EXPECT_EQ(seen, "abc");
    EXPECT_EQ(object_file_apply(reader, "missing", KIND_SETUP, &seen), -1);
}

TEST_F(SearchTest, SameBaseNameSharesOneNumberAndRolesConflict)
{
    create("shared.lib");
    // Closes the library that create() left open and starts again with none, while the file stays
    // on disk. The framework calls TearDown once more at the end, so both methods must bear being
    // run repeatedly.
    TearDown();
    SetUp();
    std::filesystem::create_directories(dir.path / "sub");
    std::filesystem::copy_file(path("shared.lib"), dir.path / "sub" / "shared.lib");
    int a = sm_l_open(path("shared.lib").c_str());
    ASSERT_GT(a, 0);
    // A different path with the same base name gives the number already in use instead of a second
    // library.
    EXPECT_EQ(sm_l_open((dir.path / "sub" / "shared.lib").string().c_str()), a);
    EXPECT_EQ(library_number_by_name("shared.lib"), a);
    EXPECT_TRUE(printed().empty()) << printed();
    /* The other role is refused, and the open library is closed. */
    EXPECT_EQ(sm_l_open_syslib(path("shared.lib").c_str()), -1);
    EXPECT_NE(printed().find("could not be opened"), std::string::npos);
    EXPECT_EQ(volib_by_number(a), nullptr);
    /* A system library refuses a normal open the same way, through a box
     * while the display is up. */
    static std::string boxed;
    // The string is static, so a repeated run in the same process would otherwise start with the
    // old text.
    boxed.clear();
    MessageTexts texts{{lopenmsg::SM_REOPEN_THE_SLIB, "system lib %s"}};
    // With the display reported as up, the message goes to message_box and not to the print hook.
    library_cells().display_up = [] { return 1; };
    library_cells().message_box = [](const char *text, const char *, int) {
        boxed = text;
        return 1;
    };
    int s = sm_l_open_syslib(path("shared.lib").c_str());
    // The number of the library closed above is not handed out again; the new one is higher.
    ASSERT_GT(s, a);
    EXPECT_EQ(sm_l_open(path("shared.lib").c_str()), -1);
    EXPECT_EQ(boxed, "system lib " + path("shared.lib"));
}

TEST_F(SearchTest, OpenFailuresAndClose)
{
    EXPECT_EQ(sm_l_open(path("missing.lib").c_str()), -1);
    put(dir.path / "plain.lib", object(KIND_SCREEN, "not a library"));
    EXPECT_EQ(sm_l_open(path("plain.lib").c_str()), -1); /* a screen is not found as kind 6 */
    EXPECT_EQ(sm_l_close(99), -2);
    /* A library file of an unknown version is not a valid library. */
    Bytes old(64, 0);
    old[0] = 'V';
    old[1] = 'O';
    old[3] = 12;
    old[6] = 4;
    // The kind has to be right, or the search would pass the file over and answer -1 as for the
    // screen above. With it the file is found, and version 4 in byte 6 leads to -3.
    old[8] = KIND_LIBRARY;
    write_file(dir.path / "old.lib", old);
    EXPECT_EQ(sm_l_open(path("old.lib").c_str()), -3);
    create("one.lib");
    create("two.lib");
    TearDown();
    SetUp();
    int one = sm_l_open(path("one.lib").c_str()), two = sm_l_open(path("two.lib").c_str());
    ASSERT_GT(one, 0);
    ASSERT_GT(two, one);
    EXPECT_EQ(sm_l_close(one), 0);
    EXPECT_EQ(volib_by_number(one), nullptr);
    EXPECT_EQ(sm_l_close_all(), 0);
    EXPECT_EQ(volib_by_number(two), nullptr);
}

TEST_F(SearchTest, MemoryLibrary)
{
    QLIB *lib = create("mem.lib");
    ASSERT_EQ(write_member(lib, "m", "in memory"), 0);
    // With the disk library closed, the member read below can come only from the bytes in memory.
    volib_close(lib);
    Bytes b = file_bytes(path("mem.lib"));
    // The last argument selects the system role, which the mode check below confirms. The vector b
    // stays alive for as long as the library is used.
    int n = sm_l_open_memlib(b.data(), static_cast<long>(b.size()), 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(volib_mode(volib_by_number(n), 2, 0) & LIBO_SYSTEM, LIBO_SYSTEM);
    EXPECT_EQ(read_member(volib_by_number(n), "m"), "in memory");
    Bytes junk(100, 'x');
    EXPECT_EQ(sm_l_open_memlib(junk.data(), 100, 0), -1);
    EXPECT_FALSE(printed().empty());
}

TEST_F(SearchTest, MemberToTemporaryFileAndStoreFromAnObject)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "data", "payload"), 0);
    char *file = library_member_to_temp("data");
    ASSERT_NE(file, nullptr);
    Bytes b = file_bytes(file);
    EXPECT_EQ(std::string(b.begin(), b.end()), "payload");
    // The caller owns both the file and the string with its name. The file goes first, because
    // removing it still needs the string.
    file_remove(file);
    sm_ffree(file);
    EXPECT_EQ(library_member_to_temp("nothing"), nullptr);
    put(dir.path / "obj.scr", object(KIND_SCREEN, "stored"));
    EXPECT_EQ(library_member_store(volib_number(lib), "obj", path("obj.scr").c_str(), KIND_SCREEN), 0);
    EXPECT_EQ(read_member(lib, "obj"), object(KIND_SCREEN, "stored"));
    /* Stored and released: nobody holds it. */
    EXPECT_EQ(volib_member_find(lib, "obj")->reserved.user[0], '\0');
    /* Stored again over a member nobody holds. */
    EXPECT_EQ(library_member_store(volib_number(lib), "obj", path("obj.scr").c_str(), KIND_SCREEN), 0)
        << lib->error.code;
    // A missing source object gives -1, while an unknown library number gives -4.
    EXPECT_EQ(library_member_store(volib_number(lib), "obj", path("none.scr").c_str(), KIND_SCREEN), -1);
    EXPECT_EQ(library_member_store(999, "obj", path("obj.scr").c_str(), KIND_SCREEN), -4);
}

TEST_F(SearchTest, OpenCopyFindsTheLibraryAlongThePath)
{
    QLIB *lib = create("copy.lib");
    ASSERT_EQ(write_member(lib, "m", "copied"), 0);
    volib_close(lib);
    setup_.set("SMPATH", dir.path.string());
    // The name has no extension and its library is closed, so the call must add the default one
    // and find copy.lib through SMPATH.
    QLIB *copy = volib_open_copy("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(read_member(copy, "m"), "copied");
}

TEST_F(SearchTest, WindowNeedsTheScreenReader)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "scr", object(KIND_SCREEN, "s")), 0);
    int n = volib_number(lib);
    // An unknown library number and a missing member give the same -2. The -6 below appears only
    // when the member exists but no screen reader is installed.
    EXPECT_EQ(sm_l_form(n + 5, "scr"), -2);
    EXPECT_EQ(sm_l_form(n, "none"), -2);
    EXPECT_EQ(sm_l_form(n, "scr"), -6);
    static int seen_row, seen_column;
    static std::string seen_name;
    library_cells().screen_read_named = [](QFILE *f, int row, int column, const char *name) {
        seen_row = row;
        seen_column = column;
        // The parentheses make ":" join a std::string first; name + ":" alone would try to add two
        // pointers. The payload has to be read before the stream is closed on the next line.
        seen_name = name + (":" + payload_of(f));
        vofile_close(f, 0); /* the reader closes the stream it is given */
        return 0;
    };
    library_cells().cursor_window_position = [](int *row, int *column) {
        *row = 4;
        *column = 9;
    };
    EXPECT_EQ(sm_l_form(n, "scr"), 0);
    // sm_l_form passes row -1 and leaves the cursor callback out; sm_l_at_cur takes its row and
    // column from that callback.
    EXPECT_EQ(seen_row, -1);
    EXPECT_EQ(seen_name, "scr:s");
    EXPECT_EQ(sm_l_at_cur(n, "scr"), 0);
    EXPECT_EQ(seen_row, 4);
    EXPECT_EQ(seen_column, 9);
}
