/*
 * filebox_test.cpp - the texts of the file box (patterns, chosen paths,
 * the copy into the caller's buffer) and what it remembers between calls.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fbpath.h"
#include "korv/executive/filebox.h"

namespace {

// A pattern has to cover the whole name, so "x.gz.tar" fails "*.gz" although ".gz" stands inside
// it. An empty pattern accepts every name, as "*" does, and letters compare by case.
TEST(FileboxPaths, PatternsMatchWithStarAndQuestionMark)
{
    struct Case {
        const char *name, *pattern;
        bool match;
    } cases[] = {
        {"notes.txt", "*.txt", true}, {"notes.dat", "*.txt", false}, {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},   {"anything", "", true},         {"anything", "*", true},
        {"x.tar.gz", "*.gz", true},   {"x.gz.tar", "*.gz", false},    {"Notes.TXT", "*.txt", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fb_match(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(FileboxPaths, ATypedTextSplitsIntoDirectoryAndFile)
{
    std::string dir, file;
    fb_split("../data/*.dat", &dir, &file);
    EXPECT_EQ(dir, "../data");
    EXPECT_EQ(file, "*.dat");
    fb_split("..\\data\\x.dat", &dir, &file);
    EXPECT_EQ(dir, "..\\data") << "a backslash separates too";
    EXPECT_EQ(file, "x.dat");
    fb_split("plain.txt", &dir, &file);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(file, "plain.txt");
    EXPECT_TRUE(fb_has_wildcard("a?c"));
    EXPECT_FALSE(fb_has_wildcard("abc"));
}

TEST(FileboxPaths, ThePathLeavesOutTheStartingDirectory)
{
    EXPECT_EQ(fb_path("a.txt", "/w", "/w", "/w"), "a.txt");
    EXPECT_EQ(fb_path("a.txt", "/w/sub", "/w", "/w"), "/w/sub/a.txt");
    // The directory equals the last argument once its trailing slash is disregarded, so only the
    // name remains. The line above passes "/w" there and gets the full path.
    EXPECT_EQ(fb_path("a.txt", "/w/sub/", "/w", "/w/sub"), "a.txt") << "in the current directory: the name alone";
    EXPECT_EQ(fb_path("/etc/x", "/w/sub", "/w", "/w"), "/etc/x");
    EXPECT_EQ(fb_path("", "/w", "/w", "/w"), "");
}

TEST(FileboxPaths, APathLongerThanTheBufferIsCutAndTerminated)
{
    char buffer[8];
    // The fill holds no NUL, so a copy that forgot its terminator would fail the string
    // comparisons.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(fb_copy_result(buffer, sizeof buffer, "abcdefghij"), -1);
    EXPECT_STREQ(buffer, "abcdefg") << "size-1 characters and the NUL";
    EXPECT_EQ(fb_copy_result(buffer, sizeof buffer, "abcdefgh"), -1) << "no room for the NUL";
    EXPECT_STREQ(buffer, "abcdefg");
    // Seven characters and the NUL fill the eight bytes exactly, the longest text that is answered
    // with 1.
    EXPECT_EQ(fb_copy_result(buffer, sizeof buffer, "abcdefg"), 1);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(fb_copy_result(buffer, 0, "a"), -1);
}

TEST(FileboxPaths, TheDirectoryListHasTheParentFirstAndTheDrivesLast)
{
    struct Case {
        std::vector<std::string> found;
        const char *drives;
        std::vector<std::string> shown;
    };
    // Found names arrive unsorted and come out in order between ".." and the drives. Each drive
    // letter becomes an entry of its own, "CD" giving "C:" and "D:"; an empty and a null drive
    // text both add nothing.
    for (const Case &c : {Case{{"src", "old", "bin"}, "", {"..", "bin", "old", "src"}},
                          Case{{"b", "a"}, "CD", {"..", "a", "b", "C:", "D:"}},
                          Case{{}, nullptr, {".."}}})
        EXPECT_EQ(fb_directory_items(c.found, c.drives), c.shown) << (c.drives ? c.drives : "no drives");
}

TEST(FileboxPaths, ACheckButtonTextLosesTheAmpersandBeforeItsMnemonic)
{
    struct Case {
        const char *text, *label;
        int mnemonic;
    };
    // The mnemonic is an index into the label after the ampersand is gone: in "Read only" the "o"
    // is at 5. An ampersand before a space or at the end stays in the text, and the index is -1.
    for (Case c : {Case{"&Append", "Append", 0}, Case{"Read &only", "Read only", 5}, Case{"Plain", "Plain", -1},
                   Case{"Tom & Jerry", "Tom & Jerry", -1}, Case{"End&", "End&", -1}}) {
        // No case expects 99, so an index that was never written shows up as a failure.
        int mnemonic = 99;
        EXPECT_EQ(fb_label(c.text, &mnemonic), c.label) << c.text;
        EXPECT_EQ(mnemonic, c.mnemonic) << c.text;
    }
}

// The remembered directories, patterns, texts and flags live outside the fixture, so they are
// reset on both sides of each test to keep one from seeing another's entries.
class FileboxMemory : public ::testing::Test {
  protected:
    void SetUp() override { filebox_reset(); }
    void TearDown() override { filebox_reset(); }
};

TEST_F(FileboxMemory, RecentDirectoriesMoveToTheFrontAndKeepTwenty)
{
    // Of "/d0" to "/d24" the last twenty remain, newest first, which puts "/d24" at 0 and "/d5" at
    // 19.
    for (int n = 0; n < 25; ++n)
        filebox_recent_add(("/d" + std::to_string(n)).c_str());
    ASSERT_EQ(filebox_recent_count(), 20);
    EXPECT_STREQ(filebox_recent(0), "/d24");
    EXPECT_STREQ(filebox_recent(19), "/d5") << "the oldest went";
    filebox_recent_add("/d10");
    EXPECT_STREQ(filebox_recent(0), "/d10");
    EXPECT_EQ(filebox_recent_count(), 20) << "moved, not added";
    // Adding the front entry again changes nothing, so "/d24" is still second. The empty text
    // below is ignored as well.
    filebox_recent_add("/d10");
    EXPECT_STREQ(filebox_recent(1), "/d24");
    filebox_recent_add("");
    EXPECT_STREQ(filebox_recent(0), "/d10");
}

TEST_F(FileboxMemory, TenPatternsKeepTheirDirectories)
{
    // The eleventh pattern is dropped; it doesn't push out an older one.
    for (int n = 0; n < 11; ++n)
        filebox_pattern_remember(("*." + std::to_string(n)).c_str(), ("/p" + std::to_string(n)).c_str());
    EXPECT_STREQ(filebox_pattern_directory("*.0"), "/p0");
    EXPECT_STREQ(filebox_pattern_directory("*.9"), "/p9");
    EXPECT_EQ(filebox_pattern_directory("*.10"), nullptr) << "every slot was taken";
    // A pattern already held takes the new directory in its own slot, even with the table full.
    filebox_pattern_remember("*.3", "/again");
    EXPECT_STREQ(filebox_pattern_directory("*.3"), "/again");
    EXPECT_EQ(filebox_pattern_directory(nullptr), nullptr);
}

TEST_F(FileboxMemory, TextsAndFlagsOfTheCurrentBox)
{
    filebox_texts_set("&Read only", nullptr);
    filebox_flags_set(FB_BUTTON1);
    const char *a = nullptr, *b = nullptr;
    filebox_texts_get(&a, &b);
    EXPECT_STREQ(a, "&Read only");
    // A null text is read back as an empty string, not as null.
    EXPECT_STREQ(b, "");
    EXPECT_EQ(filebox_flags_get(), FB_BUTTON1);
}

} // namespace
