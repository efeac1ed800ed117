/*
 * qpl_loop_test.cpp - loops run at once give what the statement loop gives:
 * every program runs once with the compiled forms (and so whole loops) and
 * once without, and the results, the stored texts and the messages shown
 * must be the same, whichever way a run leaves the loop.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "forms_fixture.h"
#include "korv/qpl/fnbridge.h"
#include "qplstmtform.h"

namespace {
/* A loop inside if chains `depth` deep whose body nests as many, braced,
   with a next and an else in the deepest; `inner` (when given) runs there
   first. */
std::string deep_chains(int depth, const char *inner = "")
{
    // The two strings grow in step, one brace in `close` for each one in `open`. The pair is used
    // twice in the text, once around the loop and once within its body, so both nestings stay
    // balanced at any depth.
    std::string open, close;
    for (int k = 0; k < depth; ++k) {
        // The condition holds throughout, since n starts at 0 and the body only adds to it. Every
        // level is therefore entered, and the depth alone is what gets tried.
        open += "if n >= 0\n{\n";
        close += "}\n";
    }
    // `n = n + 100` stands after the inner braces, so `next` has to skip it from the deepest
    // level. With no inner text and i from 0 to 4, n goes 100, 201, stays 201 at i == 2, then 304
    // and 408. The k lines of chains_deep_handed run before the test of i, also in the round that
    // ends in `next`, so there n goes 100, 204, 210, 322 and 438.
    return "vars i, n\nn = 0\n" + open + "for i = 0 while i < 5\n{\n" + open + inner +
           "if i == 2\n  next\nelse\n  n = n + i\n" + close + "n = n + 100\n}\n" + close + "return n";
}

/* A loop over `count` names besides its counter and sum, each made from the
   one before. */
std::string many_names(int count)
{
    // `count` must be at least 1: a0 is assigned and the last name is read whatever the count is.
    std::string body = "vars i, n\n";
    // One declaration per name, all ahead of the loop, so that the loop body holds nothing but
    // assignments.
    for (int k = 0; k < count; ++k)
        body += "vars a" + std::to_string(k) + "\n";
    body += "n = 0\nfor i = 0 while i < 3\n{\n  a0 = i\n";
    // Each assignment reads the name written just before it, so a value lost or stored too late at
    // any point would spoil the last name. In round i the name numbered k holds i + k.
    for (int k = 1; k < count; ++k)
        body += "  a" + std::to_string(k) + " = a" + std::to_string(k - 1) + " + 1\n";
    // Only the last name is added up. With 40 names the three rounds add 39, 40 and 41, which
    // makes the 120 the control table expects.
    return body + "  n = n + a" + std::to_string(count - 1) + "\n}\nreturn n";
}

// These strings must stay above the tables and must not change afterwards. The tables keep c_str()
// pointers into them, and globals of one source file are initialised from top to bottom, so a
// table placed earlier would take pointers from strings not yet built.
const std::string chains_deep = deep_chains(20);
/* There a declaration the plan leaves to the statement loop. */
const std::string chains_deep_handed = deep_chains(20, "vars k\nk = i * 3\nn = n + k\n");
// With i and n the loop works on 42 variables.
const std::string names_many = many_names(40);

// One program of the table. A body may bring further procedures after its own return, as the rows
// calling dbl, cut and j3 do, because the text simply goes on in the same module.
struct LoopCase {
    const char *name;
    const char *body; /* of "string proc t()" */
    // Null where no text is fixed: the two runs are then held only against each other, which also
    // covers programs that end in an error.
    const char *expected;
    bool whole_loops; /* at least one loop ran iterations at once */
};

