/*
 * Checks what the compiler makes of a module's text, mostly without running anything. compile()
 * turns text into procedures and statements, flattens them to strings of kind, text and line, and
 * frees the originals, so tests compare plain lists. Failing texts are checked for their error
 * number, for the line where that matters and for leaving no statements. Two tests call the
 * compiler directly: one to feed it through a line reader, one to look at the forms attached to
 * the statements.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qplstmtform.h"
#include "qplrec.h"

namespace {
// Holds copies only, so it stays valid after the compiled procedures are freed.
struct Compiled {
    int rc = 0;
    int line = 0;
    std::string error_text;
    /* "kind:text@line" per statement, "proc header flags" per procedure */
    std::vector<std::string> out;
};

Compiled compile(const char *text)
{
    Compiled c;
    // Starts as null, so a compile that builds nothing leaves the loop below without a round and
    // out empty.
    QPL_PROC *procs = nullptr;
    char error_text[COMPILE_ERROR_TEXT] = {};
    c.rc = qpl_compile_text(&procs, text, &c.line, error_text);
    c.error_text = error_text;
    for (QPL_PROC *p = procs; p; p = p->next) {
        // A procedure without a header, shown as "-", holds the statements that stand before the
        // first proc line.
        c.out.push_back(std::string("proc ") + (p->header ? p->header : "-") + " " + std::to_string(p->flags));
        for (QPL_STMT *s = p->first; s; s = s->next)
            c.out.push_back(std::to_string(s->kind) + ":" + s->text + "@" + std::to_string(s->line));
    }
    qpl_procs_free(procs);
    return c;
}
} // namespace

TEST(QplCompile, ErrorsStopTheCompile)
{
    // A case that leaves out line gets 0, which the loop below takes as not to be checked; real
    // lines count from 1.
    struct Case {
        const char *text;
        int rc;
        int line = 0; /* where given: the line the compile stops at */
    } cases[] = {
        {"x", SM_EQUALS},
        {"a = 1\nif a", SM_EOT},
        {"if a\n{\n b = 1\n} else\n c = 2", SM_EXCESS},
        {"a = 1\n/* open\nb = 2", SM_UNCLOSED_COMM},
        {"*/", SM_ILLCLOSE_COMM},
        {"/* a */ b = 1", SM_EXCESS},
        {"break two", SM_NUMBER},
        {"for i = 1 while i < 3\nbreak :k", SM_NUMBER},
        {"for i = 1", SM_FOR},
        {"msg emsg", SM_NOARGS},
        {"msg shout hello", SM_NOARGS},
        {"}", SM_RCURLY},
        {"{\na = 1", SM_EOT},
        {"next 1", SM_EXCESS},
        {"for i = 1 while i < 3\nnext :e", SM_EXCESS},
        {"if a\nelse if b", SM_ILLELSE},
        {"while", SM_NOARGS},
        {"string x", SM_VERB_UNKNOWN},
        {"proc", SM_NOARGS},
        {"proc f(a", SM_MISSPARENS},
        {"a = 1 \\", SM_EOT},
        {"if a\nelse", SM_ILLELSE},
        {"if a\n b = 1\nelse if", SM_NOARGS},
        {"math", SM_EQUALS},
        /* A block's end where a body is due, and a step line of its own. */
        {"{\nif c\n}", SM_EOT, 3},
        {"{\nwhile c\n}", SM_EOT, 3},
        {"{\nfor i = 0 while i < 3\n}", SM_EOT, 3},
        {"{\nif c\n  a = 1\nelse\n}", SM_EOT, 5},
        {"{\nif c\n  a = 1\nelse if d\n}", SM_EOT, 5},
        {"step x", SM_VERB_UNKNOWN, 1},
        {"for i = 0 while i < 3\nstep 5", SM_VERB_UNKNOWN, 2},
        {"for i = 0 while i < 3\n{\n  step 2\n}", SM_VERB_UNKNOWN, 3},
    };
    for (const Case &c : cases) {
        Compiled r = compile(c.text);
        EXPECT_EQ(r.rc, c.rc) << c.text;
        // A failure gives up the whole text, so even the valid "a = 1" ahead of an unfinished if
        // is not handed out.
        EXPECT_TRUE(r.out.empty()) << c.text;
        if (c.line) {
            EXPECT_EQ(r.line, c.line) << c.text;
        }
    }
}

TEST(QplCompile, ErrorTellsTheLineAndItsText)
{
    Compiled r = compile("a = 1\n\n# note\nb = 2\nc\nd = 4");
    EXPECT_EQ(r.rc, SM_EQUALS);
    EXPECT_EQ(r.line, 5);
    EXPECT_EQ(r.error_text, "c");
}

