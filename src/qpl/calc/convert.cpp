/*
 * convert.cpp - numbers in texts and the conversions between value types:
 * how a text is classified, read as a number, and how every type becomes
 * the one an operator or caller wants.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "calcint.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/options.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/props/request.h"

namespace {
// Reads numbers out of texts and turns operand values into the type that an operator or caller
// asks for. calc_value_coerce is the centre: it has calc_operand_read replace a reference by its
// text, returns at once if the type already fits, and otherwise converts in place. Texts go
// through text_number, which decides between integer, real and no number; a text with an amount
// edit is normalised first by text_to_number. In check mode no data is read, and placeholder
// values carry just the types. Failures are reported through calc_fail at the operand's position.
constexpr int TEXT_MAX = 256;
constexpr int SIGNIFICANT_MAX = 9;
constexpr int CURRED = 47;
constexpr double INT_LIMIT_WHOLE = 2147483647.01;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

/* A decimal number of digits, an optional decimal character and digits,
   read as a double without regard to the process locale. */
double read_double(const char *begin, const char *end)
{
    // from_chars accepts only "." as the decimal character, so the number is copied and its own
    // character replaced. At most 255 characters are used.
    char buffer[TEXT_MAX];
    size_t n = 0;
    for (const char *p = begin; p < end && n < sizeof buffer - 1; ++p)
        buffer[n++] = calc_is_decimal_char(static_cast<unsigned char>(*p)) ? '.' : *p;
    buffer[n] = 0;
    double d = 0;
    // from_chars doesn't accept a leading plus sign, so it is skipped.
    const char *start = buffer;
    if (*start == '+')
        ++start;
    std::from_chars(start, buffer + n, d);
    return d;
}

/* Classifies and reads the number of a text: QV_INT, QV_REAL, or 0. */
uint32_t text_number(const char *text, int32_t *integer, double *real)
{
    const char *p = skip_blanks(text);
    if (!*p)
        return 0;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        // Blanks may stand between sign and digits, so "- 5" is read as -5.
        p = skip_blanks(p + 1);
    }
    const char *digits = p;
    // A prefix marks a hexadecimal or binary number. A leading 0 before another digit goes this
    // way only with OCTAL_SUPPORT set to 1; otherwise "012" is the decimal 12.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X' || p[1] == 'b' || p[1] == 'B' ||
                        (is_digit(p[1]) && option_value(OCTAL_SUPPORT) == 1))) {
        int base = 10;
        const char *q = p;
        int32_t n = parse_integer_auto(&q, &base);
        // If the cursor stops right after "0x" or "0b", there are no digits. Base 8 is exempt,
        // because "07" is complete after two characters.
        if (q == p + 2 && base != 8)
            return 0;
        if (*skip_blanks(q))
            return 0;
        // The sign is applied in uint32_t, where negation wraps. The real takes the unsigned
        // reading: for n = -1 the integer is -1 but the real is 4294967295.
        uint32_t u = static_cast<uint32_t>(n);
        *integer = static_cast<int32_t>(negative ? 0u - u : u);
        *real = negative ? -static_cast<double>(u) : static_cast<double>(u);
        return QV_INT;
    }
    // Leading zeros don't count as significant, so "000123456789" has 9 digits and remains an
    // integer.
    while (*p == '0')
        ++p;
    const char *significant = p;
    while (is_digit(*p))
        ++p;
    int count = static_cast<int>(p - significant);
    bool any_digit = p > digits;
    bool is_real = false;
    const char *end = p;
    if (calc_is_decimal_char(static_cast<unsigned char>(*p))) {
        const char *q = p + 1;
        // Zeros alone after the decimal character don't make a real: "1.00" is the integer 1,
        // while "1.05" and "1.50" are reals.
        while (*q == '0')
            ++q;
        if (is_digit(*q)) {
            is_real = true;
            while (is_digit(*q))
                ++q;
        }
        // A decimal character with no digit on either side is not a number, but ".0" is and gives
        // 0.
        if (!any_digit && q == p + 1)
            return 0;
        any_digit = any_digit || q > p + 1;
        end = q;
    }
    if (!any_digit || *skip_blanks(end))
        return 0;
    // Nine digits fit an int32_t in any case (999999999), ten may not. Longer numbers therefore
    // become reals, and the integer loop below can't overflow.
    if (count > SIGNIFICANT_MAX)
        is_real = true;
    double d = read_double(digits, end);
    *real = negative ? -d : d;
    if (is_real)
        return QV_REAL;
    uint32_t u = 0;
    for (const char *q = significant; q < significant + count; ++q)
        u = u * 10u + static_cast<uint32_t>(*q - '0');
    *integer = static_cast<int32_t>(negative ? 0u - u : u);
    return QV_INT;
}

