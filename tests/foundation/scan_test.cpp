/*
 * Checks the text scanners that read numbers, lists, window references, quoted values and words
 * through a moving cursor. The scanners reach fields and windows through the function cells in
 * scan_cells, which the fixture fills with a small fake backed by a map of names and values. Most
 * inputs sit in one table: run calls the chosen scanner and turns its result into text, which is
 * compared along with the distance the cursor moved. The fixture counts live references and
 * expects none left after a test. The last test uses no fixture and relies on the cells being
 * empty.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "korv/foundation/scan.h"

namespace {
/* A stand-in for the screen model: references are names with a value. */
struct FakeContext {
    std::string name;
    // Set by the value_buffer cell, so a test can tell whether a value was built, and release it.
    DATA_REF *made = nullptr;
};
struct FakeRef {
    std::string text;
    // start is counted from 1, and 0 means no piece was asked for; a length of 0 means up to the
    // end of the text.
    int start = 0, length = 0;
};

std::map<std::string, std::string> fields;
// References made minus references released; a value other than 0 at the end of a test means a
// leak or a double release.
int live_refs = 0;
// Highest open window number, or -1 for none.
int windows_top = -1;

DATA_REF *make_ref(const std::string &name)
{
    auto it = fields.find(name);
    // An unknown name gives null and leaves the count alone.
    if (it == fields.end())
        return nullptr;
    auto *r = new FakeRef{it->second};
    /* "name[start,length]" asks for a piece. */
    ++live_refs;
    // The scanners see only an opaque pointer and hand it back to the cells, which cast it to
    // FakeRef again.
    return reinterpret_cast<DATA_REF *>(r);
}

void fill_cells()
{
    ScanCells &c = scan_cells();
    c.parsed_new = [] { return reinterpret_cast<PARSED_REF *>(new FakeContext); };
    c.parsed_free = [](PARSED_REF *p) { delete reinterpret_cast<FakeContext *>(p); };
    // Takes letters, digits, '_' and '#' as a name. With no such character it returns 0 and leaves
    // the cursor alone. It does not check that the name exists; that comes out in value_buffer.
    c.ref_parse = [](PARSED_REF *p, const char **cursor, int, int) {
        auto *ctx = reinterpret_cast<FakeContext *>(p);
        const char *q = *cursor;
        while (*q && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '#'))
            ++q;
        if (q == *cursor)
            return 0;
        ctx->name.assign(*cursor, q);
        *cursor = q;
        return 1;
    };
    c.value_buffer = [](PARSED_REF *p, int) {
        auto *ctx = reinterpret_cast<FakeContext *>(p);
        return ctx->made = make_ref(ctx->name);
    };
    c.resolve = [](const char *text, int, int) { return make_ref(text); };
    // The text pointer leads into the reference's own string, so it is valid only until the
    // reference is released.
    c.value_text = [](DATA_REF *r, const char **text, int *length, int *start, int *sub_length) {
        auto *f = reinterpret_cast<FakeRef *>(r);
        *text = f->text.data();
        *length = static_cast<int>(f->text.size());
        *start = f->start;
        *sub_length = f->length;
    };
    c.release = [](DATA_REF *r) {
        delete reinterpret_cast<FakeRef *>(r);
        --live_refs;
    };
    c.wcount = [] { return windows_top; };
}

class Scan : public ::testing::Test {
  protected:
    void SetUp() override
    {
        fields = {{"total", "  42   "}, {"name", "Smith"}, {"neg", "-7"}};
        live_refs = 0;
        windows_top = 3;
        fill_cells();
    }
    void TearDown() override
    {
        // Emptying the cells matters to ScanWithoutModel, which expects no fake to be installed.
        scan_cells() = ScanCells{};
        EXPECT_EQ(live_refs, 0);
    }
};

enum Fn { SIGNED, NUM_OR_REF, LIST, WREF, IDENT, WNAME, VALUE, LITERAL, WORD };

