/*
 * Checks how text_layout fills one span of cells at a time from a stream of characters: escapes,
 * wrapping, cutting, tabs and attribute cells. run starts a new text in a fresh context; again
 * goes on from the state that context was left in, which is how the following line is produced.
 * The return value tells whether the text ended, was broken by an escape or has more to come.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "korv/display/dispcells.h"
#include "korv/display/layout.h"
#include "korv/foundation/options.h"

namespace {
struct Source {
    LAYOUT_CTX ctx; /* first, so the callback finds its text */
    const char *text;
    size_t at;
};

int next_char(LAYOUT_CTX *ctx)
{
    // The cast holds only while ctx is the first member. At the end of the text, or with a null
    // text, 0 is returned and the position stays, so further calls give 0 too.
    Source *s = reinterpret_cast<Source *>(ctx);
    return s->text && s->text[s->at] ? static_cast<unsigned char>(s->text[s->at++]) : 0;
}

class Layout : public ::testing::Test {
  protected:
    unsigned char chars[256];
    uint32_t attrs[256];
    Source src{};

    void SetUp() override
    {
        layout_reset();
        options_reset();
        display_cells() = DisplayCells{};
    }
    void TearDown() override
    {
        layout_reset();
        options_reset();
        display_cells() = DisplayCells{};
    }

    int run(const char *text, int first, int end, int mode, int flags = 0)
    {
        // Dots mark cells the layout did not write, so they can be told from the blanks it pads
        // with.
        std::memset(chars, '.', sizeof chars);
        src.text = text;
        src.at = 0;
        src.ctx = LAYOUT_CTX{};
        return again(first, end, mode, flags);
    }
    int again(int first, int end, int mode, int flags = LF_CONTINUE)
    {
        LAYOUT_CTX &c = src.ctx;
        c.next_char = next_char;
        c.chars = chars;
        c.attrs = attrs;
        c.column = first;
        c.end = end;
        // Only a new text starts at attribute 7; a continued one keeps the attribute reached on
        // the line before.
        if (!(flags & LF_CONTINUE))
            c.attr = 7;
        c.default_attr = 7;
        c.attr_mask = 0xFFFF;
        c.flags = mode | flags;
        return text_layout(&c);
    }
    std::string out(int first, int end) { return std::string(reinterpret_cast<char *>(chars) + first, end - first); }
};

TEST_F(Layout, AttributeEscapes)
{
    // A semicolon ends the hex digits and is swallowed. Attribute 0 selects default_attr, here 7.
    struct Case {
        const char *text;
        uint32_t attr; /* of the "x" after the escape */
        const char *shown;
    } cases[] = {
        {"%A1fx", 0x1f, "x"},
        {"%A001f;x", 0x1f, "x"},
        {"%A0x", 7, "x"},
    };
    for (const Case &c : cases) {
        run(c.text, 0, 4, LE_PLAIN);
        EXPECT_EQ(out(0, 1), c.shown) << c.text;
        EXPECT_EQ(attrs[0], c.attr) << c.text;
    }
    // No hex digit follows, so the escape is shown as ordinary text.
    run("%Ax", 0, 4, LE_PLAIN);
    EXPECT_EQ(out(0, 4), "%Ax ");
    run("%A1f", 0, 4, LE_NONE); /* no escapes in mode 0 */
    EXPECT_EQ(out(0, 4), "%A1f");
}

TEST_F(Layout, PercentNewlineAndKeyLabels)
{
    run("100%%", 0, 6, LE_PLAIN);
    EXPECT_EQ(out(0, 6), "100%  ");
    EXPECT_EQ(run("ab%Ncd", 0, 6, LE_PLAIN), LAYOUT_BREAK);
    EXPECT_EQ(out(0, 6), "ab    ");
    EXPECT_EQ(again(0, 6, LE_PLAIN), LAYOUT_DONE);
    EXPECT_EQ(out(0, 6), "cd    ");
    display_cells().key_label = [](const char *name, int *key) -> const char * {
        *key = 300;
        return std::strcmp(name, "XMIT") == 0 ? "F10" : nullptr;
    };
    // The label replaces the key name and the semicolon is swallowed. A name without a label is
    // shown itself.
    run("%KXMIT;=go %KNOKEY", 0, 16, LE_PLAIN);
    EXPECT_EQ(out(0, 16), "F10=go NOKEY    ");
}

TEST_F(Layout, WordsWrapAtTheLastBlank)
{
    EXPECT_EQ(run("one two three", 0, 9, LE_NONE), LAYOUT_MORE);
    EXPECT_EQ(out(0, 9), "one two  ");
    // "one two " takes columns 0 to 7: the blank at the break is used up, so the next line starts
    // with "three".
    EXPECT_EQ(src.ctx.column, 8);
    EXPECT_EQ(again(0, 9, LE_NONE), LAYOUT_DONE);
    EXPECT_EQ(out(0, 9), "three    ");
    /* Status-line mode never wraps. */
    run("one two three", 0, 9, LE_STATUS);
    EXPECT_EQ(out(0, 9), "one two t");
}

TEST_F(Layout, WordLongerThanTheSpanIsCut)
{
    EXPECT_EQ(run("abcdefghij", 0, 4, LE_NONE), LAYOUT_MORE);
    EXPECT_EQ(out(0, 4), "abcd");
    again(0, 4, LE_NONE);
    EXPECT_EQ(out(0, 4), "efgh");
}

TEST_F(Layout, TabsStopAtWwtabFromTheFirstColumn)
{
    sm_option(71, 8);
    // Stops count from column 3, so the next one is 3 + 8 = 11, where "c" lands. With option 71 at
    // 0 the tab takes no cell.
    run("ab\tc", 3, 20, LE_NONE, LF_TABS);
    EXPECT_EQ(out(3, 13), "ab      c ");
    sm_option(71, 0);
    run("ab\tc", 3, 20, LE_NONE, LF_TABS);
    EXPECT_EQ(out(3, 7), "abc ");
}

TEST_F(Layout, TextEndingAtTheSpanEndIsDone)
{
    EXPECT_EQ(run("abcd", 0, 4, LE_PLAIN), LAYOUT_DONE);
    EXPECT_EQ(run("abcde", 0, 4, LE_PLAIN), LAYOUT_MORE);
    // Only reading one character past the span tells the two cases apart; pending shows that it is
    // held for the next line.
    EXPECT_EQ(src.ctx.pending, 1);
}

TEST_F(Layout, AttributeCellsTakeAColumn)
{
    // The escape's own cell is a blank that already carries the new attribute.
    run("a%A70;b", 0, 5, LE_PLAIN, LF_ATTR_CELLS);
    EXPECT_EQ(out(0, 5), "a b  ");
    EXPECT_EQ(attrs[1], 0x70u);
    EXPECT_EQ(attrs[2], 0x70u);
}
} // namespace
