/*
 * Checks conversion both ways: UTF-8 input is fed byte by byte to a decoder that answers
 * single-byte characters, and single bytes or line-drawing letters are appended to a string as
 * UTF-8.
 */
#include <gtest/gtest.h>

#include <string>

#include "utf8.h"

namespace {
std::string decode(const std::string &in)
{
    Utf8Decoder d;
    std::string out;
    for (unsigned char c : in) {
        // Other negative answers add nothing, such as the one for a lead byte still waiting for
        // its continuation.
        int b = d.feed(c);
        if (b >= 0)
            out += static_cast<char>(b);
        else if (b == UTF8_TOO_WIDE)
            out += "<wide>";
    }
    return out;
}

TEST(Utf8, InputBecomesSingleBytes)
{
    EXPECT_EQ(decode("abc\x1b[A"), "abc\x1b[A");
    EXPECT_EQ(decode("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");   /* e acute */
    /* beyond one byte: said, never made another character */
    EXPECT_EQ(decode("\xE2\x82\xAC"), "<wide>");           /* euro */
    EXPECT_EQ(decode("\xE6\xBC\xA2x"), "<wide>x");         /* a CJK character */
    EXPECT_EQ(decode("\xF0\x9F\x98\x80x"), "<wide>x");    /* four bytes */
    // The literal is split because "\xC3a" would be read as one longer hex escape.
    EXPECT_EQ(decode("\xC3" "a"), "a");                    /* broken sequence */
}

TEST(Utf8, SingleBytesAndLineDrawingGoOutAsUtf8)
{
    std::string out;
    latin1_to_utf8('a', out);
    latin1_to_utf8(0xE9, out);
    latin1_to_utf8(0xFF, out);
    EXPECT_EQ(out, "a\xC3\xA9\xC3\xBF");
    out.clear();
    for (unsigned char c : std::string("lqkxmj"))
        acs_to_utf8(c, out);
    EXPECT_EQ(out, "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x94\x82\xE2\x94\x94\xE2\x94\x98");
    out.clear();
    acs_to_utf8('Z', out);
    EXPECT_EQ(out, "Z");
}
} // namespace
