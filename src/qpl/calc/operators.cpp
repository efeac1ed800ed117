/*
 * operators.cpp - the operand type classes, the type matching of two
 * operands, and the arithmetic, comparison, logic, bit, power, string,
 * prefix, indirection and list operators.
 */
#include <cmath>
#include <cstring>

#include "calcint.h"

namespace {
constexpr uint32_t CLASS_ORDERED = QV_REAL | QV_STRING | QV_INT; /* 26 */
constexpr uint32_t CLASS_ANY = QV_BASIC;                         /* 31 */
constexpr double WHOLE_EXPONENT_MAX = 2147483647.001;

bool is_text(const CALC_OPERAND &op) { return op.value.type & QV_TEXT; }
uint32_t basic(const CALC_OPERAND &op) { return op.value.type & QV_BASIC; }

int to_string_type(CALC_CTX &ctx, CALC_OPERAND &op) { return calc_value_coerce(ctx, op, QV_STRING); }

// Brings two operands to one common type, in place. Plain text adapts to the other side, a typed
// string matches only text or another string, and mixed numbers become real, or boolean if either
// is boolean. Returns 0 when the types agree and nonzero after an error.
int calc_type_match(CALC_CTX &ctx, CALC_OPERAND &a, CALC_OPERAND &b)
{
    if (calc_value_coerce(ctx, a, QV_BASIC) || calc_value_coerce(ctx, b, QV_BASIC))
        return -1;
    if (!basic(a) || !basic(b))
        return calc_fail(ctx, SM_SYNTAX, a.position);
    if (basic(a) == basic(b) && !is_text(a))
        return 0;
    bool check = ctx.mode & CM_CHECK;
    if (is_text(a) != is_text(b)) {
        CALC_OPERAND &text = is_text(a) ? a : b;
        CALC_OPERAND &other = is_text(a) ? b : a;
        switch (basic(other)) {
        case QV_STRING:
            return calc_value_coerce(ctx, text, QV_STRING);
        case QV_REAL:
            return calc_value_coerce(ctx, text, QV_REAL);
        case QV_BOOL:
            return calc_value_coerce(ctx, text, QV_BOOL);
        default:
            if (calc_value_coerce(ctx, text, QV_NUMBER))
                return -1;
            // The text may turn out to be fractional: "2.5" against the integer 2 makes both real,
            // while "3" leaves both integers.
            if (basic(text) == QV_REAL)
                return calc_value_coerce(ctx, other, QV_REAL);
            return 0;
        }
    }
    // Two texts compare as numbers only if both are numbers. "10" and "9" become integers, so 10
    // is the greater, though as strings "10" would sort first. "1.5" and "2" become real, and "10"
    // and "x" become strings. A check run takes them as strings without looking at the contents.
    if (is_text(a)) {
        int ka = check ? static_cast<int>(QV_STRING) : calc_number_kind(a.value.v.text, a.value.amount);
        int kb = check ? static_cast<int>(QV_STRING) : calc_number_kind(b.value.v.text, b.value.amount);
        uint32_t to = (ka == QV_TEXT || kb == QV_TEXT || check) ? QV_STRING
                      : (ka == QV_REAL || kb == QV_REAL)        ? QV_REAL
                                                                : QV_INT;
        return (calc_value_coerce(ctx, a, to) || calc_value_coerce(ctx, b, to)) ? -1 : 0;
    }
    if (basic(a) == QV_STRING || basic(b) == QV_STRING)
        return calc_fail(ctx, SM_MISMATCH, b.position);
    // Equal types have returned above, so an integer and a real are what is left for QV_REAL.
    uint32_t to = (basic(a) == QV_BOOL || basic(b) == QV_BOOL) ? QV_BOOL : QV_REAL;
    return (calc_value_coerce(ctx, a, to) || calc_value_coerce(ctx, b, to)) ? -1 : 0;
}


// The type that calc_binary_operands asks for. Arithmetic is done in reals even for integers, so 7
// / 2 gives 3.5. The two comparison classes are sets of allowed types rather than a target;
// ordering leaves out booleans, equality does not.
uint32_t class_of(int row)
{
    switch (row) {
    case R_LOR:
    case R_LAND:
        return QV_BOOL;
    case R_BOR:
    case R_BAND:
        return QV_INT;
    case R_EQ:
    case R_EQ2:
    case R_NE:
        return CLASS_ANY;
    case R_LT:
    case R_LE:
    case R_GT:
    case R_GE:
        return CLASS_ORDERED;
    case R_CAT:
    case R_JUXT_CAT:
        return QV_STRING;
    default:
        return QV_REAL;
    }
}

/* compare's answer for two reals of which one is a NaN. */
constexpr int UNORDERED = 0x7fffffff;

/* Less than 0, 0, greater than 0, or UNORDERED. */
int compare(const CALC_OPERAND &a, const CALC_OPERAND &b)
{
    switch (basic(a)) {
    case QV_STRING:
        return std::strcmp(a.value.v.text ? a.value.v.text : "", b.value.v.text ? b.value.v.text : "");
    case QV_REAL: {
        double x = a.value.v.real, y = b.value.v.real;
        return x < y ? -1 : x > y ? 1 : x == y ? 0 : UNORDERED;
    }
    default:
        // Compared rather than subtracted, since the difference of two distant integers could
        // overflow.
        return a.value.v.integer < b.value.v.integer ? -1 : a.value.v.integer > b.value.v.integer ? 1 : 0;
    }
}

int concatenate(CALC_CTX &ctx, CALC_OPERAND &a, CALC_OPERAND &b, CALC_OPERAND &result)
{
    const char *left = a.value.v.text ? a.value.v.text : "";
    const char *right = b.value.v.text ? b.value.v.text : "";
    size_t nl = std::strlen(left), nr = std::strlen(right);
    char *buffer = qpl_value_reserve(&result.value, static_cast<int>(nl + nr + 1));
    if (!buffer)
        return calc_fail(ctx, SM_MALLOC, result.position);
    std::memcpy(buffer, left, nl);
    // The count nr + 1 brings the terminator along with the right part.
    std::memcpy(buffer + nl, right, nr + 1);
    result.value.type = QV_STRING;
    return 0;
}
} // namespace

