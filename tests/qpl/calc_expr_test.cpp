/*
 * Feeds expression texts to the calculator through the fixture's eval and compares return code,
 * result type, value, unread rest and error position. The return code has two roles: on failure it
 * is an SM_ message number, and on success it is the truth of an integer or Boolean result, while
 * real and string results give 0. Options, operator rows and the parse cache switch live outside a
 * single evaluation, so a test that changes an option or a row puts it back itself. The last two
 * tests compare cached parses with uncached ones.
 */
#include "calc_fixture.h"

#include "exit_trap.h"
#include "korv/foundation/options.h"

namespace {
using Calc = CalcTest;

// Only the column that fits type is compared: real for QV_REAL, integer for QV_INT and QV_BOOL,
// string when it is not null. The other columns are filler.
struct Case {
    const char *text;
    int rc;
    uint32_t type;
    double real;
    int integer;
    const char *string;
};

TEST_F(Calc, ExpressionsGiveTheirValues)
{
    // Powers group from the right, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512, and they bind tighter than the
    // sign, so -2 ^ 2 is -4. Plain numbers are reals; only 0x and 0b literals are integers, as in
    // 0b101 | 0x10 = 5 + 16 = 21. An escape that is not known keeps its backslash. 10 ^ 400
    // exceeds the range of a double and becomes infinity, and infinity minus infinity is the NaN
    // of the later rows.
    const Case cases[] = {
        {"2 + 3 * 4", 0, QV_REAL, 14, 0, nullptr},
        {"2 ^ 3 ^ 2", 0, QV_REAL, 512, 0, nullptr},
        {"-2 ^ 2", 0, QV_REAL, -4, 0, nullptr},
        {"-2 * 3", 0, QV_REAL, -6, 0, nullptr},
        {"0 ^ 2", 0, QV_REAL, 0, 0, nullptr},
        {"2 ^ -2", 0, QV_REAL, 0.25, 0, nullptr},
        {"(1 + 2) * 3", 0, QV_REAL, 9, 0, nullptr},
        {"7 / 2", 0, QV_REAL, 3.5, 0, nullptr},
        {"1.50", 0, QV_REAL, 1.5, 0, nullptr},
        {"0x10", 1, QV_INT, 0, 16, nullptr},
        {"0b101 | 0x10", 1, QV_INT, 0, 21, nullptr},
        {"0xff & 0x0f", 1, QV_INT, 0, 15, nullptr},
        {"~0", 1, QV_INT, 0, -1, nullptr},
        {"'ab' ## 'cd'", 0, QV_STRING, 0, 0, "abcd"},
        {"'' ## 'cd'", 0, QV_STRING, 0, 0, "cd"},
        {"\"a\\\"b\"", 0, QV_STRING, 0, 0, "a\"b"},
        {"'a\\'b'", 0, QV_STRING, 0, 0, "a'b"},
        {"'a\\qb'", 0, QV_STRING, 0, 0, "a\\qb"},
        {"`x`", 0, QV_STRING, 0, 0, "x"},
        {"1 < 2", 1, QV_BOOL, 0, 1, nullptr},
        {"2 <= 1", 0, QV_BOOL, 0, 0, nullptr},
        {"2 <= 2", 1, QV_BOOL, 0, 1, nullptr},
        {"2 >= 2", 1, QV_BOOL, 0, 1, nullptr},
        {"2 < 2", 0, QV_BOOL, 0, 0, nullptr},
        {"2 > 2", 0, QV_BOOL, 0, 0, nullptr},
        {"'b' > 'a'", 1, QV_BOOL, 0, 1, nullptr},
        {"1 = 1", 1, QV_BOOL, 0, 1, nullptr},
        {"1 == 2", 0, QV_BOOL, 0, 0, nullptr},
        {"1 != 2", 1, QV_BOOL, 0, 1, nullptr},
        {"!(1 = 1)", 0, QV_BOOL, 0, 0, nullptr},
        {"1 = 1 && 2 = 3", 0, QV_BOOL, 0, 0, nullptr},
        {"1 = 1 || 2 = 3", 1, QV_BOOL, 0, 1, nullptr},
        {"(1, 2)", 0, QV_REAL, 1, 0, nullptr},
        /* A NaN is unequal to every number and neither less nor greater. */
        {"(10 ^ 400) - (10 ^ 400) == 0", 0, QV_BOOL, 0, 0, nullptr},
        {"(10 ^ 400) - (10 ^ 400) != 0", 1, QV_BOOL, 0, 1, nullptr},
        {"(10 ^ 400) - (10 ^ 400) < 0", 0, QV_BOOL, 0, 0, nullptr},
        {"(10 ^ 400) - (10 ^ 400) <= 0", 0, QV_BOOL, 0, 0, nullptr},
        {"(10 ^ 400) - (10 ^ 400) > 0", 0, QV_BOOL, 0, 0, nullptr},
        {"(10 ^ 400) - (10 ^ 400) >= 0", 0, QV_BOOL, 0, 0, nullptr},
        {"0 >= (10 ^ 400) - (10 ^ 400)", 0, QV_BOOL, 0, 0, nullptr},
        {"+3", 0, QV_REAL, 3, 0, nullptr},
    };
    for (const Case &c : cases) {
        Evaluated e = eval(c.text);
        EXPECT_EQ(e.rc, c.rc) << c.text;
        EXPECT_EQ(e.type, c.type) << c.text;
        if (c.type == QV_REAL) {
            EXPECT_DOUBLE_EQ(e.real, c.real) << c.text;
        }
        if (c.type == QV_INT || c.type == QV_BOOL) {
            EXPECT_EQ(e.integer, c.integer) << c.text;
        }
        if (c.string) {
            EXPECT_EQ(e.text, c.string) << c.text;
        }
    }
}

// error_at is an offset into text; -2 means the position is not compared, because -1 already
// stands for no position reported.
struct Failure {
    const char *text;
    int rc;
    long error_at;
};

TEST_F(Calc, ErrorsCarryTheirMessageAndPosition)
{
    // Arithmetic errors point at the operator: the slash at 2 in "1 / 0", the ^ at 8 in "(0 - 8) ^
    // 0.5". Something missing at the end points just past the text, 6 for "(1 + 2", while an open
    // quote points back at the quote itself. #+1 and x[-1] fail because eval passes 0 as the
    // current field number and occurrence, which leaves them nothing valid to count from.
    const Failure cases[] = {
        {"1 / 0", SM_DZERO, 2},
        {"0 ^ 0", SM_EXPONENT, 2},
        {"(0 - 8) ^ 0.5", SM_EXPONENT, 8},
        {"(1 + 2", SM_ORAND, 6},
        {"1 +", SM_ORAND, 3},
        {"'abc' = 5", SM_MISMATCH, -2},
        {"'abc", SM_QUOTE, 0},
        {"1 + ?", SM_ORAND, 4},
        {"1 + )", SM_ILL_RIGHT, 4},
        {"(1 ]", SM_SYNTAX, 3},
        {"", SM_NOARGS, 0},
        {"@date(13/45/1999)", SM_INVDATE, 0},
        {"@date(12/31/1999", SM_MISSPARENS, 16},
        {"'a' + 1", SM_MISMATCH, -2},
        {"#+1", SM_FNUM, 0},
        {"x[-1]", SM_SYNTAX, -2},
    };
    for (const Failure &c : cases) {
        Evaluated e = eval(c.text);
        EXPECT_EQ(e.rc, c.rc) << c.text;
        if (c.error_at != -2) {
            EXPECT_EQ(e.error_at, c.error_at) << c.text;
        }
    }
}

TEST_F(Calc, AnEmptyTextLeavesTheValueAlone)
{
    QPL_VALUE v{};
    // The value starts as a recognisable 7, so a parse that cleared its result before finding the
    // text blank would show. eval cannot test this, as it starts from an empty value.
    value_set_int(v, 7);
    const char *cursor = "   ";
    EXPECT_EQ(calc_expr_eval(&v, 0, 0, &cursor, 0, nullptr), SM_NOARGS);
    EXPECT_EQ(v.type, QV_INT);
    EXPECT_EQ(v.v.integer, 7);
}

TEST_F(Calc, TheParseStopsBeforeWhatIsNotItsOwn)
{
    // A closing parenthesis with no opening one, a comma or a semicolon ends the expression
    // without an error and stays unread, so a caller can go on from there.
    Evaluated e = eval("1 + 2) rest");
    EXPECT_EQ(e.rc, 0);
    EXPECT_DOUBLE_EQ(e.real, 3);
    EXPECT_EQ(e.rest, ") rest");
    e = eval("1, 2");
    EXPECT_DOUBLE_EQ(e.real, 1);
    EXPECT_EQ(e.rest, ", 2");
    e = eval("4; next");
    EXPECT_EQ(e.rest, "; next");
    // With CE_BLANK_ENDS the blank itself ends the expression and is left in the rest.
    e = eval("1 2", 0, 0, 0, CE_BLANK_ENDS);
    EXPECT_DOUBLE_EQ(e.real, 1);
    EXPECT_EQ(e.rest, " 2");
    // With CE_CONCAT values that merely stand side by side are joined as if ## were between them.
    e = eval("'a' 'b'", 0, 0, 0, CE_CONCAT);
    EXPECT_EQ(e.text, "ab");
}

TEST_F(Calc, FieldTextsCompareAsTheirKind)
{
    fields({{"a", 10}, {"b", 10}});
    // A field holds only text, so its kind is worked out from the content. The value 12.5 lies
    // between 0xc = 12 and 0xd = 13: if the real were cut to an integer, a > 0xc would be false.
    struct Row {
        const char *a, *b, *expr;
        int rc;
    } rows[] = {
        {"10", "9", "a > b", 1},        /* integers, not strings */
        {"abc", "5", "a > b", 1},       /* strings */
        {"12.00", "12", "a = b", 1},    /* integers */
        {"12.5", "12", "a > b", 1},     /* reals */
        {"12.00", "", "a = 12", 1},     /* real against the literal */
        {"12.5", "", "a > 0xc", 1},     /* the integer side made real */
        {"12.5", "", "a < 0xd", 1},
        {"12.5", "", "0xc < a", 1},
        {"12.5", "", "a = 0xc", 0},
        {"12.5", "", "a <= 0xc", 0},
        {"yes", "", "!!a", 1},          /* the yes character */
        {"no", "", "!!a", 0},
    };
    for (const Row &r : rows) {
        put("a", r.a);
        put("b", r.b);
        Evaluated e = eval(r.expr);
        EXPECT_EQ(e.rc, r.rc) << r.a << " " << r.expr << " " << r.b;
    }
    // A number literal is not turned into a string to suit the field, unlike the field pair abc
    // and 5 above, which compares as strings.
    put("a", "abc");
    EXPECT_EQ(eval("a = 5").rc, SM_MISMATCH);
    put("a", "42");
    Evaluated e = eval("a");
    EXPECT_EQ(e.type, QV_INT);
    EXPECT_EQ(e.integer, 42);
    put("a", "4.25");
    e = eval("a");
    EXPECT_EQ(e.type, QV_REAL);
    EXPECT_DOUBLE_EQ(e.real, 4.25);
    put("a", "hello");
    e = eval("a");
    EXPECT_EQ(e.type, QV_STRING);
    EXPECT_EQ(e.text, "hello");
}

TEST_F(Calc, SubscriptsSubstringsAndFieldNumbers)
{
    sb_.widget(0, 0, 10, "x", 5);
    sb_.widget(6, 0, 10, "s");
    model().current_screen = sb_.screen();
    // Elements 2 and 4 are filled because the relative subscripts below start from occurrence 3:
    // +1 reaches 4 and -1 reaches 2.
    ASSERT_EQ(sm_i_putfield("x", 4, "four"), 0);
    ASSERT_EQ(sm_i_putfield("x", 2, "two"), 0);
    put("s", "abcdef");
    EXPECT_EQ(eval("x[+1]", 0, 0, 3).text, "four");
    EXPECT_EQ(eval("x[-1]", 0, 0, 3).text, "two");
    EXPECT_EQ(eval("x[2]").text, "two");
    // Subscript 0 is accepted, whereas substring position 0 at the end of this test is a syntax
    // error.
    EXPECT_EQ(eval("x[0]").rc, 0);
    EXPECT_EQ(eval("s(2, 3)").text, "bcd");
    EXPECT_EQ(eval("s(2)").text, "bcdef");
    // A start beyond the text gives an empty string, not an error.
    EXPECT_EQ(eval("s(9)").text, "");
    // Each occurrence has its own field number: x takes 1 to 5, so s is 6. From field 4, #+2
    // reaches it as well.
    EXPECT_EQ(eval("#6").text, "abcdef");
    EXPECT_EQ(eval("#+2", 0, 4).text, "abcdef");
    EXPECT_EQ(eval("s(0)").rc, SM_SYNTAX);
}

TEST_F(Calc, IndirectionEvaluatesTheText)
{
    fields({{"name", 20}});
    put("name", "1 + 1");
    Evaluated e = eval(":name");
    EXPECT_EQ(e.rc, 0);
    EXPECT_DOUBLE_EQ(e.real, 2);
    put("name", "1 +");
    EXPECT_EQ(eval(":name").rc, SM_ORAND);
    // The text of the field has to be one complete expression; the stray parenthesis that eval
    // would leave unread is an error here.
    put("name", "1 + 1 )");
    EXPECT_EQ(eval(":name").rc, SM_OUTRANGE);
}

TEST_F(Calc, DateLiteralsAreDayNumbers)
{
    Evaluated a = eval("@date(12/31/1999)");
    Evaluated b = eval("@date(01/01/2000)");
    EXPECT_EQ(a.type, QV_INT);
    EXPECT_EQ(b.integer - a.integer, 1);
    // Day numbers count from this date, which is 0.
    EXPECT_EQ(eval("@date(01/01/1753)").integer, 0);
}

TEST_F(Calc, RealsBecomeTextByTheDecimalPlaces)
{
    EXPECT_EQ(eval("2.5", QV_STRING).text, "2.5");
    EXPECT_EQ(eval("3.0", QV_STRING).text, "3");
    EXPECT_EQ(eval("1 ## 2").text, "12");
    // A fixed number of places pads with zeros, where the setting before dropped them and turned
    // 3.0 into 3.
    sm_option(DECIMAL_PLACES, 2);
    EXPECT_EQ(eval("2.5", QV_STRING).text, "2.50");
    EXPECT_EQ(eval("3.0", QV_STRING).text, "3.00");
    // The fixture's TearDown has no call for options, and a leftover 2 would give later tests 2.50
    // where they expect 2.5.
    sm_option(DECIMAL_PLACES, 257);
}

TEST_F(Calc, IntegerConversionNeedsAWholeReal)
{
    // The fraction is not rounded or cut away; a real converts only when it is whole, like 3.0.
    EXPECT_EQ(eval("2147483647.5", QV_INT).rc, SM_MISMATCH);
    Evaluated e = eval("3.0", QV_INT);
    EXPECT_EQ(e.type, QV_INT);
    EXPECT_EQ(e.integer, 3);
    EXPECT_EQ(eval("'abc'", QV_BOOL).rc, SM_MISMATCH);
}

TEST_F(Calc, ADamagedOperatorRowEndsTheRun)
{
    // The row is changed in the live table, so a copy is kept to put back before calc_init runs
    // again below.
    CALC_OP_ROW saved = calc_op_rows()[R_POW];
    calc_op_rows()[R_POW].id = 99;
    // Stays -1 if calc_init returns normally, which the check for 2 then catches.
    int status = -1;
    testing::internal::CaptureStderr();
    {
        // The exit arrives as an ExitCalled exception, so the test process goes on. The inner
        // block ends the trap before the captured output is read.
        ExitTrap trap;
        try {
            calc_init(1);
        } catch (const ExitCalled &e) {
            status = e.status;
        }
    }
    std::string printed = testing::internal::GetCapturedStderr();
    calc_op_rows()[R_POW] = saved;
    EXPECT_EQ(status, 2);
    EXPECT_NE(printed.find("This port has gone bad (^"), std::string::npos);
    // With the row restored, calc_init(1) succeeds again, so the failed run left no lasting
    // damage.
    EXPECT_EQ(calc_init(0), -1);
    EXPECT_EQ(calc_init(1), 0);
}
} // namespace

