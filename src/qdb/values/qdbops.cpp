/*
 * qdbops.cpp - comparison, three-valued logic and arithmetic on values.
 *
 * Integer arithmetic wraps at 32 bits (done unsigned); floating results that
 * overflow are out of range (error 29), so no value is ever non-finite.
 */
#include <cmath>
#include <cstring>

#include "qdbeval.h"

namespace {

// strcmp promises only the sign of its answer, while the tests below look for exactly -1 and 1.
int sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Compares instead of subtracting: 2000000000 minus -2000000000 would overflow 32 bits.
template <class T> int order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Goes from the year down to the second, and the first difference decides. Weekday, day of the
// year and the summer time flag are left out: a parsed date holds 0, 0 and -1 there, one made from
// seconds holds real values, and the two must still compare equal.
int compare_dates(const int32_t *a, const int32_t *b)
{
    static const int fields[] = {QDB_D_YEAR, QDB_D_MON, QDB_D_MDAY, QDB_D_HOUR, QDB_D_MIN, QDB_D_SEC};
    // A missing date sorts before a present one, and two missing ones are equal.
    if (!a || !b)
        return order(a != nullptr, b != nullptr);
    for (int f : fields)
        if (int c = order(a[f], b[f]))
            return c;
    return 0;
}

// -2 must be caught before the test runs, or it would pass the c != 1 of qdb_le and the c != -1 of
// qdb_ge as TRUE.
int truth(int c, bool (*test)(int))
{
    return c == -2 ? QDB_UNKNOWN : (test(c) ? QDB_TRUE : QDB_FALSE);
}

} // namespace

int qdb_compare(const QDB_VALUE *a, const QDB_VALUE *b)
{
    if (qdb_value_is_null(a) || qdb_value_is_null(b))
        return -2;
    if (a->type != b->type) {
        qdb_set_error(QDB_ERR_TYPE_MISMATCH);
        return -2;
    }
    switch (a->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER:
        return order(a->data.i, b->data.i);
    case QDB_T_FLOAT:
        return order(a->data.f, b->data.f);
    case QDB_T_DOUBLE:
        return order(a->data.d, b->data.d);
    case QDB_T_DATETIME:
        return compare_dates(a->data.date, b->data.date);
    case QDB_T_CHAR:
        // Texts compare byte by byte, and a missing one counts as empty.
        return sign(std::strcmp(a->data.s ? a->data.s : "", b->data.s ? b->data.s : ""));
    default:
        return 0;
    }
}

int qdb_eq(const QDB_VALUE *a, const QDB_VALUE *b) { return truth(qdb_compare(a, b), [](int c) { return c == 0; }); }
int qdb_ne(const QDB_VALUE *a, const QDB_VALUE *b) { return truth(qdb_compare(a, b), [](int c) { return c != 0; }); }
int qdb_lt(const QDB_VALUE *a, const QDB_VALUE *b) { return truth(qdb_compare(a, b), [](int c) { return c == -1; }); }
int qdb_gt(const QDB_VALUE *a, const QDB_VALUE *b) { return truth(qdb_compare(a, b), [](int c) { return c == 1; }); }
int qdb_le(const QDB_VALUE *a, const QDB_VALUE *b) { return truth(qdb_compare(a, b), [](int c) { return c != 1; }); }
int qdb_ge(const QDB_VALUE *a, const QDB_VALUE *b) { return truth(qdb_compare(a, b), [](int c) { return c != -1; }); }

// Both bounds belong to the range: 5 between 5 and 9 gives lo 0 and hi -1, so TRUE. Bounds in the
// wrong order are not swapped: 5 between 9 and 1 gives lo -1, so FALSE.
int qdb_between(const QDB_VALUE *x, const QDB_VALUE *low, const QDB_VALUE *high)
{
    int lo = qdb_compare(x, low);
    int hi = qdb_compare(x, high);
    if (lo == -2 || hi == -2)
        return QDB_UNKNOWN;
    return lo != -1 && hi != 1 ? QDB_TRUE : QDB_FALSE;
}

// The one test that turns NULL into TRUE. A value that was never set is neither NULL nor present
// and gives UNKNOWN.
int qdb_is_null_eval(const QDB_VALUE *a)
{
    if (!a || a->type == QDB_T_NULL)
        return QDB_TRUE;
    if (a->type == QDB_T_NOVALUE || a->type == QDB_T_NONE)
        return QDB_UNKNOWN;
    return QDB_FALSE;
}

// FALSE wins even against UNKNOWN; TRUE needs both sides.
int qdb_and(int a, int b)
{
    if (a == QDB_FALSE || b == QDB_FALSE)
        return QDB_FALSE;
    return a == QDB_TRUE && b == QDB_TRUE ? QDB_TRUE : QDB_UNKNOWN;
}

// The mirror of qdb_and: TRUE wins even against UNKNOWN, and FALSE needs both sides.
int qdb_or(int a, int b)
{
    if (a == QDB_TRUE || b == QDB_TRUE)
        return QDB_TRUE;
    return a == QDB_FALSE && b == QDB_FALSE ? QDB_FALSE : QDB_UNKNOWN;
}