// Whole exponents are computed by repeated squaring, others by std::pow. For 2 to the 10th, b runs
// through 2, 4, 16 and 256, and the set bits of 10 pick 4 and 256, giving 1024. A negative
// exponent inverts the base first: 2 to the -3rd multiplies up 0.5 to 0.125.
double calc_power(double base, double exponent)
{
    if (exponent == 0.0)
        return 1.0;
    // Returning here keeps a zero base from being inverted below. apply_binary refuses zero with
    // an exponent of 0 or less before it calls this.
    if (base == 0.0)
        return 0.0;
    if (exponent == std::floor(exponent) && std::fabs(exponent) <= WHOLE_EXPONENT_MAX) {
        double b = exponent < 0 ? 1.0 / base : base;
        uint64_t n = static_cast<uint64_t>(std::fabs(exponent));
        double result = 1.0;
        while (n) {
            if (n & 1)
                result *= b;
            b *= b;
            n >>= 1;
        }
        return result;
    }
    return std::pow(base, exponent);
}

// Pops both operands, converts them and pushes a fresh operand for the result. The popped pair
// then belongs to the caller, which must free it on failure too.
int calc_binary_operands(CALC_CTX &ctx, CALC_OPERAND *&left, CALC_OPERAND *&right, uint32_t type_class)
{
    // The right operand was pushed last, so it comes off first.
    right = calc_operand_pop(ctx);
    left = calc_operand_pop(ctx);
    if (!left || !right)
        return calc_fail(ctx, SM_ORAND, right ? right->position : nullptr);
    int rc;
    if (type_class == CLASS_ORDERED || type_class == CLASS_ANY) {
        rc = calc_type_match(ctx, *left, *right);
        if (!rc && !(basic(*left) & type_class))
            rc = calc_fail(ctx, SM_MISMATCH, right->position);
    } else {
        rc = calc_value_coerce(ctx, *left, type_class);
        if (!rc)
            rc = calc_value_coerce(ctx, *right, type_class);
    }
    CALC_OPERAND *result = calc_operand_push(ctx, left->position);
    if (!result)
        return -1;
    // A type failure still leaves one result operand, marked empty, in place of the two that were
    // popped.
    result->value.type = rc ? QV_EMPTY : basic(*left);
    return rc ? -1 : 0;
}

