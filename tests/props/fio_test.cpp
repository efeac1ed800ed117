/*
 * fio_test.cpp - script file I/O: handles, lines, files into and out of
 * arrays, and the external editor.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv/fio.h"
#include "korv/foundation/termout.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "korv/props/fio.h"
#include "korv/qpl/qplinstall.h"
#include "props_fixture.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "setup_values.h"

namespace fs = std::filesystem;

namespace {

// Runs the script file calls on real files in a directory that belongs to one test. A test puts
// its input there with write or into an array named "lines", makes the call, then compares the
// answer, the error kept by sm_fio_error, the occurrences or the raw bytes of the file. SetUp
// starts from an empty directory, and TearDown resets the I/O state and the terminal driver before
// it deletes the directory. The editor test starts no real program: a fake terminal driver records
// the arguments and rewrites the file.
class FioTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        data_cells().ref_parse = calc_reference_eval; /* field names with subscripts */
        // The test's name keeps the tests of one run apart, and remove_all below clears what an
        // earlier run may have left under the same name.
        dir = fs::path(::testing::TempDir()) / ("korv_fio_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Some tests end with handles still open, so the I/O state is reset before the directory
        // goes; Windows refuses to delete a file that is open.
        fio_reset();
        term_out_state().driver = nullptr;
        fs::remove_all(dir);
        PropsTest::TearDown();
    }
    std::string path(const char *name) { return (dir / name).string(); }
    std::string write(const char *name, const std::string &content)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test opens it. Binary mode keeps "\n" a single byte on every
        // platform.
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    static std::string read(const std::string &file)
    {
        // Binary mode lets a carriage return written by text mode show up in the comparison.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    /* An array "lines" of `elements` onscreen elements, `width` wide,
       holding at most `maximum` occurrences. */
    WIDGET_REC *array(int width, int elements, int maximum)
    {
        // The maximum is attached first because the scroll setup works on the array that
        // widget_array finds. EXPECT is used since ASSERT cannot return from a function with a
        // result.
        WIDGET_REC *w = builder->widget(2, 1, width, "lines", elements);
        EXPECT_NE(array_info_attach(w, maximum, 0, 0), nullptr);
        EXPECT_EQ(array_scroll_init(widget_array(w)), 0);
        return w;
    }
    static std::string occurrence(int n)
    {
        // Zeroed, so an occurrence for which nothing is written reads as an empty string.
        char buffer[256] = {};
        sm_i_getfield(buffer, "lines", n);
        return buffer;
    }
    fs::path dir;
};

TEST_F(FioTest, SixtyFourFilesOpenAndTheNextIsRefused)
{
    std::string file = write("a.txt", "x\n");
    // Handles are given out from 0 upwards, so the loop index is the expected handle.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(sm_fio_open(file.c_str(), "r"), i);
    EXPECT_EQ(sm_fio_open(file.c_str(), "r"), SMFIO_NO_HANDLES);
    EXPECT_EQ(sm_fio_error(), SMFIO_NO_HANDLES);
    // With 0 to 63 all taken, this leaves one hole, and the next open has to fill it.
    EXPECT_EQ(sm_fio_close(17), 0);
    EXPECT_EQ(sm_fio_open(file.c_str(), "r"), 17); /* the first empty slot */
}

TEST_F(FioTest, BadModesHandlesAndNamesAnswerTheirCodes)
{
    std::string file = write("a.txt", "x\n");
    // Modes are compared exactly: neither a "t" suffix nor a capital letter is accepted.
    EXPECT_EQ(sm_fio_open(file.c_str(), "rt"), SMFIO_INVALID_MODE);
    EXPECT_EQ(sm_fio_open(file.c_str(), "R"), SMFIO_INVALID_MODE);
    EXPECT_EQ(sm_fio_open(path("missing.txt").c_str(), "r"), SMFIO_OPEN_ERROR);
    // 64 is the first number past the range 0-63. A number inside the range with no open file gets
    // a different code, as handle 3 shows.
    EXPECT_EQ(sm_fio_close(64), SMFIO_INVALID_HANDLE);
    EXPECT_EQ(sm_fio_close(-1), SMFIO_INVALID_HANDLE);
    EXPECT_EQ(sm_fio_close(3), SMFIO_HANDLE_CLOSED);
    EXPECT_EQ(sm_fio_getc(3), SMFIO_HANDLE_CLOSED);
    // The result is text, so the failure shows only in sm_fio_error; the caller gets an empty
    // string and not a null pointer.
    EXPECT_STREQ(sm_fio_gets(70, 10), "");
    EXPECT_EQ(sm_fio_error(), SMFIO_INVALID_HANDLE);
    EXPECT_EQ(sm_fio_handle(3), nullptr);
    int h = sm_fio_open(file.c_str(), "r");
    ASSERT_EQ(h, 0);
    EXPECT_NE(sm_fio_handle(h), nullptr);
    EXPECT_EQ(sm_fio_error(), 0); /* a good handle clears it */
    EXPECT_EQ(sm_fio_error_set(-4), 0);
    EXPECT_EQ(sm_fio_error(), -4);
}

