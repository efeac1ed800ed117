/*
 * qpl_fast_test.cpp - compiled statement forms give what the calculator
 * gives: every program runs once with the forms and once without, and the
 * results, the stored texts and the messages shown must be the same.
 */
#include "forms_fixture.h"
#include "qplstmtform.h"

namespace {
struct FastCase {
    const char *name;
    const char *body; /* of "string proc t()" */
    const char *expected;
    bool uses_forms; /* at least one statement finished by a form */
};

const FastCase cases[] = {
    {"arithmetic", "vars a, b\na = 7\nb = a * 3 - 1 / 4\nreturn b", "20.75", true},
    {"priorities", "vars a\na = 2 + 3 * 4 - (1 + 1) * 2\nreturn a", "10", true},
    {"signs", "vars a, b\na = 5\nb = -a + +2 - -1\nreturn b", "-2", true},
    {"large whole", "vars a\na = 123456789 * 100000\nreturn a", "12345678900000", true},
    {"past exact", "vars a\na = 123456789 * 123456789 * 1000\nreturn a", nullptr, true},
    {"fraction", "vars a\na = 1 / 3\nreturn a", nullptr, true},
    {"text copy", "vars a, b\na = \"x y\"\nb = a\nreturn b", "x y", true},
    {"truth stored", "vars a, b\na = 3\nb = a < 4\nreturn b", "1", true},
    {"words compare", "vars a, b, c\na = \"abc\"\nb = \"abd\"\nc = 0\nif a < b\n  c = 1\nreturn c", "1", true},
    {"number beside words", "vars a, c\na = \"abc\"\nc = 0\nif a == 5\n  c = 1\nreturn c", nullptr, false},
    {"empty beside number", "vars a, c\nc = 0\nif a < 5\n  c = 1\nreturn c", nullptr, false},
    {"texts as numbers", "vars a, b, c\na = \"10\"\nb = \"9\"\nc = 0\nif a > b\n  c = 1\nreturn c", "1", true},
    {"number texts compared",
     "vars a, b, c, d\na = \"2.50\"\nb = \"2.5\"\nc = \"3\"\nd = 0\nif a == b\n  d = 1\nif c > a\n  d = d + 10\nif -c < a\n  d = d + 100\n"
     "return d",
     "111", true},
    {"leading zeros", "vars a, b\na = \"007\"\nb = a + 1\nreturn b", nullptr, false},
    {"literals below one", "vars a\na = 0.5 * 3 + 0.25 - 0.125\nreturn a", "1.625", true},
    {"literal with a leading zero", "vars a\na = 010 + 0.\nreturn a", nullptr, false},
    {"blank in text", "vars a, b\na = \" 7\"\nb = a + 1\nreturn b", nullptr, false},
    {"decimal text", "vars a, b\na = \"2.50\"\nb = a * 2\nreturn b", "5", true},
    {"divide by zero", "vars a, b\na = 0\nb = 1 / a\nreturn b", nullptr, false},
    {"words in sum", "vars a, b\na = \"x\"\nb = a + 1\nreturn b", nullptr, false},
    {"unknown name", "vars b\nb = nosuch + 1\nreturn b", nullptr, false},
    {"step half", "vars x, n\nn = 0\nfor x = 0 while x < 3 step 0.5\n  n = n + x\nreturn n", "7.5", true},
    {"step down", "vars x, n\nn = 0\nfor x = 10 while x > 0 step -3\n  n = n * 100 + x\nreturn n", "10070401", true},
    {"variable made again",
     "vars i, n\nn = 0\nfor i = 0 while i < 4\n{\n  vars k\n  k = i * 2\n  n = n + k\n}\nreturn n", "12", true},
    {"ordered truths", "vars a, b, c\na = 1\nb = 2\nc = 0\nif (a < b) < (b < a)\n  c = 1\nreturn c", nullptr,
     true},
    {"equal truths", "vars a, b, c\na = 1\nb = 2\nc = 0\nif (a < b) == (a < 3)\n  c = 1\nreturn c", "1", true},
    {"colon text", "vars a, b\na = 4\nb = :a + 1\nreturn b", nullptr, false},
    {"subscripts", "vars a[3], b\na[2] = 4\nb = a[2] + 1\nreturn b", "5", true},
    {"subscripts stored and read",
     "vars a(4)[5], i, n\nfor i = 1 while i <= 5\n  a[i] = i * 11\nn = 0\nfor i = 1 while i <= 5\n  n = n + a[i]\n"
     "a[3] = \"xyz\"\na[4] = 2.5\nreturn n ## \",\" ## a[3] ## \",\" ## a[4] ## \",\" ## a[1]",
     "165,xyz,2.5,11", true},
    {"subscript beyond", "vars a[3], b\nb = a[4]\nreturn b", nullptr, false},
    {"subscript stored beyond", "vars a[3], b\nb = 1\na[0] = 1\nreturn b", nullptr, true},
    {"subscript cut", "vars a(2)[3], b\na[2] = 12345\nb = a[2]\nreturn b", "12", true},
    {"fraction subscript", "vars a[3], b\nb = a[1.5]\nreturn b", nullptr, false},
    {"subscript as text", "vars a[3], k, b\nk = \"2\"\na[k] = 7\nb = a[2]\nreturn b", "7", true},
    {"first occurrence by subscript", "vars a[3], b\na = 5\nb = a[1] + 1\na[1] = 9\nb = b * 10 + a\nreturn b", "69",
     true},
    {"fraction stored in an occurrence", "vars a[3], b\na[3] = 1 / 4\nb = a[3] * 4\nreturn b", "1", true},
    {"element subscript", "vars a[3], b\nb = a[[2]]\nreturn b", nullptr, false},
    {"strings compared",
     "vars a, c\na = \"abd\"\nc = 0\nif a == \"abd\"\n  c = c + 1\nif a != 'abc'\n  c = c + 10\nif a > \"abc\"\n"
     "  c = c + 100\nif \"abe\" > a\n  c = c + 1000\nreturn c",
     "1111", true},
    {"number text beside a string",
     "vars a, c\na = 10\nc = 0\nif a == \"10\"\n  c = 1\nif a == \"10.0\"\n  c = c + 10\nreturn c", "1", true},
    {"string beside a number", "vars c\nc = 0\nif \"5\" == 5\n  c = 1\nreturn c", nullptr, true},
    {"string in a sum", "vars a\na = \"4\" + 1\nreturn a", nullptr, false},
    {"string stored and cut", "vars a(3), b\na = \"abcdef\"\nb = @length(a)\nreturn b", "3", true},
    {"string with an escape", "vars a\na = \"x\\\"y\"\nreturn a", nullptr, false},
    {"or and and",
     "vars a, b, c\na = 1\nb = 2\nc = 0\nif a == 1 || b == 1\n  c = c + 1\nif a == 1 && b == 1\n  c = c + 10\n"
     "if a < b && b < 3 || a > 5\n  c = c + 100\nreturn c",
     "101", true},
    {"or of words", "vars a, c\na = \"x\"\nc = 0\nif a || 1\n  c = 1\nreturn c", nullptr, true},
    {"substrings",
     "vars s(20), a, b, c, d, e, r(40)\ns = \"abcdef\"\na = s(2, 3)\nb = s(4)\nc = s(7, 1)\nd = s(3, 0)\ne = s(5, 10)\n"
     "cat r a \"/\" b \"/\" c \"/\" d \"/\" e\nreturn r",
     "bcd/def//cdef/ef", true},
    {"substring positions computed",
     "vars s(20), i, n, w(5)\ns = \"ab cd\"\nn = 0\nfor i = 1 while i <= 5\n{\n  w = s(i, 1)\n  if w == \"\"\n    n = n + i\n}\n"
     "return n",
     "3", true},
    {"substring compared", "vars s(20), n\ns = \"ab cd\"\nn = 0\nif s(3, 1) == \" \" && s(4, 2) == \"cd\"\n  n = 1\nreturn n",
     "1", true},
    {"substring from zero", "vars s(9), a\ns = \"abc\"\na = s(0, 1)\nreturn a", nullptr, true},
    {"substring at a fraction", "vars s(9), a\ns = \"abc\"\na = s(1.5, 1)\nreturn a", nullptr, true},
    {"substring of negative length", "vars s(9), a\ns = \"abc\"\na = s(1, -1)\nreturn a", nullptr, true},
    {"declarations", "vars a(3), b[2], c(2)[3] d\na = 12345\nb[2] = 7\nc[3] = 456\nd = 1\nreturn a ## b[2] ## c[3] ## d",
     "1237451", true},
    {"declaration with a value", "vars a = 5, b\nb = a + 1\nreturn b", nullptr, true},
    {"declared length computed", "vars a(1 + 2), b\na = 12345\nb = a\nreturn b", "123", true},
    {"declared length too long", "vars a(300)\nreturn 1", nullptr, false},
    {"declared length twice", "vars a(2)(3)\nreturn 1", nullptr, false},
    {"declared name too long", "vars abcdefghijabcdefghijabcdefghijabcdefghij\nreturn 1", nullptr, false},
    {"declaration redone in a loop",
     "vars i, n\nn = 0\nfor i = 0 while i < 3\n{\n  vars k(2)[2]\n  k[2] = k[2] + i + 100\n  n = n + k[2]\n}\nreturn n", nullptr,
     true},
    {"joined", "vars a, b, c\na = \"ab\"\nb = 7\nc = a ## \"-\" ## b ## 2.5 ## (b < 9)\nreturn c", "ab-72.51", true},
    {"joined before a sign", "vars a, c\na = 5\nc = -a ## 1\nreturn c", nullptr, true},
    {"joined number compared", "vars a, c\na = 1\nc = 0\nif a ## 2 == 12\n  c = 1\nreturn c", nullptr, true},
    {"joined texts compared", "vars a, c\na = \"x\"\nc = 0\nif a ## \"y\" == \"xy\"\n  c = 1\nreturn c", "1", true},
    {"joined past a variable", "vars a(4), b\na = 123 ## 456\nb = a\nreturn b", "1234", true},
    {"joined with a fraction", "vars a, b\na = 1 / 3\nb = \"v\" ## a ## (1 / 4)\nreturn b", nullptr, true},
    {"result format", "vars a, b\nmath %.2 a = 1 / 3\nb = a * 3\nreturn a ## \"/\" ## b", "0.33/0.99", true},
    {"result format of a text", "vars a, b\na = \"2.5\"\nmath %.3 b = a\nreturn b", "2.500", true},
    {"result format of words", "vars a, b\na = \"x\"\nmath %.2 b = a\nreturn b", nullptr, true},
    {"result format of a string", "vars b\nmath %.2 b = \"4\"\nreturn b", nullptr, false},
    {"result format into an occurrence", "vars a[3], b\nmath %.1 a[2] = 7\nb = a[2]\nreturn b", "7.0", true},
    {"result format with t", "vars a\nmath %t2 a = 5\nreturn a", nullptr, false},
    {"result format cut", "vars a(4)\nmath %10.2 a = 3.14159\nreturn a", nullptr, true},
    {"result format rounding", "vars a, b\nmath %.2 a = 2.675\nmath %.0 b = 0.5\nreturn a ## \"/\" ## b", nullptr, true},
    {"substring of three numbers", "vars s(9), a\ns = \"abc\"\na = s(1, 1, 1)\nreturn a", nullptr, true},
    {"number read then rewritten", "vars a, b\na = 5\nb = a + 1\na = \"7\"\nb = b + a\ncat a a \"0\"\nb = b + a\nreturn b",
     "83", true},
    {"counter read after each raise", "vars i, n\nn = 0\nfor i = 1 while i <= 12 step 3\n  n = n * 100 + i\nreturn n",
     "1040710", true},
    {"short variable", "vars a(3), b\na = 12345\nb = a + 1\nreturn b", "124", true},
    {"short counter", "vars i(1), n\nn = 0\nfor i = 7 while i < 10\n{\n  n = n + 1\n  if n > 5\n    break\n}\nreturn n * 10 + i", nullptr, true},
    {"length", "vars s, n\ns = \"abc  \"\nn = @length(s) + 1\nreturn n", "4", true},
    {"length in condition", "vars s, n\ns = \"abcd\"\nn = 0\nif @length(s) >= 4\n  n = 1\nreturn n", "1", true},
    {"if chain in a loop",
     "vars a, n\nn = 0\nfor a = 0 while a < 4\n{\n  if a == 1\n    n = n + 1\n  else if a == 2\n    n = n + 10\n  else\n"
     "    n = n + 100\n}\nreturn n",
     "211", true},
    {"untaken if then else if", "vars a, n\na = 3\nn = 0\nif a == 2\n  n = 1\nelse if a == 3\n  n = 2\nelse\n  n = 3\nreturn n",
     "2", true},
    {"untaken if then else", "vars a, n\na = 3\nn = 0\nif a == 2\n  n = 1\nelse\n  n = 4\nn = n * 10\nreturn n", "40", true},
    {"untaken if as a loop body", "vars a, n\nn = 0\nfor a = 0 while a < 5\n  if a > 2\n    n = n + a\nreturn n", "7", true},
    {"return in a taken if in a loop", "vars a\nfor a = 0 while a < 9\n{\n  if a == 3\n    return a * 10\n}\nreturn 99", "30",
     true},
    {"untaken if last in braces", "vars n\nn = 0\nwhile n < 3\n{\n  n = n + 1\n  if n == 9\n    n = 0\n}\nreturn n", "3", true},
    {"untaken if inside a taken one", "vars a, n\na = 1\nn = 0\nif a == 1\n  if a == 2\n    n = 5\nn = n + 1\nreturn n", "1",
     true},
    {"return in a taken if before else", "vars a\na = 2\nif a == 2\n  return 7\nelse\n  return 8\nreturn 9", "7", true},
    {"cat pieces", "vars s(10), t\nt = 12\ncat s t \"ab\" t\nreturn s", "12ab12", true},
    {"cat onto itself", "vars s(10)\ncat s \"ab\"\ncat s s 'c d' s\nreturn s", "abc dab", true},
    {"cat cut", "vars s(4)\ncat s \"abc\" `def`\nreturn s", "abcd", true},
    {"cat empties", "vars s(4)\ns = 5\ncat s\nreturn s", "", true},
    {"cat escapes", "vars s(8)\ncat s \"a\\\"b\"\nreturn s", nullptr, false},
    {"cat substring", "vars s(8)\ns = \"abcdef\"\ncat s(2,2) \"XY\"\nreturn s", nullptr, false},
    {"stored number read by colon", "vars a, b(20)\na = 5\na = a * 1000000\nb = \"v:a\"\nreturn b", "v5000000", true},
    {"stored number in cat", "vars a, s(20)\na = 7 * 6\ncat s \"n=\" a\nreturn s", "n=42", true},
    {"stored negative length", "vars a, b\na = 0 - 123\nb = @length(a)\nreturn b", "4", true},
    {"stored number copied", "vars a, b\na = 99999 * 99999\nb = a\nreturn b", "9999800001", true},
    {"stored number then text", "vars a, b\na = 12\ncat a a \"3\"\nb = a + 1\nreturn b", "124", true},
    {"cat text length", "vars s(10), n\ncat s \"abc  \"\nn = @length(s)\nreturn n", nullptr, true},
    {"cat cut length", "vars s(4), n\ncat s \"abcdefg\"\nn = @length(s)\nreturn n", "4", true},
    {"cat then written elsewhere",
     "vars s(10), n\ncat s \"abcdef\"\nn = @length(s)\ncat s(8,2) \"XY\"\nn = n * 100 + @length(s)\nreturn n", nullptr,
     true},
    {"decimal texts read to the last bit",
     "vars a, b, c, d, e, x, y, z, u, v\na = \"0.1\"\nb = \"-2.675\"\nc = \"123456.789012345\"\n"
     "d = \"0.000000000000000000001\"\ne = \"9.87654321098765\"\nmath %.20 x = a * 1\nmath %.20 y = b * 1\n"
     "math %.20 z = c * 1\nmath %.30 u = d * 1\nmath %.20 v = e * 1\n"
     "return x ## \"/\" ## y ## \"/\" ## z ## \"/\" ## u ## \"/\" ## v",
     "0.10000000000000000555/-2.67499999999999982236/123456.78901234500517603010/"
     "0.000000000000000000001000000000/9.87654321098765031195",
     true},
    /* An assignment's text kept with its read length, as a cat's is. */
    {"stored text lengths", "vars s(5), n\ns = \"abc  \"\nn = @length(s)\ns = \"abcdefgh\"\nreturn n ## \"/\" ## @length(s) ## s(4, 2)",
     "3/5de", true},
    {"stored text then written elsewhere",
     "vars s(10), b(9), n\ns = \"abcdef\"\nn = @length(s)\nb = \"wxyz1\"\ns = \"q:b\"\nn = n * 100 + @length(s)\n"
     "cat s(8,2) \"XY\"\nn = n * 100 + @length(s)\nreturn n ## s",
     "60609qwxyz1 XY", true},
    {"stored text copied from a local", "vars a(3), b(9), n\na = \"xyz\"\nb = a\na = \"lo\"\nn = @length(b)\nreturn n ## a ## b",
     "3loxyz", true},
    {"counter read by colon", "vars i, s(40)\nfor i = 1 while i < 4\n  cat s s \":i\"\nreturn s", "123", true},
    /* Nested deeper than a form stacks values: the calculator runs it. */
    {"expression nested deep",
     "vars a, b\nb = 1\na = b + (2 + (3 + (4 + (5 + (6 + (7 + (8 + (9 + (10 + (11 + (12 + (13 + b))))))))))))\nreturn a",
     "92", true},
    {"expression nested to the stack's depth",
     "vars a, b\nb = 1\na = b + (2 + (3 + (4 + (5 + (6 + (7 + (8 + (9 + (10 + (11 + (12 + b)))))))))))\nreturn a", "79",
     true},
    {"texts joined inside a comparison",
     "vars a, b, c\na = \"ab\"\nb = \"c\"\nc = 0\nif a ## b == \"abc\" && -b != 1\n  c = 1\nreturn c ## a[1] ## @length(b)",
     nullptr, true},
    {"texts joined and compared",
     "vars a, b, c\na = \"ab\"\nb = \"c\"\nc = 0\nif a ## b == \"abc\"\n  c = 1\nif b ## a < a ## b\n  c = c + 10\nreturn c ## a[1] ## @length(b)",
     "1ab1", true},
    {"bits", "vars x, y\nx = 1000\ny = (x * 3 + 1) & 65535 | 4096\nreturn y ## \"/\" ## (x & 7 | 16 & 48)", "7097/16",
     true},
    {"bits bind looser than comparisons", "vars a\na = 6 & 3 == 3\nreturn a ## \"/\" ## (1 | 2 && 0)", "0/1", true},
    {"bits of texts and truths", "vars a, b\na = \"12\"\nb = 1 < 2\nreturn (a & 7) ## \"/\" ## (b | 8) ## \"/\" ## ~a",
     "4/9/-13", true},
    {"bits of whole reals", "vars a\na = 2.0 * 5\nreturn (a | 1) ## \"/\" ## (2147483647 & -1) ## \"/\" ## (~0)",
     "11/2147483647/-1", true},
    {"bits of a fraction", "vars a\na = 2.5\nreturn a & 1", nullptr, false},
    {"bits of words", "vars a\na = \"x\"\nreturn a | 1", nullptr, false},
    {"bits beyond 32", "vars a\na = 4294967296\nreturn a & 1", nullptr, false},
    {"complement of a sum", "vars a\na = ~1 + 5\nreturn a ## \"/\" ## (~(1 + 5)) ## \"/\" ## (-~3) ## \"/\" ## -a", "3/-7/4/-3", true},
    {"not", "vars a, b\na = 0\nb = !a\nif !(a > 1) && !b == 0\n  b = b + 10\nreturn b ## \"/\" ## !5", "11/0", true},
    {"not of words", "vars a\na = \"yes\"\nreturn !a", nullptr, false},
    {"powers", "vars a, b\na = 2\nb = a ^ 3 ^ 2\nreturn b ## \"/\" ## (-a ^ 2) ## \"/\" ## (2 ^ -1) ## \"/\" ## (a * 3 ^ 2)",
     "512/-4/0.5/18", true},
    {"power of a joined text", "vars a\na = 2\nreturn a ^ 1 ## 0", nullptr, false},
    {"power of a negative by a fraction", "vars a\na = -8\nreturn a ^ 0.5", nullptr, false},
    {"power of zero by zero", "vars a\na = 0\nreturn a ^ 0", nullptr, false},
    {"for from a fraction", "vars x, n\nn = 0\nfor x = 0.5 while x < 3\n  n = n + x\nreturn n", "4.5", true},
    {"for from an expression", "vars i, k, n\nk = 3\nn = 0\nfor i = k * 2 - 1 while i <= 9 step k - 1\n  n = n * 10 + i\nreturn n",
     "579", true},
    {"for into an occurrence", "vars a[3], n\nn = 0\nfor a[2] = 1 while a[2] < 4\n  n = n + a[2]\nreturn n ## a[2]", nullptr,
     true},
    {"for into an unknown name", "vars n\nn = 0\nfor nosuch = 1 while n < 4\n  n = n + 1\nreturn n", nullptr, true},
    {"bits in a loop",
     "vars i, x, s, a[4]\nx = 1\ns = 0\nfor i = 1 while i <= 50\n{\n  x = (x * 1103 + 12345) & 32767\n"
     "  a[(i & 3) + 1] = x | 1\n  s = s + (x & 255) + ~i ^ 2\n}\nreturn s ## \"/\" ## x ## \"/\" ## a[2]",
     "-36814/12977/8201", true},
    {"bits of a fraction in a loop", "vars i, x\nx = 1\nfor i = 1 while i <= 3\n  x = (x + 0.5) & 7\nreturn x", nullptr,
     true},
    {"prefix after a join",
     "vars a, b\na = 3\nb = 2\nreturn (a ## -b) ## \"/\" ## (a ## ~b ^ 2) ## \"/\" ## (a ## !b)", "3-2/3-5/30",
     true},
    {"number returned as text", "vars a\na = 7\nreturn a * 2.5", "17.5", true},
};

class QplFastTest : public QplFormsTest, public ::testing::WithParamInterface<FastCase> {};

TEST_P(QplFastTest, FormsGiveWhatTheCalculatorGives)
{
    const FastCase &c = GetParam();
    FormsOutcome slow = run_body(c.body, false);
    FormsOutcome fast = run_body(c.body, true);
    EXPECT_EQ(slow.runs, 0);
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_EQ(fast.shown, slow.shown);
    if (c.expected) {
        EXPECT_EQ(fast.result, c.expected);
    }
    if (c.uses_forms) {
        EXPECT_GT(fast.runs, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, QplFastTest, ::testing::ValuesIn(cases), forms_row_name<FastCase>);
} // namespace

TEST_F(QplTest, FormsFollowFramesThroughRecursion)
{
    module("proc fib(n)\n"
           "if n < 2\n"
           "  return n\n"
           "return fib(n - 1) + fib(n - 2)\n"
           "proc count(top)\n"
           "vars i, s\n"
           "s = 0\n"
           "for i = 0 while i < top\n"
           "  s = s + fib(i)\n"
           "return s\n");
    qpl_form_state() = FormState{};
    EXPECT_EQ(sm_qplcall("fib 20"), 6765);
    EXPECT_EQ(sm_qplcall("count 10"), 88);
    EXPECT_GT(qpl_form_state().runs, 20000);
}

TEST_F(QplTest, FormsSeeAModuleVariableShadowedByALocal)
{
    module("vars v\n"
           "v = 5\n"
           "proc outer()\n"
           "vars r\n"
           "r = v + 1\n"
           "r = r * 10 + inner()\n"
           "return r * 10 + v\n"
           "proc inner()\n"
           "vars v\n"
           "v = 2\n"
           "return v\n");
    EXPECT_EQ(sm_qplcall("outer"), 625);
}

/* A module's statements are parsed as it is read, never as they run:
   with the forms off each runs through the calculator, which gives the
   same. */
TEST_F(QplFormsTest, StatementsAreNotParsedAgainWhenRun)
{
    const char *text = ("string proc pad(s, n)\n"
           "vars r(40)\n"
           "cat r s \"-\"\n"
           "return r ## n\n"
           "proc lcg(x)\n"
           "return (x * 1103 + 12345) & 32767\n"
           "string proc t()\n"
           "vars i, j, x, n, w(20), line(40), c(1), k[5]\n"
           "x = 1\n"
           "j = 0\n"
           "n = 0\n"
           "line = \"ab cd ef\"\n"
           "for i = 1 while i <= 100\n"
           "{\n"
           "  x = lcg(x)\n"
           "  j = j & 3\n"
           "  j = j + 1\n"
           "  k[j] = x | 1\n"
           "  c = line(j * 2, 1)\n"
           "  if c == \"\" || (~x < -30000 && !(x ^ 2 < 0))\n"
           "    n = n + 1\n"
           "  else if x & 1\n"
           "    next\n"
           "  else\n"
           "  {\n"
           "    w = pad(c ## i, x & 3)\n"
           "    if i > 90\n"
           "      break\n"
           "  }\n"
           "}\n"
           "return n ## \"/\" ## x ## \"/\" ## w ## \"/\" ## k[2]\n");
    long before = calc_state().parses;
    FormsOutcome fast = run_forms(text, "t", true);
    EXPECT_EQ(calc_state().parses, before);
    EXPECT_EQ(fast.result, "28/25576/b93-0/12913");
    before = calc_state().parses;
    EXPECT_EQ(run_forms(text, "t", false).result, fast.result);
    EXPECT_GT(calc_state().parses, before + 100);
}