TEST(QplCompile, ForSplitsIntoThreeStatements)
{
    Compiled r = compile("for i = 1 while i < 10\n  x = i\nFOR j = 0 WHILE j < 3 STEP 0.5\n  y = j");
    ASSERT_EQ(r.rc, 0);
    // A for becomes its start (1), its step (3) and its condition (2), in that order and all with
    // the line of the for. Without a STEP the step's text is "1".
    std::vector<std::string> want = {"proc - 0",       "1:i = 1@1", "3:1@1",   "2:i < 10@1", "16:x = i@2",
                                     "1:j = 0@3",      "3:0.5@3",   "2:j < 3@3", "16:y = j@4"};
    EXPECT_EQ(r.out, want);
}

TEST(QplCompile, LinesCommentsAndContinuations)
{
    Compiled r = compile("a = 1; // note\n"
                         "IF a == 1\n"
                         "  b = 2 + \\\n"
                         "  3\n"
                         "c = 'x' \\\n"
                         "\n"
                         "sql select '//' from t;\n"
                         "/* a\n"
                         "   block */\n"
                         "d = 4 /* inline */\n"
                         "e = \"a\\\\\" \\\\\n");
    ASSERT_EQ(r.rc, 0) << r.error_text;
    // A continued statement keeps the line it began on, and the spaces on both sides of the break
    // stay, hence the three before the 3. A // inside quotes is text. The sql statement keeps its
    // semicolon while the assignment loses it. The doubled backslash at the end of the last line
    // does not continue it.
    std::vector<std::string> want = {"proc - 0",
                                     "16:a = 1@1",
                                     "6:a == 1@2",
                                     "16:b = 2 +   3@3",
                                     "16:c = 'x'@5",
                                     "29:select '//' from t;@7",
                                     "16:d = 4@10",
                                     "16:e = \"a\\\\\" \\\\@11"};
    EXPECT_EQ(r.out, want);
}

TEST(QplCompile, ProceduresAndTheirHeaders)
{
    Compiled r = compile("x = 0\n"
                         "proc f(a, b)\n"
                         "return a\n"
                         "string proc g\n"
                         "parms s\n"
                         "double PROC h()\n"
                         "{ }\n"
                         "else_x = 1\n"
                         "msg d_msg hello\n"
                         "parms deref z\n");
    ASSERT_EQ(r.rc, 0) << r.error_text;
    // The flags are 2048 for a plain proc, with 8 added for string and 2 for double. Parameters in
    // parentheses become a statement of kind 45 on the header's line, even when the list is empty,
    // while a plain parms line has kind 18. An empty block on one line is a single statement, 36.
    // else_x shows that a keyword at the start of a longer name is not taken for the keyword.
    std::vector<std::string> want = {"proc - 0",      "16:x = 0@1",       "proc f(a, b) 2048", "45:a, b@2",
                                     "17:a@3",        "proc g 2056",      "18:s@5",            "proc h() 2050",
                                     "45:@6",         "36:@7",            "16:else_x = 1@8",   "22:hello@9",
                                     "45:z@10"};
    EXPECT_EQ(r.out, want);
}

TEST(QplCompile, ElseIfAndBracesCount)
{
    Compiled r = compile("if a\n{\n  b = 1\n}\nelse if c\n  d = 1\nelse\n{\n}\n");
    ASSERT_EQ(r.rc, 0) << r.error_text;
    // "else if" is one statement of kind 8, not an else followed by an if. Braces on separate
    // lines stay two statements, 31 and 32, even with nothing between them.
    std::vector<std::string> want = {"proc - 0", "6:a@1",  "31:@2", "16:b = 1@3", "32:@4",
                                     "8:c@5",    "16:d = 1@6", "7:@7", "31:@8", "32:@9"};
    EXPECT_EQ(r.out, want);
}

TEST(QplCompile, KeywordNames)
{
    EXPECT_STREQ(qpl_keyword_name(K_FOR), "for");
    EXPECT_STREQ(qpl_keyword_name(K_ELSEIF), "else if");
    EXPECT_STREQ(qpl_keyword_name(25), "query");
    EXPECT_STREQ(qpl_keyword_name(K_DEREF), "deref");
    // An assignment is written without a keyword, so its kind has no name.
    EXPECT_EQ(qpl_keyword_name(K_ASSIGN), nullptr);
}