TEST_F(FioTest, LongLinesComeInPiecesAndTheEndIsReported)
{
    // The lines hold 25, 10 and 4 characters. Read with n = 10, the first comes as 10 + 10 + 5,
    // and only the pieces with more to follow report SMFIO_LINE_BREAK.
    std::string file = write("a.txt", "abcdefghijklmnopqrstuvwxy\n0123456789\nlast");
    int h = sm_fio_open(file.c_str(), "r");
    ASSERT_GE(h, 0);
    struct Step {
        int n;
        const char *text;
        int error;
    } steps[] = {
        {10, "abcdefghij", SMFIO_LINE_BREAK}, {10, "klmnopqrst", SMFIO_LINE_BREAK}, {10, "uvwxy", 0},
        {10, "0123456789", 0}, /* exactly n long: ends here */
        {0, "last", 0},        /* n outside 1-255 means 255; no newline at the end */
        {10, "", SMFIO_EOF},
    };
    for (const Step &s : steps) {
        EXPECT_STREQ(sm_fio_gets(h, s.n), s.text);
        EXPECT_EQ(sm_fio_error(), s.error) << s.text;
    }
    // The end of the file stays reported until the rewind, after which reading starts again at the
    // first byte.
    EXPECT_EQ(sm_fio_getc(h), SMFIO_EOF);
    EXPECT_EQ(sm_fio_rewind(h), 0);
    EXPECT_EQ(sm_fio_getc(h), 'a');
}

TEST_F(FioTest, WrittenLinesAndBytesReadBack)
{
    std::string file = path("out.txt");
    int h = sm_fio_open(file.c_str(), "w");
    ASSERT_GE(h, 0);
    // sm_fio_puts ends the line itself while sm_fio_putc adds nothing, so the "Z" starts the
    // second line.
    EXPECT_EQ(sm_fio_puts("one\ttab", h), 0);
    EXPECT_EQ(sm_fio_putc('Z', h), 0);
    EXPECT_EQ(sm_fio_putc(0x1e9, h), 0); /* one byte: the low one */
    EXPECT_EQ(sm_fio_close(h), 0);
    EXPECT_EQ(sm_fio_close(h), SMFIO_HANDLE_CLOSED);
#ifdef _WIN32
    EXPECT_EQ(read(file), std::string("one\ttab\r\nZ\xe9")); /* written in text mode */
#else
    EXPECT_EQ(read(file), std::string("one\ttab\nZ\xe9"));
#endif
    h = sm_fio_open(file.c_str(), "r");
    EXPECT_STREQ(sm_fio_gets(h, 255), "one\ttab"); /* tabs kept */
    EXPECT_EQ(sm_fio_getc(h), 'Z');
    // A byte above 127 comes back as 233, not as a negative sign-extended char.
    EXPECT_EQ(sm_fio_getc(h), 0xe9);
    EXPECT_EQ(sm_fio_getc(h), SMFIO_EOF);
}

TEST_F(FioTest, FileIntoArrayLaysOutTabsAndCutsLongLines)
{
    array(10, 2, 10);
    std::string file = write("in.txt", "abc\tx\n0123456789ABC\n\nend");
    // The code reports the 13-character line, yet the lines after it are still loaded.
    EXPECT_EQ(sm_fio_f2a(file.c_str(), "lines"), SMFIO_LINE_BREAK);
    EXPECT_EQ(occurrence(1), "abc     x"); /* the tab at column 3 became 5 blanks */
    // The cut-off "ABC" is dropped; it does not move into occurrence 3, which holds the file's
    // empty line.
    EXPECT_EQ(occurrence(2), "0123456789");
    EXPECT_EQ(occurrence(3), "");
    EXPECT_EQ(occurrence(4), "end");
    EXPECT_EQ(sm_n_num_occurs("lines"), 4);

    fio_tab_width(4);
    std::string shorter = write("short.txt", "a\tb\n");
    EXPECT_EQ(sm_fio_f2a(shorter.c_str(), "lines"), 0);
    // With stops every 4 columns the tab after "a" fills columns 1 to 3, and "b" lands in column
    // 4.
    EXPECT_EQ(occurrence(1), "a   b");
    EXPECT_EQ(sm_n_num_occurs("lines"), 1); /* the rest deleted */
}

TEST_F(FioTest, MoreLinesThanOccurrencesFillTheArrayAndReportTruncation)
{
    array(10, 2, 10);
    std::string content;
    for (int i = 1; i <= 12; ++i)
        content += "line" + std::to_string(i) + "\n";
    std::string file = write("in.txt", content);
    EXPECT_EQ(sm_fio_f2a(file.c_str(), "lines"), SMFIO_FILE_TRUNCATE);
    EXPECT_EQ(sm_n_num_occurs("lines"), 10);
    EXPECT_EQ(occurrence(10), "line10");
    EXPECT_EQ(sm_fio_f2a(file.c_str(), "nosuch"), SMFIO_FIELD_ERROR);
    EXPECT_EQ(sm_fio_f2a(path("missing").c_str(), "lines"), SMFIO_OPEN_ERROR);
}