struct Case {
    Fn fn;
    const char *input;
    int arg;              /* base, maximum count or buffer size */
    const char *expected; /* the result as the runner writes it */
    int consumed;         /* characters the cursor moved; -1: not checked */
};

/* Runs one case and writes its result as text. */
std::string run(const Case &c, int &consumed)
{
    const char *cursor = c.input;
    std::string out;
    switch (c.fn) {
    case SIGNED: out = std::to_string(parse_signed_decimal(&cursor)); break;
    case NUM_OR_REF: out = std::to_string(parse_number_or_ref(&cursor, 0, 0)); break;
    case LIST: {
        // The arrays hold 8 entries, so arg in a LIST row must not exceed 8.
        long values[8] = {};
        int signs[8] = {};
        int n = parse_number_list(&cursor, values, signs, 0, 0, c.arg);
        // A failed list gives -1 and skips the loop. "(1, 2, 3)" with a maximum of 2 fails and
        // leaves the cursor at the start, while the unbracketed "4, 9, 16 more" just stops after
        // two numbers.
        out = std::to_string(n);
        for (int i = 0; i < n; ++i)
            out += " " + std::to_string(values[i]) + "/" + std::to_string(signs[i]);
        break;
    }
    case WREF: {
        char token[WINDOW_TOKEN_SIZE];
        // arg is the base for relative references: with 5, "#-2" gives 3 and "#+2" gives 7, while
        // "#-9" would fall below zero and fails. A long name is cut to 31 characters in the token,
        // yet the cursor passes the whole of it.
        int r = parse_window_ref(&cursor, token, c.arg);
        // On failure the token is written out only if it isn't empty, so a row expecting plain
        // "-1" also checks that it was cleared.
        out = std::to_string(r) + (r != -1 || token[0] ? std::string(" ") + token : "");
        break;
    }
    case IDENT: out = std::to_string(identifier_length(c.input)); break;
    case WNAME: {
        char name[WINDOW_NAME_SIZE];
        // Here '#' counts against the open windows: with the top at 3, "#-1" gives 3 - 1 = 2, and
        // "#4" and "#-4" fail. A numbered window leaves the name empty.
        int r = parse_window_name(&cursor, name);
        out = std::to_string(r) + (name[0] ? std::string(" ") + name : "");
        break;
    }
    case VALUE: {
        char buffer[64];
        // The filler makes sure that no terminating zero is there by chance. The text is taken by
        // its returned length, since "'abcdef'" with size 3 fills all three places.
        std::memset(buffer, '#', sizeof buffer);
        int n = scan_value_text(&cursor, buffer, c.arg, 0, 0);
        out = std::to_string(n) + (n > 0 ? " " + std::string(buffer, static_cast<size_t>(n)) : "");
        break;
    }
    case LITERAL: out = std::to_string(numeric_literal_length(c.input)); break;
    case WORD: {
        char buffer[16];
        // Shows whether the buffer was written: size 0 must leave this text in place. Unlike the
        // value scan, a word keeps room for its terminator, so size 4 gives "abc" from "abcdefgh"
        // while the cursor passes all 8 characters.
        std::strcpy(buffer, "unchanged");
        int n = scan_word(&cursor, buffer, c.arg);
        out = std::to_string(n) + " " + buffer;
        break;
    }
    }
    consumed = static_cast<int>(cursor - c.input);
    return out;
}

