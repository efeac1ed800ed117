/* Numeric values of fields and currency-edited amounts. */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/numbers.h"
#include "screen_builder.h"

namespace {
// Options are reset before and after each test, inside the lifetime of the base fixture, so that a
// setting changed by one test does not reach the next.
class Numbers : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        options_reset();
    }
    void TearDown() override
    {
        options_reset();
        DataTest::TearDown();
    }
    // Reads a field the way a caller does, through sm_getfield. Use raw() where the padding
    // matters.
    static std::string text(int field)
    {
        char buffer[300];
        sm_getfield(buffer, field);
        return buffer;
    }
    // Takes exactly elem_length characters from the first element, so leading blanks remain
    // visible in the comparison.
    static std::string raw(WIDGET_REC *w) { return std::string(w->elements[0].text, w->elem_length); }
    /* A currency edit: min and max decimals, thousands, position, currency, rounding. */
    static void amount(ScreenBuilder &sb, WIDGET_REC *w, int min_dec, int max_dec, char thousands, char position,
                       const char *currency, char round = '.', int blank_zero = 0)
    {
        // The order of these bytes is the layout that the currency edit is read by: blank-if-zero
        // at index 3, rounding at 5, decimals at 7 and 8, thousands at 9, position at 10. The
        // currency text starts at 11 and, having no fixed length, ends with a zero byte.
        std::vector<unsigned char> p = {0, 0, 0, static_cast<unsigned char>(blank_zero), 0,
                                        static_cast<unsigned char>(round), '.', static_cast<unsigned char>(min_dec),
                                        static_cast<unsigned char>(max_dec), static_cast<unsigned char>(thousands),
                                        static_cast<unsigned char>(position)};
        for (const char *c = currency; *c; ++c)
            p.push_back(static_cast<unsigned char>(*c));
        p.push_back(0);
        sb.edit_bytes(w, CURRED, p);
    }
};

// The integer readers collect digits and skip other characters, so the decimals of 1,234.56 join
// the number and give 123456. A minus counts even behind the digits. The screen has one field, and
// reading field 5 answers zero.
TEST_F(Numbers, IntegerReadersTakeEveryDigitAndAnyMinus)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 10, "n", 1);
    model().current_screen = sb.screen();
    sm_putfield(1, "42-");
    EXPECT_EQ(sm_intval(1), -42);
    sm_putfield(1, "1,234.56");
    EXPECT_EQ(sm_n_intval("n"), 123456);
    EXPECT_EQ(sm_lngval(1), 123456L);
    EXPECT_EQ(sm_intval(5), 0);
    EXPECT_EQ(sm_dblval(5), 0.0);
}

struct DoubleCase {
    const char *name;
    int ftype; /* FTYPE byte, 0 for none */
    double value;
    const char *format;
    const char *stored;
};

// Rows with 0x28 have a field precision of two decimals: 2.678 rounds to 2.68, but the t in the
// format cuts it to 2.67. Without a precision only the needed decimals are written, and very large
// or small values stay in plain digits. 2.25 is exact in binary, so "%.1f" meets a true half and
// rounds to the even digit, 2.2.
TEST_F(Numbers, DoublesAreWrittenByPrecisionAndFormat)
{
    const DoubleCase cases[] = {
        {"needed decimals only", 0, 2.5, nullptr, "2.5"},
        {"whole number", 0, 3.0, nullptr, "3"},
        {"field precision rounds", 0x28, 2.678, nullptr, "2.68"},
        {"format precision truncates", 0x28, 2.678, "%t.2", "2.67"},
        {"carry through nines", 0x28, 9.996, nullptr, "10.00"},
        {"precision pads integers", 0x28, 7.0, nullptr, "7.00"},
        {"never an exponent", 0, 1e20, nullptr, "100000000000000000000"},
        {"small numbers in plain digits", 0, 0.00001234, nullptr, "0.00001234"},
        {"printf format", 0, 2.25, "%.1f", "2.2"},
    };
    for (const DoubleCase &c : cases) {
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 30, "d", 1);
        // The edit is added only for a nonzero byte, so the other rows test a field that has no
        // FTYPE at all.
        if (c.ftype)
            sb.edit_bytes(w, 16, {static_cast<unsigned char>(c.ftype)});
        model().current_screen = sb.screen();
        EXPECT_EQ(sm_dtofield(1, c.value, c.format), 0) << c.name;
        EXPECT_EQ(text(1), c.stored) << c.name;
    }
}

