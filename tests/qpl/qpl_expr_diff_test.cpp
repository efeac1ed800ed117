/*
 * qpl_expr_diff_test.cpp - every expression gives with the compiled forms
 * (and the loop and procedure plans) what the calculator gives alone: a
 * table of expressions over empty variables, NaN and infinities, huge and
 * fractional numbers, integers at the 32-bit edges and texts that look like
 * numbers, each assigned, taken as a condition, and both inside a loop.
 */
#include <string>

#include "forms_fixture.h"

namespace {
struct ExprCase {
    const char *name;
    const char *expr;
};

/* The variables every expression may read. */
const char *const setup = "vars a, b, e, h, w, k(3)[3], s(20), t(20), p(20), q(20), m(20), d(20), x(20), y(20), "
                          "z(20), g(20), r(250), i\n"
                          "a = 7\nb = 2.5\nh = 1e300\nw = 2147483647\nk[2] = 5\n"
                          "s = \"12\"\nt = \"abc\"\np = \"007\"\nq = \"1.50\"\nm = \"-0\"\nd = \".5\"\n"
                          "x = \"1e3\"\ny = \"0x10\"\nz = \"5.\"\ng = \" 12\"\n";

const ExprCase cases[] = {
    {"sum", "a + b"},
    {"precedence", "a - b * 2 + a / 4"},
    {"division", "a / b"},
    {"division by zero", "a / 0"},
    {"power", "a ^ 2 + b ^ 0.5"},
    {"negated power", "-a ^ 2"},
    {"empty plus one", "e + 1"},
    {"empty times two", "e * 2"},
    {"empty compared with empty text", "e == \"\""},
    {"empty compared with zero", "e == 0"},
    {"empty joined", "e ## a ## e"},
    {"length of empty", "@length(e)"},
    {"empty masked", "e & 1"},
    {"bits", "(a * 3 + 1) & 65535 | 8"},
    {"bits of a fraction", "b & 3"},
    {"bits of a huge number", "h & 1"},
    {"complement", "~a"},
    {"bits of a negative number", "-a & 255"},
    {"infinity", "h * h"},
    {"infinity compared", "h * h > w"},
    {"nan", "h * h - h * h"},
    {"nan equal to itself", "(h * h - h * h) == (h * h - h * h)"},
    {"nan unequal", "(h * h - h * h) != 0"},
    {"nan less", "(h * h - h * h) < 1"},
    {"past the int limit", "w + 1"},
    {"below the int limit", "-w - 2"},
    {"integer product past the limit", "w * w"},
    {"exact whole past ten to fifteen", "1e15 + 1"},
    {"twenty digits", "99999999999999999999 + 1"},
    {"digits text plus one", "s + 1"},
    {"digits text equal to a number", "s == 12"},
    {"digits text equal to a decimal text", "s == \"12.0\""},
    {"digits text joined", "s ## 1 ## s"},
    {"words plus one", "t + 1"},
    {"words equal", "t == \"abc\""},
    {"words ordered", "t < \"abd\""},
    {"digits and words ordered", "s < t"},
    {"leading zeros", "p + 0"},
    {"leading zeros equal", "p == 7"},
    {"leading zeros text and a name", "p == s"},
    {"decimal text doubled", "q * 2"},
    {"decimal text equal", "q == 1.5"},
    {"minus zero", "m == 0"},
    {"point first", "d + d"},
    {"exponent text", "x + 1"},
    {"exponent text equal", "x == 1000"},
    {"hexadecimal text", "y + 1"},
    {"point last", "z + 1"},
    {"leading blank", "g + 1"},
    {"leading blank equal", "g == s"},
    {"texts ordered", "p < q"},
    {"and of comparisons", "a > 2 && s == 12"},
    {"or with empty", "e || a"},
    {"not of empty", "!e"},
    {"not of a comparison", "!(a > b)"},
    {"substring plus one", "s(1, 1) + 1"},
    {"substring compared", "t(2, 1) == \"b\""},
    {"occurrence", "k[2] * a + k[1]"},
    {"occurrence past the end", "k[4] + 1"},
    {"length of a join", "@length(t ## s)"},
};

/* A body of "string proc t()" that sets the variables and then runs the
   statement (r = E, or an if on E), at the top or in a loop of two. */
std::string body(const char *expr, bool condition, bool loop)
{
    std::string statement = condition ? std::string("if ") + expr + "\n  r = \"y\"\nelse\n  r = \"n\"\n"
                                      : std::string("r = ") + expr + "\n";
    std::string text = setup;
    if (loop)
        text += "for i = 1 while i <= 2\n{\n" + statement + "}\n";
    else
        text += statement;
    return text + "return r";
}

class QplExprDiffTest : public QplFormsTest, public ::testing::WithParamInterface<ExprCase> {};

TEST_P(QplExprDiffTest, FormsAndPlansGiveWhatTheCalculatorGives)
{
    const ExprCase &c = GetParam();
    for (bool condition : {false, true})
        for (bool loop : {false, true}) {
            std::string text = body(c.expr, condition, loop);
            FormsOutcome calculator = run_body(text.c_str(), false);
            FormsOutcome forms = run_body(text.c_str(), true);
            EXPECT_EQ(calculator.runs, 0);
            EXPECT_EQ(forms.result, calculator.result) << text;
            EXPECT_EQ(forms.shown, calculator.shown) << text;
        }
}

INSTANTIATE_TEST_SUITE_P(Expressions, QplExprDiffTest, ::testing::ValuesIn(cases), forms_row_name<ExprCase>);
} // namespace