// Several results pack separate counts into their digits, so a wrong digit tells which part went
// astray. "truths joined by or and and" gives 683: three rounds pass the first test, eight the
// second and six the third. "break two" gives 812: n is 8 when both loops end, with i at 1 and j
// at 2. "pieces with a reset" gives 3604: six resets add 6 each, and the two rounds after the last
// leave four characters. "counter written as text" gives 720: 15 steps to 16, so seven rounds run.
const LoopCase cases[] = {
    {"sieve in an array",
     "vars f(1)[50], i, j, n\nn = 0\nfor i = 2 while i <= 50\n{\n  if f[i] == \"\"\n  {\n    n = n + 1\n    if i * i <= 50\n    {\n"
     "      for j = i * i while j <= 50 step i\n        f[j] = 1\n    }\n  }\n}\nreturn n",
     "15", true},
    {"sums over an array",
     "vars t(6)[12], i, j, r, s\ns = 0\nfor i = 1 while i <= 12\n  t[i] = i * i\nfor j = 1 while j <= 3\n{\n  r = 0\n"
     "  for i = 1 while i <= 4\n    r = r + t[(j - 1) * 4 + i]\n  s = s * 1000 + r\n}\nreturn s",
     "30174446", true},
    {"occurrences summed and compared",
     "vars t(4)[9], i, n, m\nn = 0\nm = 0\nfor i = 1 while i <= 9\n  t[i] = i * i - 20\nfor i = 1 while i <= 9\n{\n"
     "  n = n + t[i]\n  if t[i] > 0\n    m = m + 1\n}\nreturn n * 100 + m",
     "10505", true},
    {"occurrences cut to their length",
     "vars t(2)[4], i, s(20)\nfor i = 1 while i <= 4\n  t[i] = i * 1000 - 2\nfor i = 1 while i <= 4\n  cat s s t[i] \",\"\n"
     "return s",
     "99,19,29,39,", true},
    {"fractions and words in occurrences",
     "vars t(6)[6], i, n\nt[3] = \"ab\"\nfor i = 2 while i <= 6\n  if i != 3\n    t[i] = i / 4\nn = 0\n"
     "for i = 2 while i <= 6\n  n = n + t[i]\nreturn n",
     nullptr, true},
    {"subscripts fractional and out of range",
     "vars t[4], i, n\nn = 0\nfor i = 1 while i <= 6\n{\n  t[i / 2 + 1] = i\n  n = n + t[i - 1]\n}\nreturn n", nullptr,
     true},
    {"first occurrence kept by the loop",
     "vars t[3], i, n\nn = 0\nfor i = 1 while i <= 4\n{\n  t = i * 10\n  t[2] = t[1] + 1\n  n = n + t[2]\n}\nreturn n",
     "104", true},
    {"an occurrence beyond in a loop",
     "vars t[3], i, n\nn = 0\nfor i = 1 while i <= 5\n{\n  t[i] = i\n  n = n + t[i]\n}\nreturn n", nullptr, true},
    {"counter read by a subscript after a raise",
     "vars t(3)[9], i, s(30)\nfor i = 1 while i <= 9 step 2\n  t[i] = i * 10\nfor i = 1 while i <= 9\n  cat s s t[i]\n"
     "return s",
     nullptr, true},
    {"substrings in a loop",
     "vars s(9), i, n, c(1)\ns = \"ab cd e\"\nn = 0\nfor i = 1 while i <= 7\n{\n  c = s(i, 1)\n  if c == \"\"\n    n = n + i\n}\nreturn n",
     "9", true},
    {"a call beside a substring in a loop",
     "vars s(9), i, n\ns = \"abc\"\nn = 0\nfor i = 1 while i <= 3\n{\n  if s(i, 1) != \"b\"\n    n = n + dbl(i, 1)\n}\nreturn n\n"
     "proc dbl(x, y)\nreturn x * 2 + y",
     "10", true},
    {"substrings cut every way",
     "vars s(12), t(3), u(12), i, r(90)\ns = \"abc de  fg\"\nfor i = 1 while i <= 12\n{\n  t = s(i)\n  u = s(i, 2)\n"
     "  cat r r t \"/\" u \"|\"\n}\nreturn r",
     "abc/ab|bc/bc|c d/c| de/ d|de/de|e/e|  f/| fg/ f|fg/fg|g/g|/|/|", true},
    {"substring from a fraction",
     "vars s(9), t(9), i, r(40)\ns = \"abcdef\"\nfor i = 1 while i <= 4\n{\n  t = s(i / 2, 2)\n  cat r r t \"|\"\n}\nreturn r",
     nullptr, true},
    {"substring from zero",
     "vars s(9), t(9), i, r(40)\ns = \"abcdef\"\nfor i = 4 while i >= 0 step -1\n{\n  t = s(i - 1, 1)\n  cat r r t \"|\"\n}\n"
     "return r",
     nullptr, true},
    {"substring of a negative length",
     "vars s(9), t(9), i, r(40)\ns = \"abcdef\"\nfor i = 5 while i >= 1 step -1\n{\n  t = s(2, i - 3)\n  cat r r t \"|\"\n}\n"
     "return r",
     nullptr, true},
    {"substring with both arguments worked out",
     "vars s(9), t(9), i, r(40)\ns = \"abcdef\"\nfor i = 1 while i <= 4\n{\n  t = s(i * 1, 6 - i)\n  cat r r t \"|\"\n}\n"
     "return r",
     "abcde|bcde|cde|de|", true},
    {"substring of itself and of a number",
     "vars s(9), n, c(2), i, r(40)\ns = \"abcdefg\"\nn = 0\nfor i = 1 while i <= 5\n{\n  s = s(2)\n  n = n * 10 + i + 4\n"
     "  c = n(i, 1)\n  cat r r s \",\" c \";\"\n}\nreturn r",
     "bcdefg,5;cdefg,6;defg,7;efg,8;fg,9;", true},
    {"substring into a kept number",
     "vars s(9), t, i, n\ns = \"x7y8z9\"\nn = 0\nfor i = 1 while i <= 6\n{\n  t = i * 11\n  if i > 3\n    t = s(i, 1)\n"
     "  n = n + @length(t)\n}\nreturn n ## \",\" ## t",
     "9,9", true},
    {"substring with trailing blanks, then written by a handler",
     "vars s(9), w(6), i, k, r(60)\ns = \"ab  cd\"\nfor i = 1 while i <= 4\n{\n  w = s(i, 3)\n  if i == 2\n"
     "    cat w \":w\" \"z\"\n  k = @length(w)\n  if w == \"b\" || w == \"bz\"\n    k = k + 10\n  cat r r k w \"|\"\n}\nreturn r",
     "2ab|12bz|3  c|3 cd|", true},
    {"substring of a parameter",
     "return cut(\"hello world\")\nstring proc cut(p)\nvars i, r(30), c(1)\nfor i = 1 while i <= 11\n{\n  c = p(i, 1)\n"
     "  if c != \"o\"\n    cat r r c\n}\nreturn r",
     "hellwrld", true},
    {"strings compared every way",
     "vars w(6), k, i, n\nn = 0\nfor i = 1 while i <= 5\n{\n  cat w w \"a\"\n  k = i * 5\n  if w < \"aaa\"\n    n = n + 1\n"
     "  if \"aa\" <= w\n    n = n + 10\n  if w == \"aaaa\"\n    n = n + 100\n  if w != \"\" && \"b\" > w\n    n = n + 1000\n"
     "  if w >= \"ab\" || k < \"15\"\n    n = n + 10000\n  if w == \"a \"\n    n = n + 100000\n}\nreturn n",
     "15142", true},
    {"truths joined by or and and",
     "vars i, a, n\nn = 0\nfor i = 0 while i < 8\n{\n  a = i - 3\n  if i > 2 && i < 5 || i == 0\n    n = n + 1\n"
     "  if a || i == 3\n    n = n + 10\n  if a && i\n    n = n + 100\n}\nreturn n",
     "683", true},
    {"a pair's truth beside text comparisons",
     "vars t(2)[6], w(4), i, n\nn = 0\nw = \"a\"\nfor i = 1 while i <= 6\n{\n  if i == 4\n    t[i] = \"b\"\n"
     "  if i == 3\n    w = \"d\"\n  if \"c\" > w && i < 3\n    n = n + 1\n  if i > 9 || i * 2 == 10 || t[i] == \"b\"\n"
     "    n = n + 10\n}\nreturn n",
     "22", true},
    {"a word read as a truth",
     "vars i, a, n\nn = 0\na = 1\nfor i = 0 while i < 4\n{\n  if i == 2\n    a = \"ab\"\n  if a || i > 2\n    n = n + 1\n}\n"
     "return n",
     nullptr, true},
    {"strings compared in a loop",
     "vars a, i, n\nn = 0\na = \"ab\"\nfor i = 0 while i < 5\n{\n  if a == \"ab\" || i > 3\n    n = n + 1\n}\nreturn n", "5",
     true},
    {"sum", "vars i, s\ns = 0\nfor i = 0 while i < 100\n  s = s + i\nreturn s", "4950", true},
    {"while", "vars n\nn = 0\nwhile n < 10\n  n = n + 3\nreturn n", "12", true},
    {"words mid loop",
     "vars i, s, a\ns = 0\nfor i = 0 while i < 6\n{\n  a = i\n  if i == 3\n    cat a \"x\"\n  s = s + a\n}\nreturn s",
     nullptr, true},
    {"break two",
     "vars i, j, n\nn = 0\nfor i = 0 while i < 5\n{\n  for j = 0 while j < 5\n  {\n    n = n + 1\n    if n > 7\n    {\n"
     "      break 2\n    }\n  }\n}\nreturn n * 100 + i * 10 + j",
     "812", true},
    {"break beyond the loops", "vars i, j\nfor i = 0 while i < 3\n  for j = 0 while j < 3\n    break 3\nreturn i", nullptr, true},
    {"next", "vars i, n\nn = 0\nfor i = 0 while i < 6\n{\n  if i == 2\n    next\n  n = n * 10 + i\n}\nreturn n", "1345",
     true},
    {"division by zero", "vars i, n\nn = 0\nfor i = 0 while i < 5\n{\n  n = n + 12 / (3 - i)\n}\nreturn n", nullptr, true},
    {"unknown name after some rounds",
     "vars i, n\nn = 0\nfor i = 0 while i < 5\n{\n  if i == 3\n  {\n    n = n + nosuch\n  }\n  n = n + i\n}\nreturn n",
     nullptr, true},
    {"loop inside an if", "vars i, n\nn = 0\nif n < 1\n{\n  for i = 0 while i < 4\n    n = n + i\n}\nreturn n", "6", true},
    {"nested loops",
     "vars i, j, n\nn = 0\nfor i = 1 while i < 4\n{\n  for j = 1 while j <= i\n    n = n * 10 + j\n}\nreturn n", "112123",
     true},
    {"step of a half", "vars x, n\nn = 0\nfor x = 0 while x < 3 step 0.5\n  n = n + x * 2\nreturn n * 100 + x", "1503",
     true},
    {"counter cut by its length",
     "vars i(2), n\nn = 0\nfor i = 95 while i < 200 step 3\n{\n  n = n + 1\n  if n > 30\n    break\n}\nreturn n * 1000 + i",
     nullptr, true},
    {"chain evaluates no later condition",
     "vars i, n\nn = 0\nfor i = 0 while i < 6\n{\n  if i < 2\n    n = n + 1\n  else if i < 4 + nosuch\n    n = n + 10\n"
     "  else\n    n = n + 100\n}\nreturn n",
     nullptr, true},
    {"chain taken in turn",
     "vars i, n\nn = 0\nfor i = 0 while i < 6\n{\n  if i < 2\n    n = n + 1\n  else if i < 4\n  {\n    n = n + 10\n  }\n"
     "  else\n    n = n + 100\n}\nreturn n",
     "222", true},
    {"pieces with a reset",
     "vars i, s(10), n\nn = 0\nfor i = 0 while i < 20\n{\n  cat s s \"ab\"\n  if @length(s) >= 6\n  {\n"
     "    n = n + @length(s)\n    cat s\n  }\n}\nreturn n * 100 + @length(s)",
     "3604", true},
    {"pieces cut by the length", "vars i, s(5)\nfor i = 0 while i < 4\n  cat s s \"abc\"\nreturn s", "abcab", true},
    {"counter digits as pieces", "vars i, s(20)\nfor i = 8 while i < 12\n  cat s s i \"-\"\nreturn s", "8-9-10-11-", true},
    {"pieces with trailing blanks",
     "vars i, s(12), n\nn = 0\nfor i = 0 while i < 3\n{\n  cat s s \"a \"\n  n = n * 10 + @length(s)\n}\nreturn n", "123",
     true},
    {"target in a later piece", "vars i, s(20)\nfor i = 0 while i < 3\n  cat s \"<\" s \">\"\nreturn s", "<<<>>>", true},
    {"fractions stored", "vars i, n\nn = 0\nfor i = 0 while i < 5\n  n = n + i / 4\nreturn n", "2.5", true},
    {"past exact wholes", "vars i, n\nn = 1\nfor i = 0 while i < 20\n  n = n * 7\nreturn n", nullptr, true},
    {"declaration in the body",
     "vars i, n\nn = 0\nfor i = 0 while i < 4\n{\n  vars k\n  k = i * 2\n  n = n + k\n}\nreturn n", "12", true},
    {"texts compared", "vars i, a, b, n\ncat a \"abc\"\ncat b \"abd\"\nn = 0\nfor i = 0 while i < 3\n{\n  if a < b\n"
                       "    n = n + 1\n}\nreturn n",
     "3", true},
    {"length stored", "vars i, s(9), n\nfor i = 0 while i < 3\n{\n  cat s s \"xy\"\n  n = @length(s)\n}\nreturn n", "6",
     true},
    {"literal below one", "vars i, n\nn = 0\nfor i = 0 while i < 4\n  n = n + 0.25\nreturn n", "1", true},
    {"return from the body",
     "vars i, n\nn = 0\nfor i = 0 while i < 10\n{\n  n = n + i\n  if n > 10\n    return n * 100 + i\n}\nreturn 0", "1505",
     true},
    {"counter written as text",
     "vars i, n\nn = 0\nfor i = 0 while i < 20\n{\n  n = n + 1\n  if i == 2\n    cat i \"15\"\n}\nreturn n * 100 + i",
     "720", true},
    {"counter raised by the body too", "vars i, n\nn = 0\nfor i = 0 while i < 20\n{\n  i = i + 2\n  n = n * 100 + i\n}\nreturn n",
     nullptr, true},
    {"counter stepped in the body",
     "vars i, n(20)\nfor i = 0 while i < 20\n{\n  i = i + 2\n  cat n n i\n}\nreturn n", "25811141720", true},
    {"sum read as pieces", "vars i, n, s(30)\nn = 0\nfor i = 0 while i < 4\n{\n  n = n + 5\n  cat s s n \",\"\n}\nreturn s",
     "5,10,15,20,", true},
    {"sum read by its length", "vars i, n, k\nn = 1\nk = 0\nfor i = 0 while i < 5\n{\n  n = n * 10\n  k = k * 10 + @length(n)\n}\nreturn k",
     "23456", true},
    {"sum read by a condition left to its form",
     "vars i, n, k\nn = 0\nk = 0\nfor i = 0 while i < 6\n{\n  n = n + 1\n  if (n < 4) == (i < 2)\n    k = k + 1\n}\nreturn k * 10 + n",
     "56", true},
    {"sum copied as text", "vars i, a, b(20)\na = 0\nfor i = 0 while i < 3\n{\n  a = a + 5\n  b = a\n}\nreturn b", "15", true},
    {"sum read by a colon", "vars i, a, s(30)\na = 0\nfor i = 0 while i < 3\n{\n  a = a + 7\n  if i >= 0\n    cat s s \":a;\"\n}\nreturn s",
     "7;14;21;", true},
    {"number then text in one round",
     "vars i, n, k\nk = 0\nfor i = 0 while i < 3\n{\n  n = i + 100\n  cat n \"ab\"\n  k = k * 10 + @length(n)\n}\nreturn k * 1000 + @length(n)",
     "222002", true},
    {"sum read by its length every round",
     "vars i, n, k\nn = 0\nk = 0\nfor i = 0 while i < 100\n{\n  n = n + 1\n  k = k + @length(n)\n}\nreturn k", "192", true},
    {"sum past its length", "vars i, n(3)\nn = 0\nfor i = 0 while i < 5\n  n = n * 10 + 7\nreturn n", "777", true},
    {"sum then a fraction", "vars i, n\nn = 0\nfor i = 0 while i < 4\n{\n  n = n + 1\n  if i == 2\n    n = n / 8\n}\nreturn n", nullptr,
     true},
    {"empty body block", "vars i\nfor i = 0 while i < 3\n{\n}\nreturn i", "3", true},
    {"handed back inside a branch",
     "vars i, n\nn = 0\nfor i = 0 while i < 6\n{\n  if i > 2\n  {\n    if i > 3\n    {\n      vars k\n      k = i * 3\n"
     "      n = n + k\n    }\n    else\n      n = n + 1000\n  }\n  else\n    n = n + 1\n  n = n + 100\n}\nreturn n",
     "1630", true},
    {"an error in the body ends the run",
     "vars i, n\nn = 0\nfor i = 0 while i < 5\n{\n  n = n + 1\n  if i == 3\n    n = n / (i - 3)\n}\nreturn n", nullptr, true},
    {"a message in the body reads the sum", "vars i, n\nn = 0\nfor i = 0 while i < 4\n{\n  n = n + i\n  msg qui_msg \"n :n\"\n}\nreturn n",
     "6", true},
    {"a string procedure called in the body",
     "vars i, n, r(9)\nn = 0\nfor i = 0 while i < 3\n{\n  r = j3(\"a\", i)\n  n = n * 10 + @length(r)\n}\nreturn n ## r\n"
     "string proc j3(x, y)\nvars q(9)\ncat q x y x\nreturn q",
     "333a2a", true},
    {"an error in a condition of the body",
     "vars i, n\nn = 0\nfor i = 0 while i < 5\n{\n  if i / (i - 2) > 5\n    n = n + 1\n  n = n + 10\n}\nreturn n", nullptr,
     true},
    {"conditions with colons in the body",
     "vars i, n\nn = 0\nfor i = 0 while i < 5\n{\n  if :i > 2\n    n = n + 100\n  else if :i > 0\n    n = n + 10\n  n = n + 1\n}"
     "\nreturn n",
     "225", true},
    {"an occurrence compared with a name of every kind",
     "vars w(8)[9], v(8)[9], x(8), i, j, r(250)\n"
     "w[1] = \"the\"\nw[2] = \"7\"\nw[3] = \"1.0\"\nw[4] = \"\"\nw[5] = \"abc\"\nw[6] = \"12\"\nw[7] = \"1e5\"\n"
     "w[8] = \"-3\"\nw[9] = \"0x10\"\n"
     "v[1] = \"the\"\nv[2] = \"007\"\nv[3] = \"1\"\nv[4] = \"\"\nv[5] = \"abd\"\nv[6] = \"b\"\nv[7] = \"100000\"\n"
     "v[8] = \"-3.0\"\nv[9] = \"16\"\n"
     "for i = 1 while i <= 9\n{\n  x = v[i]\n  for j = 1 while j <= 9\n  {\n"
     "    if w[j] == x\n      cat r r \"e\"\n    if w[j] != x\n      cat r r \"n\"\n"
     "    if w[j] < x\n      cat r r \"l\"\n    if w[j] >= x\n      cat r r \"g\"\n  }\n  cat r r \",\"\n}\nreturn r",
     nullptr, true},
    {"texts joined past the run's own room",
     "vars a(120), b(9), r(255), i\n"
     "a = \"abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\"\n"
     "b = \"-\"\nfor i = 1 while i <= 2\n{\n  r = a ## b ## i ## a ## (b ## a) ## (i ## b) ## a ## r\n}\n"
     "return @length(r) ## r(1, 4) ## r(98, 6) ## r(200, 8)",
     "255abcdz-2abcabcdefgh", true},
    {"handed back twenty chains deep", chains_deep_handed.c_str(), "438", true},
    {"handed back at an else if",
     "vars i, n, lim\nn = 0\nlim = 4\nfor i = 0 while i < 6\n{\n  if i < 2\n    n = n + 1\n  else if i < :lim\n"
     "    n = n + 10\n  else\n    n = n + 100\n}\nreturn n",
     "222", true},
};