namespace {
/* Hands out one long physical line to make the compiler grow its buffer. */
int long_line(void *data, char *buffer, int size)
{
    auto *done = static_cast<int *>(data);
    if (*done)
        return -1;
    std::string line = "a = \"" + std::string(5000, 'x') + "\"";
    int n = static_cast<int>(line.size());
    // When the line does not fit, its length is returned and nothing is copied. done stays 0, so
    // the next call with a larger buffer gets the same line.
    if (n >= size)
        return n;
    std::memcpy(buffer, line.c_str(), static_cast<size_t>(n));
    *done = 1;
    return n;
}
} // namespace

TEST(QplCompile, LongLinesGrowTheBuffer)
{
    QPL_PROC *procs = nullptr;
    int done = 0, line = 0;
    ASSERT_EQ(qpl_compile(&procs, &line, long_line, &done, nullptr), 0);
    ASSERT_NE(procs, nullptr);
    // Besides the 5000 letters there are a, two spaces, the equals sign and two quotes, 6 in all.
    EXPECT_EQ(std::strlen(procs->first->text), 5000u + 6u);
    qpl_procs_free(procs);
}

TEST(QplCompile, EveryKeywordIsFound)
{
    for (int kind = 1; kind <= K_LAST; ++kind) {
        const char *name = qpl_keyword_name(kind);
        // Left out are kinds without a name, names of two words, and words that follow another
        // keyword, as d_msg follows msg and deref follows parms.
        if (!name || std::strchr(name, ' ') || (kind >= K_D_MSG && kind <= K_SETBKSTAT) || kind == K_DEREF)
            continue;
        std::string text = std::string(name) + " x = 1";
        Compiled r = compile(text.c_str());
        // A word the compiler does not know is read as the start of an assignment and gives
        // SM_EQUALS. Another error is accepted, since " x = 1" does not suit every keyword and
        // only the recognition is tested.
        EXPECT_NE(r.rc, SM_EQUALS) << name;
    }
}

/* Each statement a compiled form runs has its form, for its own use, as
   soon as its module is read; one with colons (expanded at each run), one
   the form cannot take and one of a kind no form runs are marked or left
   alone for the statement loop. */
TEST(QplCompile, FormsAreMadeAsTheModuleIsRead)
{
    const char *text = "proc p(a, b)\n"
                       "vars i, s(20)\n"
                       "i = a + 1\n"
                       "math %.2 i = i / 3\n"
                       "cat s \"x\" s\n"
                       "if i > 2\n"
                       "  i = 1\n"
                       "else if i < 0\n"
                       "  i = 2\n"
                       "while i < 3\n"
                       "  i = i + 1\n"
                       "i = :fld\n"
                       "i = a[[2]]\n"
                       "msg emsg \"hi\"\n"
                       "return i\n"
                       "return\n";
    // The values of fast_state: not tried, form made, and tried but not possible.
    enum : uint8_t { UNSEEN = 0, MADE = 1, NONE = 2 };
    struct Expect {
        int kind;
        uint8_t state;
        uint8_t use;
    } expected[] = {
        {K_DEREF, MADE, FAST_PARAMS},   {K_VARS, MADE, FAST_VARS},        {K_MATH, MADE, FAST_ASSIGN},
        {K_MATH, MADE, FAST_ASSIGN},    {K_CAT, MADE, FAST_CAT},          {K_IF, MADE, FAST_CONDITION},
        {K_MATH, MADE, FAST_ASSIGN},  {K_ELSEIF, MADE, FAST_CONDITION}, {K_MATH, MADE, FAST_ASSIGN},
        {K_WHILE, MADE, FAST_CONDITION}, {K_MATH, MADE, FAST_ASSIGN},   {K_MATH, NONE, FAST_ASSIGN},
        {K_MATH, NONE, FAST_ASSIGN},  {K_EMSG, UNSEEN, 0},               {K_RETURN, MADE, FAST_RETURN},
        {K_RETURN, UNSEEN, 0},
    };
    QPL_PROC *procs = nullptr;
    char error_text[COMPILE_ERROR_TEXT] = {};
    int line = 0;
    ASSERT_EQ(qpl_compile_text(&procs, text, &line, error_text), 0) << error_text;
    std::vector<std::string> got, want;
    for (const Expect &e : expected)
        want.push_back(std::to_string(e.kind) + " " + std::to_string(e.state) + " " + std::to_string(e.use));
    for (QPL_PROC *p = procs; p; p = p->next)
        for (QPL_STMT *s = p->first; s; s = s->next) {
            got.push_back(std::to_string(s->kind) + " " + std::to_string(s->fast_state) + " " +
                          std::to_string(s->fast_use));
            // The pointer is set exactly when the state says so; a statement marked NONE has no
            // form either.
            EXPECT_EQ(s->fast != nullptr, s->fast_state == MADE) << s->text;
        }
    EXPECT_EQ(got, want);
    qpl_procs_free(procs);
}
