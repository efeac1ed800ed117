/*
 * qpl_read_once_test.cpp - once a module is read, running its statements
 * parses none of their text again: ordinary programs and every construct
 * of the language run with the calculator's parse count unmoved, and give
 * the results worked out beside them.
 */
#include <string>

#include "forms_fixture.h"
#include "qpl_ordinary_programs.h"

namespace {
/* The ordinary programs, each called with small arguments; the results are
   what the same programs give in Python. */
const char *const ordinary_driver = R"QPL(string proc all()
vars r(255)
r = fib(12) ## "/" ## add(1000) ## "/" ## build(300) ## "/" ## fibl(12)
r = r ## "/" ## tak(12, 8, 4) ## "/" ## sieve(1000) ## "/" ## words(3)
r = r ## "/" ## calls3(10) ## "/" ## table(12) ## "/" ## money(50)
r = r ## "/" ## nest(5) ## "/" ## lcg(100) ## "/" ## parse(3) ## "/" ## accounts(200)
r = r ## "/" ## strbuild(4) ## "/" ## wcount(3) ## "/" ## hanoi(6, 1, 2, 3) ## "/" ## fmtcalls(20)
return r
)QPL";

// A row is a whole program with a known answer. The test calls t with no arguments and compares
// the text it returns, so a module may hold other procedures as long as t is among them.
struct ReadOnceCase {
    const char *name;
    const char *module; /* holds "string proc t()" */
    // Compared character for character, so rounding shows as well as value: in the result format
    // row 2 / 3 is stored as 0.67, which makes b 2.01 and not 2.
    const char *expected;
};

// In the break row, passes i = 0 and 1 each add 4 (j == 1 is skipped) plus 100, giving 208; pass 2
// counts j = 0 and 2, then leaves both loops at j = 3, hence 210/2/3. In the start and step row,
// 5, 7 and so on to 19 sum to 96, and 1.5 and 2.5 bring that to 100, so division keeps its
// fraction. In the last row the step is the loop variable itself: read after the start it is 1, so
// over(4) adds 1 to 4 and ends with j at 5.
const ReadOnceCase constructs[] = {
    {"arithmetic and comparisons",
     "string proc t()\nvars a, b, c\na = 7\nb = (a * 3 - 1) / 4 + -a\nc = (a < b) + (a <= 7) * 2 + (a > b) * 4 + "
     "(a >= 8) * 8 + (a == 7) * 16 + (a != 7) * 32\nreturn b ## \"/\" ## c",
     "-2/22"},
    {"logic, bits and powers",
     "string proc t()\nvars a, b, c\na = 12\nb = (a & 10) | 1\nc = ~a & 255\nif a > 3 && !(b == 0) || a ^ 2 < 0\n"
     "  c = c + a ^ 2\nreturn b ## \"/\" ## c",
     "9/387"},
    {"a result format", "string proc t()\nvars a, b\nmath %.2 a = 2 / 3\nb = a * 3\nreturn a ## \"/\" ## b",
     "0.67/2.01"},
    {"substrings and subscripts anywhere",
     "string proc t()\nvars s(20), k[4], i, p, n, w(10)\ns = \"abcdef\"\np = 3\nn = 0\n"
     "for i = 1 while i <= 4\n  k[i] = s(i, 1) ## s(p, 2)\nif s(2, 1) == \"b\" && k[3] == \"ccd\"\n"
     "  n = n + @length(k[3])\nw = s(n, 2) ## k[1]\nreturn n ## \"/\" ## w ## \"/\" ## k[4]",
     "3/cdacd/dcd"},
    {"calls with computed arguments",
     "proc twice(x)\nreturn x * 2\nstring proc wrap(a, b)\nvars r(40)\nr = \"<\" ## a ## \">\" ## b\nreturn r\n"
     "string proc t()\nvars i, n, s(40), w(20)\nn = 0\nw = \"xyz\"\nfor i = 1 while i <= 3\n"
     "  n = n + twice(i * 3 + twice(i))\ns = wrap(w(2, 2) ## n, twice(n) - 1)\nreturn s",
     "<yz60>119"},
    {"cat of names and texts",
     "string proc t()\nvars s(20), a, b(5)\na = 42\nb = \"xy\"\ncat s a \"-\" b\ncat s s \"!\"\nreturn s", "42-xy!"},
    {"for with any start and step",
     "string proc t()\nvars i, a, n\na = 3\nn = 0\nfor i = a * 2 - 1 while i <= 20 step a - 1\n  n = n + i\n"
     "for i = a / 2 while i < 3\n  n = n + i\nreturn n",
     "100"},
    {"break n and next in nested loops",
     "string proc t()\nvars i, j, n\nn = 0\nfor i = 0 while i < 5\n{\n  for j = 0 while j < 5\n  {\n"
     "    if j == 1\n      next\n    if i * j == 6\n      break 2\n    n = n + 1\n  }\n  n = n + 100\n}\n"
     "return n ## \"/\" ## i ## \"/\" ## j",
     "210/2/3"},
    {"a while loop in a loop",
     "string proc t()\nvars i, j, n\nn = 0\nfor i = 1 while i <= 3\n{\n  j = i\n  while j > 0\n  {\n    n = n + j\n"
     "    j = j - 1\n  }\n}\nreturn n",
     "10"},
    {"a local declared again takes its slot",
     "string proc t()\nvars r(3), n\nr = \"abcdef\"\nn = @length(r)\nvars r(10)\nr = \"abcdefgh\"\n"
     "return n ## \"/\" ## @length(r) ## \"/\" ## r",
     "3/8/abcdefgh"},
    {"each frame its own locals",
     "proc down(n)\nvars k, m(8)\nk = n\nm = \"x\" ## n\nif n > 0\n  k = k + down(n - 1)\nreturn k * 10 + @length(m)\n"
     "string proc t()\nvars k\nk = 5\nreturn down(3) ## \"/\" ## k",
     "3452/5"},
    {"a for in a callee, its step read after its start",
     "string proc over(top)\nvars j, n\nj = 9\nn = 0\nfor j = 1 while j <= top step j\n  n = n + j\nreturn n ## j\n"
     "string proc t()\nvars i, n\ni = 5\nn = 0\nfor i = 1 while i <= 10 step i\n  n = n + i\n"
     "return n ## \"/\" ## over(4) ## \"/\" ## i",
     "55/105/11"},
};

