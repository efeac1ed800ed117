/*
 * numfmtprops_test.cpp - the numeric (amount) format and check-digit rows
 * of widgets, read from and written to the widget's edits.
 */
#include <cstring>
#include <string>

#include "korv/messages.h"
#include "korv/model/edits.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

enum {
    P_NUMERIC_TYPE = 332,
    P_MIN_DECIMALS = 333,
    P_MAX_DECIMALS = 334,
    P_DECIMAL_SYMBOL = 335,
    P_THOUSAND_SEP = 336,
    P_CURRENCY_SYMBOL = 337,
    P_PLACEMENT = 338,
    P_ROUNDING = 339,
    P_FILL_CHARACTER = 340,
    P_ZERO_FORMAT = 341,
    P_EMPTY_FORMAT = 342,
    P_CHECK_DIGIT = 362,
    P_MINIMUM_DIGITS = 363,
};
// These are the edit types that hold the two records: ED_AMOUNT an AMOUNT structure, ED_CHECK six
// characters of text.
enum { ED_AMOUNT = 47, ED_CHECK = 15 };
constexpr int WT_MULTILINE = 3, WT_PUSH = 4, WT_COMBO_BOX = 12;
// Predefined formats are read from messages counted from this number, so the format with code 3 is
// message DECIMAL_MSG + 3.
constexpr int DECIMAL_MSG = 32981;

class NumFmtPropsTest : public PropsTest {
  protected:
    static std::string text_of(const char *s) { return s ? s : "<null>"; }

    /* A widget with an amount edit of numeric type `code` (0 custom). */
    WIDGET_REC *amount_widget(int length, uint8_t code, int row = 2)
    {
        WIDGET_REC *w = builder->widget(row, 1, length);
        // Starting from zeros matters: the bytes not set here include those for zero and empty
        // values, which the get test expects to be 0.
        AMOUNT a{};
        a.amt_code = code;
        a.amt_fill = ' ';
        a.amt_round = '.';
        a.amt_decimal = '.';
        a.amt_min_dec = 2;
        a.amt_max_dec = 2;
        a.amt_thousands = ',';
        a.amt_currency_pos = 'l';
        std::strcpy(a.amt_currency, "$");
        // EXPECT is used because an ASSERT can stand only in a function that returns nothing, and
        // this one returns the widget.
        EXPECT_EQ(edit_put(obj_ext_chain(w), ED_AMOUNT, &a, sizeof a), 0);
        return w;
    }
    // Returns a copy of the record, so a test has to call it again after each store to see the
    // change. If the edit is missing the test is marked failed and a zeroed record comes back,
    // which avoids copying from null.
    static AMOUNT stored(WIDGET_REC *w)
    {
        AMOUNT a{};
        int length = 0;
        const edit_item *p = edit_find_len(obj_ext_chain(w), ED_AMOUNT, &length);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(length, static_cast<int>(sizeof a));
        if (p)
            std::memcpy(&a, p, sizeof a);
        return a;
    }
    // The length is passed on because the record has zero bytes inside it. Read as a C string it
    // would end after the first number.
    static std::string check_record(WIDGET_REC *w)
    {
        int length = 0;
        const edit_item *p = edit_find_len(obj_ext_chain(w), ED_CHECK, &length);
        return p ? std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(length)) : "<none>";
    }
};

TEST_F(NumFmtPropsTest, EveryRowNeedsAnAmountEdit)
{
    WIDGET_REC *w = builder->widget(2, 1, 12, "plain");
    int wid = id_of(w);
    for (int prop : {P_NUMERIC_TYPE, P_MIN_DECIMALS, P_MAX_DECIMALS, P_DECIMAL_SYMBOL, P_THOUSAND_SEP,
                     P_CURRENCY_SYMBOL, P_PLACEMENT, P_ROUNDING, P_FILL_CHARACTER, P_ZERO_FORMAT, P_EMPTY_FORMAT}) {
        EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, wid, 0, prop, 0), PR_E_PROP) << prop;
        EXPECT_EQ(sm_prop_set_int(wid, prop, 1), PR_E_PROP) << prop;
    }
    // The refused stores must not have created the edit as a side effect.
    EXPECT_EQ(edit_find(obj_ext_chain(w), ED_AMOUNT), nullptr);
}

