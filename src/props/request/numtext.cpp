/*
 * numtext.cpp - number texts of the conversions.
 */
#include "numtext.h"

#include <cctype>
#include <charconv>
#include <string>

#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"

namespace {

// Recognises and reads numbers in texts. number_span finds how far a number reaches,
// text_number_kind adds the rule that only blanks may follow it, and two readers turn the text
// into a value. The readers do not check what follows the number, so a text has to be classified
// before it is read.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

/* Length of the number at s (0 when none) and whether it is an integer. */
size_t number_span(const char *s, bool *integer)
{
    const char decimal = static_cast<char>(msg_decimal_char());
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        ++i;
    size_t digits = 0;
    while (digit(s[i]))
        ++i, ++digits;
    *integer = true;
    if (s[i] == decimal) {
        *integer = false;
        ++i;
        while (digit(s[i]))
            ++i, ++digits;
    }
    // Digits on either side of the decimal character suffice, but a lone sign or decimal character
    // is no number.
    if (digits == 0)
        return 0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-')
            ++j;
        // An exponent counts only with a digit in it: "2e" has a span of 1, and the leftover "e"
        // makes text_number_kind answer NUMBER_NONE.
        if (digit(s[j])) {
            while (digit(s[j]))
                ++j;
            i = j;
            *integer = false;
        }
    }
    return i;
}

} // namespace

int text_number_kind(const char *text)
{
    const char *s = skip_blanks(text);
    bool integer = false;
    size_t n = number_span(s, &integer);
    if (n == 0 || *skip_blanks(s + n))
        return NUMBER_NONE;
    return integer ? NUMBER_INTEGER : NUMBER_REAL;
}

int text_integer_value(const char *text, bool is_unsigned, int32_t *out)
{
    const char *s = skip_blanks(text);
    bool negative = *s == '-';
    if (*s == '+' || *s == '-')
        ++s;
    uint64_t v = 0;
    for (; digit(*s); ++s) {
        v = v * 10 + static_cast<uint64_t>(*s - '0');
        // Checked after every digit, so v stays far below the 64-bit limit however long the text
        // is.
        if (v > 4294967296ull)
            return -1;
    }
    // Negative numbers are accepted for unsigned too: "-1" stores the bits of 4294967295. Negating
    // as unsigned also covers 2147483648, whose negative has no positive int32_t counterpart.
    if (negative) {
        if (v > 2147483648ull)
            return -1;
        *out = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
        return 0;
    }
    if (v > (is_unsigned ? 4294967295ull : 2147483647ull))
        return -1;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return 0;
}

int text_double_value(const char *text, double *out)
{
    const char *s = skip_blanks(text);
    // from_chars accepts a minus sign but no leading plus.
    if (*s == '+')
        ++s;
    bool integer = false;
    size_t n = number_span(s, &integer);
    std::string plain(s, n);
    const char decimal = static_cast<char>(msg_decimal_char());
    // from_chars knows only the point, whatever decimal character the application uses.
    for (char &c : plain)
        if (c == decimal)
            c = '.';
    double value = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A number beyond the range of a double, such as "1e999", fails here and leaves *out
    // untouched.
    if (ec != std::errc() || end != plain.data() + plain.size())
        return -1;
    *out = value;
    return 0;
}
