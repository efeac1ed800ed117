/* Value conversion between engine types, date texts and seconds, and the
 * transfers between host buffers, values and column slots. */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "qdbconv.h"
#include "qdbmem.h"
#include "qdbstate.h"

namespace {

// Checks how a value changes type and how it moves between host buffers, engine values and column
// slots. text(), integer() and real() build a source value, convert() turns it into a new one, and
// the outcome is read from that value and from the engine-wide error and warning. That state and
// the evaluation state are reset around each test. Converted dates sit in scratch storage that
// later conversions reuse.
class QdbConv : public ::testing::Test {
  protected:
    void SetUp() override
    {
        qdb_state_reset();
        qdb_eval_state_reset();
    }
    void TearDown() override
    {
        qdb_state_reset();
        qdb_eval_state_reset();
    }
};

// The value borrows s and copies nothing, so s must outlive it; the cast only fits the type of the
// field. The length leaves out the NUL.
QDB_VALUE text(const char *s)
{
    QDB_VALUE v{QDB_T_CHAR, static_cast<int>(std::strlen(s)), {}};
    v.data.s = const_cast<char *>(s);
    return v;
}
// A SMALLINT is held in the same 32-bit member with length 4, so only the type tag differs.
QDB_VALUE integer(int32_t i, int type = QDB_T_INTEGER)
{
    QDB_VALUE v{type, 4, {}};
    v.data.i = i;
    return v;
}
QDB_VALUE real(double d)
{
    QDB_VALUE v{QDB_T_DOUBLE, 8, {}};
    v.data.d = d;
    return v;
}
// The target starts without a buffer, so the conversion has to supply the storage of a text or
// date. The return value is 1 even for a refused conversion; a failure shows in qdb_error() or in
// the warning.
QDB_VALUE convert(const QDB_VALUE &from, int type)
{
    QDB_VALUE to{type, 0, {}};
    EXPECT_EQ(qdb_value_convert(&to, &from), 1);
    return to;
}

TEST_F(QdbConv, TextToNumber)
{
    // A text without a usable number, nan and inf included, gives 0 and warning 16; a number too
    // large for the target gives error 29 and no value to check. Leading blanks are not skipped, a
    // tail after the number is ignored ("12abc" is 12), and ".5" counts as a number for DOUBLE and
    // FLOAT but not for INTEGER. "1e-999" underflows to 0 without error or warning.
    struct Case {
        const char *text;
        int type;
        double expect;
        int warning;
        int error;
    } cases[] = {
        {"12.7", QDB_T_INTEGER, 12, 0, 0},
        {"-3.9", QDB_T_INTEGER, -3, 0, 0},
        {"-3.9", QDB_T_SMALLINT, -3, 0, 0},
        {" 5", QDB_T_INTEGER, 0, 16, 0},
        {" 5", QDB_T_DOUBLE, 0, 16, 0},
        {"abc", QDB_T_DOUBLE, 0, 16, 0},
        {"", QDB_T_INTEGER, 0, 16, 0},
        {"-", QDB_T_INTEGER, 0, 16, 0},
        {".5", QDB_T_INTEGER, 0, 16, 0},
        {".5", QDB_T_DOUBLE, 0.5, 0, 0},
        {".5", QDB_T_FLOAT, 0.5, 0, 0},
        {"12abc", QDB_T_INTEGER, 12, 0, 0},
        {"1e3", QDB_T_INTEGER, 1000, 0, 0},
        {"2147483647", QDB_T_INTEGER, 2147483647, 0, 0},
        {"-2147483648", QDB_T_INTEGER, -2147483648.0, 0, 0},
        {"2147483648", QDB_T_INTEGER, 0, 0, 29},
        {"-2147483649", QDB_T_INTEGER, 0, 0, 29},
        {"1e999", QDB_T_DOUBLE, 0, 0, 29},
        {"1e39", QDB_T_FLOAT, 0, 0, 29},
        {"1e-999", QDB_T_DOUBLE, 0, 0, 0},
        {"nan", QDB_T_DOUBLE, 0, 16, 0},
        {"inf", QDB_T_DOUBLE, 0, 16, 0},
        {"-inf", QDB_T_DOUBLE, 0, 16, 0},
        {"-nan", QDB_T_DOUBLE, 0, 16, 0},
        {"-infinity", QDB_T_INTEGER, 0, 16, 0},
    };
    for (const Case &c : cases) {
        qdb_state_reset();
        QDB_VALUE v = convert(text(c.text), c.type);
        EXPECT_EQ(qdb_state().warning, c.warning) << c.text;
        EXPECT_EQ(qdb_error(), c.error) << c.text;
        if (c.error)
            continue;
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.length, c.type == QDB_T_DOUBLE ? 8 : 4);
        double got = v.data.i;
        if (c.type == QDB_T_DOUBLE)
            got = v.data.d;
        else if (c.type == QDB_T_FLOAT)
            got = v.data.f;
        EXPECT_DOUBLE_EQ(got, c.expect) << c.text;
    }
}

