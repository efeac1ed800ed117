/*
 * wraptable_test.cpp - the word-wrap line table measured with real GDI
 * under Wine: fitting (long words, newlines, trailing blanks), and the
 * incremental re-wrap after random replacements compared with a table
 * built from scratch.
 */
#include <gtest/gtest.h>
#include "korv/mswin/win.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "mtextint.h"

namespace {

// Reader the table calls through the state's read member, with the test's string as data. It
// returns the number of bytes copied, 0 for an offset at or past the end, and writes no
// terminator.
int read_string(void *data, int offset, char *buffer, int count)
{
    auto *text = static_cast<std::string *>(data);
    if (offset < 0 || offset >= static_cast<int>(text->size()))
        return 0;
    // A request that runs past the end is cut short: with 7 bytes of text, offset 5 and count 8
    // copy min(8, 2) = 2 bytes.
    int n = std::min<int>(count, static_cast<int>(text->size()) - offset);
    std::memcpy(buffer, text->data() + offset, static_cast<size_t>(n));
    return n;
}

/* A control state without a window: the text rectangle in pixels, the
   text in a string, measured in a memory context. */
class WrapTable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        dc_ = CreateCompatibleDC(nullptr);
        // The wrapping and width() measure in this one context, so the pixel widths the tests
        // compute agree with the breaks in the table. The font is a stock object and needs no
        // deleting.
        SelectObject(dc_, GetStockObject(SYSTEM_FONT));
        SIZE ell{};
        GetTextExtentPoint32A(dc_, "l", 1, &ell);
        ell_ = ell.cx;
    }
    void TearDown() override
    {
        for (MTEXT_STATE *s : states_) {
            // The record came from new in state(), the starts array is released with free. A state
            // that was never wrapped still has a null starts, which free accepts.
            std::free(s->starts);
            delete s;
        }
        DeleteDC(dc_);
    }
    // Members not set here start at zero, so the table is empty until the first mt_wrap_from. The
    // string is referred to, not copied: it must outlive the state, and a test edits the text by
    // changing that string.
    MTEXT_STATE *state(std::string *text, int pixels)
    {
        auto *s = new MTEXT_STATE{};
        s->text = {0, 0, pixels, 100};
        s->width = pixels / ell_;
        s->visible = 4;
        s->flags = MTF_WRAP;
        s->read = read_string;
        s->data = text;
        states_.push_back(s);
        return s;
    }
    int width(const std::string &t)
    {
        SIZE size{};
        GetTextExtentPoint32A(dc_, t.c_str(), static_cast<int>(t.size()), &size);
        return size.cx;
    }
    std::vector<int> lines(MTEXT_STATE *s)
    {
        std::vector<int> starts;
        // Runs one past last_line to take in the closing entry, the text's end, so two tables
        // compare equal only if that agrees too.
        for (int i = 0; i <= s->last_line + 1; ++i)
            starts.push_back(mt_line_start(s, i));
        return starts;
    }
    std::vector<std::string> texts(MTEXT_STATE *s, const std::string &text)
    {
        std::vector<std::string> out;
        for (int i = 0; i <= s->last_line; ++i)
            out.push_back(text.substr(static_cast<size_t>(mt_line_start(s, i)),
                                      static_cast<size_t>(mt_line_length(s, i))));
        return out;
    }
    HDC dc_ = nullptr;
    int ell_ = 1;
    std::vector<MTEXT_STATE *> states_;
};

TEST_F(WrapTable, WordsBreakAtBlanksThatStayOnTheirLine)
{
    std::string text = "one two three four";
    // The first line has room for "one two " and one pixel more, so "three" moves down whole. The
    // lines start at 0, 8 and 14.
    MTEXT_STATE *s = state(&text, width("one two ") + 1);
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    EXPECT_EQ(texts(s, text), (std::vector<std::string>{"one two ", "three ", "four"}));
    EXPECT_EQ(s->last_line, 2);
    EXPECT_EQ(mt_line_start(s, 3), 18) << "the entry after the last line is the text's end";
}

TEST_F(WrapTable, ALongWordSplitsWhereTheLineIsFull)
{
    std::string text = "abcdefghijklmnopqrstuvwxyz";
    MTEXT_STATE *s = state(&text, width("abcdefgh") + 1);
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    std::vector<std::string> got = texts(s, text);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "abcdefgh");
    for (const std::string &line : got)
        EXPECT_LE(width(line), width("abcdefgh") + 1) << line;
}

TEST_F(WrapTable, ANarrowControlStillAdvancesOneCharacterALine)
{
    std::string text = "WW";
    MTEXT_STATE *s = state(&text, 1);
    // 1 / ell_ is 0 as soon as an "l" is wider than one pixel, so the width in characters is set
    // by hand.
    s->width = 1;
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    EXPECT_EQ(texts(s, text), (std::vector<std::string>{"W", "W"}));
}

