#include <gtest/gtest.h>

#include "alloc_watch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "korv/foundation/messages.h"
#include "setupint.h"

namespace {
std::string read_file(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/* A message file with the given classes {code, texts}. */
std::string msg_file(int version, const std::vector<std::pair<std::string, std::vector<std::string>>> &classes)
{
    auto put16 = [](std::string &o, unsigned v) {
        o += static_cast<char>(v >> 8);
        o += static_cast<char>(v & 0xFF);
    };
    std::string out = "VO";
    put16(out, 12);
    put16(out, 0);
    put16(out, static_cast<unsigned>(version));
    out += '\x05';
    out += '\0';
    put16(out, 0);
    for (auto &[code, texts] : classes) {
        std::string offs, pool;
        for (auto &t : texts) {
            put16(offs, static_cast<unsigned>(pool.size()));
            pool += t;
            pool += '\0';
        }
        out += code.empty() ? '\0' : code[0];
        out += code.empty() ? '\0' : code[1];
        put16(out, static_cast<unsigned>(6 + offs.size() + pool.size()));
        put16(out, static_cast<unsigned>(texts.size()));
        out += offs + pool;
    }
    out += std::string("\xFF\x00\x00\x06\x00\x00", 6);
    return out;
}

class TempFile {
  public:
    explicit TempFile(const std::string &bytes)
    {
        char tmpl[] = "/tmp/korvmsgXXXXXX";
        int fd = mkstemp(tmpl);
        path = tmpl;
        FILE *f = fdopen(fd, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

class Messages : public ::testing::Test {
  protected:
    void TearDown() override
    {
        messages_reset();
        setup_reset();
        foundation_cells() = FoundationCells{};
    }
};

TEST_F(Messages, NumberTextWhenNotLoaded)
{
    EXPECT_STREQ(sm_msg_get(32769), "<8-1>");
    EXPECT_STREQ(sm_msg_get(53256), "<13-8>");
    EXPECT_EQ(sm_msgfind(32769), nullptr);
}

TEST_F(Messages, CompiledFileLoadsAllThreeClasses)
{
    ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
    ASSERT_EQ(sm_msgread("DM", 13, 3, KORV_MSGFILE), 0);
    ASSERT_EQ(sm_msgread(nullptr, 0, 3, KORV_MSGFILE), 0);
    EXPECT_STREQ(sm_msg_get(SM_MALLOC), "Insufficient memory");
    EXPECT_STREQ(sm_msg_get(53276 /* DM_INIT_ERROR */), "Cannot start the database engine:");
    EXPECT_STREQ(sm_msg_get(1), "Application message 1");
    EXPECT_STREQ(sm_msg_get(0), "<0-0>"); /* empty text */
    EXPECT_STREQ(sm_msg_get(SM_BADTERM), "Unknown terminal type.\n");
    EXPECT_EQ(sm_msg_hastype(8), 1);
    EXPECT_EQ(sm_msg_hastype(14), 0);
    EXPECT_STREQ(sm_msg_get(8 * 4096 + 4000), "<8-4000>"); /* beyond the count */
    EXPECT_EQ(sm_msgfind(8 * 4096 + 4000), nullptr);
    /* The lowest layer reads the same texts, its own where there is none. */
    EXPECT_STREQ(msg_text_or(SM_MALLOC, "builtin"), "Insufficient memory");
    EXPECT_STREQ(msg_text_or(0, "builtin"), "builtin");
    EXPECT_STREQ(msg_text_or(8 * 4096 + 4000, "builtin"), "builtin");
    EXPECT_EQ(msg_yes_char(), 'y');
    EXPECT_EQ(msg_decimal_char(), '.');
    EXPECT_STREQ(msg_error_label(), "ERROR:");
    EXPECT_STREQ(msg_null_edit(), "n");
}

TEST_F(Messages, MemoryImageAndReplacement)
{
    std::string image = read_file(KORV_MSGFILE);
    image.resize(70000, '\0'); /* the memory stream reads a fixed window */
    ASSERT_EQ(sm_msg_read("SM", 8, 0, image.data()), 0);
    EXPECT_STREQ(sm_msg_get(SM_MALLOC), "Insufficient memory");
    std::string other = msg_file(0x0600, {{"SM", {"a", "b"}}});
    other.resize(70000, '\0');
    EXPECT_EQ(sm_msg_read("SM", 8, 1, other.data()), 1); /* skip: loaded */
    EXPECT_STREQ(sm_msg_get(32769), "Insufficient memory");
    EXPECT_EQ(sm_msgread("SM", 8, 4, other.data()), 0);
    EXPECT_STREQ(sm_msg_get(32769), "b");
    EXPECT_EQ(sm_msgread("SM", 8, 4 | 32, other.data()), -8);
    EXPECT_EQ(sm_msgread("SM", 8, 6, other.data()), -8);
}

TEST_F(Messages, OverrideYesAndUndo)
{
    ASSERT_EQ(sm_n_msg_read("SM", 8, 0, KORV_MSGFILE), 0);
    EXPECT_EQ(msg_yes_char(), 'y');
    ASSERT_EQ(sm_msg_set(SM_YES_MSG, "ja"), 0);
    EXPECT_EQ(msg_yes_char(), 'j');
    EXPECT_EQ(msg_yes_upper(), 'J');
    EXPECT_STREQ(sm_msg_get(SM_YES_MSG), "ja");
    ASSERT_EQ(sm_msg_set(SM_YES_MSG, nullptr), 0);
    EXPECT_EQ(msg_yes_char(), 'y');
    EXPECT_EQ(msg_yes_upper(), 'Y');
    sm_msg_set(SM_RP_NULL_MSG, "yes");
    sm_msg_set(SM_NULLEDIT_MSG, "--");
    EXPECT_STREQ(msg_null_edit(), "y--");
    sm_msg_set(SM_DECIMAL_MSG, ",");
    EXPECT_EQ(msg_decimal_char(), ',');
    sm_msg_set(SM_DECIMAL_MSG, "");
    EXPECT_EQ(msg_decimal_char(), '.'); /* the C locale's */
}

/* A process that set override texts exits with none of them leaked. */
TEST_F(Messages, OverrideTextsAreFreedAtExit)
{
    EXPECT_EXIT(
        {
            sm_msg_set(SM_YES_MSG, "ja");
            sm_msg_set(SM_ERROR_MSG, "Fehler");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Messages, KeptOpenClassesShareAStream)
{
    TempFile f(msg_file(0x0500, {{"AA", {"a0", "a1", "a2"}}, {"BB", {"b0", "b1"}}}));
    ASSERT_EQ(sm_msgread("AA", 1, 3 | 32, f.path.c_str()), 0);
    ASSERT_EQ(sm_msgread("BB", 2, 3 | 32, f.path.c_str()), 0);
    /* Alternating reads of the same index give each class its text. */
    for (int round = 0; round < 3; ++round) {
        EXPECT_STREQ(sm_msgfind(4096 + 1), "a1");
        EXPECT_STREQ(sm_msgfind(8192 + 1), "b1");
    }
    EXPECT_STREQ(sm_msgfind(4096 + 2), "a2"); /* the last one runs to the record end */
    EXPECT_EQ(sm_msgfind(4096 + 3), nullptr);
    for (int i = 0; i < 7; ++i) /* cycle the cache */
        EXPECT_STREQ(sm_msgfind(4096 + i % 3), (std::string("a") + std::to_string(i % 3)).c_str());
    ASSERT_EQ(sm_msg_del(1), 0);
    EXPECT_EQ(sm_msg_del(1), -1);
    EXPECT_STREQ(sm_msgfind(8192), "b0");
    EXPECT_EQ(sm_msgfind(4096), nullptr);
    /* Rereading kept open on the same file replaces in place. */
    ASSERT_EQ(sm_msgread("BB", 2, 3 | 32, f.path.c_str()), 0);
    EXPECT_STREQ(sm_msgfind(8193), "b1");
    ASSERT_EQ(sm_msgread("BB", 2, 3, f.path.c_str()), 0); /* now loaded whole */
    EXPECT_STREQ(sm_msgfind(8193), "b1");
}

TEST_F(Messages, ReaderResults)
{
    struct Case {
        std::string bytes;
        int result;
    } cases[] = {
        {msg_file(0x0400, {{"SM", {"x"}}}), -7},
        {msg_file(0x0800, {{"SM", {"x"}}}), -7},
        {msg_file(0x0700, {{"DM", {"x"}}}), -3},
        {std::string("not a message file at all"), -4},
    };
    std::string wrong_kind = msg_file(0x0700, {{"SM", {"x"}}});
    wrong_kind[8] = 9;
    for (auto &c : cases) {
        TempFile f(c.bytes);
        /* The object search finds message files only (kind 5); a file of
         * another kind is not found. Read directly, the reader judges it. */
        EXPECT_EQ(sm_n_msg_read("SM", 8, 0, f.path.c_str()), c.result == -4 ? -1 : c.result);
        EXPECT_EQ(sm_msgread("SM", 8, 3, f.path.c_str()), c.result);
        EXPECT_EQ(sm_msg_hastype(8), 0);
    }
    TempFile k(wrong_kind);
    EXPECT_EQ(sm_n_msg_read("SM", 8, 0, k.path.c_str()), -1);
    EXPECT_EQ(sm_msgread("SM", 8, 3, k.path.c_str()), -4);
    EXPECT_EQ(sm_n_msg_read("SM", 8, 0, "/nonexistent/file.bin"), -1);
    EXPECT_EQ(sm_msgread("SM", 8, 3, "/nonexistent/file.bin"), -2);
    EXPECT_EQ(sm_msgread("SM", 8, 2, "KORV_NO_SUCH_VARIABLE"), -1);
}

TEST_F(Messages, DamagedFilesAreRefused)
{
    std::string good = msg_file(0x0700, {{"SM", {"abc", "de"}}});
    /* Offsets start at byte 18 (12 file header + 6 record header). */
    std::string bad_offset = good;
    bad_offset[18] = '\x7F';
    std::string no_nul = good;
    no_nul.erase(no_nul.size() - 7, 1); /* drop the last NUL, shrink the record */
    no_nul[15] = static_cast<char>(no_nul[15] - 1);
    std::string count_too_big = good;
    count_too_big[17] = '\x50';
    std::string truncated = good.substr(0, 20);
    std::string negative = good;
    negative[16] = '\x80';
    /* A record of another class whose long length reaches past 2 GB. */
    std::string huge_skip = good;
    huge_skip.insert(12, std::string("XY\0\0\0\0\x7F\xFF\xFF\xFF\0\0", 12));
    for (const std::string &bytes : {bad_offset, no_nul, count_too_big, truncated, negative, huge_skip}) {
        TempFile f(bytes);
        EXPECT_EQ(sm_n_msg_read("SM", 8, 0, f.path.c_str()), -5);
        EXPECT_EQ(sm_msg_hastype(8), 0);
    }
    /* A class already loaded stays as it was. */
    TempFile g(good);
    ASSERT_EQ(sm_n_msg_read("SM", 8, 0, g.path.c_str()), 0);
    TempFile b(bad_offset);
    EXPECT_EQ(sm_n_msg_read("SM", 8, 0, b.path.c_str()), -5);
    EXPECT_STREQ(sm_msgfind(32769), "de");
    /* Kept open: a damaged offset gives no text rather than a wild read. */
    EXPECT_EQ(sm_msgread("SM", 8, 3 | 32, b.path.c_str()), 0);
    EXPECT_EQ(sm_msgfind(32768), nullptr);
}

TEST_F(Messages, ALengthPastTheFileIsRefusedBeforeItsPayloadIsAllocated)
{
    /* 24 bytes: the file header and a long record header for class SM that
     * claims almost 2 GB */
    std::string huge = msg_file(0x0700, {}).substr(0, 12) + std::string("SM\0\0\0\0\x7F\xFF\xFF\x00\0\x02", 12);
    ASSERT_EQ(huge.size(), 24u);
    TempFile f(huge);
    {
        AllocWatch watch;
        EXPECT_EQ(sm_n_msg_read("SM", 8, 0, f.path.c_str()), -5);
        EXPECT_LT(watch.largest(), 65536u);
    }
    /* kept open, the texts are read one at a time: the same record, with
     * two offsets of which the second asks for 64 KB */
    TempFile g(huge + std::string("\0\0\xFF\xF0", 4));
    ASSERT_EQ(sm_msgread("SM", 8, 3 | 32, g.path.c_str()), 0);
    {
        AllocWatch watch;
        EXPECT_EQ(sm_msgfind(32768), nullptr);
        EXPECT_LT(watch.largest(), 32768u);
    }
}

TEST_F(Messages, DefaultFileFromSetupOrEnvironment)
{
    EXPECT_EQ(sm_d_msg_read("SM", 8, 0), -1);
    setenv("SMMSGS", KORV_MSGFILE, 1);
    EXPECT_EQ(sm_d_msg_read("SM", 8, 0), 0);
    EXPECT_EQ(sm_d_msg_read("SM", 8, 1), 1);
    unsetenv("SMMSGS");
    sm_msg_del(8);
    std::string multi = std::string(KORV_MSGFILE) + '\0' + '\0';
    setup_var_store(SI_MSGS, multi.c_str());
    EXPECT_EQ(sm_msgread("SM", 8, 1, nullptr), 0);
    EXPECT_EQ(sm_msgread("SM", 8, 0, nullptr), 0); /* mode 0 deletes */
    EXPECT_EQ(sm_msg_hastype(8), 0);
}
} // namespace

namespace {
TEST_F(Messages, OpenStdioFileIsReadFromItsStartAndStaysTheCallers)
{
    FILE *fp = std::fopen(KORV_MSGFILE, "rb");
    ASSERT_NE(fp, nullptr);
    std::fseek(fp, 20, SEEK_SET); /* read from the start whatever the position */
    EXPECT_EQ(sm_msgread("SM", 8, 5, reinterpret_cast<char *>(fp)), 0);
    EXPECT_STREQ(sm_msg_get(SM_MALLOC), "Insufficient memory");
    EXPECT_EQ(sm_msgread("DM", 13, 5 | 32, reinterpret_cast<char *>(fp)), 0);
    EXPECT_STREQ(sm_msg_get(53276), "Cannot start the database engine:");
    /* The caller's stream is still open and usable. */
    std::rewind(fp);
    char magic[2] = {};
    EXPECT_EQ(std::fread(magic, 1, 2, fp), 2u);
    EXPECT_EQ(magic[0], 'V');
    EXPECT_EQ(std::fclose(fp), 0);
    /* Unloading the kept-open class closes only the stream of our own. */
    EXPECT_EQ(sm_msg_del(13), 0);
}
} // namespace
