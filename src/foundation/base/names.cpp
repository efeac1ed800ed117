/*
 * names.cpp - name comparison, name-table lookup, blank skipping and the
 * integer parser.
 */
#include <cctype>
#include <cstring>

#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"

// Compares names with or without regard to case, searches name tables and reads integers from
// text. The table searches share one convention: a table ends with a row whose name is null, and a
// miss returns that row, so callers test row->name and not the pointer. The parsers advance the
// caller's cursor past what they used.
int nocase_compare(const char *a, const char *b, int n)
{
    // A negative n sets no limit, so the NUL ends the comparison; n of 0 compares as equal.
    for (int i = 0; n < 0 || i < n; ++i) {
        int ca = std::toupper(static_cast<unsigned char>(a[i]));
        int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            break;
    }
    return 0;
}

int name_compare(const char *a, const char *b)
{
    if (option_value(FCASE) != 0)
        return std::strcmp(a, b);
    // Names that agree in their first 4000 characters count as equal here.
    return nocase_compare(a, b, 4000);
}

const NAME_ROW *table_find_name(const char *name, const NAME_ROW *table)
{
    const NAME_ROW *row = table;
    for (; row->name; ++row)
        if (name && std::strcmp(row->name, name) == 0)
            break;
    return row;
}

const NAME_ROW *table_find_name_nocase(const char *name, const NAME_ROW *table)
{
    const NAME_ROW *row = table;
    for (; row->name; ++row)
        if (name && nocase_compare(row->name, name, -1) == 0)
            break;
    return row;
}

const NAME_ROW *table_find_code(int32_t value, const NAME_ROW *table)
{
    const NAME_ROW *row = table;
    while (row->name && row->value != value)
        ++row;
    return row;
}

const char *skip_blanks(const char *text)
{
    if (!text)
        return nullptr;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    return text;
}

namespace {
int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Larger than any base in use, so a character that is no digit ends the parse loop.
    return 99;
}
} // namespace

int hex_digit_value(int c)
{
    int d = c > 0 && c < 128 ? digit_value(static_cast<char>(c)) : 99;
    return d < 16 ? d : -1;
}

// The cursor must not be null. It is left at the first character not used: "0x1G" in base 0 gives
// 1 and stops at G. With no digits the result is 0.
int32_t parse_integer_base(const char **cursor, int base, int *base_out)
{
    const char *p = skip_blanks(*cursor);
    if (*p == '\0') {
        *cursor = p;
        if (base_out)
            *base_out = base;
        return 0;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (base == 0) {
        if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
            base = 2;
            p += 2;
        } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        } else if (p[0] == '0') {
            // "010" gives 8 if OCTAL_SUPPORT is 1 and 10 otherwise. A lone "0" has no digits left
            // and still gives 0.
            ++p;
            base = option_value(OCTAL_SUPPORT) == 1 ? 8 : 10;
        } else {
            base = 10;
        }
    }
    /* 32-bit arithmetic that wraps, done unsigned. */
    uint32_t value = 0;
    // Each digit must be below the base, so base 10 stops at a letter. "4294967295" comes back as
    // -1.
    for (int d; (d = digit_value(*p)) < base; ++p)
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (negative)
        value = 0u - value;
    *cursor = p;
    if (base_out)
        *base_out = base;
    return static_cast<int32_t>(value);
}

int32_t parse_integer(const char **cursor, int base) { return parse_integer_base(cursor, base, nullptr); }

int32_t parse_integer_auto(const char **cursor, int *base_out)
{
    return parse_integer_base(cursor, 0, base_out);
}