// Joins the fixture that runs a body with one row of the table. The test framework makes a fresh
// instance for each row, so no member carries over from one program to the next.
class QplLoopTest : public QplFormsTest, public ::testing::WithParamInterface<LoopCase> {};

// The run without forms is the yardstick, and the run with them has to match it in result and
// messages. That makes a row useful even without a fixed answer; the fixed answer catches the case
// where both runs are wrong in the same way.
TEST_P(QplLoopTest, WholeLoopsGiveWhatTheStatementLoopGives)
{
    const LoopCase &c = GetParam();
    // The second argument is the only difference between the two runs: false keeps the compiled
    // forms out, true lets them in.
    FormsOutcome slow = run_body(c.body, false);
    FormsOutcome fast = run_body(c.body, true);
    // Shows that the switch took effect. Had loops run at once here too, both runs would have gone
    // the same way and the comparisons below would prove nothing.
    EXPECT_EQ(slow.loops, 0);
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_EQ(fast.shown, slow.shown);
    // A null must not reach the comparison, since comparing a std::string with a null character
    // pointer is undefined.
    if (c.expected) {
        EXPECT_EQ(fast.result, c.expected);
    }
    // Compared as truth values, so it binds in both directions: a row marked true fails when no
    // loop ran at once, and a row marked false would fail when one did.
    EXPECT_EQ(fast.loops > 0, c.whole_loops);
}

