/*
 * errorlog_test.cpp - the error log: its record format, reading records
 * back, each damaged form the reader reports, the severity threshold, and
 * the reports that record a command's status.
 */
#include <cstdio>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <random>
#include <string>

#include "tm_fixture.h"

namespace {
/* The log is a text file: read as text, its lines end in "\n" on every target. */
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    // A file that is missing or cannot be opened gives an empty string here, so an empty result
    // alone does not prove that the log exists.
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &bytes)
{
    // Binary mode keeps the damaged records byte for byte, and truncation drops what the previous
    // case left.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
} // namespace

class TmLog : public TmTest {
  protected:
    void SetUp() override
    {
        TmTest::SetUp();
        // The random number makes it unlikely that test processes running at the same time share
        // one log. No file is created yet.
        path_ = (std::filesystem::temp_directory_path() /
                 ("tmlog_" + std::to_string(std::random_device{}()) + ".log"))
                    .string();
    }
    void TearDown() override
    {
        TmTest::TearDown();
        // If the test has already had its log removed, this call fails without harm, as its result
        // is ignored.
        std::remove(path_.c_str());
    }
    std::string path_;
};

TEST_F(TmLog, RecordsAreWrittenInTheirFormatAndReadBack)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, path_.c_str()), 0);
    sm_tm_error("tag one", "a text", "user", TM_WARNING);
    sm_tm_error(nullptr, nullptr, nullptr, TM_ERROR);
    sm_tm_error("t", "second text", nullptr, TM_ERROR);
    // A record's first line holds its number, its severity and the lengths of tag, text and user
    // text: "tag one", "a text" and "user" give 7, 6 and 4. A null part has length 0 but keeps its
    // own line, and a blank line ends the record.
    EXPECT_EQ(slurp(path_), "1 200 7 6 4\ntag one\na text\nuser\n\n"
                            "2 300 0 0 0\n\n\n\n\n"
                            "3 300 1 11 0\nt\nsecond text\n\n\n");
    EXPECT_EQ(sm_tm_error_next(), 4);
    // Record 3 is read before 1 and 2, so the reader must be able to go back in the file.
    EXPECT_STREQ(sm_tm_error_text(3), "second text");
    EXPECT_STREQ(sm_tm_error_caller(1), "tag one");
    EXPECT_STREQ(sm_tm_error_user_use(1), "user");
    EXPECT_EQ(sm_tm_error_severity(2), TM_ERROR);
    // A text written as null reads back as an empty string; a null result is kept for a record
    // that was refused.
    EXPECT_STREQ(sm_tm_error_text(2), "");
    sm_tm_error("after", "reading", nullptr, TM_WARNING);
    EXPECT_STREQ(sm_tm_error_text(4), "reading") << "writing again after reading";
}

TEST_F(TmLog, ARecordOutsideTheRunIsRefused)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, path_.c_str()), 0);
    sm_tm_error("t", "x", nullptr, TM_ERROR);
    EXPECT_EQ(sm_tm_error_text(0), nullptr);
    EXPECT_EQ(sm_tm_error_text(2), nullptr);
    EXPECT_TRUE(was_shown("sm_tm_error_position 2"));
}

