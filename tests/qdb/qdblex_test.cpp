/* The SQL scanner: a table of texts and the token streams they give. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qdblex.h"
#include "qdbmem.h"
#include "qdbstate.h"

namespace {

// Feeds SQL texts to the scanner and compares the tokens that come out. The table-style cases go
// through scan(), which hands a text to qdb_lex_set_input, calls qdb_next_token until it gives 0,
// and renders each token together with the value left in qdb_state().lex.value. The other tests
// call the input, keyword lookup and failure paths directly. Everything works on one global state,
// so it is reset around each test, and the input is cleared before the buffers behind it go away.
class QdbLex : public ::testing::Test {
  protected:
    void SetUp() override { qdb_state_reset(); }
    void TearDown() override { qdb_state_reset(); }

    /* Scans text with a literal buffer of the given size (-1: sized by the
     * text) and renders each token. */
    std::string scan(const std::string &text, int literal_size = -1)
    {
        // A literal is never longer than the text that holds it, so this size leaves room for its
        // characters and the terminator.
        std::vector<char> literal(text.size() + 1);
        qdb_lex_reset();
        qdb_lex_set_input(text.c_str(), literal.data(),
                          literal_size < 0 ? static_cast<int>(literal.size()) : literal_size);
        std::string out;
        // A reference, not a copy: each call of qdb_next_token leaves a new value here. The token
        // number tells which member to read: s for names and strings, d for reals, i for the rest.
        const auto &v = qdb_state().lex.value;
        // The bound ends the loop if the scanner never reports the end of the text. The result
        // then lacks its closing $ and the comparison fails instead of hanging.
        for (int guard = 0; guard < 1000; ++guard) {
            int t = qdb_next_token();
            if (!out.empty())
                out += ' ';
            if (t == 0) {
                out += "$";
                break;
            }
            // Below 256 the token is the character itself, such as '*' or ';'. Keyword numbers
            // start at 257, so the two cannot clash.
            if (t < 256)
                out += static_cast<char>(t);
            else if (t == QDB_TOK_IDENTIFIER)
                out += "id:" + std::string(v.s);
            else if (t == QDB_TOK_BIND_NAME)
                out += "bind:" + std::string(v.s);
            else if (t == QDB_TOK_STRING)
                out += "str:" + std::string(v.s);
            else if (t == QDB_TOK_INTEGER)
                out += "int:" + std::to_string(v.i);
            else if (t == QDB_TOK_REAL)
                out += "real:" + std::to_string(v.d);
            else if (t == QDB_TOK_INVALID)
                out += "bad:" + std::to_string(v.i);
            else {
                EXPECT_EQ(v.i, t) << "keyword and operator tokens carry their own number";
                out += "T" + std::to_string(t);
            }
        }
        // literal dies on return and text belongs to the caller, so the global state must not go
        // on pointing at them.
        qdb_lex_set_input(nullptr, nullptr, 0);
        return out;
    }
};

struct Case {
    const char *text;
    const char *tokens;
};