TEST_F(Scan, TableOfCases)
{
    const Case cases[] = {
        {SIGNED, "-12.75 rest", 0, "-12", 6},
        {SIGNED, "  +8", 0, "8", 4},
        {SIGNED, "abc", 0, "0", 0},
        {SIGNED, "3,4", 0, "3", 1},
        {NUM_OR_REF, " 17x", 0, "17", 3},
        {NUM_OR_REF, "total", 0, "42", 0}, /* a reference leaves the cursor */
        {NUM_OR_REF, "missing", 0, "-1", 0},
        {LIST, "(+1, -3)", 2, "2 1/1 3/-1", 8},
        {LIST, "(1, 2", 2, "-1", 0},
        {LIST, "( 5 )", 3, "1 5/0", 5},
        {LIST, "4, 9, 16 more", 2, "2 4/0 9/0", 4},
        {LIST, "(+total, 2)", 2, "2 42/1 2/0", 11},
        {LIST, "(1, 2, 3)", 2, "-1", 0}, /* more numbers than asked for */
        {WREF, "#-2", 5, "3 #-2", 3},
        {WREF, "#+2 x", 5, "7 #+2", 3},
        {WREF, "#4", 5, "4 #4", 2},
        {WREF, "#0", 5, "-1", 0},
        {WREF, "#3abc", 5, "-1", 0},
        {WREF, "#3.", 5, "-1", 0},
        {WREF, "#-9", 5, "-1", 0},
        {WREF, "#3,", 5, "3 #3", 2},
        {WREF, "*", 5, "0 *", 1},
        {WREF, "@sales rest", 5, "-2 @sales", 6},
        {WREF, "cust.name$2 x", 5, "0 cust.name$2", 11},
        {WREF, "(x", 5, "-1", 0},
        {WREF, "abcdefghijklmnopqrstuvwxyz0123456789", 0, "0 abcdefghijklmnopqrstuvwxyz01234", 36},
        {IDENT, "name_1.x$ y", 0, "9", -1},
        {IDENT, "9lives", 0, "0", -1},
        {IDENT, "a-b", 0, "1", -1},
        {WNAME, "#-1", 0, "2", 3},
        {WNAME, "#2", 0, "2", 2},
        {WNAME, "#4", 0, "-1", 0}, /* no such window open */
        {WNAME, "#-4", 0, "-1", 0},
        {WNAME, "#+1", 0, "-1", 0},
        {WNAME, "#1x", 0, "-1", 0},
        {WNAME, "*", 0, "0 *", 1},
        {WNAME, "orders rest", 0, "0 orders", 6},
        {WNAME, "%", 0, "-1", 0},
        {VALUE, "'a\\:b\\\\c' x", 20, "5 a:b\\c", 9},
        {VALUE, "\"say \\\"hi\\\"\"", 20, "8 say \"hi\"", 12},
        {VALUE, "`q\\n`", 20, "3 q\\n", 5}, /* other escapes keep the backslash */
        {VALUE, "'abcdef'", 3, "3 abc", 8},
        {VALUE, "'open", 20, "-1", 0},
        {VALUE, "0x1F, 2", 20, "4 0x1F", 4},
        {VALUE, " -3.5)", 20, "4 -3.5", 5},
        {VALUE, "12345", 2, "2 12", 5},
        {VALUE, "name rest", 20, "5 Smith", 4},
        {VALUE, "nothing", 20, "-1", 0},
        {LITERAL, "12abc", 0, "0", -1},
        {LITERAL, "  -0x1f}", 0, "5", -1},
        {LITERAL, "3.25 ", 0, "4", -1},
        {LITERAL, "7.", 0, "2", -1},
        {LITERAL, "0x", 0, "0", -1},
        {LITERAL, "+", 0, "0", -1},
        {LITERAL, "5\t", 0, "0", -1}, /* only a blank ends a literal */
        {WORD, "  hello world", 16, "5 hello", 7},
        {WORD, "abcdefgh", 4, "3 abc", 8},
        {WORD, "abc", 0, "0 unchanged", 3},
    };
    for (const Case &c : cases) {
        int consumed = 0;
        std::string got = run(c, consumed);
        EXPECT_EQ(got, c.expected) << c.input;
        // Functions that take the text itself have no cursor to check.
        if (c.consumed >= 0) {
            EXPECT_EQ(consumed, c.consumed) << c.input;
        }
    }
}