TEST_F(QdbConv, NumbersBetweenNumericTypes)
{
    EXPECT_EQ(convert(real(12.7), QDB_T_INTEGER).data.i, 12);
    EXPECT_EQ(convert(real(-3.9), QDB_T_INTEGER).data.i, -3);
    // The range applies to the number without its fraction: -2147483648.9 becomes -2147483648, the
    // lowest 32-bit value, while -2147483649.0 below is refused.
    EXPECT_EQ(convert(real(-2147483648.9), QDB_T_INTEGER).data.i, INT32_MIN);
    EXPECT_DOUBLE_EQ(convert(integer(7), QDB_T_DOUBLE).data.d, 7.0);
    EXPECT_FLOAT_EQ(convert(integer(-7, QDB_T_SMALLINT), QDB_T_FLOAT).data.f, -7.0f);
    EXPECT_FLOAT_EQ(convert(real(0.25), QDB_T_FLOAT).data.f, 0.25f);
    QDB_VALUE f{QDB_T_FLOAT, 4, {}};
    f.data.f = 2.5f;
    EXPECT_DOUBLE_EQ(convert(f, QDB_T_DOUBLE).data.d, 2.5);
    EXPECT_EQ(convert(f, QDB_T_INTEGER).data.i, 2);
    EXPECT_EQ(qdb_error(), 0);

    const double out_of_range[] = {2147483648.0, -2147483649.0, 1e300};
    for (double d : out_of_range) {
        qdb_state_reset();
        convert(real(d), QDB_T_INTEGER);
        EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE) << d;
    }
    qdb_state_reset();
    convert(real(1e39), QDB_T_FLOAT);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);

    /* a type outside the engine's is left alone */
    QDB_VALUE other{999, 3, {}};
    QDB_VALUE src = integer(5);
    qdb_value_convert(&other, &src);
    EXPECT_EQ(other.type, 999);
    EXPECT_EQ(other.length, 3);
}

TEST_F(QdbConv, NumbersToText)
{
    // Reals get six decimals, so 0.25 becomes 0.250000 and -0.0000004 keeps only its sign. The
    // longest text below has 317 characters: a sign, 309 digits, the point and six decimals.
    struct Case {
        QDB_VALUE value;
        const char *expect;
    } cases[] = {
        {integer(42), "42"},
        {integer(-7, QDB_T_SMALLINT), "-7"},
        {integer(INT32_MIN), "-2147483648"},
        {real(3.5), "3.500000"},
        {real(-0.0000004), "-0.000000"},
        {real(1e20), "100000000000000000000.000000"},
    };
    for (const Case &c : cases) {
        QDB_VALUE v = convert(c.value, QDB_T_CHAR);
        EXPECT_STREQ(v.data.s, c.expect);
        EXPECT_EQ(v.length, static_cast<int>(std::strlen(c.expect)));
    }
    QDB_VALUE f{QDB_T_FLOAT, 4, {}};
    f.data.f = 0.25f;
    EXPECT_STREQ(convert(f, QDB_T_CHAR).data.s, "0.250000");
    /* the largest double fits the number buffer */
    EXPECT_EQ(std::strlen(convert(real(-1.7976931348623157e308), QDB_T_CHAR).data.s), 317u);

    /* a text stays the same text, and a text target with a buffer is cut */
    QDB_VALUE t = text("hello");
    // The pointer is the same: converting text to text shares the characters, so the result lives
    // only as long as its source.
    EXPECT_EQ(convert(t, QDB_T_CHAR).data.s, t.data.s);
    char buffer[4] = "xyz";
    // Length 3 counts characters without the NUL, so the buffer needs one byte more: 12345 becomes
    // "123" and a NUL in four bytes.
    QDB_VALUE into{QDB_T_CHAR, 3, {}};
    into.data.s = buffer;
    QDB_VALUE n = integer(12345);
    qdb_value_convert(&into, &n);
    EXPECT_STREQ(buffer, "123");
}

