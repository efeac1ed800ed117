/*
 * qdbcode.cpp - stored forms of numbers, reals and dates, and their
 * comparisons.
 */
#include "qdbcode.h"

#include <cmath>

#include "qdbstate.h"

// The sign goes in the top bit of the first byte and the magnitude follows, high byte first: -300
// has magnitude 0x012C and is stored as 81 2C.
void qdb_put16(unsigned char *p, int32_t value)
{
    // Negating in unsigned arithmetic keeps the lowest int32 defined, where a signed negation
    // would overflow.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    p[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | ((magnitude >> 8) & 0x7f));
    p[1] = static_cast<unsigned char>(magnitude & 0xff);
}

void qdb_put32(unsigned char *p, int64_t value)
{
    uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    p[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | ((magnitude >> 24) & 0x7f));
    p[1] = static_cast<unsigned char>((magnitude >> 16) & 0xff);
    p[2] = static_cast<unsigned char>((magnitude >> 8) & 0xff);
    p[3] = static_cast<unsigned char>(magnitude & 0xff);
}

int qdb_encode16(unsigned char *p, int32_t value)
{
    if (value < -32767 || value > 32767) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return -1;
    }
    qdb_put16(p, value);
    return 0;
}

int qdb_encode32(unsigned char *p, int32_t value)
{
    // The magnitude of INT32_MIN needs bit 31, which holds the sign, so qdb_put32 would cut it to
    // zero and lose the value.
    if (value == INT32_MIN) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return -1;
    }
    qdb_put32(p, value);
    return 0;
}

int qdb_encode_real(unsigned char *p, double value)
{
    if (!std::isfinite(value)) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return -1;
    }
    // Zero has no leading one bit to normalise, so it is stored as ten zero bytes, the pattern
    // that qdb_decode_real tests for first.
    for (int i = 0; i < QDB_REAL_SIZE; ++i)
        p[i] = 0;
    if (value == 0)
        return 0;
    int e = 0;
    double m = std::frexp(std::fabs(value), &e); /* 0.5 <= m < 1 */
    // The exponent gets a bias of 32768 and is spread over three bytes: seven bits beside the
    // sign, eight in p[1], the lowest on top of p[2]. For 1.0, m is 0.5 and e is 1, so biased is
    // 32769 and the bytes are 40 00 80, then zeros.
    uint32_t biased = static_cast<uint32_t>(e + 32768);
    p[0] = static_cast<unsigned char>((value < 0 ? 0x80 : 0) | ((biased >> 9) & 0x7f));
    p[1] = static_cast<unsigned char>((biased >> 1) & 0xff);
    // The leading one is implied, which leaves 63 fraction bits, seven in p[2] and 56 after it.
    // That is more than a double carries, so nothing is rounded.
    double fraction = m * 2 - 1; /* the bits after the leading one */
    fraction *= 128;
    int top = static_cast<int>(fraction);
    fraction -= top;
    p[2] = static_cast<unsigned char>(((biased & 1) << 7) | (top & 0x7f));
    for (int i = 3; i < QDB_REAL_SIZE; ++i) {
        fraction *= 256;
        int b = static_cast<int>(fraction);
        if (b > 255)
            b = 255;
        fraction -= b;
        p[i] = static_cast<unsigned char>(b);
    }
    return 0;
}

double qdb_decode_real(const unsigned char *p)
{
    bool zero = true;
    for (int i = 0; i < QDB_REAL_SIZE; ++i)
        if (p[i])
            zero = false;
    if (zero)
        return 0;
    double fraction = 0;
    // Running from the last byte back to p[3] divides the lowest bytes most often, giving each its
    // weight; the implied one then returns as 0x80 over p[2].
    for (int i = QDB_REAL_SIZE - 1; i >= 3; --i)
        fraction = (fraction + p[i]) / 256;
    double m = (fraction + (0x80 | (p[2] & 0x7f))) / 256;
    int biased = (p[0] & 0x7f) * 512 + p[1] * 2 + (p[2] >> 7);
    double value = std::ldexp(m, biased - 32768);
    return (p[0] & 0x80) ? -value : value;
}

int qdb_encode_date(unsigned char *p, const int32_t *date)
{
    if (date[5] < -32767 || date[5] > 32767) {
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return -1;
    }
    qdb_put16(p, date[5]);
    // The month is stored as 1-12, and qdb_decode_date takes the one off again.
    p[2] = static_cast<unsigned char>(date[4] + 1);
    p[3] = static_cast<unsigned char>(date[3]);
    p[4] = static_cast<unsigned char>(date[2]);
    p[5] = static_cast<unsigned char>(date[1]);
    p[6] = static_cast<unsigned char>(date[0]);
    return 0;
}

void qdb_decode_date(int32_t *date, const unsigned char *p)
{
    date[5] = qdb_get16(p);
    date[4] = p[2] - 1;
    date[3] = p[3];
    date[2] = p[4];
    date[1] = p[5];
    date[0] = p[6];
}

namespace {
// Comparing instead of subtracting cannot overflow for values far apart.
template <class T> int three_way(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }
} // namespace

int qdb_compare_int16(const unsigned char *a, const unsigned char *b, int)
{
    // Values are decoded first because the sign bit would make raw negative bytes sort above
    // positive ones.
    return three_way(qdb_get16(a), qdb_get16(b));
}

int qdb_compare_int32(const unsigned char *a, const unsigned char *b, int)
{
    return three_way(qdb_get32(a), qdb_get32(b));
}

int qdb_compare_real(const unsigned char *a, const unsigned char *b, int)
{
    return three_way(qdb_decode_real(a), qdb_decode_real(b));
}

/* The year is signed: raw bytes would put 1899 after 2000. */
int qdb_compare_date(const unsigned char *a, const unsigned char *b, int)
{
    // The year decides first; the later bytes run from month down to second, so the first
    // difference settles the order.
    int c = three_way(qdb_get16(a), qdb_get16(b));
    for (int i = 2; c == 0 && i < QDB_DATE_STORED; ++i)
        c = three_way(a[i], b[i]);
    return c;
}

int qdb_compare_text(const unsigned char *a, const unsigned char *b, int width)
{
    for (int i = 0; i < width; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        // Both texts end here, so leftover bytes after the NUL do not count. A text that is a
        // prefix of the other sorts first.
        if (a[i] == 0)
            break;
    }
    return 0;
}