TEST_F(Scan, EscapableCharacters)
{
    // strchr also finds the terminating zero of its string, so c = 0 has to be ruled out
    // separately.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(is_escapable_char(c), std::strchr("\"':\\`", c) && c ? 1 : 0) << c;
}

TEST_F(Scan, TextWindowOfAReference)
{
    char buffer[TEXT_WINDOW_SIZE];
    auto *r = new FakeRef{"abcdefgh", 3, 4};
    // This reference bypasses make_ref and must be counted by hand, because the last call below
    // releases it.
    ++live_refs;
    EXPECT_STREQ(dataref_text_window(reinterpret_cast<DATA_REF *>(r), buffer), "cdef");
    r->length = 0;
    EXPECT_STREQ(dataref_text_window(reinterpret_cast<DATA_REF *>(r), buffer), "cdefgh");
    // Asking for 100 characters from position 3 gives just the 6 that are there.
    r->length = 100;
    EXPECT_STREQ(dataref_text_window(reinterpret_cast<DATA_REF *>(r), buffer), "cdefgh");
    r->start = 0;
    EXPECT_STREQ(dataref_text_window(reinterpret_cast<DATA_REF *>(r), buffer), "abcdefgh");
    // The length is still 100 but start is 0, so the length is not applied; the 300 characters are
    // cut to 255 instead.
    r->text.assign(300, 'z');
    EXPECT_EQ(std::strlen(dataref_text_window(reinterpret_cast<DATA_REF *>(r), buffer)), 255u);
    /* A start beyond 255 frees the reference. */
    r->start = 256;
    // After this call r is gone and must not be used or deleted.
    EXPECT_EQ(dataref_text_window(reinterpret_cast<DATA_REF *>(r), buffer), nullptr);
    EXPECT_EQ(live_refs, 0);
}

TEST_F(Scan, FieldReferenceParse)
{
    const char *cursor = "name+1";
    DATA_REF *ref = field_ref_parse(&cursor);
    ASSERT_NE(ref, nullptr);
    EXPECT_STREQ(cursor, "+1");
    // The caller owns the parsed reference and has to release it.
    scan_cells().release(ref);

    cursor = "+";
    EXPECT_EQ(field_ref_parse(&cursor), nullptr);

    /* Mode 2 only parses: no value is built, even for an unknown name. */
    auto *ctx = new FakeContext;
    cursor = "unknown";
    EXPECT_EQ(field_ref_resolve(reinterpret_cast<PARSED_REF *>(ctx), &cursor, 0, 0, 2), 1);
    EXPECT_EQ(ctx->made, nullptr);
    cursor = "unknown";
    // Mode 0 needs a value, so the name that parsed in mode 2 now fails.
    EXPECT_EQ(field_ref_resolve(reinterpret_cast<PARSED_REF *>(ctx), &cursor, 0, 0, 0), 0);
    cursor = "neg";
    EXPECT_EQ(field_ref_resolve(reinterpret_cast<PARSED_REF *>(ctx), &cursor, 0, 0, 0), 1);
    ASSERT_NE(ctx->made, nullptr);
    // The value does not belong to the context: deleting ctx alone would leave live_refs at 1.
    scan_cells().release(ctx->made);
    delete ctx;
}

TEST(ScanWithoutModel, ReferencesDoNotResolve)
{
    const char *cursor = "total";
    // Without a model a name gives the same -1 as an unknown field.
    EXPECT_EQ(parse_number_or_ref(&cursor, 0, 0), -1);
    EXPECT_EQ(field_ref_parse(&cursor), nullptr);
    char buffer[8];
    EXPECT_EQ(scan_value_text(&cursor, buffer, 8, 0, 0), -1);
    char name[WINDOW_NAME_SIZE];
    cursor = "#0";
    EXPECT_EQ(parse_window_name(&cursor, name), -1); /* no window is open */
}
} // namespace
