/*
 * Drives the regular-expression edit through its stages: a pattern is compiled into a byte
 * program, printed back, matched against text, and the match result is turned into a message
 * number and a cursor offset. The helpers compile a fresh program for each pattern, so tests share
 * no state. Layout tests compare exact bytes, while match tests compare the result code and the
 * failure position. The matcher's step counter bounds the work of costly patterns, and runs with
 * and without its memory of failures must agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "validation/edmsg.h"
#include "validation/rxedit.h"
#include "validation/rxprog.h"

namespace {
// Compiles its pattern on construction and keeps the results: error is 0 on success, and offset is
// the index in the pattern that a failure refers to. Matching and printing take code without its
// length, since RX_END closes the program.
struct Program {
    unsigned char code[RX_PROGRAM_MAX];
    int length = 0;
    int error = 0;
    int offset = 0;
    explicit Program(const std::string &source)
    {
        error = regex_compile(source.c_str(), code, &length, &offset);
    }
    std::string print() const
    {
        char out[1024];
        regex_print(code, out, sizeof out);
        return out;
    }
};

// Mode 1 wants the whole text to satisfy the pattern; mode 0 also lets a text end inside a
// repeated part. The position goes to at if the caller passes it.
int match(const char *pattern, const char *text, int *at = nullptr, int mode = 1)
{
    Program p(pattern);
    EXPECT_EQ(p.error, 0) << pattern;
    int where = -1;
    int code = regex_match(text, p.code, &where, mode);
    if (at)
        *at = where;
    return code;
}

TEST(RegexCompile, ErrorsFromBadPatterns)
{
    std::string classes;
    for (int i = 0; i < 7; ++i)
        classes += "[a-z]"; /* 7 classes of 6 bytes each */
    // Offsets count characters of the source. In a\{256\} the digits stand at 3, 4 and 5, and the
    // 6 at index 5 takes the count past 255. Nine groups of five characters end at index 45, where
    // the tenth begins and is refused.
    struct Case {
        std::string source;
        int error;
        int offset;
    } cases[] = {
        {std::string(125, 'a') + "b", 1, 125},
        {std::string(109, 'a') + "[ab]", 1, 109}, /* 33 bytes left */
        {"[abc", 2, 4},
        {"[]", 2, 2},
        {"\\(a\\)\\(b\\)\\(c\\)\\(d\\)\\(e\\)\\(f\\)\\(g\\)\\(h\\)\\(i\\)\\(j\\)", 3, 45},
        {"a\\)", 4, 1},
        {"a\\{x\\}", 5, 3},
        {"a\\{2,y\\}", 5, 5},
        {"a\\{256\\}", 6, 5},
        {"a\\{1,2,3\\}", 7, 6},
        {"a\\{1,,\\}", 7, 5},
        {"a\\{2", 8, 4},
        {"a\\{2x", 8, 4},
        {"a\\{3,2\\}", 9, 6},
        {"\\2", 10, 0},
        {"\\(a\\)\\2", 10, 5},
        {"\\(a\\1\\)", 10, 3},
        {"\\(a\\(b\\)\\)", 11, 3},
        {"\\{2\\}", 13, 0},
        {"\\(\\{2\\}", 13, 2},
        {"a*\\{2\\}", 13, 2},
        {"a\\{2\\}\\{3\\}", 13, 6},
        {"a\\{2\\}*", 13, 6},
        {"ab\\", 12, 2},
    };
    // A reference to a group that is still open, as in \(a\1\), fails at its backslash, index 3,
    // with the same error as one to a group that does not exist.
    for (const Case &c : cases) {
        Program p(c.source);
        EXPECT_EQ(p.error, c.error) << c.source;
        EXPECT_EQ(p.offset, c.offset) << c.source;
    }
    /* The area holds 251 bytes, the end operation included. */
    Program full(std::string(125, 'a'));
    // A literal takes two bytes, so 125 letters and RX_END come to 2 * 125 + 1 = 251.
    EXPECT_EQ(full.error, 0);
    EXPECT_EQ(full.length, 251);
    EXPECT_EQ(full.code[250], RX_END);
    EXPECT_EQ(Program(std::string(126, 'a')).error, 1);
    EXPECT_EQ(Program(classes).error, 0);
    // Room for a class is judged by its untrimmed size, 1 + 2 + 32 = 35 bytes, although [ab] ends
    // up shorter. After 108 letters 251 - 216 = 35 bytes remain; after 109 there are 33.
    EXPECT_EQ(Program(std::string(108, 'a') + "[ab]").error, 0);
}

