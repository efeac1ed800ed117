/*
 * Tests the reading of binary setup files and the order in which their values compete with the
 * environment and the startup rows. setup_file builds such a file in memory, SetupFiles writes it
 * into a temporary directory that SMBASE points to, and setup_read then loads it from there or
 * from the paths in SMVARS and SMSETUP. The damage tests start from a well-formed image and patch
 * bytes at fixed offsets, so a change to the layout in setup_file means recomputing those offsets.
 */
#include <gtest/gtest.h>

#include "alloc_watch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/options.h"
#include "setupint.h"

namespace {
// Appends the low 16 bits, high byte first; a negative option value such as -2 is stored as FF FE.
void put16(std::string &o, unsigned v)
{
    o += static_cast<char>((v >> 8) & 0xFF);
    o += static_cast<char>(v & 0xFF);
}

struct Value {
    unsigned index;
    std::string multi; /* strings separated by '\0', without the closing one */
};

/* A setup file: numeric options, string options (11), setup variables (12). */
std::string setup_file(const std::vector<std::pair<unsigned, int>> &options, const std::vector<Value> &soptions,
                       const std::vector<Value> &vars, unsigned version = 0x0600)
{
    // The header takes 12 bytes: "VO", three 16-bit numbers with the version last, the kind byte 9
    // at offset 8, a zero byte and another 16-bit zero.
    std::string out = "VO";
    put16(out, 12);
    put16(out, 0);
    put16(out, version);
    out += '\x09';
    out += '\0';
    put16(out, 0);
    if (!options.empty()) {
        std::string body;
        for (auto &[code, value] : options) {
            put16(body, code);
            put16(body, static_cast<unsigned>(value) & 0xFFFF);
        }
        out += '\x0A';
        out += '\0';
        // A record's length counts its own 6-byte header: type, zero byte, length and count. One
        // option adds 4 bytes and so gives 10.
        put16(out, static_cast<unsigned>(6 + body.size()));
        put16(out, static_cast<unsigned>(options.size()));
        out += body;
    }
    for (int type : {11, 12}) {
        const auto &values = type == 11 ? soptions : vars;
        if (values.empty())
            continue;
        std::string pairs, pool;
        for (const Value &v : values) {
            put16(pairs, v.index);
            // Offsets count from the start of the pool, which follows the pairs, so the size
            // before appending is this value's position.
            put16(pairs, static_cast<unsigned>(pool.size()));
            pool += v.multi;
            // One NUL ends the last string and the second is the empty string that closes the
            // list. A single value "k" gives 4 bytes of pair and 3 of pool, a record length of 13.
            pool += std::string(2, '\0');
        }
        out += static_cast<char>(type);
        out += '\0';
        put16(out, static_cast<unsigned>(6 + pairs.size() + pool.size()));
        put16(out, static_cast<unsigned>(values.size()));
        out += pairs + pool;
    }
    // The end record, type FF with length 6 and count 0. The size is given explicitly because the
    // text contains NUL bytes.
    out += std::string("\xFF\x00\x00\x06\x00\x00", 6);
    return out;
}

// Gives a test an empty directory as SMBASE and clears the variables that setup_read could pick up
// from the caller. TearDown restores them and resets the options and hooks that loading a file
// changes.
class SetupFiles : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/korvsetupfXXXXXX";
        dir_ = mkdtemp(tmpl);
        for (const char *v : {"SMVARS", "SMSETUP", "SMTERM", "TERM", "SMBASE", "SMKEY", "SMVIDEO", "SMDICNAME",
                              "SMFLIBS", "SMEDITOR", "SMPATH"}) {
            const char *old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        setenv("SMBASE", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        EXPECT_GT(std::filesystem::remove_all(dir_), 0u);
        setup_reset();
        options_reset();
        hook_cells() = HookCells{};
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string p = dir_ + "/" + name;
        FILE *f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    std::string dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SetupFiles, PrecedenceOfAllFourSources)
{
    // The second file is reached through the SI_SETUP value in smvars.bin, not through the
    // environment.
    std::string second = write("second.bin", setup_file({{3, 9}}, {},
                                                        {{SI_KEY, "setupkey"}, {SI_VIDEO, "setupvideo"},
                                                         {SI_DICNAME, "setupdic"}}));
    // Option 200, string option 40 and variable 99 are out of range; they must be skipped without
    // failing the whole read.
    write("smvars.bin", setup_file({{3, 5}, {4, -2}, {200, 1}}, {{SO_EDITOR, "fileeditor"}, {40, "skipped"}},
                                   {{SI_FLIBS, "fromfile"}, {SI_KEY, "filekey"}, {SI_VIDEO, "filevideo"},
                                    {SI_DICNAME, "filedic"}, {SI_SETUP, second}, {99, "skipped"}}));
    setenv("SMVIDEO", "envvideo", 1);
    setenv("SMDICNAME", "envdic", 1);
    startup_setting_set(6, "inidic");
    EXPECT_EQ(setup_read(), 0);
    // SI_DICNAME is set in all four places and shows the order: the startup row beats the
    // environment, which beats the second file, which beats smvars.bin. The other variables drop
    // the stronger sources one at a time.
    EXPECT_STREQ(setup_var(SI_FLIBS), "fromfile");
    EXPECT_STREQ(setup_var(SI_KEY), "setupkey");
    EXPECT_STREQ(setup_var(SI_VIDEO), "envvideo");
    EXPECT_STREQ(setup_var(SI_DICNAME), "inidic");
    EXPECT_STREQ(soption_get(SO_EDITOR), "fileeditor");
    // Nothing in this test sets these two options, so the values are ones that setup_read supplies
    // itself.
    EXPECT_STREQ(soption_get(SO_LDBLIBNAME), "ldb.lib");
    EXPECT_STREQ(soption_get(SO_LDBNAME), "ldb");
    EXPECT_EQ(sm_option(3, OPTION_READ_ONLY), 9);
    // The file holds FF FE, which has to be read back as a signed 16-bit number.
    EXPECT_EQ(sm_option(4, OPTION_READ_ONLY), -2);
    EXPECT_EQ(setup_read_done(), 1);
    EXPECT_STREQ(setup_value("SMEDITOR"), "fileeditor");
    EXPECT_STREQ(setup_value("SMFLIBS"), "fromfile");
    EXPECT_EQ(std::string(setup_value("SMBASE")), dir_);
    EXPECT_EQ(setup_value("NOTHING"), nullptr);
    EXPECT_STREQ(release_text(), "4.6");
}

TEST_F(SetupFiles, SmsetupFromTheEnvironmentAndMissingFiles)
{
    EXPECT_EQ(setup_read(), -1); /* no SMVARS file anywhere */
    setup_reset();
    std::string second = write("s2", setup_file({}, {}, {{SI_KEY, "k2"}}));
    setenv("SMSETUP", second.c_str(), 1);
    // A missing SMVARS file still gives -1, but the second file is read all the same, so its key
    // is available.
    EXPECT_EQ(setup_read(), -1);
    EXPECT_STREQ(setup_var(SI_KEY), "k2");
    setup_reset();
    setenv("SMSETUP", (dir_ + "/none").c_str(), 1);
    EXPECT_EQ(setup_read(), 1); /* the negated failure of the second file */
    setup_reset();
    unsetenv("SMSETUP");
    write("conf.bin", setup_file({}, {}, {{SI_KEY, "v"}}, 0x0800));
    setenv("SMVARS", (dir_ + "/conf").c_str(), 1); /* the extension is added */
    // Version 0x0800 in place of 0x0600 has its own result, distinct from a missing file (-1) and
    // a damaged one (-5).
    EXPECT_EQ(setup_read(), -7);
}

TEST_F(SetupFiles, TerminalDependentValueResolvesByTerm)
{
    ASSERT_TRUE(std::filesystem::create_directories(dir_ + "/config"));
    // The length 34 is needed because a string built from a plain literal would stop at the inner
    // NUL: 20 characters, the NUL and 13 more.
    write("config/smvars.bin", setup_file({}, {}, {{SI_KEY, std::string("(xterm|vt100)keys.vt\0(ansi)keys.an", 34)}}));
    setenv("TERM", "vt100", 1);
    ASSERT_EQ(setup_read(), 0);
    EXPECT_STREQ(terminal_name(), "vt100");
    EXPECT_STREQ(terminal_type_choose(setup_var(SI_KEY), 1), "keys.vt");
    setup_reset();
    setenv("TERM", "vt10", 1);
    ASSERT_EQ(setup_read(), 0);
    EXPECT_EQ(terminal_type_choose(setup_var(SI_KEY), 1), nullptr);
    /* SMTERM from a setup file beats TERM. */
    setup_reset();
    write("config/smvars.bin", setup_file({}, {}, {{SI_TERM, "ansi"}, {SI_KEY, std::string("(xterm|vt100)keys.vt\0(ansi)keys.an", 34)}}));
    ASSERT_EQ(setup_read(), 0);
    EXPECT_STREQ(terminal_name(), "ansi");
    EXPECT_STREQ(terminal_type_choose(setup_var(SI_KEY), 1), "keys.an");
}

TEST_F(SetupFiles, DamagedFilesFailWithBadFormat)
{
    std::string good = setup_file({{3, 1}}, {{SO_EDITOR, "ed"}}, {{SI_KEY, "k"}});
    // The pair's offset becomes 0x4000, far beyond the 4 bytes that "ed" takes in the pool.
    std::string bad_offset = good;
    /* string-option record: 12 header + 10 options record; its first pair at 28 */
    bad_offset[30] = '\x40';
    std::string count_too_big = good;
    // Byte 17 is the low half of the count in the options record at 12, so it claims 48 options
    // where the length has room for one.
    count_too_big[17] = '\x30';
    std::string no_end = good;
    // Cuts off the 6-byte end record, so the file stops without saying that it is complete.
    no_end.resize(no_end.size() - 6);
    std::string unterminated = setup_file({}, {}, {{SI_KEY, "k"}});
    /* drop the closing empty string and shrink the record by one */
    unterminated.erase(unterminated.size() - 7, 1);
    // Byte 15 is the low half of the record length: 13 becomes 12. The record stays consistent
    // with its size, so the missing closing NUL is the sole fault.
    unterminated[15] = static_cast<char>(unterminated[15] - 1);
    /* A record of another type whose long length reaches past 2 GB. */
    std::string huge_skip = good;
    // A zero 16-bit length marks the long header, whose 32-bit length follows at byte 6 of the
    // record; adding 0x7FFFFFFF to a file position would overflow a signed 32-bit number.
    huge_skip.insert(12, std::string("\x14\0\0\0\0\0\x7F\xFF\xFF\xFF\0\0", 12));
    for (const std::string &bytes : {bad_offset, count_too_big, no_end, unterminated, huge_skip}) {
        setup_reset();
        setenv("SMVARS", write("bad.bin", bytes).c_str(), 1);
        EXPECT_EQ(setup_read(), -5);
    }
    std::string wrong_kind = good;
    // A wrong kind byte makes the file count as not a setup file, with the same result as a
    // missing one, rather than as a damaged one.
    wrong_kind[8] = 5;
    setup_reset();
    setenv("SMVARS", write("kind.bin", wrong_kind).c_str(), 1);
    EXPECT_EQ(setup_read(), -1);
}

TEST_F(SetupFiles, ALengthPastTheFileIsRefusedBeforeItsPayloadIsAllocated)
{
    /* 24 bytes: the file header and a long record header of each kind that
     * the reader loads, claiming almost 2 GB */
    for (char type : {'\x0A', '\x0B', '\x0C'}) {
        // Keeps the 12-byte header and drops the end record, so the long record header added next
        // is the last thing in the file.
        std::string bytes = setup_file({}, {}, {}).substr(0, 12);
        bytes += type;
        bytes += std::string("\0\0\0\0\0\x7F\xFF\xFF\x00\0\x02", 11);
        ASSERT_EQ(bytes.size(), 24u);
        setup_reset();
        setenv("SMVARS", write("huge.bin", bytes).c_str(), 1);
        // Created after the file is written and for each type anew, so that the limit applies to
        // the read. The claimed length is 0x7FFFFF00; a reader that allocated before comparing it
        // with the file size would go far over 65536.
        AllocWatch watch;
        EXPECT_EQ(setup_read(), -5) << int(type);
        EXPECT_LT(watch.largest(), 65536u) << int(type);
    }
}
} // namespace