int apply_nothing(CALC_CTX &, int, const char *) { return 0; }

// Runs one two-operand operator. In a check run the operands are still converted, so type errors
// show up, but most operators store a fixed value of the right type instead of computing one;
// division by zero and bad powers are therefore not reported there.
int apply_binary(CALC_CTX &ctx, int row, const char *position)
{
    CALC_OPERAND *a = nullptr, *b = nullptr;
    int rc = calc_binary_operands(ctx, a, b, class_of(row));
    CALC_OPERAND *result = ctx.top;
    if (!rc && result) {
        bool check = ctx.mode & CM_CHECK;
        QPL_VALUE &v = result->value;
        switch (row) {
        case R_ADD:
            value_set_real(v, a->value.v.real + b->value.v.real);
            break;
        case R_SUB:
            value_set_real(v, a->value.v.real - b->value.v.real);
            break;
        case R_MUL:
            value_set_real(v, a->value.v.real * b->value.v.real);
            break;
        case R_DIV:
            if (!check && b->value.v.real == 0.0) {
                rc = calc_fail(ctx, SM_DZERO, position);
                break;
            }
            value_set_real(v, check ? 1.0 : a->value.v.real / b->value.v.real);
            break;
        case R_POW: {
            double base = a->value.v.real, exponent = b->value.v.real;
            bool whole = exponent == std::floor(exponent);
            // A negative base needs a whole exponent, and a zero base needs a positive one: -8 to
            // the power 0.5 and 0 to the power 0 both fail.
            if (!check && ((base < 0 && !whole) || (base == 0.0 && exponent <= 0))) {
                rc = calc_fail(ctx, SM_EXPONENT, position);
                break;
            }
            value_set_real(v, check ? 1.0 : calc_power(base, exponent));
            break;
        }
        case R_CAT:
        case R_JUXT_CAT:
            if (check) {
                value_set_text(v, "", 0, QV_STRING);
                break;
            }
            // If one side is empty the other's buffer is swapped into the result, which saves a
            // copy. The operand receives the result's old value in exchange, so the frees at the
            // end do not touch the string.
            if (!*(a->value.v.text ? a->value.v.text : "")) {
                std::swap(result->value, b->value);
            } else if (!*(b->value.v.text ? b->value.v.text : "")) {
                std::swap(result->value, a->value);
            } else {
                rc = concatenate(ctx, *a, *b, *result);
            }
            break;
        case R_EQ:
        case R_EQ2:
            value_set_int(v, check ? 1 : compare(*a, *b) == 0, QV_BOOL);
            break;
        case R_NE:
            value_set_int(v, check ? 1 : compare(*a, *b) != 0, QV_BOOL);
            break;
        case R_LT:
            value_set_int(v, check ? 1 : compare(*a, *b) < 0, QV_BOOL);
            break;
        case R_LE:
            value_set_int(v, check ? 1 : compare(*a, *b) <= 0, QV_BOOL);
            break;
        case R_GT: {
            int c = check ? 1 : compare(*a, *b);
            // UNORDERED is a positive number, so "greater" has to exclude it by name. The tests
            // for less and equal reject it anyway, and "not equal" is true for a NaN.
            value_set_int(v, c > 0 && c != UNORDERED, QV_BOOL);
            break;
        }
        case R_GE: {
            int c = check ? 1 : compare(*a, *b);
            value_set_int(v, c >= 0 && c != UNORDERED, QV_BOOL);
            break;
        }
        case R_LOR:
            // Both sides have been evaluated by now, so nothing is short-circuited.
            value_set_int(v, a->value.v.integer || b->value.v.integer, QV_BOOL);
            break;
        case R_LAND:
            value_set_int(v, a->value.v.integer && b->value.v.integer, QV_BOOL);
            break;
        case R_BOR:
            value_set_int(v, a->value.v.integer | b->value.v.integer);
            break;
        case R_BAND:
            value_set_int(v, a->value.v.integer & b->value.v.integer);
            break;
        default:
            rc = calc_fail(ctx, SM_SYNTAX, position);
        }
    }
    calc_operand_free(a);
    calc_operand_free(b);
    return rc;
}