TEST_F(WrapTable, NewlinesEndLinesAndATrailingOneAddsAnEmptyLine)
{
    std::string text = "ab\ncd\n";
    MTEXT_STATE *s = state(&text, 200);
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    EXPECT_EQ(texts(s, text), (std::vector<std::string>{"ab\n", "cd\n", ""}));
    char row[8];
    // The row is filled up with blanks to the 8 bytes asked for and has no terminator, hence the
    // explicit length in the comparison below.
    EXPECT_EQ(mt_wrap_line_read(s, 0, row, 8), 2) << "the newline is not shown";
    EXPECT_EQ(std::string(row, 8), "ab      ");
    EXPECT_EQ(mt_wrap_line_read(s, 3, row, 8), 0) << "beyond the last line";
}

TEST_F(WrapTable, AnEmptyTextIsOneEmptyLine)
{
    std::string text;
    MTEXT_STATE *s = state(&text, 100);
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    EXPECT_EQ(s->last_line, 0);
    EXPECT_EQ(mt_line_start(s, 1), 0);
}

TEST_F(WrapTable, RemovingTheLastNewlineDropsItsEmptyLine)
{
    std::string text = "ab\n";
    MTEXT_STATE *s = state(&text, 200);
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    ASSERT_EQ(s->last_line, 1);
    text = "abc";
    // The arguments are the first line touched, the inserted length, and the replaced range in old
    // offsets: one character, "c", took the place of the newline at 2 up to 3.
    mt_wrap_from(s, dc_, 0, 1, 2, 3);
    EXPECT_EQ(s->last_line, 0);
    EXPECT_EQ(mt_line_start(s, 1), 3);
}

TEST_F(WrapTable, TheTableGrowsByFiveWindowsOfLines)
{
    std::string text(60, '\n');
    MTEXT_STATE *s = state(&text, 100);
    mt_wrap_from(s, dc_, 0, 0, 0, 0);
    EXPECT_EQ(s->last_line, 60);
    // With 4 visible lines the capacity must be a multiple of 20.
    EXPECT_EQ(s->capacity % (s->visible * 5), 0);
}

/* Random replacements: words, blanks, newlines and long words typed,
   deleted and replaced anywhere; after each the kept table must equal a
   table built from the new text. */
TEST_F(WrapTable, IncrementalReWrapEqualsAFullBuildAfterRandomReplacements)
{
    // The fixed seed gives the same edits on each run, so a reported round can be reproduced.
    std::mt19937 random(20261217);
    const char *pieces[] = {"a", "b", " ", "  ", "\n", "word ", "longerword", "x y z ", "mmmmmmmmmmmmmmmmmmmm", "\n\n",
                            "Wide", "iiii "};
    std::string text = "The quick brown fox jumps over the lazy dog.\nSecond paragraph here.";
    std::string scratch;
    MTEXT_STATE *kept = state(&text, width("The quick brown") + 3);
    MTEXT_STATE *fresh = state(&scratch, width("The quick brown") + 3);
    mt_wrap_from(kept, dc_, 0, 0, 0, 0);
    for (int round = 0; round < 600; ++round) {
        int size = static_cast<int>(text.size());
        // The modulus is size + 1 so that start can also be the text's end, which appends.
        int start = size ? static_cast<int>(random() % static_cast<unsigned>(size + 1)) : 0;
        int end = start + static_cast<int>(random() % 6);
        // A range past the end, and one in three of the others, becomes a pure insertion.
        if (end > size || random() % 3 == 0)
            end = start;
        std::string inserted;
        int count = static_cast<int>(random() % 3);
        for (int k = 0; k < count; ++k)
            inserted += pieces[random() % (sizeof pieces / sizeof *pieces)];
        // Above 400 characters a round only deletes, up to 40. Two pieces add at most 40, so the
        // text stays within 440.
        if (text.size() > 400)
            inserted.clear(), end = std::min(size, start + 40);
        int line = 0, column = 0;
        // The line of the change must be looked up while the table still describes the old text.
        mt_position_set(kept, start, 0, &line, &column);
        text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), inserted);
        mt_wrap_from(kept, dc_, line, static_cast<int>(inserted.size()), start, end);
        scratch = text;
        // Emptying the second table makes the next wrap a full build with nothing left from the
        // round before.
        std::free(fresh->starts);
        fresh->starts = nullptr;
        fresh->capacity = 0;
        fresh->last_line = 0;
        mt_wrap_from(fresh, dc_, 0, 0, 0, 0);
        ASSERT_EQ(lines(kept), lines(fresh)) << "round " << round << " text \"" << text << "\"";
    }
}

} // namespace