/* A "%.Nf" format is written without printf: the same digits as printf
   writes, halves and carries rounded alike, the engine's decimal character
   in place of the point. */
TEST_F(Numbers, FixedFormatsWriteWhatPrintfWrites)
{
    // Includes exact halves (0.125, 0.5, 2.5), which go to the even digit, and decimals such as
    // 2.675 that binary cannot hold exactly and so are not true halves. -0.0 and -0.004 must keep
    // their minus sign even when all written digits are zero. From 2 to the power 52 upwards a
    // double has no fraction left.
    const double values[] = {0.125, 0.375, 2.675, 1.005, -0.0, -0.004, 0.5, 1.5, 2.5, 123456.785, 9.995,
                             1e15 + 0.5, 4503599627370497.5, 1e22, 5e-324, -1234.5678, 0.1 + 0.2};
    const char *formats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.10f", "%.12f"};
    for (char decimal : {'.', ','}) {
        // An override of 0 leaves the default decimal character in force, so the first pass covers
        // the normal case.
        number_state().decimal_override = decimal == ',' ? ',' : 0;
        for (const char *format : formats)
            for (double value : values) {
                ScreenBuilder sb;
                sb.widget(1, 0, 60, "d", 1);
                model().current_screen = sb.screen();
                char expected[64];
                std::snprintf(expected, sizeof expected, format, value);
                // "%.0f" writes no point, so there may be nothing to replace.
                if (char *point = std::strchr(expected, '.'))
                    *point = decimal;
                ASSERT_EQ(sm_dtofield(1, value, format), 0) << format << " " << value;
                EXPECT_EQ(text(1), expected) << format << " " << value;
            }
    }
    number_state().decimal_override = 0;
}

/* "%g" writes what printf writes, whole numbers of six digits or fewer
   (written without printf) and the rest alike. */
TEST_F(Numbers, GeneralFormatWritesWhatPrintfWrites)
{
    // The values lie on both sides of the six-digit limit: 999999 is written as it is, while
    // 1000000 becomes 1e+06. Negative zero is written as -0, so a shortcut for whole numbers must
    // still look at the sign.
    const double values[] = {0, -0.0, 1, -1, 7, 42, 999999, -999999, 1000000, -1000000, 123456, 1234567,
                             0.5, -2.5, 1e15, 1e-7, 99999.5, 3e300};
    for (double value : values) {
        ScreenBuilder sb;
        sb.widget(1, 0, 60, "d", 1);
        model().current_screen = sb.screen();
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        ASSERT_EQ(sm_dtofield(1, value, "%g"), 0) << value;
        EXPECT_EQ(text(1), expected) << value;
    }
}

// The call has exactly one double to pass on, so the format must consume exactly that. "%s" wants
// a pointer, "%f %f" a second double and "%*f" an additional int for the width. "%%" consumes
// nothing and is therefore allowed.
TEST_F(Numbers, AFormatThatIsNotOneDoubleIsRefused)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 30, "d", 1);
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_dtofield(1, 1.0, "%s"), -1);
    EXPECT_EQ(sm_dtofield(1, 1.0, "%f %f"), -1);
    EXPECT_EQ(sm_dtofield(1, 1.0, "%*f"), -1);
    EXPECT_EQ(sm_dtofield(1, 1.5, "%% %.2f"), 0);
    EXPECT_EQ(text(1), "% 1.50");
}

struct AmountCase {
    const char *name;
    char round;
    double value;
    const char *stored;
};

// Each result fills the 12-character field from the right. The round character decides the last
// digit: '.' takes -0.005 to -0.01, '+' takes it up to -0.00 with the sign kept, and 'x' cuts
// 2.019 to 2.01.
TEST_F(Numbers, AmountsAreLaidOutByTheirFormat)
{
    const AmountCase cases[] = {
        {"thousands and minimum decimals", '.', 1234.5, "   $1,234.50"},
        {"rounding carries into the integer", '.', 9.999, "      $10.00"},
        {"half away from zero, currency before the sign", '.', -0.005, "      $-0.01"},
        {"towards positive infinity", '+', -0.005, "      $-0.00"},
        {"towards zero", 'x', 2.019, "       $2.01"},
    };
    for (const AmountCase &c : cases) {
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 12, "amt", 1);
        amount(sb, w, 2, 2, ',', 'l', "$", c.round);
        model().current_screen = sb.screen();
        EXPECT_EQ(sm_dtofield(1, c.value, nullptr), 0) << c.name;
        EXPECT_EQ(raw(w), c.stored) << c.name;
    }
}