TEST_F(NumFmtPropsTest, GetsReadTheRecordsBytes)
{
    WIDGET_REC *w = amount_widget(12, 3);
    int wid = id_of(w);
    // The stored code is one higher than the property value, 3 for 2, because code 0 is taken by
    // the custom format, which reads as 10.
    EXPECT_EQ(sm_prop_get_int(wid, P_NUMERIC_TYPE), 2);
    EXPECT_EQ(sm_prop_get_int(wid, P_MIN_DECIMALS), 2);
    EXPECT_EQ(sm_prop_get_int(wid, P_DECIMAL_SYMBOL), '.');
    EXPECT_EQ(sm_prop_get_int(wid, P_THOUSAND_SEP), ',');
    EXPECT_EQ(sm_prop_get_int(wid, P_ROUNDING), '.');
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_CURRENCY_SYMBOL)), "$");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_FILL_CHARACTER)), " ");
    /* zero values are formatted while their byte is 0 */
    EXPECT_EQ(sm_prop_get_int(wid, P_ZERO_FORMAT), 1);
    EXPECT_EQ(sm_prop_get_int(wid, P_EMPTY_FORMAT), 0);
    struct Case {
        char stored;
        int placement;
    } cases[] = {{'l', 0}, {'m', 1}, {'r', 2}};
    // The letter is written straight into the record, so the reading of placement is checked
    // without relying on its setter.
    for (const Case &c : cases) {
        AMOUNT a = stored(w);
        a.amt_currency_pos = c.stored;
        ASSERT_EQ(edit_put(obj_ext_chain(w), ED_AMOUNT, &a, sizeof a), 0);
        EXPECT_EQ(sm_prop_get_int(wid, P_PLACEMENT), c.placement) << c.stored;
    }
}

TEST_F(NumFmtPropsTest, NumericTypeStoresItsCodeAndReloadsTheFormat)
{
    /* the third predefined format: decimal ",", 2 to 3 decimals, "." as
       separator, the symbol "EUR" at the right */
    ASSERT_EQ(sm_msg_set(DECIMAL_MSG + 3, ",23.rEUR"), 0);
    WIDGET_REC *w = amount_widget(12, 0);
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_NUMERIC_TYPE), 10);
    ASSERT_EQ(sm_prop_set_int(wid, P_NUMERIC_TYPE, 2), 0);
    // Storing type 2 replaced all the values amount_widget had put in: "." became ",", at most 2
    // decimals became 3, and "$" at the left became "EUR" at the right.
    AMOUNT a = stored(w);
    EXPECT_EQ(a.amt_code, 3);
    EXPECT_EQ(a.amt_decimal, ',');
    EXPECT_EQ(a.amt_min_dec, 2);
    EXPECT_EQ(a.amt_max_dec, 3);
    EXPECT_EQ(a.amt_thousands, '.');
    EXPECT_EQ(a.amt_currency_pos, 'r');
    EXPECT_STREQ(a.amt_currency, "EUR");
    EXPECT_EQ(sm_prop_get_int(wid, P_PLACEMENT), 2);
    /* a predefined format refuses the custom-only settings */
    for (int prop : {P_DECIMAL_SYMBOL, P_THOUSAND_SEP, P_MIN_DECIMALS, P_MAX_DECIMALS, P_PLACEMENT})
        EXPECT_EQ(sm_prop_set_int(wid, prop, prop == P_DECIMAL_SYMBOL ? '.' : 1), PR_E_PROP_VAL) << prop;
    EXPECT_EQ(sm_prop_set_str(wid, P_CURRENCY_SYMBOL, "DM"), PR_E_PROP_VAL);
    // The refused symbol must leave the loaded one in place.
    EXPECT_STREQ(stored(w).amt_currency, "EUR");
    /* 10 is custom, stored as 0; out of range is refused */
    ASSERT_EQ(sm_prop_set_int(wid, P_NUMERIC_TYPE, 10), 0);
    EXPECT_EQ(stored(w).amt_code, 0);
    // The decimal symbol that was refused under the predefined format is accepted once the type is
    // custom.
    EXPECT_EQ(sm_prop_set_int(wid, P_DECIMAL_SYMBOL, ','), 0);
    EXPECT_EQ(stored(w).amt_decimal, ',');
    // The type runs from 0 to 10. One step outside at either end is refused, and the custom code
    // stays as it was.
    EXPECT_EQ(sm_prop_set_int(wid, P_NUMERIC_TYPE, 11), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(wid, P_NUMERIC_TYPE, -1), PR_E_RANGE);
    EXPECT_EQ(stored(w).amt_code, 0);
}