// ValuesIn copies the rows, but a copy holds only pointers. The literals and the built string
// behind them have to live until the last test has run, which their static storage gives.
INSTANTIATE_TEST_SUITE_P(Programs, QplLoopTest, ::testing::ValuesIn(cases), forms_row_name<LoopCase>);
} // namespace

/* Loops with next and break, loops inside if chains and loops inside
   loops, conditions and returns only the calculator decides, and
   statements of other kinds run to the end without leaving anything to
   the statement loop, and give what it gives. */
struct ControlCase {
    const char *name;
    const char *body; /* of "string proc t()" */
    const char *expected; /* null: an error ends it */
};


// Results show where control went. "break in a block of a chain" gives 135: i at 2, 3 and 4 adds
// 10 each, i at 5 adds 100 and leaves, and i itself is added. "a break of two loops" gives 10610:
// the first outer round makes n 105, the next inner round makes it 106 and leaves both loops with
// i at 1 and j at 0, skipping the second 100. "a break of three loops inside a chain" gives 4/10:
// n stops at 4, so the 1000 after the inner loops is never added.
const ControlCase control_cases[] = {
    {"chains twenty deep in a loop", chains_deep.c_str(), "408"},
    {"forty names in a loop", names_many.c_str(), "120"},
    {"next in a for", "vars i, n\nn = 0\nfor i = 0 while i < 6\n{\n  if i == 2\n    next\n  n = n * 10 + i\n}\nreturn n",
     "1345"},
    {"next in a while",
     "vars i, n\nn = 0\ni = 0\nwhile i < 6\n{\n  i = i + 1\n  if i == 3 || i == 5\n  {\n    next\n  }\n  n = n * 10 + i\n}\n"
     "return n",
     "1246"},
    {"next in an else", "vars i, n\nn = 0\nfor i = 0 while i < 5 step 2\n{\n  if i > 2\n    n = n + 1\n  else\n    next\n"
     "  n = n + 10\n}\nreturn n * 10 + i",
     "116"},
    {"break, then more",
     "vars i, s\ns = 0\nfor i = 0 while i < 9\n{\n  if i == 3\n    break\n  s = s + i\n}\nreturn s * 10 + i", "33"},
    {"break in a block of a chain",
     "vars i, n\nn = 0\ni = 0\nwhile i < 9\n{\n  i = i + 1\n  if i > 4\n  {\n    n = n + 100\n    break 1\n  }\n  else if i > 1\n"
     "    n = n + 10\n}\nreturn n + i",
     "135"},
    {"a loop inside an if with an else",
     "vars i, n\nn = 0\nif n < 1\n{\n  for i = 0 while i < 4\n    n = n + i\n}\nelse\n  n = 99\nreturn n", "6"},
    {"a loop as an else's body",
     "vars i, n\nn = 5\nif n < 1\n  n = 99\nelse\n  for i = 0 while i < 4\n    n = n + i\nreturn n * 10 + i", "114"},
    {"loops inside a loop",
     "vars i, j, n\nn = 0\nfor i = 1 while i < 4\n{\n  for j = 1 while j <= i\n    n = n * 10 + j\n  n = n + 1\n}\nreturn n",
     "213124"},
    {"a sieve's inner loop inside a chain",
     "vars f(1)[50], i, j, n\nn = 0\nfor i = 2 while i <= 50\n{\n  if f[i] == \"\"\n  {\n    n = n + 1\n    if i * i <= 50\n"
     "    {\n      for j = i * i while j <= 50 step i\n        f[j] = 1\n    }\n  }\n}\nreturn n",
     "15"},
    {"break and next of an inner loop",
     "vars i, j, n\nn = 0\nfor i = 0 while i < 3\n{\n  for j = 0 while j < 9\n  {\n    if j == 1\n      next\n    if j > i + 1\n"
     "      break\n    n = n + 1\n  }\n  n = n * 10\n}\nreturn n",
     "1230"},
    {"a condition the calculator decides",
     "vars n, s(9)\nn = 0\ns = \" 1\"\nwhile s < 40\n{\n  n = n + 1\n  cat s s \"1\"\n}\nreturn n ## \"/\" ## s", "2/ 111"},
    {"a while comparing texts",
     "vars n, w(9)\nn = 0\nw = \"x\"\nwhile w < \"xxxx\"\n{\n  n = n + 1\n  cat w w \"x\"\n}\nreturn n ## w", "3xxxx"},
    {"a while calling a procedure",
     "vars n\nn = 0\nwhile more(n) > 0\n  n = n + 1\nreturn n\nproc more(k)\nreturn 4 - k", "4"},
    {"a while with a colon",
     "vars n, lim\nn = 0\nlim = 5\nwhile n < :lim\n  n = n + 2\nreturn n", "6"},
    {"a condition whose walk stops after a call",
     "vars i, n\nn = 0\nfor i = 0 while i < 3\n  n = n + i\nif twice(n + 0) / (n - 3) > 1\n  n = 100\nreturn n\n"
     "proc twice(k)\nreturn k * 2",
     nullptr},
    {"ifs inside ifs without braces",
     "vars i, n\nn = 0\nfor i = 0 while i < 6\n{\n  if i > 1\n    if i > 3\n      n = n + 100\n    else if i > 2\n      n = n + 10\n"
     "    else\n      n = n + 1\n  else\n    n = n + 1000\n}\nreturn n",
     "2211"},
    {"an if inside an else without braces",
     "vars i, n\nn = 0\nfor i = 0 while i < 4\n{\n  if i == 0\n    n = n + 1\n  else\n    if i == 2\n      next\n    else\n"
     "      n = n + 10\n  n = n + 100\n}\nreturn n",
     "321"},
    {"a global declared in a loop",
     "vars i, n\nn = 0\nfor i = 0 while i < 3\n{\n  global gq = 7\n  n = n + gq + i\n}\nreturn n", "24"},
    {"a bare return in a loop", "vars i\nfor i = 0 while i < 5\n{\n  if i == 2\n    return\n}\nreturn 9", ""},
    {"a break of two loops",
     "vars i, j, n\nn = 0\nfor i = 0 while i < 5\n{\n  for j = 0 while j < 5\n  {\n    n = n + 1\n    if n > 7\n      break 2\n  }\n"
     "  n = n + 100\n}\nreturn n * 100 + i * 10 + j",
     "10610"},
    {"a break of three loops inside a chain",
     "vars i, j, k, n\nn = 0\nwhile n < 1000\n{\n  for i = 0 while i < 3\n    if i < 2\n    {\n      for j = 0 while j < 3\n      {\n"
     "        n = n + 1\n        if n == 4\n          break 3\n      }\n    }\n  n = n + 1000\n}\nreturn n ## \"/\" ## i ## j",
     "4/10"},
    {"an error in a loop inside a chain",
     "vars i, n\nn = 6\nif n > 0\n{\n  for i = 0 while i < 3\n    n = n / (i - 1)\n}\nreturn n", nullptr},
    {"a return from a loop inside a chain",
     "vars i, n\nn = 6\nif n > 0\n  for i = 0 while i < 9\n    if i * i > n\n      return i ## \"!\"\n  else\n    n = 0\nreturn n",
     "1!"},
    {"a return inside an inner loop",
     "vars i, j\nfor i = 0 while i < 5\n{\n  for j = 0 while j < 5\n  {\n    if i * j == 6\n      return i * 10 + j\n  }\n}\n"
     "return -1",
     "23"},
};