/* A text converted to a number after the amount edit has normalised it. */
int text_to_number(CALC_OPERAND &op, const char *position, CALC_CTX &ctx)
{
    char buffer[TEXT_MAX];
    const char *text = op.value.v.text ? op.value.v.text : "";
    // The normalising works in place, so it gets a copy and the operand's own text is still whole
    // if the conversion fails.
    if (op.value.amount) {
        std::strncpy(buffer, text, sizeof buffer - 1);
        buffer[sizeof buffer - 1] = 0;
        calc_amount_normalise(buffer, op.value.amount);
        text = buffer;
    }
    int32_t n = 0;
    double d = 0;
    uint32_t kind = text_number(text, &n, &d);
    if (kind == QV_INT)
        value_set_int(op.value, n);
    else if (kind == QV_REAL)
        value_set_real(op.value, d);
    else
        return calc_fail(ctx, SM_MISMATCH, position);
    return 0;
}

int integer_text(CALC_OPERAND &op, int32_t n)
{
    char digits[16];
    // The longest result, "-2147483648", takes 11 characters, so to_chars can't run out of room.
    // It writes no terminating zero, hence the explicit length.
    auto r = std::to_chars(digits, digits + sizeof digits, n);
    return value_set_text(op.value, digits, static_cast<size_t>(r.ptr - digits), QV_STRING);
}

bool is_text(uint32_t type) { return type & QV_TEXT; }
} // namespace

// "." is accepted besides the configured character. The test of c keeps the end of a text from
// matching should scan_decimal_char return 0.
bool calc_is_decimal_char(int c) { return c == '.' || (c && c == scan_decimal_char()); }

uint32_t calc_read_number(const char *&cursor, int32_t &integer, double &real)
{
    // The first pass only finds out the base. In base 10 the text is read again from start as a
    // real, so "12" gives 12.0 with QV_REAL; integers come only from the other bases.
    const char *start = cursor;
    int base = 10;
    int32_t n = parse_integer_auto(&cursor, &base);
    if (base != 10) {
        integer = n;
        return QV_INT;
    }
    /* A decimal literal is a real. */
    const char *p = start;
    while (is_digit(*p))
        ++p;
    if (calc_is_decimal_char(static_cast<unsigned char>(*p))) {
        ++p;
        while (is_digit(*p))
            ++p;
    }
    real = read_double(start, p);
    cursor = p;
    return QV_REAL;
}

int calc_number_kind(const char *text, const unsigned char *amount)
{
    // A text with an amount edit counts as a real without being looked at.
    if (amount)
        return QV_REAL;
    int32_t n;
    double d;
    uint32_t kind = text_number(text ? text : "", &n, &d);
    return kind ? static_cast<int>(kind) : static_cast<int>(QV_TEXT);
}

const char *calc_real_text(double d) { return double_format(d, nullptr, option_value(DECIMAL_PLACES), nullptr); }

void calc_amount_normalise(char *text, const unsigned char *edit)
{
    AMOUNT amount{};
    // edit[0] is a length that includes two leading bytes: with 10, the 8 bytes from edit + 2 are
    // copied, never more than AMOUNT holds. Without an edit, or with a length up to 2, the
    // structure stays zero before amount_format_load.
    if (edit && edit[0] > 2)
        std::memcpy(&amount, edit + 2, std::min<size_t>(edit[0] - 2u, sizeof amount));
    amount_format_load(&amount);
    amount_text_to_number(text, &amount, QV_POOL_BUFFER);
}