namespace {
TEST_F(Calc, TheParseCacheChangesNoResult)
{
    fields({{"x", 10}, {"s", 10}});
    put("s", "abcdef");
    const char *texts[] = {"1 + 2 * x", "s(2, x)", "1 / x", "x[1] ## s", "(x, 2)", "'a' ## x ## 0x10"};
    const char *values[] = {"0", "2", "", "abc", "1.5"};
    for (const char *value : values) {
        put("x", value);
        for (const char *text : texts) {
            // The uncached result is the reference. The two cached runs then cover both filling an
            // entry and reusing it. Since each text comes back with five values of x, an entry
            // that kept a result would show: 1 / x fails for 0 and gives 0.5 for 2.
            calc_state().memo_enabled = false;
            Evaluated plain = eval(text);
            calc_state().memo_enabled = true;
            Evaluated first = eval(text);
            Evaluated again = eval(text);
            for (const Evaluated *e : {&first, &again}) {
                EXPECT_EQ(e->rc, plain.rc) << text << " x=" << value;
                EXPECT_EQ(e->type, plain.type) << text << " x=" << value;
                EXPECT_EQ(e->text, plain.text) << text << " x=" << value;
                EXPECT_EQ(e->real, plain.real) << text << " x=" << value;
                EXPECT_EQ(e->rest, plain.rest) << text << " x=" << value;
                EXPECT_EQ(e->error_at, plain.error_at) << text << " x=" << value;
            }
        }
    }
    // Without this the test would pass even if nothing had ever been cached.
    EXPECT_GT(calc_state().memo_count, 0u);
}
} // namespace