TEST(RegexCompile, ProgramLayout)
{
    Program p("a*.[^0-9]\\(x\\)\\1\\{2,\\}\\.");
    ASSERT_EQ(p.error, 0);
    // The star is a flag on the operation it repeats, not an operation of its own. A class stores
    // the indexes of its first and last bit byte, here 0 and 31 because the negated set spans the
    // whole character range.
    const unsigned char want_head[] = {RX_LITERAL | RX_STAR, 'a', RX_ANY, RX_CLASS | RX_NEG, 0, 31};
    for (size_t i = 0; i < sizeof want_head; ++i)
        EXPECT_EQ(p.code[i], want_head[i]) << i;
    /* Negated [0-9]: every byte but the digits' one full, character 0 left out. */
    EXPECT_EQ(p.code[6], 0xfe);
    // The bits are stored already inverted. Character c is bit c % 8 of byte c / 8: '0' is 48, so
    // '0' to '7' are byte 6, and '8' and '9' are the two low bits of byte 7, which leaves 0xfc.
    EXPECT_EQ(p.code[6 + 6], 0x00); /* bits of '0'-'7' */
    EXPECT_EQ(p.code[6 + 7], 0xfc); /* '8', '9' out */
    // Six bytes precede the class bits and the bits take 32, so the tail starts at 38.
    int at = 6 + 32;
    // Groups count from 0 in the program though the pattern says \1. A count adds a minimum and a
    // maximum byte, with 255 for the open end of \{2,\}. RX_ESC keeps the fact that the dot was
    // escaped.
    const unsigned char want_tail[] = {RX_GSTART, 0,   RX_LITERAL, 'x',      RX_GEND, 0, RX_BACKREF | RX_COUNT,
                                       0,         2,   255,        RX_LITERAL | RX_ESC, '.', RX_END};
    for (size_t i = 0; i < sizeof want_tail; ++i)
        EXPECT_EQ(p.code[at + static_cast<int>(i)], want_tail[i]) << i;
    EXPECT_EQ(p.length, at + static_cast<int>(sizeof want_tail));

    // The letters a, b and c are 97 to 99, all in byte 97 / 8 = 12, so one bit byte is enough:
    // operation, two indexes, bits and RX_END make 5.
    Program trimmed("[a-c]");
    EXPECT_EQ(trimmed.code[1], 'a' / 8);
    EXPECT_EQ(trimmed.code[2], 'a' / 8);
    EXPECT_EQ(trimmed.length, 5);
    /* Literal "*" where nothing can repeat; "\0" is a zero. */
    Program star("*\\(*\\)*\\0");
    // A star is literal at the start, after \( and after \), so a group as a whole cannot be
    // starred.
    const unsigned char want_star[] = {RX_LITERAL, '*', RX_GSTART, 0,   RX_LITERAL, '*',
                                       RX_GEND,    0,   RX_LITERAL, '*', RX_LITERAL | RX_ESC, '0', RX_END};
    ASSERT_EQ(star.length, static_cast<int>(sizeof want_star));
    for (size_t i = 0; i < sizeof want_star; ++i)
        EXPECT_EQ(star.code[i], want_star[i]) << i;
}

TEST(RegexPrint, GivesTheSourceBack)
{
    // Three of these print in another form than they were written, and their expected text is
    // replaced below.
    for (const char *source :
         {"[]a-]", "[^0-9]", "[0-9]\\{3\\}", "ab*c", "\\(ab\\)\\1", "x.*", "a\\{2,\\}b\\{1,4\\}",
          "\\.\\[\\0", "[-ab]", "[^]a]", "[^^]", "[]-a]", "[a-z^-]", "*a**"}) {
        Program p(source);
        ASSERT_EQ(p.error, 0) << source;
        std::string s = source;
        if (s == "*a**")
            s = "*a*"; /* a repeated star only sets the flag again */
        // The range holds ] ^ _ ` a. Once ] has gone to the front and ^ to the back, the three
        // left are too few to print as a range.
        if (s == "[]-a]")
            s = "[]_`a^]"; /* the range "]"-"a" in canonical order */
        // In these samples - leads the class when no ] takes the front, and comes last when one
        // does.
        if (s == "[a-z^-]")
            s = "[-a-z^]";
        EXPECT_EQ(p.print(), s) << source;
    }
    /* Members in the canonical order: "]" first, runs of four or more, "^" then "-". */
    EXPECT_EQ(Program("[-^abcd]").print(), "[-a-d^]");
    EXPECT_EQ(Program("[abc]").print(), "[abc]");
    // The range runs from 0x20 to 0x7e. Taking out -, ] and ^ splits it into blank to comma, dot
    // to backslash and underscore to tilde.
    EXPECT_EQ(Program("[ -~]").print(), "[] -,.-\\_-~^-]");
    // A range whose start lies above its end keeps just the end character.
    EXPECT_EQ(Program("[z-a]").print(), "[a]");
    /* Printing is cut to the caller's buffer. */
    Program p("abcdef");
    char small[4];
    // The size counts the closing zero, so four bytes hold three characters, and the result is the
    // number of characters without the zero.
    EXPECT_EQ(regex_print(p.code, small, sizeof small), 3);
    EXPECT_STREQ(small, "abc");
}

