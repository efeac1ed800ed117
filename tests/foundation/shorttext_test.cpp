/*
 * shorttext_test.cpp - the inline lengths and moves agree with the
 * library's strnlen and memmove for every short length, wherever a NUL
 * stands, and a move between overlapping places moves the text whole.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "korv/foundation/shorttext.h"

namespace {
/* Exactly the room of the text, so that a read past it is the sanitizer's
   error. */
std::unique_ptr<char[]> exact(const std::string &text)
{
    auto room = std::make_unique<char[]>(text.size() ? text.size() : 1);
    std::memcpy(room.get(), text.data(), text.size());
    return room;
}

TEST(ShortText, LengthIsStrnlenForEveryLengthAndNul)
{
    for (size_t max = 0; max <= 40; ++max) {
        for (size_t nul = 0; nul <= max; ++nul) {
            std::string text(max, 'a');
            for (size_t k = 0; k < max; ++k)
                text[k] = static_cast<char>('a' + k % 26);
            /* 0x80 and 0x01 bytes beside it are no NUL. */
            if (max > 2)
                text[max / 2] = '\x80';
            if (max > 3)
                text[1] = '\x01';
            if (nul < max)
                text[nul] = 0;
            auto room = exact(text);
            EXPECT_EQ(short_length(room.get(), max), strnlen(room.get(), max)) << max << " " << nul;
        }
    }
}

TEST(ShortText, MoveCopiesEveryShortLength)
{
    for (size_t n = 0; n <= 40; ++n) {
        std::string text;
        for (size_t k = 0; k < n; ++k)
            text.push_back(static_cast<char>(k == n / 2 ? 0 : 'A' + k % 26));
        auto from = exact(text);
        std::string to(n + 2, '#');
        short_move(to.data() + 1, from.get(), n);
        EXPECT_EQ(to, "#" + text + "#") << n;
    }
}

TEST(ShortText, MoveBetweenOverlappingPlacesMovesTheWholeText)
{
    for (size_t n = 0; n <= 24; ++n) {
        for (size_t shift = 1; shift <= 3; ++shift) {
            std::string base;
            for (size_t k = 0; k < n + shift; ++k)
                base.push_back(static_cast<char>('a' + k % 26));
            std::string forward = base, backward = base, want_forward = base, want_backward = base;
            std::memmove(want_forward.data() + shift, want_forward.data(), n);
            std::memmove(want_backward.data(), want_backward.data() + shift, n);
            short_move(forward.data() + shift, forward.data(), n);
            short_move(backward.data(), backward.data() + shift, n);
            EXPECT_EQ(forward, want_forward) << n << " " << shift;
            EXPECT_EQ(backward, want_backward) << n << " " << shift;
        }
    }
}
TEST(ShortText, OrderIsMemcmpsSign)
{
    const char *pairs[][2] = {{"", ""}, {"a", "b"}, {"b", "a"}, {"abc", "abc"}, {"ab\x80", "ab\x7f"},
                              {"the quick brown fox", "the quick brown fix"}, {"0123456789abcdefg", "0123456789abcdefh"}};
    for (auto &pair : pairs) {
        size_t n = std::strlen(pair[0]);
        int c = std::memcmp(pair[0], pair[1], n);
        EXPECT_EQ(short_order(pair[0], pair[1], n), (c > 0) - (c < 0)) << pair[0] << " " << pair[1];
    }
}
} // namespace
