/*
 * osterm_param_test.cpp - parameterised terminal strings: the cursor
 * motions written directly and everything else through terminfo give the
 * same text terminfo would.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv/foundation/osterm.h"

namespace {
struct ParamCase {
    const char *cap;
    std::vector<int> values;
    const char *expected;
};

TEST(OsTermParam, MotionsAndOtherStringsAsTerminfoWritesThem)
{
    const ParamCase cases[] = {
        {"\x1b[%i%p1%d;%p2%dH", {4, 17}, "\x1b[5;18H"},
        {"\x1b[%i%p1%d;%p2%dH", {0, 0}, "\x1b[1;1H"},
        {"\x1b[%i%p1%d;%p2%dH", {131, 42}, "\x1b[132;43H"},
        {"\x1b[%i%p1%dd", {23}, "\x1b[24d"},
        {"\x1b[%i%p1%dG", {9}, "\x1b[10G"},
        {"\x1b[%p1%dB", {3}, "\x1b[3B"},
        {"\x1b[%p1%dD", {12}, "\x1b[12D"},
        {"\x1b[%p2%d;%p1%dr", {2, 7}, "\x1b[7;2r"},
        {"100%% %p1%d", {5}, "100% 5"},
        {"\x1b[%p1%dm", {-1}, "\x1b[-1m"},
        /* outside the motions' few operations: terminfo's own */
        {"\x1b[%p1%{1}%+%dX", {4}, "\x1b[5X"},
        {"%p1%02d:%p2%c", {7, 'A'}, "07:A"},
        {"\x1b[%?%p1%t;1%;m", {1}, "\x1b[;1m"},
        {"\x1b[%?%p1%t;1%;m", {0}, "\x1b[m"},
    };
    for (const ParamCase &c : cases) {
        SCOPED_TRACE(c.cap);
        const char *got = os_term_param(c.cap, c.values.data(), static_cast<int>(c.values.size()));
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), c.expected);
    }
    EXPECT_EQ(os_term_param(nullptr, nullptr, 0), nullptr);
}
} // namespace