TEST_F(QdbConv, DateTexts)
{
    // Months and years stand here as in the text; the engine's fields count months from 0 and
    // years from 1900. Separators may differ or be missing, but a text that lacks the time or its
    // seconds is refused. Day 29 passes for February in 1999 as well as in 2000, day 30 does not.
    struct Case {
        const char *text;
        int error;
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    } cases[] = {
        {"1999/02/29 00:00:00", 0, 1999, 2, 29, 0, 0, 0},
        {"2000/02/29 23:59:59", 0, 2000, 2, 29, 23, 59, 59},
        {"19990102030405", 0, 1999, 1, 2, 3, 4, 5},
        {"1999/01/02 03.04.05", 0, 1999, 1, 2, 3, 4, 5},
        {"1999/12/31 10:20:30", 0, 1999, 12, 31, 10, 20, 30},
        {"1999/13/01 00:00:00", 25},
        {"1999/00/01 00:00:00", 25},
        {"1999/02/30 00:00:00", 25},
        {"1999/04/31 00:00:00", 25},
        {"1999/04/00 00:00:00", 25},
        {"1999/01/02", 25},
        {"1999/01/02 03:04", 25},
        {"yesterday", 25},
        {"", 25},
    };
    for (const Case &c : cases) {
        int32_t d[QDB_DATE_FIELDS] = {};
        EXPECT_EQ(qdb_date_parse(d, c.text), c.error) << c.text;
        // The parser returns its error code while the conversion records it; the reset keeps the
        // second check from reading an older code.
        qdb_state_reset();
        QDB_VALUE v = convert(text(c.text), QDB_T_DATETIME);
        EXPECT_EQ(qdb_error(), c.error) << c.text;
        if (c.error)
            continue;
        // 36 bytes are nine 32-bit fields.
        EXPECT_EQ(v.length, 36);
        const int32_t *r = v.data.date;
        EXPECT_EQ(r[QDB_D_YEAR], c.year - 1900);
        EXPECT_EQ(r[QDB_D_MON], c.month - 1);
        EXPECT_EQ(r[QDB_D_MDAY], c.day);
        EXPECT_EQ(r[QDB_D_HOUR], c.hour);
        EXPECT_EQ(r[QDB_D_MIN], c.minute);
        EXPECT_EQ(r[QDB_D_SEC], c.second);
        // By the convention of the C library, -1 leaves open whether daylight saving time applies.
        EXPECT_EQ(r[QDB_D_ISDST], -1);
    }

    int32_t d[QDB_DATE_FIELDS] = {};
    ASSERT_EQ(qdb_date_parse(d, "19990102030405"), 0);
    char out[QDB_DATE_TEXT_SIZE];
    qdb_date_format(out, d);
    EXPECT_STREQ(out, "1999/01/02 03:04:05");
    QDB_VALUE dv{QDB_T_DATETIME, 36, {}};
    dv.data.date = d;
    EXPECT_STREQ(convert(dv, QDB_T_CHAR).data.s, "1999/01/02 03:04:05");
    /* a field out of its range makes a text that is cut, not an overflow */
    d[QDB_D_YEAR] = INT32_MAX;
    qdb_date_format(out, d);
    EXPECT_EQ(std::strlen(out), QDB_DATE_TEXT_SIZE - 1u);
}