// The same fixture as for the loop table, with rows that carry no flag, because here each row has
// to run its loops at once.
class QplControlTest : public QplFormsTest, public ::testing::WithParamInterface<ControlCase> {};

// Every row goes in by two entrances, and each time with and without forms. Equal output is not
// enough: the fast run must also have counted loops and plans, so a program left entirely to the
// statement loop fails even with the right answer.
TEST_P(QplControlTest, LoopsWithControlStatementsRunToTheEndByTheirPlans)
{
    const ControlCase &c = GetParam();
    /* Called from outside (the statement loop runs the procedure, plans
       its loops), and from an expression (the procedure's plan runs it). */
    const std::string texts[] = {std::string("string proc t()\n") + c.body + "\n",
                                 std::string("string proc t()\nvars a(20)\na = p(0)\nreturn a\nstring proc p(z)\n") + c.body +
                                     "\n"};
    // The body stands last in both texts because some rows end with procedures of their own, which
    // then follow it as in any module. In the second text the result passes through a variable of
    // 20 characters, so a row with a longer result would come back cut.
    for (const std::string &text : texts) {
        // Prints the whole program with a failure, which also tells which of the two entrances was
        // in use.
        SCOPED_TRACE(text);
        // Run first without forms, to have the answer that the run with forms is measured by.
        FormsOutcome slow = run_forms(text, "t", false);
        FormsOutcome fast = run_forms(text, "t", true);
        EXPECT_EQ(fast.result, slow.result);
        EXPECT_EQ(fast.shown, slow.shown);
        // A row with an answer must give it exactly, and an empty answer counts too: the bare
        // return expects "", which is not the same as null.
        if (c.expected) {
            EXPECT_EQ(fast.result, c.expected);
        } else {
            // A null row has to end in an error, so something must have been shown. Since the
            // messages were found equal above, the run without forms showed the same.
            EXPECT_FALSE(fast.shown.empty());
        }
        // Checked for each entrance on its own, so one that fell back to single statements cannot
        // hide behind the other.
        EXPECT_GT(fast.loops, 0);
        EXPECT_GT(fast.plans, 0);
    }
    EXPECT_GT(run_forms(texts[1], "t", true).plans, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, QplControlTest, ::testing::ValuesIn(control_cases), forms_row_name<ControlCase>);

/* A module's top-level code runs by its plan too, into the module's
   variables, and gives what the statement loop gives. */
TEST_F(QplFormsTest, TopLevelCodeRunsByItsPlan)
{
    // The round with i at 3 is skipped, so m becomes 1 + 2 + 4 + 5 = 12 and s collects 1245, while
    // i ends at 6, the first value to fail the condition. The procedure t only reads these
    // variables, which shows that the top-level code stored them where a later call finds them.
    const char *text = "vars m, i, s(20)\n"
                       "m = 0\n"
                       "for i = 1 while i <= 5\n"
                       "{\n"
                       "  if i == 3\n"
                       "    next\n"
                       "  m = m + i\n"
                       "  cat s s i\n"
                       "}\n"
                       "msg qui_msg \"top :m\"\n"
                       "string proc t()\n"
                       "return m ## \"/\" ## s ## \"/\" ## i\n";
    // Indexed by the loop's truth value: 0 holds the run without forms, 1 the run with them.
    FormsOutcome outcomes[2];
    for (bool forms : {false, true}) {
        // Fresh counters for each round. This and the switch have to be set before the module is
        // given, because the top-level code runs at that point and not at the call of t.
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms;
        // Dropped so that the second round's messages are not compared together with those of the
        // first.
        shown().clear();
        module(text);
        FormsOutcome &o = outcomes[forms];
        // The counters are taken before t is called, so that a plan made for t itself cannot be
        // counted as one for the top-level code.
        o.plans = qpl_form_state().plans;
        o.loops = qpl_form_state().loops;
        o.result = squery("t");
        o.shown = shown();
    }
    EXPECT_EQ(outcomes[1].result, "12/1245/6");
    EXPECT_EQ(outcomes[1].result, outcomes[0].result);
    EXPECT_EQ(outcomes[1].shown, outcomes[0].shown);
    EXPECT_EQ(outcomes[0].plans, 0);
    // Exactly one plan, that of the top-level code; the run without forms has none.
    EXPECT_EQ(outcomes[1].plans, 1);
    EXPECT_GT(outcomes[1].loops, 0);
    /* Numbers alone: still stored into the module's variables. */
    module("vars k, n\nk = 2 * 3\nn = k + 1\nproc t()\nreturn k * 10 + n\n");
    // The last round left the forms switched on, so this module is planned as well: k is 6 and n
    // is 7, and 6 * 10 + 7 gives 67.
    EXPECT_EQ(sm_qplcall("t"), 67);
}

/* With a debugger listening every statement is run one by one, so that it
   hears each of them. */
TEST_F(QplTest, ADebuggerHearsEveryStatementOfALoop)
{
    // The line breaks matter: the `for` has to be the fourth line and its body the fifth, since
    // the counts below go by line number.
    module("proc t()\n"
           "vars i, n\n"
           "n = 0\n"
           "for i = 0 while i < 5\n"
           "  n = n + i\n"
           "return n\n");
    // Static because the hook is a plain function pointer: a lambda converts to one only without
    // captures, so it can reach only variables that need none.
    static std::vector<intptr_t> lines;
    // A static vector keeps its entries when the test is repeated in one process, so it is emptied
    // first.
    lines.clear();
    // Notes the line of each event of class 12 and ignores the others. It answers 0 every time.
    qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t line) {
        if (event_class == 12)
            lines.push_back(line);
        return 0;
    };
    // The counters start from nothing, so the last check speaks of this call alone.
    qpl_form_state() = FormState{};
    EXPECT_EQ(sm_qplcall("t"), 10);
    // The cell is global. It is cleared before the checks so that nothing run later still reports
    // to this test.
    qpl_debugger_hook_cell() = nullptr;
    /* for, step and six whiles on line 4; five sums on line 5 */
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 4), 8);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 5), 5);
    // The answer alone would not show it, as 10 comes out either way: no loop may have run its
    // iterations at once while the hook was set.
    EXPECT_EQ(qpl_form_state().loops, 0);
}

