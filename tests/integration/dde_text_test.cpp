/*
 * DDE texts: topic marks and names, the two reply formats byte for byte,
 * and received data cut into occurrence texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddetext.h"

namespace {

// Gathers the pieces in the order they are delivered and checks that occurrence numbers run 1, 2,
// 3 without a gap. Each text is copied inside the callback.
std::vector<std::string> split(const std::string &data, int max)
{
    std::vector<std::string> out;
    dde_occurrences_split(data.data(), data.size(), max, [&](int occurrence, const char *text) {
        EXPECT_EQ(occurrence, static_cast<int>(out.size()) + 1);
        out.emplace_back(text);
    });
    return out;
}

using Texts = std::vector<std::string>;

TEST(DdeText, TopicMarksAndNames)
{
    struct Case {
        const char *topic;
        int marks;
        const char *name, *base;
    } const cases[] = {{"orders", 0, "orders", "orders"},   {"&orders", 1, "orders", "orders"},
                       {"&&orders", 2, "orders", "orders"}, {"&&&x", 2, "&x", "&x"},
                       {"c:\\app\\orders", 0, "c:\\app\\orders", "orders"}, {"lib/sub/orders", 0, "lib/sub/orders", "orders"},
                       {"", 0, "", ""},                    {"dir\\", 0, "dir\\", ""}};
    // At most two leading "&" count as marks, so "&&&x" has the name "&x". The base name is what
    // follows the last slash, backslash or not, and is empty when the topic ends in one.
    for (const Case &c : cases) {
        EXPECT_EQ(dde_topic_marks(c.topic), c.marks) << c.topic;
        EXPECT_STREQ(dde_topic_name(c.topic), c.name) << c.topic;
        EXPECT_STREQ(dde_base_name(dde_topic_name(c.topic)), c.base) << c.topic;
    }
    EXPECT_EQ(dde_topic_marks(nullptr), 0);
}

TEST(DdeText, RepliesByteForByte)
{
    std::string out;
    ASSERT_TRUE(dde_xltable_build({"a", "", "bc"}, &out));
    // The length 18 is given because the text holds NULs. Bytes 10 and 11 hold the size of the
    // texts with their length bytes, 2 + 1 + 3 = 6. The literal is split after \x01 and \x02
    // because the letters that follow are hex digits and would be read into the escape.
    EXPECT_EQ(out, std::string("\x10\0\x04\0\x03\0\x01\0\x02\0\x06\0\x01" "a\0\x02" "bc", 18));
    ASSERT_TRUE(dde_text_build({"a", "", "bc"}, &out));
    // Every text is followed by a line end and one NUL closes the reply: 3 + 2 + 4 + 1 = 10 bytes.
    EXPECT_EQ(out, std::string("a\r\n\r\nbc\r\n\0", 10));
    /* a text longer than its length byte is cut at 255 */
    ASSERT_TRUE(dde_xltable_build({std::string(300, 'x')}, &out));
    EXPECT_EQ(out.size(), 12u + 1 + 255);
    EXPECT_EQ(static_cast<unsigned char>(out[12]), 255);
    // The size is 1 + 255 = 256, stored low byte first, hence 0 and then 1.
    EXPECT_EQ(static_cast<unsigned char>(out[10]), 0);
    EXPECT_EQ(static_cast<unsigned char>(out[11]), 1);
}

TEST(DdeText, RepliesThatPassSixteenBitsAreRefused)
{
    std::string out = "kept";
    // 300 texts of 255 characters with their line ends need 77100 bytes, more than 65535; with
    // length bytes instead they still need 76800.
    EXPECT_FALSE(dde_text_build(Texts(300, std::string(255, 'x')), &out));
    EXPECT_FALSE(dde_xltable_build(Texts(300, std::string(255, 'x')), &out));
    // A refused reply leaves the caller's string as it was.
    EXPECT_EQ(out, "kept");
    // 256 texts of 1 + 254 bytes make 65280, which still fits in sixteen bits.
    EXPECT_TRUE(dde_xltable_build(Texts(256, std::string(254, 'x')), &out));
    EXPECT_EQ(out.size(), 12u + 256 * 255);
}