TEST_F(QdbConv, DatesAndSeconds)
{
    QDB_VALUE zero = integer(0);
    QDB_VALUE v = convert(zero, QDB_T_DATETIME);
    std::time_t t0 = 0;
    // The fields are local time and depend on the zone, so they are compared with localtime() and
    // not with fixed numbers. It is called after the conversion, because later calls may overwrite
    // its shared result.
    const std::tm *lt = std::localtime(&t0);
    EXPECT_EQ(v.data.date[QDB_D_YEAR], lt->tm_year);
    EXPECT_EQ(v.data.date[QDB_D_MON], lt->tm_mon);
    EXPECT_EQ(v.data.date[QDB_D_MDAY], lt->tm_mday);
    EXPECT_EQ(v.data.date[QDB_D_HOUR], lt->tm_hour);
    EXPECT_EQ(v.data.date[QDB_D_MIN], lt->tm_min);

    /* seconds of a date and back */
    QDB_VALUE dt = convert(text("2001/09/09 12:34:56"), QDB_T_DATETIME);
    // The number of seconds depends on the time zone, so it is checked by the way back to the same
    // text and not against a constant.
    QDB_VALUE s = convert(dt, QDB_T_INTEGER);
    EXPECT_EQ(qdb_error(), 0);
    QDB_VALUE back = convert(s, QDB_T_DATETIME);
    EXPECT_STREQ(convert(back, QDB_T_CHAR).data.s, "2001/09/09 12:34:56");
    EXPECT_DOUBLE_EQ(convert(dt, QDB_T_DOUBLE).data.d, s.data.i);
    EXPECT_STREQ(convert(convert(real(s.data.i + 0.9), QDB_T_DATETIME), QDB_T_CHAR).data.s, "2001/09/09 12:34:56");

    /* a date too late for 32-bit seconds is out of range */
    convert(convert(text("2100/01/01 00:00:00"), QDB_T_DATETIME), QDB_T_INTEGER);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    qdb_state_reset();
    convert(real(1e300), QDB_T_DATETIME);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);

    /* a date into a date target with a buffer copies the target's length */
    int32_t buf[QDB_DATE_FIELDS] = {};
    QDB_VALUE into{QDB_T_DATETIME, 36, {}};
    into.data.date = buf;
    // With a buffer of its own the target is filled in place and its pointer stays; without one,
    // as in convert(), the result points at storage the caller did not supply.
    qdb_value_convert(&into, &dt);
    EXPECT_EQ(std::memcmp(buf, dt.data.date, 36), 0);
    EXPECT_EQ(into.data.date, buf);

    /* rotating scratch: five dates live at once */
    QDB_VALUE d1 = convert(text("2001/01/01 00:00:00"), QDB_T_DATETIME);
    // These conversions take the other scratch slots, so d1 must still read 2001, stored as 101.
    // One more could reuse its slot, so a date needed for longer has to be copied.
    for (int i = 0; i < QDB_SCRATCH_COUNT - 1; ++i)
        convert(text("2002/02/02 00:00:00"), QDB_T_DATETIME);
    EXPECT_EQ(d1.data.date[QDB_D_YEAR], 101);
}

TEST_F(QdbConv, ToHost)
{
    /* NULL without an indicator leaves a zero-filled buffer */
    char buf[8];
    // The marker bytes show where writing ends. With length 5 the transfer covers six bytes, the
    // NUL included, so a host text buffer needs length + 1 bytes.
    std::memset(buf, 'x', sizeof buf);
    QDB_BINDING b{QDB_T_CHAR, 5, buf, nullptr, {}};
    QDB_VALUE null{QDB_T_NULL, 0, {}};
    qdb_value_to_host(&b, &null);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[6], 'x');

    int16_t ind = 7;
    b.indicator = &ind;
    qdb_value_to_host(&b, &null);
    EXPECT_EQ(ind, -1);

    /* a character value into a 5-byte buffer keeps 5 characters and the NUL */
    QDB_VALUE t = text("abcdefgh");
    qdb_value_to_host(&b, &t);
    EXPECT_EQ(ind, 0);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(buf[6], 'x');

    QDB_VALUE n = integer(-12);
    qdb_value_to_host(&b, &n);
    EXPECT_STREQ(buf, "-12");

    /* numbers as 32-bit words and doubles */
    int32_t word = 99;
    QDB_BINDING bi{QDB_T_INTEGER, 4, &word, &ind, {}};
    QDB_VALUE r = real(-41.8);
    qdb_value_to_host(&bi, &r);
    EXPECT_EQ(word, -41);
    double dbl = 0;
    QDB_BINDING bd{QDB_T_DOUBLE, 8, &dbl, nullptr, {}};
    QDB_VALUE tx = text("2.25");
    qdb_value_to_host(&bd, &tx);
    EXPECT_DOUBLE_EQ(dbl, 2.25);

    /* 108 towards a host is not NULL: indicator 0, buffer zero */
    QDB_VALUE unset{QDB_T_NOVALUE, 0, {}};
    word = 5;
    ind = -1;
    qdb_value_to_host(&bi, &unset);
    EXPECT_EQ(ind, 0);
    EXPECT_EQ(word, 0);

    /* a date into a host date buffer */
    int32_t hd[QDB_DATE_FIELDS];
    QDB_BINDING bt{QDB_T_DATETIME, 36, hd, nullptr, {}};
    QDB_VALUE dtext = text("1999/01/02 03:04:05");
    qdb_value_to_host(&bt, &dtext);
    EXPECT_EQ(hd[QDB_D_YEAR], 99);
    EXPECT_EQ(hd[QDB_D_SEC], 5);

    /* an indicator without a buffer */
    QDB_BINDING none{QDB_T_INTEGER, 0, nullptr, &ind, {}};
    qdb_value_to_host(&none, &n);
    EXPECT_EQ(ind, 0);
}