TEST(RegexPrint, PrintedFormCompilesToTheSameProgram)
{
    // Printing may reorder a class, so equal pattern text cannot be the measure here; equal
    // program bytes are. The list includes bytes above 127 and a range that begins with -.
    for (const char *source : {"[ -~]", "[^a-zA-Z0-9_]", "[]]*x", "[\x80-\xff]", "[^-]", "[--/]"}) {
        Program p(source);
        ASSERT_EQ(p.error, 0) << source;
        Program again(p.print());
        ASSERT_EQ(again.error, 0) << p.print();
        ASSERT_EQ(again.length, p.length) << source;
        // Built from pointer ranges, the strings keep zero bytes inside the programs, and the
        // comparison covers them.
        EXPECT_EQ(std::string(again.code, again.code + again.length),
                  std::string(p.code, p.code + p.length))
            << source;
    }
}

TEST(RegexMatch, CodesAndPositions)
{
    // In mode 1 a text is read as if blanks followed it, so [0-9 ]\{3\} matches "1" with two
    // implied blanks, while [0-9]\{3\} on "12" is RX_SHORT since a blank is no digit. For
    // a\{2,3\}b on "aaaab" at most three a's are taken, and index 3 then holds an a where b is
    // due.
    struct Case {
        const char *pattern;
        const char *text;
        int code;
        int at;
    } cases[] = {
        {"[0-9]\\{3\\}", "123", RX_MATCH, 0},
        {"[0-9]\\{3\\}", "12", RX_SHORT, 2},
        {"[0-9]\\{3\\}", "1234", RX_LONG, 3},
        {"[0-9]\\{3\\}", "12a", RX_BADCHAR, 2},
        {"ab*c", "ac", RX_MATCH, 0},
        {"ab*c", "abbbc", RX_MATCH, 0},
        {"ab*c", "abbxc", RX_BADCHAR, 3},
        {"a.c", "a c", RX_MATCH, 0},
        {"a.c", "a", RX_SHORT, 1},
        {"x.*", "x", RX_MATCH, 0},
        {"a ", "a", RX_MATCH, 0},
        {"a [ b]", "a", RX_MATCH, 0},
        {"\\(ab\\)\\1", "abab", RX_MATCH, 0},
        {"\\(ab\\)\\1", "abac", RX_BADCHAR, 3},
        {"\\(ab\\)\\1", "aba", RX_SHORT, 3},
        {"\\(a \\)\\1", "a a", RX_MATCH, 0},
        {"a\\{2,3\\}b", "aaaab", RX_BADCHAR, 3},
        {"a\\{2,\\}b", "aaaab", RX_MATCH, 0},
        {"a*a*b", "aaac", RX_BADCHAR, 3},
        {"[^0-9]", "5", RX_BADCHAR, 0},
        {"[^0-9]", "", RX_MATCH, 0}, /* the implied blank is no digit */
        {"abc", "abd", RX_BADCHAR, 2},
        {"abc", "ab", RX_SHORT, 2},
        {"abc", "abcd", RX_LONG, 3},
        {"a*", "aab", RX_LONG, 2},
        {"[0-9 ]\\{3\\}", "1", RX_MATCH, 0},
    };
    for (const Case &c : cases) {
        int at = -1;
        EXPECT_EQ(match(c.pattern, c.text, &at), c.code) << c.pattern << " / " << c.text;
        // After a match the position column carries no expectation.
        if (c.code != RX_MATCH) {
            EXPECT_EQ(at, c.at) << c.pattern << " / " << c.text;
        }
    }
}

TEST(RegexMatch, PrefixMode)
{
    int at;
    EXPECT_EQ(match("[0-9]\\{3\\}x", "12", &at, 0), RX_MATCH); /* the run reached the end */
    EXPECT_EQ(match("ab*c", "ab", &at, 0), RX_MATCH);
    // The missing c is a plain literal and not a run, so the end of the text does not excuse it.
    EXPECT_EQ(match("abc", "ab", &at, 0), RX_SHORT);
    EXPECT_EQ(match("abc", "ax", &at, 0), RX_BADCHAR);
    EXPECT_EQ(at, 1);
    EXPECT_EQ(match("ab", "abc", &at, 0), RX_LONG);
}