int qdb_not(int a)
{
    if (a == QDB_TRUE)
        return QDB_FALSE;
    return a == QDB_FALSE ? QDB_TRUE : QDB_UNKNOWN;
}

namespace {

enum Arith { ADD, SUB, MUL, DIV };

// 2147483647 + 1 is 2147483648 unsigned and comes back as -2147483648. In signed arithmetic the
// overflow would be undefined.
int32_t wrap(uint32_t u) { return static_cast<int32_t>(u); }

/* Stores a floating result, refusing one that overflowed. */
template <class T> int finite_result(T r, QDB_VALUE *out, int type)
{
    if (!std::isfinite(r)) {
        qdb_value_set_null(out);
        qdb_set_error(QDB_ERR_SMALLINT_RANGE);
        return qdb_error();
    }
    out->type = type;
    out->length = qdb_type_length(type);
    out->data = {};
    // T is float or double, and its size picks the member that fits the type stored above.
    if constexpr (sizeof(T) == sizeof(float))
        out->data.f = r;
    else
        out->data.d = r;
    return 0;
}

// A zero divisor does not get here; arith answers NULL for it first.
template <class T> T floating(Arith op, T a, T b)
{
    switch (op) {
    case ADD:
        return a + b;
    case SUB:
        return a - b;
    case MUL:
        return a * b;
    default:
        return a / b;
    }
}

// The operands must already share a type; eval_operator sees to that by converting them. A result
// that is NULL because of a NULL operand or a zero divisor is no error and answers 0.
int arith(Arith op, const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out)
{
    if (qdb_value_is_null(a) || qdb_value_is_null(b)) {
        qdb_value_set_null(out);
        return 0;
    }
    if (a->type != b->type) {
        qdb_value_set_null(out);
        qdb_set_error(QDB_ERR_TYPE_MISMATCH);
        return qdb_error();
    }
    switch (a->type) {
    case QDB_T_SMALLINT:
    case QDB_T_INTEGER: {
        // Unsigned copies for the wrapping operations; the ordinary quotient is taken from the
        // signed values, so -7 / 2 gives -3.
        uint32_t x = static_cast<uint32_t>(a->data.i), y = static_cast<uint32_t>(b->data.i);
        int32_t r;
        switch (op) {
        case ADD:
            r = wrap(x + y);
            break;
        case SUB:
            r = wrap(x - y);
            break;
        case MUL:
            r = wrap(x * y);
            break;
        default:
            if (b->data.i == 0) {
                qdb_value_set_null(out);
                return 0;
            }
            /* the one quotient that does not fit wraps like the rest */
            r = b->data.i == -1 ? wrap(0u - x) : a->data.i / b->data.i;
        }
        out->type = a->type;
        out->length = 4;
        out->data = {};
        out->data.i = r;
        return 0;
    }
    case QDB_T_FLOAT:
        // Tested before dividing, because the infinite quotient would otherwise end as a range
        // error instead of NULL.
        if (op == DIV && b->data.f == 0) {
            qdb_value_set_null(out);
            return 0;
        }
        return finite_result(floating(op, a->data.f, b->data.f), out, QDB_T_FLOAT);
    case QDB_T_DOUBLE:
        if (op == DIV && b->data.d == 0) {
            qdb_value_set_null(out);
            return 0;
        }
        return finite_result(floating(op, a->data.d, b->data.d), out, QDB_T_DOUBLE);
    default:
        qdb_value_set_null(out);
        return 0;
    }
}

} // namespace

int qdb_add(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out) { return arith(ADD, a, b, out); }
int qdb_sub(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out) { return arith(SUB, a, b, out); }
int qdb_mul(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out) { return arith(MUL, a, b, out); }
int qdb_div(const QDB_VALUE *a, const QDB_VALUE *b, QDB_VALUE *out) { return arith(DIV, a, b, out); }

int qdb_plus(const QDB_VALUE *a, QDB_VALUE *out)
{
    // Relies on the numeric type codes lying together from SMALLINT to DOUBLE; anything else gives
    // NULL without an error.
    if (qdb_value_is_null(a) || a->type < QDB_T_SMALLINT || a->type > QDB_T_DOUBLE) {
        qdb_value_set_null(out);
        return 0;
    }
    *out = *a;
    return 0;
}

int qdb_minus(const QDB_VALUE *a, QDB_VALUE *out)
{
    if (qdb_value_is_null(a) || a->type < QDB_T_SMALLINT || a->type > QDB_T_DOUBLE) {
        qdb_value_set_null(out);
        return 0;
    }
    *out = *a;
    // Type and length came with the copy, so only the number changes. -2147483648 has no positive
    // counterpart in 32 bits and stays as it is.
    if (a->type == QDB_T_FLOAT)
        out->data.f = -a->data.f;
    else if (a->type == QDB_T_DOUBLE)
        out->data.d = -a->data.d;
    else
        out->data.i = wrap(0u - static_cast<uint32_t>(a->data.i));
    return 0;
}