TEST_F(NumFmtPropsTest, CustomSettingsTakeOnlyTheirListedValues)
{
    WIDGET_REC *w = amount_widget(12, 0);
    int wid = id_of(w);
    // The cases run in order on one record, so a refused value is checked against the byte left by
    // the case before: ";" fails and the "," stays. Some values are translated on the way in:
    // placement 1 is stored as "m", and zero format is stored inverted, 0 as 1 and 1 as 0.
    struct Case {
        int prop;
        int value;
        int expect;
        size_t offset; /* byte of the record that must then hold the value */
        int byte;
    } cases[] = {
        {P_DECIMAL_SYMBOL, ',', 0, 6, ','},     {P_DECIMAL_SYMBOL, ';', PR_E_PROP_VAL, 6, ','},
        {P_THOUSAND_SEP, 0, 0, 9, 0},           {P_THOUSAND_SEP, '\'', 0, 9, '\''},
        {P_THOUSAND_SEP, ' ', 0, 9, ' '},       {P_THOUSAND_SEP, '_', PR_E_PROP_VAL, 9, ' '},
        {P_ROUNDING, '+', 0, 5, '+'},           {P_ROUNDING, '-', 0, 5, '-'},
        {P_ROUNDING, '*', PR_E_PROP_VAL, 5, '-'}, {P_PLACEMENT, 1, 0, 10, 'm'},
        {P_PLACEMENT, 3, PR_E_PROP_VAL, 10, 'm'}, {P_EMPTY_FORMAT, 0x101, 0, 4, 1},
        {P_ZERO_FORMAT, 0, 0, 3, 1},            {P_ZERO_FORMAT, 1, 0, 3, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_prop_set_int(wid, c.prop, c.value), c.expect) << c.prop << " " << c.value;
        AMOUNT a = stored(w);
        // Looking at the record byte by byte ties the table to the layout of AMOUNT; if a member
        // moves, the offsets have to follow.
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(&a)[c.offset], c.byte) << c.prop << " " << c.value;
    }
    // The property takes a text but the record has room for one character, so the first is kept.
    // An empty text stands for a blank.
    ASSERT_EQ(sm_prop_set_str(wid, P_FILL_CHARACTER, "*#"), 0);
    EXPECT_EQ(stored(w).amt_fill, '*');
    ASSERT_EQ(sm_prop_set_str(wid, P_FILL_CHARACTER, ""), 0);
    EXPECT_EQ(stored(w).amt_fill, ' ');
}

TEST_F(NumFmtPropsTest, CurrencySymbolAndDecimalsFitTheWidget)
{
    WIDGET_REC *w = amount_widget(8, 0);
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_set_str(wid, P_CURRENCY_SYMBOL, "ABCDE"), 0);
    EXPECT_STREQ(stored(w).amt_currency, "ABCDE");
    // Five characters are the most the symbol may have. A longer one is refused whole and not cut
    // to fit.
    EXPECT_EQ(sm_prop_set_str(wid, P_CURRENCY_SYMBOL, "ABCDEF"), PR_E_PROP_VAL);
    EXPECT_STREQ(stored(w).amt_currency, "ABCDE");
    /* 8 characters less 5 of symbol less 2 leave one decimal */
    EXPECT_EQ(sm_prop_set_int(wid, P_MAX_DECIMALS, 1), 0);
    EXPECT_EQ(sm_prop_set_int(wid, P_MAX_DECIMALS, 2), PR_E_RANGE);
    EXPECT_EQ(stored(w).amt_max_dec, 1);
    /* an interactive request is told and gets its own code */
    EXPECT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_INTERACTIVE, wid, 0, P_MIN_DECIMALS, 0, 5),
              PR_E_RANGE_ERR);
    /* without a symbol the room grows, but never beyond 9 decimals */
    ASSERT_EQ(sm_prop_set_int(wid, P_PLACEMENT, 2), 0);
    EXPECT_EQ(sm_prop_set_str(wid, P_CURRENCY_SYMBOL, ""), 0);
    EXPECT_EQ(stored(w).amt_currency_pos, 'l');
    // Without a symbol, 8 characters less 2 leave room for 6 decimals, so 7 is one too many.
    EXPECT_EQ(sm_prop_set_int(wid, P_MIN_DECIMALS, 6), 0);
    EXPECT_EQ(sm_prop_set_int(wid, P_MIN_DECIMALS, 7), PR_E_RANGE);
    // At 40 characters the width alone would allow 38 decimals, so here it is the fixed limit of 9
    // that refuses 10. Row 4 keeps the widget clear of the first.
    WIDGET_REC *wide = amount_widget(40, 0, 4);
    EXPECT_EQ(sm_prop_set_int(id_of(wide), P_MAX_DECIMALS, 9), 0);
    EXPECT_EQ(sm_prop_set_int(id_of(wide), P_MAX_DECIMALS, 10), PR_E_RANGE);
    /* an empty symbol has no placement to set */
    EXPECT_EQ(sm_prop_set_int(wid, P_PLACEMENT, 1), PR_E_NO_SET);
    EXPECT_EQ(stored(w).amt_currency_pos, 'l');
    EXPECT_EQ(sm_prop_get_int(wid, P_PLACEMENT), 0);
}