TEST_F(TmLog, EachDamagedFormIsReported)
{
    // The error numbers rise with the place where reading stops: number line, tag, text, user
    // text. In "1 300 1 1 0\ntx" the tag length 1 takes the "t", and the "x" stands where a
    // newline must be, which gives 10.
    struct Case {
        const char *bytes;
        int error;
    } cases[] = {
        {"1 300 1 1\n", 5},                           /* four numbers */
        {"2 300 1 1 0\nt\nx\n\n\n", 6},               /* not the next number */
        {"1 300 1 1 0 t\nx\n\n\n", 7},                /* no newline after the numbers */
        {"1 300 90 1 0\nt\nx\n\n\n", 8},              /* tag longer than its buffer */
        {"1 300 2 1 0\nt", 9},                        /* tag cut short */
        {"1 300 1 1 0\ntx\n\n\n", 10},                /* no newline after the tag */
        {"1 300 1 90 0\nt\nx\n\n\n", 11},             /* text longer than its buffer */
        {"1 300 1 3 0\nt\nx", 12},                    /* text cut short */
        {"1 300 1 1 0\nt\nxy\n\n", 13},               /* no newline after the text */
        {"1 300 1 1 90\nt\nx\n\n\n", 14},             /* user text longer than its buffer */
    };
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, path_.c_str()), 0);
    sm_tm_error("abcdef", "abcdef", "abcdef", TM_ERROR);
    for (const Case &c : cases) {
        write_file(path_, c.bytes);
        ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, path_.c_str()), 0);
        // Cleared so that the count below covers this one read, which must show exactly one
        // message.
        shown().clear();
        EXPECT_EQ(sm_tm_error_text(1), nullptr) << c.bytes;
        ASSERT_EQ(shown().size(), 1u) << c.bytes;
        EXPECT_EQ(shown().back(), " sm_tm_error_position " + std::to_string(c.error)) << c.bytes;
    }
}

TEST_F(TmLog, TheThresholdKeepsLowSeveritiesOut)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 1, path_.c_str()), 0);
    // The threshold itself is kept out too: with TM_ERROR set, the records of severity 200 and 300
    // are dropped and 400 passes. Dropped records use up no number, so the one that is written is
    // record 1.
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_SUPPRESS, TM_ERROR, nullptr), 0);
    sm_tm_error("w", "warning", nullptr, TM_WARNING);
    sm_tm_error("e", "error", nullptr, TM_ERROR);
    sm_tm_error("m", "shown", nullptr, TM_EMSG);
    EXPECT_EQ(slurp(path_), "1 400 1 5 0\nm\nshown\n\n\n");
}

TEST_F(TmLog, ANewCommandRemovesTheLogUnlessKept)
{
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, path_.c_str()), 0);
    sm_tm_error("t", "one", nullptr, TM_ERROR);
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 1, nullptr), 0);
    // While the log is kept, a new command is answered with -1 and leaves the file alone; once
    // keeping is off, the same call gives 0 and removes it.
    EXPECT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr), -1);
    EXPECT_FALSE(slurp(path_).empty());
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 0, nullptr), 0);
    EXPECT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr), 0);
    EXPECT_FALSE(std::ifstream(path_).good());
    sm_tm_error("t", "two", nullptr, TM_ERROR);
    EXPECT_STREQ(sm_tm_error_text(1), "two") << "the new file starts again at record 1";
    EXPECT_EQ(sm_tm_errorlog(99, 0, nullptr), -1);
}

TEST_F(TmLog, CodesMapToTheirTextsAndRecordTheStatus)
{
    EXPECT_NE(tm_error_code_text(DM_TM_ERR_NO_TRANSACTION), nullptr);
    // A defined error code may have no text, so callers must be ready for null.
    EXPECT_EQ(tm_error_code_text(DM_TM_ERR_OUTER_JOIN_TYPE), nullptr);
    EXPECT_EQ(tm_error_code_text(0), nullptr);
    Scene b;
    b.tview("v", {b.widget(1, 1, 3, "f")});
    use(b);
    ASSERT_NE(start("t v"), nullptr);
    EXPECT_EQ(sm_tm_command_errset("test", DM_TM_ERR_ONE_ROW), -1);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), tm_error_code_text(DM_TM_ERR_ONE_ROW));
    // A plain -1 becomes the database error and SM_MALLOC the memory error, while a code such as
    // -23 passes through unchanged.
    EXPECT_EQ(sm_tm_sqlgen_check(-1), DM_TM_ERR_DBI);
    EXPECT_EQ(sm_tm_sqlgen_check(-23), -23);
    EXPECT_EQ(sm_tm_sqlgen_check(SM_MALLOC), DM_TM_ERR_MALLOC);
    EXPECT_EQ(sm_tm_modalities_check(DM_TM_BAD_MODE), DM_TM_ERR_MODE);
    EXPECT_EQ(sm_tm_modalities_check(0), 0);
}