TEST_F(QdbConv, FromHost)
{
    // The context takes the copies made from host texts and dates. It lives in this stack frame,
    // so it must be popped before the function ends, and freed to give the copies back.
    QDB_CONTEXT ctx{};
    qdb_context_push(&ctx);
    int16_t ind = -1;
    int32_t word = 17;
    QDB_VALUE v{};
    // Three things make a host integer NULL, checked in turn: an indicator of -1, a length of 0
    // and a missing buffer.
    QDB_BINDING b{QDB_T_INTEGER, 4, &word, &ind, {}};
    qdb_value_from_host(&b, &v);
    EXPECT_EQ(v.type, QDB_T_NULL);
    ind = 0;
    qdb_value_from_host(&b, &v);
    EXPECT_EQ(v.type, QDB_T_INTEGER);
    EXPECT_EQ(v.data.i, 17);
    b.length = 0;
    qdb_value_from_host(&b, &v);
    EXPECT_EQ(v.type, QDB_T_NULL);
    b.length = 4;
    b.data = nullptr;
    qdb_value_from_host(&b, &v);
    EXPECT_EQ(v.type, QDB_T_NULL);

    /* a host text is taken up to its bound length, NUL or not */
    char raw[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    QDB_BINDING bt{QDB_T_CHAR, 3, raw, nullptr, {}};
    qdb_value_from_host(&bt, &v);
    EXPECT_EQ(v.type, QDB_T_CHAR);
    EXPECT_STREQ(v.data.s, "abc");
    // The length of the copy counts the NUL, 3 + 1, unlike that of a value from text().
    EXPECT_EQ(v.length, 4);
    EXPECT_NE(v.data.s, raw);
    char shorter[8] = "ab";
    bt.data = shorter;
    bt.length = 7;
    qdb_value_from_host(&bt, &v);
    EXPECT_STREQ(v.data.s, "ab");
    // For a text a length of 0 means an empty string, while the same length made the integer NULL
    // above.
    bt.length = 0;
    qdb_value_from_host(&bt, &v);
    EXPECT_EQ(v.type, QDB_T_CHAR);
    EXPECT_STREQ(v.data.s, "");

    int32_t date[QDB_DATE_FIELDS] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    QDB_BINDING bd{QDB_T_DATETIME, 36, date, nullptr, {}};
    qdb_value_from_host(&bd, &v);
    ASSERT_EQ(v.type, QDB_T_DATETIME);
    EXPECT_NE(v.data.date, date);
    EXPECT_EQ(std::memcmp(v.data.date, date, 36), 0);

    double d = 6.5;
    QDB_BINDING bdd{QDB_T_DOUBLE, 8, &d, nullptr, {}};
    qdb_value_from_host(&bdd, &v);
    EXPECT_DOUBLE_EQ(v.data.d, 6.5);

    /* the copies live in the current context */
    EXPECT_NE(ctx.next, nullptr);
    qdb_context_pop();
    qdb_context_free(&ctx);
}

TEST_F(QdbConv, Slots)
{
    char data[11] = {};
    QDB_COLUMN slot{};
    slot.type = QDB_T_CHAR;
    slot.width = 10;
    slot.data = data;
    slot.indicator = 0;

    QDB_VALUE t = text("a long text indeed");
    qdb_value_to_slot(&slot, &t);
    EXPECT_EQ(slot.indicator, 0);
    EXPECT_STREQ(data, "a long tex");

    QDB_VALUE v{};
    // Reading a text slot copies nothing: the value points into the slot's buffer and changes with
    // it.
    qdb_value_from_slot(&slot, &v);
    EXPECT_EQ(v.type, QDB_T_CHAR);
    EXPECT_EQ(v.length, 10);
    EXPECT_EQ(v.data.s, data);

    // Both are stored as indicator -1 here, unlike towards a host, where NOVALUE gives 0. The old
    // bytes stay in the slot, so the indicator has to be tested before the data.
    const int nulls[] = {QDB_T_NULL, QDB_T_NOVALUE};
    for (int type : nulls) {
        slot.indicator = 0;
        QDB_VALUE n{type, 0, {}};
        qdb_value_to_slot(&slot, &n);
        EXPECT_EQ(slot.indicator, -1);
        EXPECT_STREQ(data, "a long tex");
        qdb_value_from_slot(&slot, &v);
        EXPECT_EQ(v.type, QDB_T_NULL);
    }
    qdb_value_to_slot(&slot, nullptr);
    EXPECT_EQ(slot.indicator, -1);

    double dd = 0;
    QDB_COLUMN ds{};
    ds.type = QDB_T_DOUBLE;
    ds.width = 8;
    ds.data = reinterpret_cast<char *>(&dd);
    QDB_VALUE i = integer(3);
    qdb_value_to_slot(&ds, &i);
    EXPECT_DOUBLE_EQ(dd, 3.0);
    qdb_value_from_slot(&ds, &v);
    EXPECT_EQ(v.type, QDB_T_DOUBLE);
    EXPECT_DOUBLE_EQ(v.data.d, 3.0);
    // A slot without a buffer reads as NULL even when its indicator is 0.
    ds.data = nullptr;
    ds.indicator = 0;
    qdb_value_from_slot(&ds, &v);
    EXPECT_EQ(v.type, QDB_T_NULL);
}

TEST_F(QdbConv, ValueHelpers)
{
    QDB_CONTEXT ctx{};
    qdb_context_push(&ctx);
    QDB_VALUE v = integer(3);
    EXPECT_EQ(qdb_value_is_null(&v), 0);
    EXPECT_EQ(qdb_value_is_null(nullptr), 1);
    qdb_value_set_null(&v);
    EXPECT_EQ(v.type, QDB_T_NULL);
    EXPECT_EQ(v.data.p, nullptr);
    EXPECT_EQ(qdb_value_is_null(&v), 1);
    qdb_value_set_unset(&v);
    EXPECT_EQ(v.type, QDB_T_NOVALUE);
    EXPECT_EQ(qdb_value_is_null(&v), 1);
    v.type = QDB_T_NONE;
    EXPECT_EQ(qdb_value_is_null(&v), 1);

    QDB_VALUE t = text("shared");
    QDB_VALUE c{};
    // A plain copy shares the characters; qdb_value_assign below makes a duplicate that belongs to
    // the target.
    qdb_value_copy(&c, &t);
    EXPECT_EQ(c.data.s, t.data.s);

    // Has to start zeroed: the assignment frees what the target held before, so leftover bytes
    // could be taken for a pointer.
    QDB_VALUE own{};
    EXPECT_EQ(qdb_value_assign(&own, &t), 0);
    EXPECT_NE(own.data.s, t.data.s);
    EXPECT_STREQ(own.data.s, "shared");
    QDB_VALUE t2 = text("second");
    EXPECT_EQ(qdb_value_assign(&own, &t2), 0); /* frees the first copy */
    EXPECT_STREQ(own.data.s, "second");
    int32_t date[QDB_DATE_FIELDS] = {1, 2, 3, 4, 5, 6};
    QDB_VALUE dv{QDB_T_DATETIME, 36, {}};
    dv.data.date = date;
    EXPECT_EQ(qdb_value_assign(&own, &dv), 0);
    EXPECT_NE(own.data.date, date);
    EXPECT_EQ(own.data.date[5], 6);
    // An integer needs no storage of its own, so assigning it just releases the date copy. The
    // context's list is then empty, and popping it without qdb_context_free leaves nothing behind.
    QDB_VALUE n = integer(1);
    EXPECT_EQ(qdb_value_assign(&own, &n), 0);
    EXPECT_EQ(ctx.next, nullptr); /* every copy went back */
    EXPECT_EQ(qdb_error(), 0);
    qdb_context_pop();
}

} // namespace