// Changes the top operand in place instead of popping it. Plus converts to real just as minus
// does, and both mark the operand as signed.
int apply_prefix(CALC_CTX &ctx, int row, const char *position)
{
    CALC_OPERAND *op = ctx.top;
    if (!op)
        return calc_fail(ctx, SM_ORAND, position);
    switch (row) {
    case R_NOT:
        if (calc_value_coerce(ctx, *op, QV_BOOL))
            return -1;
        op->value.v.integer = !op->value.v.integer;
        break;
    case R_BNOT:
        if (calc_value_coerce(ctx, *op, QV_INT))
            return -1;
        op->value.v.integer = static_cast<int32_t>(~static_cast<uint32_t>(op->value.v.integer));
        break;
    default:
        if (calc_value_coerce(ctx, *op, QV_REAL))
            return -1;
        if (row == R_MINUS)
            op->value.v.real = -op->value.v.real;
        op->is_signed = true;
        break;
    }
    // Later errors about this operand now point to the prefix operator.
    op->position = position;
    return 0;
}

// Evaluates the operand's string as an expression of its own and puts the result in its place. The
// inner context has separate stacks, so an error inside leaves the outer ones intact; its code is
// then reported at the position of this operator.
int apply_indirect(CALC_CTX &ctx, int, const char *position)
{
    CALC_OPERAND *op = ctx.top;
    if (!op)
        return calc_fail(ctx, SM_ORAND, position);
    if (to_string_type(ctx, *op))
        return -1;
    // The string's contents matter only in a real run, so a check stops once the operand has
    // converted to a string.
    if (ctx.mode & CM_CHECK)
        return 0;
    CALC_CTX inner;
    const char *text = op->value.v.text ? op->value.v.text : "";
    calc_ctx_init(inner, 0, 0, CM_VALUE, OF_ENDS_EXPR, nullptr, text);
    const char *end = calc_parse_expr(inner, text);
    if (!inner.error) {
        while (*end == ' ' || *end == '\t')
            ++end;
        // The whole string has to be one expression; only trailing blanks and tabs may follow it.
        if (*end)
            return calc_fail(ctx, SM_OUTRANGE, position);
    }
    QPL_VALUE result{};
    int rc = inner.error ? inner.error : calc_ctx_result(inner, &result);
    // The values 0 and 1 are the truth of a good result, so only a larger one counts as an error
    // here.
    if (rc > 1 || inner.error) {
        calc_value_free(&result);
        return calc_fail(ctx, inner.error ? inner.error : rc, position);
    }
    // The inner parse reads from this string, so it is freed only after the result has been taken.
    calc_value_free(&op->value);
    op->value = result;
    op->position = position;
    return 0;
}

// Joins two list items into one operand with a chain of next_arg links. For a, b, c with a count
// of 1 each, the first comma gives a a count of 2 and the second a count of 3, with c linked
// behind b. A list is accepted only inside a group, call, substring or builtin.
int apply_list(CALC_CTX &ctx, int, const char *position)
{
    int below = calc_op_below(ctx);
    if (below != R_GROUP && below != R_CALL && below != R_SUBSTR && below != R_BUILTIN)
        return calc_fail(ctx, SM_SYNTAX, position);
    CALC_OPERAND *right = calc_operand_pop(ctx);
    CALC_OPERAND *left = ctx.top;
    if (!left || !right) {
        // The right operand is already off the stack, so the context's destructor would no longer
        // reach it.
        calc_operand_free(right);
        return calc_fail(ctx, SM_ORAND, position);
    }
    // The left side may already be a chain, and linking at its head would lose the items behind
    // it.
    CALC_OPERAND *tail = left;
    while (tail->next_arg)
        tail = tail->next_arg;
    tail->next_arg = right;
    left->count += right->count;
    return 0;
}