TEST(DdeText, ReceivedDataCutIntoOccurrences)
{
    struct Case {
        std::string data;
        int max;
        Texts want;
    } const cases[] = {
        {std::string("a\tb\r\nc\0", 7), 5, {"a", "b", "c"}},
        {std::string("a\t\tb\0", 5), 5, {"a", "b"}},
        {std::string("a\r\n\r\nb\0", 7), 5, {"a", "", "b"}},
        {std::string("1\t2\t3\0", 6), 2, {"1", "2"}},
        /* data sent without its NUL loses no character */
        {"abc", 3, {"abc"}},
        {std::string("ab\0cd", 5), 3, {"ab"}},
        /* a final separator clears the next occurrence */
        {std::string("a\r\n\0", 4), 3, {"a", ""}},
        {std::string("x\t", 2), 1, {"x"}},
        {"", 3, {""}},
    };
    // Two line ends in a row leave an empty occurrence between them, two tabs do not. The first
    // NUL ends the data, and pieces beyond max are dropped, as with "3" in the fourth case.
    for (const Case &c : cases)
        EXPECT_EQ(split(c.data, c.max), c.want) << c.data;
    // With no occurrences to fill, the callback is not called at all.
    EXPECT_EQ(split("a", 0), Texts{});
}

TEST(DdeText, ATextReplyReadsBackAsItsOccurrences)
{
    Texts texts = {"north", "", "", "south"};
    std::string reply;
    ASSERT_TRUE(dde_text_build(texts, &reply));
    // The limit equals the number of texts. A higher one would add an empty fifth occurrence,
    // because the reply ends in a line end.
    EXPECT_EQ(split(reply, 4), texts);
}

TEST(DdeText, LinkTableValues)
{
    struct Case {
        const char *value;
        bool ok;
        const char *service, *topic, *item;
    } const cases[] = {{"excel|sheet1!r1c1", true, "excel", "sheet1", "r1c1"},
                       /* everything after the first "!" is the item */
                       {"svc|top!a!b", true, "svc", "top", "a!b"},
                       {"svc!top|item", false, "", "", ""},
                       {"no-bar!item", false, "", "", ""},
                       {"svc|no-bang", false, "", "", ""},
                       {"|!", true, "", "", ""}};
    for (const Case &c : cases) {
        std::string s, t, i;
        // The bar has to come before the "!", and both must be there, but the parts themselves may
        // be empty, as "|!" shows.
        ASSERT_EQ(dde_link_value_split(c.value, &s, &t, &i), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(s + "," + t + "," + i, std::string(c.service) + "," + c.topic + "," + c.item);
        }
    }
    // A null value is refused before the output pointers are used, so they may be null here too.
    EXPECT_FALSE(dde_link_value_split(nullptr, nullptr, nullptr, nullptr));
}

TEST(DdeText, LinkClipboardFormat)
{
    std::string made = dde_link_format_make("orders", "start_screen", "CUST_NAME");
    // Three names with a NUL each, then one more NUL: 7 + 13 + 10 + 1 = 31 bytes.
    EXPECT_EQ(made, std::string("orders\0start_screen\0CUST_NAME\0\0", 31));
    std::string s, t, i;
    ASSERT_TRUE(dde_link_format_read(made.data(), made.size(), &s, &t, &i));
    EXPECT_EQ(s + "," + t + "," + i, "orders,start_screen,CUST_NAME");
    struct Case {
        std::string data;
        bool ok;
    } const cases[] = {
        {dde_link_format_make(std::string(31, 's').c_str(), "t", "i"), true},
        {dde_link_format_make(std::string(32, 's').c_str(), "t", "i"), false},
        {dde_link_format_make("s", std::string(63, 't').c_str(), "i"), true},
        {dde_link_format_make("s", std::string(64, 't').c_str(), "i"), false},
        {dde_link_format_make("s", "t", std::string(32, 'i').c_str()), false},
        /* cut short: the item has no NUL within the data */
        {std::string("s\0t\0item", 8), false},
        {std::string("s\0t", 3), false},
    };
    // Service and item may have 31 characters and the topic 63; one more is refused. In the 8-byte
    // case the NUL behind "item" lies outside the given size, so it does not count as the end of
    // the item.
    for (const Case &c : cases)
        EXPECT_EQ(dde_link_format_read(c.data.data(), c.data.size(), &s, &t, &i), c.ok) << c.data.size();
}

} // namespace
