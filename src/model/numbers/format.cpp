/*
 * format.cpp - doubles to field texts and back: the "%t" formatter with
 * the field's precision, the integer readers, the number parser, and the
 * value of a reference. Conversions do not depend on the process locale.
 */
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/foundation.h"
#include "korv/foundation/options.h"
#include "korv/foundation/shorttext.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "refinternal.h"

namespace {
// Turns doubles into text and text back into numbers. A caller's printf format takes one branch of
// double_format_core; "%t" or no format takes another, which pads, cuts or rounds the decimal
// digits as text. Finished text lands in one buffer held in the number state, so the next
// conversion overwrites it. Storing into a field settles the precision, formats, lays out an
// amount and writes the text last; reading takes the amount layout off before the digits are
// parsed.
enum { FTYPE_EDIT = 16, SCALE_EDIT = 14, WIDTH_MAX = 255, INTEGER_PATH_MAX = 254, SIGNIFICANT = 15 };

bool digit(char c) { return c >= '0' && c <= '9'; }

/* The decimal point the C library writes under the process locale. */
char library_decimal()
{
    char probe[32];
    std::snprintf(probe, sizeof probe, "%f", 1.0);
    return probe[1];
}

/* A caller's printf format must convert exactly one double, nothing else. */
bool one_double_format(const char *format)
{
    int conversions = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++p;
        // The end is tested first because strchr also finds the terminating null, which would
        // carry the scan past the format.
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (digit(*p))
            ++p;
        if (*p == '.') {
            ++p;
            while (digit(*p))
                ++p;
        }
        if (*p == 'l' || *p == 'L')
            ++p;
        // A '*' width or precision ends up here and is refused, since it would take an int
        // argument that is not passed. "%5.1f%%" counts as one conversion and is accepted.
        if (!*p || !std::strchr("eEfFgGaA", *p))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

/* The precision of a "%.Nf" format alone, or -1 for any other: the
   commonest result format, written without printf (to_chars gives the
   same digits, rounded as printf rounds). */
int fixed_places(const char *format)
{
    if (format[0] != '%' || format[1] != '.' || !digit(format[2]))
        return -1;
    // Reads one or two digits: "%.2f" gives 2 and "%.12f" gives 12, while "%.123f" stops at the 3,
    // gives -1 and is left to printf.
    int places = format[2] - '0';
    const char *p = format + 3;
    if (digit(*p))
        places = places * 10 + (*p++ - '0');
    return p[0] == 'f' && !p[1] ? places : -1;
}

char *buffer()
{
    NumberState &s = number_state();
    if (!s.format_buffer)
        s.format_buffer = static_cast<char *>(sm_fmalloc(FORMAT_BUFFER_SIZE));
    return s.format_buffer;
}

const char *finish(const char *text, size_t n)
{
    char *out = buffer();
    if (!out)
        return nullptr;
    if (n > FORMAT_BUFFER_SIZE - 1)
        n = FORMAT_BUFFER_SIZE - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    return out;
}

const char *finish(const std::string &text) { return finish(text.data(), text.size()); }

/* Whether "%g" writes the value as its plain digits: a whole number of at
   most six digits (its precision), and not a negative zero ("-0"). Loops
   store their counters so, and printf costs more than the digits. */
bool general_whole(const char *format, double value)
{
    return format[0] == '%' && format[1] == 'g' && !format[2] && std::fabs(value) < 1e6 &&
           value == std::trunc(value) && !(value == 0 && std::signbit(value));
}

/* Plain digits of a general-form number: the exponent expanded. */
std::string plain_digits(double value)
{
    char raw[64];
    auto r = std::to_chars(raw, raw + sizeof raw, value, std::chars_format::general, SIGNIFICANT);
    std::string s(raw, r.ptr);
    size_t e = s.find('e');
    if (e == std::string::npos)
        return s;
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string mantissa = s.substr(0, e);
    bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    size_t point = mantissa.find('.');
    std::string digits = mantissa;
    int int_len = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (point != std::string::npos)
        digits.erase(point, 1);
    // Where the decimal point falls once the exponent is applied, counted from the first digit.
    // 1.5e+20 has the digits "15" and new_int 21, so 19 zeros follow; 1.5e-07 gives -6, so "0." is
    // followed by six zeros and "15".
    int new_int = int_len + exponent;
    std::string out;
    if (new_int <= 0) {
        out = "0." + std::string(static_cast<size_t>(-new_int), '0') + digits;
    } else if (new_int >= static_cast<int>(digits.size())) {
        out = digits + std::string(static_cast<size_t>(new_int) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<size_t>(new_int)) + "." + digits.substr(static_cast<size_t>(new_int));
    }
    return negative ? "-" + out : out;
}

/* Cuts or pads the decimals of a number text to the precision. */
void apply_precision(std::string &s, int precision, bool truncate, char decimal)
{
    size_t point = s.find(decimal);
    if (precision == PRECISION_ANY) {
        if (point == std::string::npos)
            return;
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == decimal)
            s.pop_back();
        return;
    }
    if (point == std::string::npos) {
        if (precision > 0)
            s += decimal + std::string(static_cast<size_t>(precision), '0');
        return;
    }
    int have = static_cast<int>(s.size() - point - 1);
    if (have < precision) {
        s.append(static_cast<size_t>(precision - have), '0');
        return;
    }
    // Only the first dropped digit decides, and it is a digit of the decimal text: "2.675" at two
    // places looks at the 5 and becomes "2.68".
    bool up = !truncate && have > precision && s[point + 1 + static_cast<size_t>(precision)] >= '5';
    s.resize(point + 1 + static_cast<size_t>(precision));
    if (up) {
        // The carry runs leftwards over nines and steps over the decimal point. "-9.96" at one
        // place is cut to "-9.9", turns into "-0.0" with the carry still open at the sign, and
        // gets a 1 after the minus: "-10.0".
        size_t i = s.size();
        bool carried = true;
        while (carried && i-- > 0) {
            if (s[i] == decimal)
                continue;
            if (!digit(s[i]))
                break;
            if (s[i] == '9') {
                s[i] = '0';
            } else {
                ++s[i];
                carried = false;
            }
        }
        if (carried) {
            size_t first = s[0] == '-' ? 1 : 0;
            s.insert(s.begin() + static_cast<long>(first), '1');
        }
    }
    if (precision == 0)
        s.pop_back();
}
} // namespace

