/* Stored forms of numbers, reals and dates: known bytes, round trips over
 * many values, the values that have no stored form, and their order. */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "qdbcode.h"
#include "qdbstate.h"

namespace {

// The error code is engine-wide state, so it is reset around each test. The tests encode into a
// local byte array, then compare the bytes or decode them back; where a refusal must write
// nothing, the array is filled with a marker value first.
class QdbCode : public ::testing::Test {
  protected:
    void SetUp() override { qdb_state_reset(); }
    void TearDown() override { qdb_state_reset(); }
};

TEST_F(QdbCode, SixteenAndThirtyTwoBitSignMagnitude)
{
    // The high byte comes first and its top bit is the sign: 300 is 0x012c, stored as 01 2c, and
    // -300 differs only in that bit, 81 2c.
    struct Case {
        int32_t value;
        unsigned char b0, b1;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {-1, 0x80, 1}, {300, 1, 0x2c}, {-300, 0x81, 0x2c}, {32767, 0x7f, 0xff},
                 {-32767, 0xff, 0xff}};
    for (const Case &c : cases) {
        unsigned char b[2];
        ASSERT_EQ(qdb_encode16(b, c.value), 0);
        EXPECT_EQ(b[0], c.b0) << c.value;
        EXPECT_EQ(b[1], c.b1) << c.value;
        EXPECT_EQ(qdb_get16(b), c.value);
    }
    // A negative zero still reads as 0, although encoding 0 gives 00 00.
    const unsigned char minus_zero[2] = {0x80, 0};
    EXPECT_EQ(qdb_get16(minus_zero), 0);

    unsigned char b[4] = {9, 9, 9, 9};
    // The magnitude has 15 bits, so -32768 is refused although a two's complement int16_t holds
    // it.
    EXPECT_EQ(qdb_encode16(b, -32768), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    EXPECT_EQ(b[0], 9); /* nothing written */
    EXPECT_EQ(qdb_encode16(b, 32768), -1);

    ASSERT_EQ(qdb_encode32(b, -70000), 0);
    // 70000 is 0x00011170; the sign bit turns the first byte into 80.
    const unsigned char want[4] = {0x80, 0x01, 0x11, 0x70};
    EXPECT_EQ(std::memcmp(b, want, 4), 0);
    // Cleared so that the next check cannot pass on the code left by the 16-bit refusals.
    qdb_set_error(0);
    EXPECT_EQ(qdb_encode32(b, INT32_MIN), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);

    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        int32_t v = static_cast<int32_t>(rng());
        if (v == INT32_MIN)
            continue;
        ASSERT_EQ(qdb_encode32(b, v), 0);
        ASSERT_EQ(qdb_get32(b), v);
        // The remainder keeps the sign of v and lies in -32767..32767, exactly the range that has
        // a 16-bit form.
        int32_t s = v % 32768;
        ASSERT_EQ(qdb_encode16(b, s), 0);
        ASSERT_EQ(qdb_get16(b), s);
    }
}

TEST_F(QdbCode, RealKnownBytes)
{
    // Bytes not listed are zero, and all ten are compared. 1.0 and -1.0 differ only in the top bit
    // of the first byte.
    struct Case {
        double value;
        unsigned char b[10];
    } cases[] = {
        {0.0, {0}},
        {1.0, {0x40, 0x00, 0x80}},
        {-1.0, {0xc0, 0x00, 0x80}},
        {0.75, {0x40, 0x00, 0x40}},
        {2.5, {0x40, 0x01, 0x20}},
    };
    for (const Case &c : cases) {
        unsigned char b[10];
        ASSERT_EQ(qdb_encode_real(b, c.value), 0);
        EXPECT_EQ(std::memcmp(b, c.b, 10), 0) << c.value;
        EXPECT_EQ(qdb_decode_real(b), c.value);
    }
}

TEST_F(QdbCode, RealsRoundTripExactly)
{
    std::mt19937_64 rng(11);
    unsigned char b[10];
    // Compares bit patterns, so the loss of a single bit shows; zeros pass by value, because -0.0
    // equals 0.0 while their bits differ. A failed ASSERT leaves only the lambda, so the loops go
    // on.
    auto check = [&](double v) {
        ASSERT_EQ(qdb_encode_real(b, v), 0) << v;
        double back = qdb_decode_real(b);
        ASSERT_EQ(std::memcmp(&back, &v, sizeof v) == 0 || (v == 0 && back == 0), true) << v << " " << back;
    };
    for (double v : {DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 1e-300, 123456.789, -0.1})
        check(v);
    for (int i = 0; i < 50000; ++i) {
        // Random bits reach the whole range of exponents. Infinities and NaNs are skipped here and
        // tested as refusals below.
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        check(v);
        // A float widened to double and stored must narrow to the same float again.
        float f = static_cast<float>(static_cast<int32_t>(bits)) / 7.0f;
        ASSERT_EQ(qdb_encode_real(b, f), 0);
        ASSERT_EQ(static_cast<float>(qdb_decode_real(b)), f);
    }
    /* No stored form: refused, nothing written. */
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        std::memset(b, 7, sizeof b);
        qdb_set_error(0);
        EXPECT_EQ(qdb_encode_real(b, v), -1);
        EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
        EXPECT_EQ(b[0], 7);
    }
}