/* The work a match takes, in steps of the matcher. */
long steps_of(const char *pattern, const std::string &text, int *code, int *at)
{
    Program p(pattern);
    long steps = 0;
    *code = rx_match(text.c_str(), p.code, at, 1, true, &steps);
    return steps;
}

TEST(RegexMatch, PathologicalPatternIsFast)
{
    // Equal letters can be divided among several stars in a huge number of ways, which plain
    // backtracking would try one after another before failing.
    std::string text(255, 'a');
    struct Case {
        const char *pattern;
        std::string text;
        int code;
    } cases[] = {
        {".*.*.*.*x", text, RX_SHORT},
        {"a*a*a*a*a*a*a*a*b", text, RX_SHORT},
        {"\\(a*\\)a*a*a*a*a*c", text + "b", RX_BADCHAR},
    };
    for (const Case &c : cases) {
        int code = -1, at = -1;
        long steps = steps_of(c.pattern, c.text, &code, &at);
        EXPECT_EQ(code, c.code) << c.pattern;
        // In the first two cases 255 is the end of the text; in the third it is the index of the b
        // that stands where c is due.
        EXPECT_EQ(at, 255) << c.pattern;
        /* polynomial: a few passes over (operation, position, run end) */
        EXPECT_LT(steps, 20L * 256 * 256) << c.pattern;
    }
}

TEST(RegexMatch, BackReferencesAnswerWithinBoundedSteps)
{
    std::string text = std::string(38, 'a') + "bb";
    int code = -1, at = -1;
    /* six and seven ".*" before a group and its reference: exponential
     * without a memo of the captured states */
    for (const char *pattern : {".*.*.*.*.*.*\\(b\\)\\1", ".*.*.*.*.*.*.*\\(b\\)\\1"}) {
        long steps = steps_of(pattern, text, &code, &at);
        EXPECT_EQ(code, RX_MATCH) << pattern;
        EXPECT_LT(steps, 200000) << pattern;
        /* no match; the furthest failure is the group's "b" past the end */
        steps = steps_of(pattern, std::string(38, 'a') + "bc", &code, &at);
        EXPECT_EQ(code, RX_SHORT) << pattern;
        // With the b at 38 captured, the reference meets c at 39. When the stars take all 40
        // characters instead, the failure lies at 40, which is further and therefore the one
        // reported.
        EXPECT_EQ(at, 40) << pattern;
        EXPECT_LT(steps, 200000) << pattern;
    }
    /* many groups, each referenced: the memo cannot help, the budget ends it */
    std::string many;
    for (int g = 0; g < 9; ++g)
        many += "\\(.*\\)";
    for (int g = 1; g <= 9; ++g)
        many += "\\" + std::to_string(g);
    // The text holds no x, so no division of it among the groups can succeed.
    many += "x";
    long steps = steps_of(many.c_str(), std::string(40, 'a'), &code, &at);
    // Which failure code comes back is left open, as the budget may cut the search off before it
    // is complete.
    EXPECT_NE(code, RX_MATCH);
    EXPECT_LE(steps, RX_STEP_BUDGET + 1);
}

TEST(RegexMatch, BackReferencesMatchTheSameWithAndWithoutTheMemo)
{
    const char *patterns[] = {"\\(a*\\)b\\1", "\\(.\\).*\\1", ".*\\(ab\\)\\1*c", "\\([ab]*\\)\\1",
                              "a\\(.\\)\\(.\\)\\2\\1"};
    const char *texts[] = {"", "a", "aba", "aabaa", "abab", "ababc", "abba", "xyzzyx", "aab", "abccba", "bb"};
    for (const char *pattern : patterns)
        for (const char *text : texts)
            for (int mode = 0; mode < 2; ++mode) {
                Program p(pattern);
                ASSERT_EQ(p.error, 0) << pattern;
                int at1 = -1, at2 = -1;
                // The run without the memo gives the reference answer. Positions are compared too,
                // because a remembered failure must not lose the furthest index reached.
                int c1 = rx_match(text, p.code, &at1, mode, true);
                int c2 = rx_match(text, p.code, &at2, mode, false);
                EXPECT_EQ(c1, c2) << pattern << " / '" << text << "' mode " << mode;
                EXPECT_EQ(at1, at2) << pattern << " / '" << text << "' mode " << mode;
            }
}