// Gathers digits wherever they stand and skips other characters, so "$1,234" gives 1234 and
// "12.50" gives 1250. A minus anywhere, even a trailing one, negates the result. Null or digitless
// text gives 0.
int text_to_int(const char *text)
{
    if (!text)
        return 0;
    // Unsigned arithmetic makes a number that is too long wrap modulo 2^32, where signed overflow
    // would be undefined.
    uint32_t value = 0;
    bool negative = false;
    for (const char *p = text; *p; ++p) {
        if (digit(*p))
            value = value * 10u + static_cast<uint32_t>(*p - '0');
        else if (*p == '-')
            negative = true;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

long text_to_long(const char *text) { return text_to_int(text); }

// Tries the type edit, then the scale edit, then the option. from_type is true only for the first,
// and double_format_core uses it to decide whether an amount is rounded.
int field_precision(DATA_REF *ref, bool *from_type)
{
    *from_type = false;
    if (unsigned char *ft = dataref_edit_find(ref, FTYPE_EDIT)) {
        // The low half of the byte must be above 2 for the high half to count as the precision:
        // 0x23 gives 2 places, while 0x22 falls through to the scale edit.
        if ((ft[2] & 0x0F) > 2) {
            *from_type = true;
            return ft[2] >> 4;
        }
    }
    if (unsigned char *scale = dataref_edit_find(ref, SCALE_EDIT))
        if (scale[0] > 10)
            return scale[10];
    return option_value(DECIMAL_PLACES);
}

const char *double_format_core(double value, const char *format, int precision, bool from_type, const AMOUNT *amount)
{
    char engine = static_cast<char>(engine_decimal_char());
    if (format && *format && std::strncmp(format, "%t", 2) != 0) {
        char raw[FORMAT_BUFFER_SIZE];
        // Infinities and NaN are left to printf for their spelling. A number too long for raw
        // makes to_chars fail and also falls through to snprintf, which cuts it.
        if (int places = fixed_places(format); places >= 0 && std::isfinite(value)) {
            auto r = std::to_chars(raw, raw + sizeof raw - 1, value, std::chars_format::fixed, places);
            if (r.ec == std::errc{}) {
                for (char *point = raw; point != r.ptr; ++point)
                    if (*point == '.') {
                        *point = engine;
                        break;
                    }
                return finish(raw, static_cast<size_t>(r.ptr - raw));
            }
        }
        if (general_whole(format, value)) {
            auto r = std::to_chars(raw, raw + sizeof raw - 1, static_cast<long>(value));
            return finish(raw, static_cast<size_t>(r.ptr - raw));
        }
        if (!one_double_format(format))
            return nullptr;
        std::snprintf(raw, sizeof raw, format, value);
        if (char *point = std::strchr(raw, library_decimal()))
            *point = engine;
        return finish(raw);
    }
    int width = 0;
    bool truncate = false;
    if (format && *format) {
        // A width and an optional precision follow "%t". With "%t8.2" and no amount, 2.678 is cut,
        // not rounded, because the places come from the format: four spaces and "2.67".
        const char *p = format + 2;
        while (digit(*p)) {
            width = width * 10 + (*p++ - '0');
            if (width > WIDTH_MAX)
                width = WIDTH_MAX;
        }
        if (*p == '.') {
            int given = 0;
            ++p;
            while (digit(*p) && given < PRECISION_ANY)
                given = given * 10 + (*p++ - '0');
            precision = given;
            truncate = true;
        }
    }
    if (amount)
        width = 0;
    if (precision != PRECISION_ANY && width < precision)
        width = 0;
    std::string s;
    // Below 2^31 a whole value fits a long even where that has 32 bits, and the cast turns
    // negative zero into "0". The width covers the whole part alone: 5 with "%t6.2" becomes five
    // spaces, "5" and then ".00".
    if (std::fabs(value) < 2147483648.0 && value == std::trunc(value)) {
        char raw[300];
        std::snprintf(raw, sizeof raw, "%*ld", width, static_cast<long>(value));
        s = raw;
        if (precision != 0 && precision != PRECISION_ANY)
            s += engine + std::string(static_cast<size_t>(precision), '0');
        if (s.size() > INTEGER_PATH_MAX)
            s.resize(INTEGER_PATH_MAX);
        return finish(s);
    }
    s = plain_digits(value);
    size_t start = s[0] == '-' ? 1 : 0;
    if (start >= s.size() || !digit(s[start]))
        return finish(s);
    if (size_t point = s.find('.'); point != std::string::npos)
        s[point] = engine;
    // An amount whose precision does not come from its type keeps its digits here for the amount
    // layout; whole values have already taken the precision above.
    if (!amount || from_type)
        apply_precision(s, precision, truncate, engine);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return finish(s);
}

const char *double_format(double value, const char *format, int precision, const AMOUNT *amount)
{
    return double_format_core(value, format, precision, false, amount);
}

// Reads a sign, digits, one decimal point and more digits, then moves the cursor past them and any
// spaces that follow. Leading spaces are not skipped and exponents are not read: "1e5" gives 1
// with the cursor on the e. Without digits the value is 0.
double text_parse_double(const char **cursor)
{
    const char *p = *cursor;
    char gathered[NUMBER_TEXT_MAX + 1];
    int n = 0;
    auto keep = [&](char c) {
        if (n < NUMBER_TEXT_MAX)
            gathered[n++] = c;
    };
    if (*p == '-' || *p == '+') {
        if (*p == '-')
            keep('-');
        ++p;
    }
    while (digit(*p))
        keep(*p++);
    char engine = static_cast<char>(engine_decimal_char());
    if (*p == engine || *p == '.' || *p == library_decimal()) {
        // Whichever point was typed, from_chars accepts only '.'. It also refuses a leading '+',
        // which is why that sign is not kept.
        keep('.');
        ++p;
        while (digit(*p))
            keep(*p++);
    }
    gathered[n] = 0;
    while (*p == ' ')
        ++p;
    *cursor = p;
    double value = 0.0;
    std::from_chars(gathered, gathered + n, value);
    return value;
}

double dataref_double(DATA_REF *ref)
{
    if (!ref)
        return 0.0;
    char text[NUMBER_TEXT_MAX + 1];
    dataref_copy_text(text, ref);
    AMOUNT a;
    bool amounted = dataref_amount(ref, &a);
    amount_text_to_number(text, amounted ? &a : nullptr, sizeof text);
    double value = 0.0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// Returns 0 when stored, -1 when there is no reference, no formatted text or the store fails, and
// -2 when the amount layout did not fit; the plain number has been stored even then.
int dataref_store_double(DATA_REF *ref, double value, const char *format)
{
    if (!ref)
        return -1;
    bool from_type = false;
    int precision = field_precision(ref, &from_type);
    AMOUNT a;
    bool amounted = dataref_amount(ref, &a);
    const char *made = double_format_core(value, format, precision, from_type, amounted ? &a : nullptr);
    if (!made)
        return -1;
    /* made is a whole format buffer. */
    char text[FORMAT_BUFFER_SIZE];
    // The formatted text sits in the shared buffer, so a copy is taken before later calls can
    // format again.
    size_t n = short_length(made, sizeof text - 1);
    short_move(text, made, n);
    text[n] = 0;
    text[NUMBER_TEXT_MAX] = 0;
    bool misfit = false;
    if (amounted && (digit(text[0]) || (text[0] && digit(text[1])))) {
        /* The layout works on the whole buffer. */
        std::memset(text + n, 0, sizeof text - n);
        char formatted[FORMAT_BUFFER_SIZE];
        // The layout is tried on a copy, so a failure leaves the plain number intact for the
        // store.
        std::memcpy(formatted, text, sizeof text);
        if (amount_apply(formatted, &a, ref) == 0)
            std::memcpy(text, formatted, sizeof text);
        else
            misfit = true;
    }
    char scratch[NUMBER_TEXT_MAX + 1];
    int rc = dataref_store_text(ref, text, 0, scratch);
    return rc < 0 ? -1 : misfit ? -2 : 0;
}
