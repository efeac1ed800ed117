/*
 * qdbcode.h - how numbers, reals and dates are stored in database files,
 * journals and sort files: big-endian sign-and-magnitude integers, the
 * 10-byte real and the 7-byte date.
 */
#ifndef KORV_QDBCODE_H
#define KORV_QDBCODE_H

#include <cstdint>

enum { QDB_REAL_SIZE = 10, QDB_DATE_STORED = 7 };

/* Header and page fields: written without a range check (the magnitude is
 * cut to its 15 or 31 bits). -0 reads as 0. */
void qdb_put16(unsigned char *p, int32_t value);
void qdb_put32(unsigned char *p, int64_t value);

inline int32_t qdb_get16(const unsigned char *p)
{
    int32_t magnitude = ((p[0] & 0x7f) << 8) | p[1];
    return (p[0] & 0x80) ? -magnitude : magnitude;
}

inline int32_t qdb_get32(const unsigned char *p)
{
    int32_t magnitude = static_cast<int32_t>((static_cast<uint32_t>(p[0] & 0x7f) << 24) |
                                             (static_cast<uint32_t>(p[1]) << 16) |
                                             (static_cast<uint32_t>(p[2]) << 8) | p[3]);
    return (p[0] & 0x80) ? -magnitude : magnitude;
}

/* Column values: 0, or error 29 when the value has no stored form
 * (-32768 and beyond for 16 bits, -2147483648 for 32 bits, a real that is
 * not finite, a year outside -32767..32767). Nothing is written then. */
int qdb_encode16(unsigned char *p, int32_t value);
int qdb_encode32(unsigned char *p, int32_t value);
int qdb_encode_real(unsigned char *p, double value);
double qdb_decode_real(const unsigned char *p);
/* Dates: nine 32-bit fields (second, minute, hour, day, month 0-11, years
 * since 1900, ...); only the first six are stored. */
int qdb_encode_date(unsigned char *p, const int32_t *date);
void qdb_decode_date(int32_t *date, const unsigned char *p);

/* Comparisons of stored values by type, for sort keys: <0, 0, >0. */
int qdb_compare_int16(const unsigned char *a, const unsigned char *b, int width);
int qdb_compare_int32(const unsigned char *a, const unsigned char *b, int width);
int qdb_compare_real(const unsigned char *a, const unsigned char *b, int width);
int qdb_compare_date(const unsigned char *a, const unsigned char *b, int width);
int qdb_compare_text(const unsigned char *a, const unsigned char *b, int width);

#endif