TEST_F(QdbLex, TokenTable)
{
    // In the expected streams, T is a keyword, operator or composite number and bad:n holds the
    // code of the refused character: 12a gives bad:49 bad:50 because neither digit may run into a
    // letter. bad:0 is a run of operator characters that is no operator, taken whole, as in x==y.
    // An unclosed quote gives bad:39 and swallows the rest of the text.
    const Case cases[] = {
        {"select * from t where a <= 1", "T338 * T298 id:t T355 id:a T369 int:1 $"},
        /* keywords in any case; identifiers folded, bind names kept */
        {"SELECT Select select", "T338 T338 T338 $"},
        {"MyTable :MyVar", "id:mytable bind:MyVar $"},
        {"user key real smallint numeric grant commit", "T351 T310 T333 T340 T319 T301 T271 $"},
        {"char character int integer dec decimal", "T267 T267 T307 T307 T280 T280 $"},
        {"selected _a a_1", "id:selected bad:95 id:a id:a_1 $"},
        {": :1", "bad:58 bad:58 int:1 $"},
        /* strings */
        {"'it''s' ''", "str:it's str: $"},
        {"'a\nb'", "str:a\nb $"},
        {"'open", "bad:39 $"},
        {"'x'y", "str:x id:y $"},
        /* operators */
        {"x==y", "id:x bad:0 id:y $"},
        {"a<>b a>=b a<=b", "id:a T368 id:b id:a T370 id:b id:a T369 id:b $"},
        {"a=<1", "id:a bad:0 int:1 $"},
        {"a>-1", "id:a > - int:1 $"},
        {"1/*2", "int:1 bad:0 int:2 $"},
        {"a!=b", "id:a bad:33 = id:b $"},
        {"$ # ? @ [ ] ^ ` { | } ~ \" % &",
         "bad:36 bad:35 bad:63 bad:64 bad:91 bad:93 bad:94 bad:96 bad:123 bad:124 bad:125 bad:126 "
         "bad:34 bad:37 bad:38 $"},
        {"select;", "T338 ; $"},
        /* comments */
        {"5--3\n4", "int:5 int:4 $"},
        {"5 - -3", "int:5 - - int:3 $"},
        {"a -- to the end", "id:a $"},
        /* numbers */
        {"0 12 2147483647", "int:0 int:12 int:2147483647 $"},
        {"7.x", "int:7 . id:x $"},
        {"1.5x", "int:1 . bad:53 id:x $"},
        {"12a", "bad:49 bad:50 id:a $"},
        {"01", "bad:48 int:1 $"},
        {"1.5. .5 0.25", "real:1.500000 . real:0.500000 real:0.250000 $"},
        {"1e3 2E-2 3.5e+1", "real:1000.000000 real:0.020000 real:35.000000 $"},
        /* beyond a double: too large is infinite (refused where it is used), too small is 0 */
        {"1e400 1e-400", "real:inf real:0.000000 $"},
        {"1e05", "bad:49 id:e05 $"},
        {"1'a'", "bad:49 str:a $"},
        /* composite tokens */
        {"not between", "T358 $"},
        {"NOT\t LIKE(", "T359 ( $"},
        {"not in(1)", "T360 ( int:1 ) $"},
        {"not inx", "T317 id:inx $"},
        {"not", "T317 $"},
        {"count(*) COUNT ( * ) count", "T274 T274 T273 $"},
        {"count(distinct x)", "T273 ( T285 id:x ) $"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scan(c.text), c.tokens) << "text: " << c.text;
}

TEST_F(QdbLex, TokenLengthLimit)
{
    // 79 characters and the delimiter read after them make 80, the longest match that still gives
    // an identifier.
    std::string id79(79, 'q'), id80(80, 'q');
    EXPECT_EQ(scan(id79 + " x"), "id:" + id79 + " id:x $");
    /* The delimiter read after 80 characters overflows the token buffer:
     * the match is one invalid token, never the end of the text. */
    std::string s = scan(id80 + " x");
    // 113 is the code of 'q', the first character of the overlong name. What follows it is left
    // open; the next check only asks that scanning recovers in time for x.
    EXPECT_EQ(s.substr(0, 7), "bad:113") << s;
    EXPECT_EQ(s.substr(s.size() - 6), "id:x $");
    // Nothing follows the name here, but the newline supplied at the end of the input acts as the
    // delimiter and overflows just the same.
    EXPECT_EQ(scan(id80).substr(0, 7), "bad:113");

    /* Blanks and comments of any length are skipped. */
    std::string blanks(500, ' ');
    EXPECT_EQ(scan("a" + blanks + "b"), "id:a id:b $");
    EXPECT_EQ(scan("a --" + std::string(300, 'c') + "\nb"), "id:a id:b $");

    /* An integer keeps its 32 bits; beyond them it wraps. */
    EXPECT_EQ(scan("4294967297"), "int:1 $");
}

TEST_F(QdbLex, LiteralLongerThanItsBufferIsInvalidNeverAnOverrun)
{
    // Four bytes hold abc and the terminator. The d does not fit, so the literal ends there as
    // bad:0 and scanning resumes at ef; the closing quote then opens a new literal that is never
    // closed, hence bad:39.
    EXPECT_EQ(scan("'abcdef' x", 4), "bad:0 id:ef bad:39 $");
    // The exact fit: two characters and the terminator fill the three bytes.
    EXPECT_EQ(scan("'ab' x", 3), "str:ab id:x $");
    /* No buffer at all: only the empty literal fits. */
    qdb_lex_reset();
    qdb_lex_set_input("'' 'a'", nullptr, 0);
    EXPECT_EQ(qdb_next_token(), QDB_TOK_STRING);
    EXPECT_STREQ(qdb_state().lex.value.s, "");
    EXPECT_EQ(qdb_next_token(), QDB_TOK_INVALID);
    qdb_lex_set_input(nullptr, nullptr, 0);
}

TEST_F(QdbLex, CopyFailureGivesTokenThreeSixtyTwo)
{
    std::vector<char> literal(16);
    qdb_lex_reset();
    qdb_lex_set_input("abc", literal.data(), 16);
    // Set last, just before the scan, so that the failure hits the copy of the identifier's text.
    // A value of 1 makes the very next allocation fail.
    qdb_mem_state().fail_allocation_after = 1;
    EXPECT_EQ(qdb_next_token(), QDB_TOK_NO_MEMORY);
    EXPECT_EQ(qdb_state().lex.value.i, QDB_TOK_NO_MEMORY);
    EXPECT_EQ(qdb_state().error, QDB_ERR_MEMORY);
    qdb_lex_set_input(nullptr, nullptr, 0);
}

TEST_F(QdbLex, InputEndsWithOneNewlineThenZero)
{
    qdb_lex_reset();
    qdb_lex_set_input("a", nullptr, 0);
    EXPECT_EQ(qdb_lex_input(), 'a');
    // The character pushed back need not be the one just read: z comes out before the rest of the
    // input.
    qdb_lex_unput('z');
    EXPECT_EQ(qdb_lex_input(), 'z');
    EXPECT_EQ(qdb_lex_input(), '\n');
    EXPECT_EQ(qdb_state().lex.at_end, 1);
    EXPECT_EQ(qdb_lex_input(), 0);
    // 1 means there is no further input to go on with.
    EXPECT_EQ(qdb_lex_wrap(), 1);
    EXPECT_EQ(qdb_state().lex.position, 0);
    qdb_lex_set_input(nullptr, nullptr, 0);
}

TEST_F(QdbLex, KeywordTableIsSortedAndSearchedWithoutCase)
{
    // Strictly less, so a keyword entered twice fails here as well as one out of order.
    for (int i = 1; i < QDB_KEYWORD_COUNT; ++i)
        EXPECT_LT(std::strcmp(qdb_keywords[i - 1].text, qdb_keywords[i].text), 0);
    for (int i = 0; i < QDB_KEYWORD_COUNT; ++i)
        EXPECT_EQ(qdb_keyword_lookup(qdb_keywords[i].text, qdb_keywords, QDB_KEYWORD_COUNT),
                  qdb_keywords[i].token);
    EXPECT_EQ(qdb_keyword_lookup("WhErE", qdb_keywords, QDB_KEYWORD_COUNT), 355);
    // A miss gives 0, and a keyword that is only the beginning of the word does not count as a
    // match.
    EXPECT_EQ(qdb_keyword_lookup("wheres", qdb_keywords, QDB_KEYWORD_COUNT), 0);
    // The operators follow the keywords in the same array, so their part is searched by starting
    // QDB_KEYWORD_COUNT entries in.
    EXPECT_EQ(qdb_keyword_lookup("<>", qdb_keywords + QDB_KEYWORD_COUNT, QDB_OPERATOR_COUNT), 368);
    EXPECT_EQ(qdb_keyword_lookup("==", qdb_keywords + QDB_KEYWORD_COUNT, QDB_OPERATOR_COUNT), 0);
    EXPECT_EQ(qdb_keywords[0].token, 257);
    EXPECT_EQ(qdb_keywords[QDB_KEYWORD_COUNT - 1].token, 357);
}

} // namespace