bool calc_text_is_yes(const char *text)
{
    const char *yes = sm_msgfind(SM_YES_MSG);
    // Only first characters are compared, in either case. Without a message text "y" is used, and
    // a null or empty text means no.
    int c = (yes && *yes) ? static_cast<unsigned char>(*yes) : 'y';
    int t = text ? static_cast<unsigned char>(*text) : 0;
    return t && (t == sm_tolower(c) || t == sm_toupper(c));
}

int calc_operand_read(CALC_CTX &ctx, CALC_OPERAND &op)
{
    if (op.empty_sub)
        return calc_fail(ctx, SM_ORAND, op.position);
    if (!(op.value.type & QV_REF)) {
        if (op.value.type & (QV_BASIC | QV_OBJECT))
            return 0;
        return calc_fail(ctx, SM_FNUM, op.position);
    }
    if (ctx.mode & CM_CHECK) {
        // A check reads no data. The empty placeholder is a QV_TEXT, which calc_value_coerce can
        // still turn into any basic type.
        calc_value_free(&op.value);
        return value_set_text(op.value, "", 0, QV_TEXT) ? calc_fail(ctx, SM_MALLOC, op.position) : 0;
    }
    PARSED_REF *parsed = op.value.v.ref;
    int32_t start = parsed->sub_start, length = parsed->sub_length;
    DATA_REF ref{};
    if (!dataref_from_parsed(parsed, &ref, ctx.occurrence, DR_READ)) {
        parsed->ref = nullptr;
        dataref_release(&ref, 0);
        int message = SM_FNUM;
        if (parsed->prop_id) {
            // For a property, the hook's last error gives a more exact message than SM_FNUM.
            auto last = data_cells().prop_last_error;
            if (last)
                message = sm_prop_error_msgno(last());
        }
        return calc_fail(ctx, message, op.position);
    }
    // Cleared so that the record can't point to ref, a local, once this function has returned.
    parsed->ref = nullptr;
    char text[TEXT_MAX];
    text[0] = 0;
    int n = dataref_copy_text(text, &ref);
    if (n < 0)
        n = 0;
    // The edit is looked up before the release because the search needs ref. It is attached to the
    // value only after value_set_text.
    const unsigned char *amount = dataref_is_field(&ref) ? dataref_edit_find(&ref, CURRED) : nullptr;
    dataref_release(&ref, 0);
    const char *from = text;
    size_t count = std::strlen(text);
    // start counts from 1. With "ABCDEF", start 3 and length 2, from points to "C", 4 characters
    // remain and the length cuts them to "CD". A start of 7 gives an empty text, not an error, and
    // length 0 takes the rest.
    if (start > 0) {
        if (count < static_cast<size_t>(start)) {
            count = 0;
        } else {
            from = text + start - 1;
            count -= static_cast<size_t>(start - 1);
            if (length > 0 && static_cast<size_t>(length) < count)
                count = static_cast<size_t>(length);
        }
    }
    if (value_set_text(op.value, from, count, QV_TEXT))
        return calc_fail(ctx, SM_MALLOC, op.position);
    op.value.amount = amount;
    return 0;
}