TEST_F(NumFmtPropsTest, CheckDigitRecord)
{
    WIDGET_REC *w = builder->widget(2, 1, 10, "acct");
    int wid = id_of(w);
    // Without a record the check digit reads as 0, meaning none, while the minimum digits depend
    // on the record and fail both ways.
    EXPECT_EQ(sm_prop_get_int(wid, P_CHECK_DIGIT), 0);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, wid, 0, P_MINIMUM_DIGITS, 0), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(wid, P_MINIMUM_DIGITS, 4), PR_E_PROP);
    EXPECT_EQ(check_record(w), "<none>");
    ASSERT_EQ(sm_prop_set_int(wid, P_CHECK_DIGIT, 7), 0);
    // The record is two fields of three bytes, a number set right in two characters and a zero
    // byte. The length 6 is given because the text has zeros inside.
    EXPECT_EQ(check_record(w), std::string(" 7\0 0\0", 6));
    EXPECT_EQ(sm_prop_get_int(wid, P_MINIMUM_DIGITS), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_MINIMUM_DIGITS, 12), 0);
    // The zero byte is written with all three octal digits so that the "12" after it is not taken
    // into the escape; "\012" would be a single newline.
    EXPECT_EQ(check_record(w), std::string(" 7\00012\0", 6));
    EXPECT_EQ(sm_prop_get_int(wid, P_CHECK_DIGIT), 7);
    EXPECT_EQ(sm_prop_get_int(wid, P_MINIMUM_DIGITS), 12);
    // 100 would need three characters where the record has two. Neither refused store may touch
    // the record, which still holds 7 and 12.
    EXPECT_EQ(sm_prop_set_int(wid, P_CHECK_DIGIT, 100), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(wid, P_MINIMUM_DIGITS, -1), PR_E_RANGE);
    EXPECT_EQ(check_record(w), std::string(" 7\00012\0", 6));
    // Storing 0 deletes the whole record, and the minimum digits of 12 go with it.
    ASSERT_EQ(sm_prop_set_int(wid, P_CHECK_DIGIT, 0), 0);
    EXPECT_EQ(check_record(w), "<none>");
}

TEST_F(NumFmtPropsTest, CheckDigitBelongsToTextWidgets)
{
    // One expected value serves both calls: 0 is the reading of a widget without a check digit and
    // also the success code of the store. Multiline appears twice because word wrap alone decides
    // whether it is accepted.
    struct Case {
        int type;
        bool wrapped;
        int expect;
    } cases[] = {
        {0, false, 0}, {2, false, 0}, {WT_COMBO_BOX, false, 0}, {WT_MULTILINE, false, 0},
        {WT_MULTILINE, true, PR_E_OBJ_TYPE}, {WT_PUSH, false, PR_E_OBJ_TYPE}, {1, false, PR_E_OBJ_TYPE},
    };
    int row = 2;
    for (const Case &c : cases) {
        // Each case has a new widget on a row of its own, so no record is left over from the case
        // before.
        WIDGET_REC *w = builder->widget(row++, 1, 6);
        w->widget_type = static_cast<uint8_t>(c.type);
        if (c.wrapped)
            w->elements[0].flags[1] |= 0x40;
        int wid = id_of(w);
        EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, wid, 0, P_CHECK_DIGIT, 0), c.expect) << c.type;
        EXPECT_EQ(sm_prop_set_int(wid, P_CHECK_DIGIT, 3), c.expect) << c.type;
        // A record must exist exactly where the store succeeded; a refusal that still wrote one
        // would fail here.
        EXPECT_EQ(check_record(w) != "<none>", c.expect == 0) << c.type;
    }
}

} // namespace