TEST(RegexMatch, RememberingFailuresChangesNoAnswer)
{
    const char *pieces[] = {"a", "b", ".", "[ab]", "a*", ".*", "[^a]*", "b\\{1,2\\}", "[ a]\\{2\\}", " "};
    // A fixed seed makes the rounds the same on each run, so a failure can be reproduced.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        // Unsigned arithmetic wraps by definition. The result is taken from the upper bits, as the
        // low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        bool group = next(4) == 0;
        // A group needs one piece before it and one inside, hence 2 to 5 pieces with a group and 1
        // to 4 without.
        int count = (group ? 2 : 1) + static_cast<int>(next(4));
        for (int i = 0; i < count; ++i) {
            if (group && i == 1)
                pattern += "\\(";
            pattern += pieces[next(10)];
            if (group && i == 2)
                pattern += "\\)";
        }
        // With two pieces the loop ends before the third, after which it would have closed the
        // group.
        if (group && count == 2)
            pattern += "\\)";
        Program p(pattern);
        ASSERT_EQ(p.error, 0) << pattern;
        std::string text;
        // Texts have 0 to 8 characters. The blank is among them because trailing blanks matter to
        // the match.
        for (unsigned i = next(9); i > 0; --i)
            text += "ab c"[next(4)];
        for (int mode = 0; mode < 2; ++mode) {
            int at1 = -1, at2 = -1;
            int c1 = rx_match(text.c_str(), p.code, &at1, mode, true);
            int c2 = rx_match(text.c_str(), p.code, &at2, mode, false);
            ASSERT_EQ(c1, c2) << pattern << " / '" << text << "' mode " << mode;
            ASSERT_EQ(at1, at2) << pattern << " / '" << text << "' mode " << mode;
        }
    }
}

TEST(RegexCheck, MessagesAndCursor)
{
    Program p("[0-9]\\{3\\}");
    MASK_VIEW plain{nullptr, 5, false};
    struct Case {
        const char *text;
        int mode;
        int result;
        int msgno;
        int offset;
    } cases[] = {
        {"123", 1, 0, 0, -1},           {"12", 1, -1, SM_RX2, 2},   {"1234", 1, -1, SM_RX3, 3},
        {"12a", 1, -1, SM_RX1, 2},      {"12", 0, 0, 0, -1},        {"1234", 0, -1, 0, -1},
        {"12a", 0, -1, 0, -1},
    };
    for (const Case &c : cases) {
        // Set anew for each case, so that -1 and 0 afterwards mean no cursor position and no
        // message, as after a success or a failure in mode 0.
        int offset = -1, msgno = 0;
        EXPECT_EQ(regex_check_core(plain, c.text, p.code, c.mode, &offset, &msgno), c.result)
            << c.text;
        EXPECT_EQ(msgno, c.msgno) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
    /* Prefix mode accepts a mismatch at the end of the text. */
    Program dot("a.b");
    int offset = -1, msgno = 0;
    EXPECT_EQ(regex_check_core(plain, "a", dot.code, 0, &offset, &msgno), 0);

    /* A right-justified masked field: the data offset becomes a display offset. */
    char stored[] = "1919" "0-" "1919"; /* \\9\\9-\\9\\9 */
    MASK_VIEW rview{stored, 5, true};
    EXPECT_EQ(regex_check_core(rview, "12a4", p.code, 1, &offset, &msgno), -1);
    EXPECT_EQ(msgno, SM_RX1);
    /* "a" is at value offset 2, data offset 3 (one blank before), shown at column 3. */
    EXPECT_EQ(offset, 3);
}

TEST(RegexClass, MemberAnswers)
{
    Program p("[]a^-]");
    // Skips the operation byte; the class data starts with its first and last byte indexes.
    const unsigned char *cls = p.code + 1;
    EXPECT_EQ(class_member(cls, 'a', 0, 0), 1);
    EXPECT_EQ(class_member(cls, 'b', 0, 0), 0);
    EXPECT_EQ(class_member(cls, 'b', 1, 0), 1);
    // The ] is a member, yet it is answered as absent until the last argument is 1.
    EXPECT_EQ(class_member(cls, ']', 0, 0), 0);
    EXPECT_EQ(class_member(cls, ']', 0, 1), 1);
    EXPECT_EQ(class_member(cls, '^', 0, 1), 1);
    EXPECT_EQ(class_member(cls, '-', 0, 1), 1);
    // The class runs from - (45 / 8 = 5) to a (97 / 8 = 12), while 0xff would be in byte 31.
    EXPECT_EQ(class_member(cls, 0xff, 0, 1), 0); /* outside the trimmed bytes */
}
} // namespace