int calc_value_coerce(CALC_CTX &ctx, CALC_OPERAND &op, uint32_t wanted)
{
    if (op.value.type & QV_REF) {
        if (calc_operand_read(ctx, op))
            return -1;
    } else if (op.empty_sub) {
        return calc_fail(ctx, SM_ORAND, op.position);
    }
    uint32_t type = op.value.type & (QV_BASIC | QV_OBJECT);
    // wanted is a set of types, and one match is enough to leave the value unchanged.
    if (type & wanted)
        return 0;
    const char *at = op.position;
    bool check = ctx.mode & CM_CHECK;
    if (wanted & QV_STRING) {
        if (is_text(type)) {
            // A text becomes a string by a change of type alone; its characters stay, and the
            // amount edit is dropped.
            op.value.type = QV_STRING;
            op.value.amount = nullptr;
            return 0;
        }
        if (type == QV_REAL) {
            if (check)
                return value_set_text(op.value, "", 0, QV_STRING);
            const char *text = calc_real_text(op.value.v.real);
            if (!text)
                return calc_fail(ctx, SM_SYNTAX, at);
            return value_set_text(op.value, text, std::strlen(text), QV_STRING) ? calc_fail(ctx, SM_MALLOC, at)
                                                                                : 0;
        }
        if (type == QV_INT || type == QV_BOOL)
            return integer_text(op, op.value.v.integer) ? calc_fail(ctx, SM_MALLOC, at) : 0;
        return calc_fail(ctx, SM_SYNTAX, at);
    }
    // A check still refuses a QV_STRING where a number is wanted. Otherwise it stores a
    // placeholder 1 of the first wanted type in the order real, integer, boolean.
    if (check) {
        /* Placeholders carry the type only. */
        if (type == QV_STRING && (wanted & QV_NUMBER))
            return calc_fail(ctx, SM_MISMATCH, at);
        uint32_t to = (wanted & QV_REAL) ? QV_REAL : (wanted & QV_INT) ? QV_INT : QV_BOOL;
        if (to == QV_REAL)
            value_set_real(op.value, 1.0);
        else
            value_set_int(op.value, 1, to);
        return 0;
    }
    // This compares the whole mask, not single bits, so a combination without a case of its own
    // ends in SM_FNUM.
    switch (wanted) {
    case QV_REAL:
        if (is_text(type)) {
            if (text_to_number(op, at, ctx))
                return -1;
            if (op.value.type == QV_INT)
                value_set_real(op.value, op.value.v.integer);
            return 0;
        }
        if (type == QV_BOOL || type == QV_INT) {
            value_set_real(op.value, op.value.v.integer);
            return 0;
        }
        return calc_fail(ctx, SM_MISMATCH, at);
    case QV_INT:
    case QV_INT | QV_BOOL:
        if (is_text(type)) {
            if (text_to_number(op, at, ctx))
                return -1;
            // The text may have turned out to be a real, which goes on to the test below.
            // "2147483647" has 10 digits and so arrives as a real, but still becomes an integer.
            type = op.value.type;
            if (type == QV_INT)
                return 0;
        }
        if (type == QV_REAL) {
            double d = op.value.v.real;
            // Only whole numbers convert: 3.0 gives 3 and 2.5 is a mismatch. The limit is checked
            // first, since casting a double that is out of range is undefined.
            if (std::fabs(d) <= INT_LIMIT_WHOLE && d == std::floor(d)) {
                value_set_int(op.value, static_cast<int32_t>(d));
                return 0;
            }
            return calc_fail(ctx, SM_MISMATCH, at);
        }
        if (type == QV_BOOL) {
            op.value.type = QV_INT;
            return 0;
        }
        return calc_fail(ctx, SM_MISMATCH, at);
    case QV_NUMBER:
        // The number keeps the kind its text has, integer or real.
        if (is_text(type))
            return text_to_number(op, at, ctx) ? -1 : 0;
        if (type == QV_BOOL) {
            op.value.type = QV_INT;
            return 0;
        }
        return calc_fail(ctx, SM_MISMATCH, at);
    case QV_BOOL:
        if (type == QV_REAL) {
            value_set_int(op.value, op.value.v.real != 0.0, QV_BOOL);
            return 0;
        }
        if (type == QV_INT) {
            op.value.type = QV_BOOL;
            op.value.v.integer = op.value.v.integer != 0;
            return 0;
        }
        if (is_text(type)) {
            int32_t n = 0;
            double d = 0;
            const char *text = op.value.v.text ? op.value.v.text : "";
            uint32_t kind = text_number(text, &n, &d);
            // A numeric text is true when it isn't zero, so "0.0" is false. Any other text is true
            // only if it begins like the yes message.
            int truth = kind == QV_INT ? n != 0 : kind == QV_REAL ? d != 0.0 : calc_text_is_yes(text);
            value_set_int(op.value, truth, QV_BOOL);
            return 0;
        }
        return calc_fail(ctx, SM_MISMATCH, at);
    default:
        return calc_fail(ctx, SM_FNUM, at);
    }
}