/* Module variables as counter, sum and text: written as texts at once
   (a caller could hold a reference to them), the same both ways. */
TEST_F(QplTest, ALoopOnModuleVariablesGivesWhatTheStatementLoopGives)
{
    // Texts and not numbers, so that both outcomes are compared digit by digit and a failure
    // prints them.
    std::string results[2];
    for (int forms = 0; forms < 2; ++forms) {
        // Given again in each round so that the variables start empty. The procedure resets m and
        // k but not s, which would otherwise begin the second round with the text left by the
        // first.
        module("vars k, m, s(12)\n"
               "proc t()\n"
               "m = 0\n"
               "for k = 0 while k < 50\n"
               "{\n"
               "  m = m + k * 3\n"
               "  cat s s \"a\"\n"
               "}\n"
               "return m * 100 + @length(s)\n");
        // Set after the module is in place and before the call, so that only the loop in t is
        // counted.
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms == 1;
        results[forms] = std::to_string(sm_qplcall("t"));
        // Demands loops run at once with the forms and none without them, so the two results
        // surely come from different ways of running.
        EXPECT_EQ(qpl_form_state().loops > 0, forms == 1);
    }
    EXPECT_EQ(results[1], results[0]);
    // The sum of 0 to 49 is 1225, three times that is 3675, and times 100 it is 367500. The text
    // would reach 50 characters but is cut at its declared 12, which gives 367512.
    EXPECT_EQ(results[1], "367512");
}

/* A negative zero a loop computes is stored as the digits 0 and read so. */
TEST_F(QplTest, ALoopKeepsNoNegativeZero)
{
    // Doubles, because the sign of a zero would be lost in an integer.
    double results[2];
    for (int forms = 0; forms < 2; ++forms) {
        // The number of rounds must be odd. In floating point 0 times -1 is a negative zero and
        // the next round turns it positive again, so after three rounds a value kept only as a
        // number would be a negative zero.
        module("double proc t()\n"
               "vars i, n\n"
               "n = 0\n"
               "for i = 0 while i < 3\n"
               "  n = n * -1\n"
               "return n\n");
        // Both rounds start with fresh counters; the switch is the only difference between them.
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms == 1;
        results[forms] = sm_dqplcall("t");
    }
    // This passes for either zero, because a negative zero compares equal to 0.0.
    EXPECT_EQ(results[1], 0.0);
    // The sign bit is what tells the two zeros apart, so the loop must leave the same one as the
    // statement loop.
    EXPECT_EQ(std::signbit(results[1]), std::signbit(results[0]));
}