// WithParamInterface adds GetParam() without bringing in a second test base class beside the one
// QplFormsTest already has.
class QplReadOnceTest : public QplFormsTest, public ::testing::WithParamInterface<ReadOnceCase> {};

TEST_P(QplReadOnceTest, ConstructsRunWithoutParsingAgain)
{
    const ReadOnceCase &c = GetParam();
    module(c.module);
    // Taken after module(), so that parses made while reading the text are not counted. The second
    // run at the end of the test stays below the comparison for the same reason: its parses must
    // not reach this count.
    long before = calc_state().parses;
    std::string result = squery("t");
    EXPECT_EQ(calc_state().parses, before) << "statements parsed again at run time";
    // The message is streamed only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(shown().empty()) << shown().front();
    EXPECT_EQ(result, c.expected);
    /* The calculator alone gives the same. */
    EXPECT_EQ(run_forms(c.module, "t", false).result, result);
}

// Each row becomes a test of its own. GoogleTest accepts only unique names of letters, digits and
// underscores, so the name function has to turn the spaced row names into that form.
INSTANTIATE_TEST_SUITE_P(Constructs, QplReadOnceTest, ::testing::ValuesIn(constructs), forms_row_name<ReadOnceCase>);
} // namespace

TEST_F(QplFormsTest, OrdinaryProgramsRunWithoutParsingAgain)
{
    // The driver is appended to the programs so that all() can call them as procedures of one
    // module. The joined string is a temporary, and its pointer is good only until this statement
    // ends.
    module((std::string(qpl_ordinary_programs) + ordinary_driver).c_str());
    long before = calc_state().parses;
    std::string result = squery("all");
    EXPECT_EQ(calc_state().parses, before) << "statements parsed again at run time";
    EXPECT_TRUE(shown().empty()) << shown().front();
    // One value for each call in the driver, in call order and parted by slashes: fib(12) gives
    // the first 144, hanoi(6, 1, 2, 3) the 63 and fmtcalls(20) the closing 156. The text is 136
    // characters long, within the 255 of r; a program added to the driver needs its value here and
    // room there.
    EXPECT_EQ(result, "144/499500/600/144/5/168/120018/160/11232/598.37/24750/12322/29235/5646670500/"
                      "160abc-def-ghi-jkl-mno-pqr-stu-vwx-yz0-123-/6000126/63/156");
}