TEST_F(QdbCode, RealOrderFollowsTheValues)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    unsigned char a[10], b[10];
    for (int i = 0; i < 5000; ++i) {
        double x = d(rng), y = d(rng);
        qdb_encode_real(a, x);
        qdb_encode_real(b, y);
        // The comparison has to return exactly -1, 0 or 1, not just the right sign.
        int want = x < y ? -1 : x > y ? 1 : 0;
        ASSERT_EQ(qdb_compare_real(a, b, 10), want);
    }
}

TEST_F(QdbCode, DatesRoundTripAndSortByTheirFields)
{
    std::mt19937 rng(5);
    unsigned char b[7];
    for (int i = 0; i < 20000; ++i) {
        // Second, minute, hour, day 1..31, month 0..11, then the year counted from 1900 in
        // -32767..32767. The last three fields stay 0 and are not compared.
        int32_t d[9] = {static_cast<int32_t>(rng() % 60), static_cast<int32_t>(rng() % 60),
                        static_cast<int32_t>(rng() % 24), static_cast<int32_t>(rng() % 31 + 1),
                        static_cast<int32_t>(rng() % 12), static_cast<int32_t>(rng() % 65535) - 32767};
        ASSERT_EQ(qdb_encode_date(b, d), 0);
        int32_t back[9] = {};
        qdb_decode_date(back, b);
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(back[k], d[k]) << k;
    }
    int32_t big[9] = {0, 0, 0, 1, 0, 32768};
    std::memset(b, 3, sizeof b);
    EXPECT_EQ(qdb_encode_date(b, big), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    EXPECT_EQ(b[0], 3);

    /* Years before 1900 are negative: their bytes alone would sort them
     * after every later year. */
    struct Pair {
        // The encoder is handed these arrays of six, so it may not read the three further fields
        // of a full date.
        int32_t a[6], b[6];
        int want;
    } pairs[] = {
        {{0, 0, 0, 1, 0, -1}, {0, 0, 0, 1, 0, 100}, -1},   /* 1899 < 2000 */
        {{0, 0, 0, 1, 0, -5}, {0, 0, 0, 1, 0, -1}, -1},    /* 1895 < 1899 */
        {{0, 0, 0, 2, 0, 5}, {0, 0, 0, 1, 1, 5}, -1},      /* month before day */
        {{59, 0, 0, 1, 0, 5}, {0, 1, 0, 1, 0, 5}, -1},     /* minute before second */
        {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, 0},
    };
    for (const Pair &p : pairs) {
        unsigned char x[7], y[7];
        ASSERT_EQ(qdb_encode_date(x, p.a), 0);
        ASSERT_EQ(qdb_encode_date(y, p.b), 0);
        EXPECT_EQ(qdb_compare_date(x, y, 7), p.want);
        EXPECT_EQ(qdb_compare_date(y, x, 7), -p.want);
    }
}

TEST_F(QdbCode, TextComparisonStopsAtTheFirstNul)
{
    // a and b differ only behind the NUL and so are equal; the 4 is an upper limit, not the length
    // of the text.
    const unsigned char a[4] = {'a', 'b', 0, 'x'}, b[4] = {'a', 'b', 0, 'y'}, c[4] = {'a', 'c', 0, 0};
    EXPECT_EQ(qdb_compare_text(a, b, 4), 0);
    EXPECT_LT(qdb_compare_text(a, c, 4), 0);
    EXPECT_GT(qdb_compare_text(c, a, 4), 0);
}

} // namespace