TEST_F(Numbers, AmountTextsAreNormalisedAndReadBack)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 12, "amt", 1);
    amount(sb, w, 2, 2, ',', 'l', "$");
    WIDGET_REC *narrow = sb.widget(2, 0, 5, "narrow", 1);
    amount(sb, narrow, 2, 2, ',', 'l', "$");
    WIDGET_REC *zero = sb.widget(3, 0, 8, "zero", 1);
    // The last argument turns on blank-if-zero, which the third field needs below.
    amount(sb, zero, 2, 2, 0, 'r', "", '.', 1);
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_amt_format(1, "$1,234.5"), 0);
    EXPECT_EQ(raw(w), "   $1,234.50");
    EXPECT_DOUBLE_EQ(sm_dblval(1), 1234.5);
    // A writable array, not a literal, because the call takes a text it may change.
    char plain[] = "$12,345.60";
    EXPECT_STREQ(sm_strip_amt_ptr(1, plain), "12345.60");
    // With a null text the field's own contents are stripped.
    EXPECT_STREQ(sm_strip_amt_ptr(1, nullptr), "1234.50");
    /* too long for its field: the plain number is stored */
    EXPECT_EQ(sm_amt_format(2, "123456"), -2);
    // The formatted amount does not fit, and the plain number is itself cut to the five characters
    // of the field.
    EXPECT_EQ(text(2), "12345");
    EXPECT_EQ(sm_amt_format(3, "0.00"), 0);
    // With blank-if-zero a zero amount leaves the field blank.
    EXPECT_EQ(text(3), "");
}

// Leading zeros go, but one digit remains for "000" and a zero before the point is kept. A minus
// counts only in front: in "1 2-3" it is dropped together with the blank, unlike the trailing
// minus that sm_intval accepts.
TEST_F(Numbers, NumberNormalisationKeepsOnlyTheNumber)
{
    struct Case {
        const char *in, *out;
    } cases[] = {{"000", "0"}, {".5", ".5"}, {"0.5", "0.5"}, {"-007.25", "-7.25"}, {"1 2-3", "123"}};
    for (const Case &c : cases) {
        char buffer[32];
        // The text is rewritten in place, so the literal is first copied to a buffer whose size is
        // passed along.
        std::strcpy(buffer, c.in);
        amount_text_to_number(buffer, nullptr, sizeof buffer);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

// The parser moves its cursor past all 400 digits but computes the value from the first 255. The
// cut also keeps the value finite, since a 400-digit number is beyond the range of a double.
TEST_F(Numbers, LongNumericTextsAreCutNotOverrun)
{
    std::string digits(400, '7');
    const char *cursor = digits.c_str();
    double value = text_parse_double(&cursor);
    EXPECT_EQ(cursor, digits.c_str() + 400);
    EXPECT_DOUBLE_EQ(value, std::stod(std::string(255, '7')));
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 12, "amt", 1);
    amount(sb, w, 2, 2, ',', 'l', "$");
    model().current_screen = sb.screen();
    // An amount this long cannot fit the 12-character field and gets the same -2 as any text that
    // is too long.
    EXPECT_EQ(sm_amt_format(1, digits.c_str()), -2);
}

// The override works in both directions: 2.5 is stored as "2,5" and read back as 2.5.
TEST_F(Numbers, TheEngineDecimalCharacterIsUsedInFieldTexts)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 12, "d", 1);
    model().current_screen = sb.screen();
    number_state().decimal_override = ',';
    EXPECT_EQ(sm_dtofield(1, 2.5, nullptr), 0);
    EXPECT_EQ(text(1), "2,5");
    EXPECT_DOUBLE_EQ(sm_dblval(1), 2.5);
    const char *cursor = "3,75 rest";
    EXPECT_DOUBLE_EQ(text_parse_double(&cursor), 3.75);
    // The blank behind the number is skipped too, leaving the cursor on the next word.
    EXPECT_STREQ(cursor, "rest");
}
} // namespace