namespace {
/* A number literal follows the octal option of the moment, cached or not. */
TEST_F(Calc, ACachedNumberLiteralFollowsTheOctalOption)
{
    struct Case {
        const char *text;
        double octal;   /* value with the option on */
        double decimal; /* value with it off */
    };
    // Leading zeros matter only with the option on: 010 is 8 and 017 is 15, so 2 * 017 is 30,
    // against 34 in decimal.
    const Case cases[] = {{"010", 8, 10}, {"010 + 1", 9, 11}, {"2 * 017", 30, 34}, {"0", 0, 0}};
    // The option goes off, on, off, on, so a literal cached under either setting is met again
    // under the other.
    for (int round = 0; round < 4; ++round) {
        bool octal = round % 2 == 1;
        sm_option(OCTAL_SUPPORT, octal ? 1 : 0);
        for (const Case &c : cases) {
            calc_state().memo_enabled = false;
            // QV_REAL is requested because eval fills e.real only for a result of that type.
            Evaluated plain = eval(c.text, QV_REAL);
            calc_state().memo_enabled = true;
            Evaluated cached = eval(c.text, QV_REAL);
            EXPECT_EQ(plain.real, octal ? c.octal : c.decimal) << c.text << " octal " << octal;
            EXPECT_EQ(cached.real, plain.real) << c.text << " octal " << octal;
        }
    }
    sm_option(OCTAL_SUPPORT, 0);
}
} // namespace