TEST_F(FioTest, ArrayIntoFileWritesEveryOccurrenceWithData)
{
    array(10, 2, 10);
    ASSERT_EQ(sm_i_putfield("lines", 1, "first"), 0);
    ASSERT_EQ(sm_i_putfield("lines", 3, "third"), 0);
    std::string file = path("out.txt");
    // Occurrence 2 was never set but lies before one with data, so it becomes an empty line;
    // nothing is written after the third.
    EXPECT_EQ(sm_fio_a2f(file.c_str(), "lines"), 0);
#ifdef _WIN32
    EXPECT_EQ(read(file), "first\r\n\r\nthird\r\n"); /* written in text mode */
#else
    EXPECT_EQ(read(file), "first\n\nthird\n");
#endif
    EXPECT_EQ(sm_fio_a2f(file.c_str(), "nosuch"), SMFIO_FIELD_ERROR);
    EXPECT_EQ(sm_fio_a2f(path("no/such/dir").c_str(), "lines"), SMFIO_OPEN_ERROR);
}

/* What the editor was run with; the fake editor replaces the file. */
std::vector<std::string> &editor_argv()
{
    // The driver is a plain function pointer and can carry no state of its own, so the recorded
    // arguments live in this static.
    static std::vector<std::string> v;
    return v;
}

// Stands in for the terminal driver. Only DEV_RUN_PROGRAM is acted on; its data is an argument
// list closed by a null pointer.
int fake_editor(int operation, int, void *data)
{
    if (operation != DEV_RUN_PROGRAM)
        return 0;
    editor_argv().clear();
    for (auto argv = static_cast<const char *const *>(data); *argv; ++argv)
        editor_argv().push_back(*argv);
    // Each argument is copied, so cutting off the "--file=" prefix leaves the recorded list as the
    // program would have received it.
    for (std::string file : editor_argv())
        if (file.find("Krv") != std::string::npos) {
            if (file.rfind("--file=", 0) == 0)
                file.erase(0, 7);
            std::ofstream(file, std::ios::binary) << "edited\nby hand\n";
        }
    return 0;
}

TEST_F(FioTest, EditorGetsTheFileNameAsOneArgumentWithoutAShell)
{
    array(10, 2, 10);
    ASSERT_EQ(sm_i_putfield("lines", 1, "before"), 0);
    term_out_state().driver = fake_editor;
    SetupValues setup;
    /* A temporary directory whose name holds a quote, a blank and a ";". */
    fs::path odd = dir / "it's a;dir";
    fs::create_directories(odd);
    const char *old_tmp = std::getenv("TMP");
    // The value is copied because setenv may invalidate the pointer from getenv; afterwards
    // old_tmp only tells whether TMP was set.
    std::string kept = old_tmp ? old_tmp : "";
    ::setenv("TMP", odd.string().c_str(), 1);

    setup.set("SMEDITOR", "myedit -n");
    EXPECT_EQ(sm_fio_editor("lines"), 0);
    // Without a %s the file name is added at the end. Three arguments show that the blank, quote
    // and semicolon in its directory did not split it.
    ASSERT_EQ(editor_argv().size(), 3u);
    EXPECT_EQ(editor_argv()[0], "myedit");
    EXPECT_EQ(editor_argv()[1], "-n");
    EXPECT_EQ(fs::path(editor_argv()[2]).parent_path(), odd);
    EXPECT_EQ(occurrence(1), "edited");
    EXPECT_EQ(occurrence(2), "by hand");
    EXPECT_FALSE(fs::exists(editor_argv()[2])); /* removed afterwards */

    // The quotes keep "my editor" one argument and are removed. The name replaces %s in place, so
    // nothing is added at the end.
    setup.set("SMEDITOR", "\"my editor\" --file=%s -x");
    EXPECT_EQ(sm_fio_editor("lines"), 0);
    ASSERT_EQ(editor_argv().size(), 3u);
    EXPECT_EQ(editor_argv()[0], "my editor");
    // rfind from position 0 is a prefix test; the prefix is 7 characters long, hence the substr(7)
    // below.
    ASSERT_EQ(editor_argv()[1].rfind("--file=", 0), 0u);
    /* Compared as paths: Windows may spell the separators either way. */
    EXPECT_EQ(fs::path(editor_argv()[1].substr(7)).parent_path(), odd);
    EXPECT_EQ(editor_argv()[2], "-x");

    setup.set("SMEDITOR", "");
    EXPECT_EQ(sm_fio_editor("lines"), SMFIO_NO_EDITOR);
    if (old_tmp)
        ::setenv("TMP", kept.c_str(), 1);
    else
        ::unsetenv("TMP");
}

} // namespace
