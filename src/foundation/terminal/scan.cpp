/*
 * scan.cpp - the shared text scanners. Field references go to the screen
 * model through the scan cells.
 */
#include "korv/foundation/scan.h"

#include <cstring>

#include "korv/foundation.h"
#include "korv/foundation/messages.h"

namespace {
// Reads numbers, identifiers, window references and values from text for other parsers. The
// scanners work on a copy of the caller's cursor and mostly store it back only on success, so a
// failed scan can be retried another way. Field references go through the function cells in
// scan_cells, which may be unset; the reference is then treated as unresolvable. A resolved
// reference is turned into text by dataref_text_window, and that text is read like a literal.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char *skip_space(const char *p)
{
    while (is_space(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

/* Punctuation that may stand inside an identifier. */
bool ident_punct(int c) { return c == '$' || c == '.' || c == '_'; }

bool ident_char(int c)
{
    if (c == 0 || is_space(c) || sm_iscntrl(c))
        return false;
    return !sm_ispunct(c) || ident_punct(c);
}

/* What may follow the digits of a window number. */
bool ends_number(int c) { return c == 0 || is_space(c) || (sm_ispunct(c) && !ident_punct(c)); }

/* Reads digits into *value; false when there are none. */
bool read_digits(const char *&p, long &value)
{
    if (!is_digit(static_cast<unsigned char>(*p)))
        return false;
    value = 0;
    while (is_digit(static_cast<unsigned char>(*p))) {
        // Nine digits at most are kept, so the value stays within 999999999 and fits a 32-bit
        // long. Further digits are passed over: 12345678901 gives 123456789.
        if (value < 100000000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    return true;
}

void copy_token(char *out, size_t size, const char *from, const char *to)
{
    size_t n = static_cast<size_t>(to - from);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, from, n);
    out[n] = '\0';
}

void release(DATA_REF *ref)
{
    if (ref && scan_cells().release)
        scan_cells().release(ref);
}

/* A reference at the cursor resolved into a new data reference. */
DATA_REF *ref_at_cursor(const char **cursor, int arg1, int arg2)
{
    ScanCells &c = scan_cells();
    if (!c.parsed_new)
        return nullptr;
    // The context serves only for this lookup and is given back whether or not the reference
    // resolves.
    PARSED_REF *context = c.parsed_new();
    if (!context)
        return nullptr;
    DATA_REF *ref = nullptr;
    // REF_PARSE_ONLY stops field_ref_resolve from creating a value buffer of its own; the one made
    // on the next line is returned.
    if (field_ref_resolve(context, cursor, arg1, arg2, REF_PARSE_ONLY))
        ref = value_buffer_create(context, 0, 0);
    if (c.parsed_free)
        c.parsed_free(context);
    return ref;
}
} // namespace

ScanCells &scan_cells()
{
    static ScanCells c;
    return c;
}

int scan_decimal_char()
{
    int d = msg_decimal_char();
    return d ? d : '.';
}

long parse_signed_decimal(const char **cursor)
{
    const char *p = skip_space(*cursor);
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Stays 0 when no digit follows, as read_digits then leaves it alone.
    long value = 0;
    read_digits(p, value);
    // The fraction is passed over and dropped, not rounded: "-12.75," gives -12 with the cursor at
    // the comma.
    if (*p && static_cast<unsigned char>(*p) == scan_decimal_char()) {
        ++p;
        while (is_digit(static_cast<unsigned char>(*p)))
            ++p;
    }
    *cursor = p;
    return negative ? -value : value;
}

long parse_number_or_ref(const char **cursor, int arg1, int arg2)
{
    // Only a literal number moves the cursor; a reference leaves it where it was. -1 reports
    // failure but is also what a literal -1 gives.
    const char *p = skip_space(*cursor);
    if (*p == '+' || *p == '-' || is_digit(static_cast<unsigned char>(*p))) {
        *cursor = p;
        return parse_signed_decimal(cursor);
    }
    ScanCells &c = scan_cells();
    DATA_REF *ref = c.resolve ? c.resolve(p, arg1, arg2) : nullptr;
    if (!ref)
        return -1;
    char window[TEXT_WINDOW_SIZE];
    const char *text = dataref_text_window(ref, window);
    long value = -1;
    // After a null result ref must not be released here: dataref_text_window has already released
    // it when the start lies beyond the window.
    if (text) {
        const char *t = text;
        value = parse_signed_decimal(&t);
        release(ref);
    }
    return value;
}

int parse_number_list(const char **cursor, long *values, int *signs, int arg1, int arg2, int max_count)
{
    // Signs are kept apart from the values so that the caller can treat them as relative: "(+5,
    // -3, 7)" stores 5, 3, 7 with signs 1, -1, 0 and returns 3. Both arrays need room for
    // max_count entries.
    const char *p = skip_space(*cursor);
    bool paren = *p == '(';
    if (paren)
        ++p;
    int count = 0;
    while (count < max_count) {
        const char *q = skip_space(p);
        int sign = 0;
        if (*q == '+' || *q == '-')
            sign = *q++ == '+' ? 1 : -1;
        q = skip_space(q);
        long value;
        if (is_digit(static_cast<unsigned char>(*q))) {
            value = parse_signed_decimal(&q);
        } else {
            /* A reference runs to the next separator. */
            const char *end = q;
            while (*end && *end != ',' && *end != ')' && !is_space(static_cast<unsigned char>(*end)))
                ++end;
            char token[TEXT_WINDOW_SIZE];
            // An empty or overlong token ends the list and keeps the entries before it.
            if (end == q || static_cast<size_t>(end - q) >= sizeof token)
                break;
            copy_token(token, sizeof token, q, end);
            const char *t = token;
            value = parse_number_or_ref(&t, arg1, arg2);
            if (value == -1)
                break;
            q = end;
        }
        values[count] = value;
        signs[count] = sign;
        ++count;
        p = skip_space(q);
        // With max_count 2, "1,2,3" returns 2 and leaves the cursor at the second comma, while
        // "(1,2,3)" returns -1 because no closing parenthesis follows.
        if (*p != ',' || count == max_count)
            break;
        ++p;
    }
    p = skip_space(p);
    if (paren) {
        if (*p != ')')
            return -1;
        ++p;
    }
    *cursor = p;
    return count;
}

int identifier_length(const char *text)
{
    // A leading digit gives 0, so identifiers and numbers cannot be confused; digits further on
    // are accepted.
    if (!text || is_digit(static_cast<unsigned char>(*text)))
        return 0;
    int n = 0;
    while (ident_char(static_cast<unsigned char>(text[n])))
        ++n;
    return n;
}

int parse_window_ref(const char **cursor, char *token, int base)
{
    // Returns the window number for the # forms, 0 for "*" or a name, -2 for "@name" and -1 on
    // failure. On success token holds the reference as written, including its # or @, cut to
    // WINDOW_TOKEN_SIZE; on failure it is empty.
    const char *start = skip_space(*cursor);
    const char *p = start;
    int result;
    token[0] = '\0';
    if (*p == '#') {
        ++p;
        int sign = 0;
        if (*p == '+' || *p == '-')
            sign = *p++ == '+' ? 1 : -1;
        long n;
        if (!read_digits(p, n) || !ends_number(static_cast<unsigned char>(*p)))
            return -1;
        // A signed number counts from base: with base 3, "#+2" gives 5, "#-2" gives 1 and "#-4" is
        // refused. Unsigned numbers start at 1.
        if (sign == 0)
            result = static_cast<int>(n);
        else if (sign > 0)
            result = static_cast<int>(base + n);
        else
            result = static_cast<int>(base - n);
        if (result < 0 || (sign == 0 && n == 0))
            return -1;
    } else if (*p == '*') {
        ++p;
        result = 0;
    } else if (*p == '@' && identifier_length(p + 1) > 0) {
        p += 1 + identifier_length(p + 1);
        result = -2;
    } else if (identifier_length(p) > 0) {
        p += identifier_length(p);
        result = 0;
    } else {
        return -1;
    }
    copy_token(token, WINDOW_TOKEN_SIZE, start, p);
    *cursor = p;
    return result;
}

int parse_window_name(const char **cursor, char *name)
{
    const char *p = skip_space(*cursor);
    name[0] = '\0';
    int result;
    if (*p == '#') {
        ++p;
        bool down = *p == '-';
        if (*p == '+')
            return -1;
        if (down)
            ++p;
        long n;
        // Without a wcount cell top is -1, so the range check below refuses every number.
        int top = scan_cells().wcount ? scan_cells().wcount() : -1;
        if (!read_digits(p, n) || !ends_number(static_cast<unsigned char>(*p)))
            return -1;
        // A minus counts down from top: with top 5, "#-2" gives 3 and "#6" is refused. Unlike in
        // parse_window_ref, "#0" can be valid. The name stays empty for numbers.
        result = static_cast<int>(down ? top - n : n);
        if (result < 0 || result > top)
            return -1;
    } else if (*p == '*') {
        ++p;
        std::strcpy(name, "*");
        result = 0;
    } else if (int n = identifier_length(p); n > 0) {
        copy_token(name, WINDOW_NAME_SIZE, p, p + n);
        p += n;
        result = 0;
    } else {
        return -1;
    }
    *cursor = p;
    return result;
}

int field_ref_resolve(PARSED_REF *context, const char **cursor, int arg1, int arg2, int mode)
{
    ScanCells &c = scan_cells();
    if (!c.ref_parse || !c.ref_parse(context, cursor, arg1, arg2))
        return 0;
    if (mode == REF_PARSE_ONLY)
        return 1;
    return value_buffer_create(context, 0, 0) ? 1 : 0;
}

DATA_REF *field_ref_parse(const char **cursor) { return ref_at_cursor(cursor, 0, 0); }

DATA_REF *value_buffer_create(PARSED_REF *context, int arg, int)
{
    ScanCells &c = scan_cells();
    return c.value_buffer ? c.value_buffer(context, arg) : nullptr;
}

char *dataref_text_window(DATA_REF *ref, char *buffer)
{
    ScanCells &c = scan_cells();
    if (!ref || !c.value_text)
        return nullptr;
    const char *text = nullptr;
    int length = 0, start = 0, sub_length = 0;
    c.value_text(ref, &text, &length, &start, &sub_length);
    // The reference is used up on this path, so the caller must not touch it again.
    if (start > TEXT_WINDOW_SIZE - 1) {
        release(ref);
        return nullptr;
    }
    if (!text || length < 0)
        length = 0;
    /* Never beyond the reference's own text. */
    int from = start > 0 ? start - 1 : 0;
    if (from > length)
        from = length;
    // The limit is a position in the text, not a length, so a later start leaves fewer characters
    // to copy.
    int limit = length < TEXT_WINDOW_SIZE - 1 ? length : TEXT_WINDOW_SIZE - 1;
    int n = limit - from;
    if (n < 0)
        n = 0;
    if (start > 0 && sub_length > 0 && sub_length < n)
        n = sub_length;
    if (n > 0)
        std::memcpy(buffer, text + from, static_cast<size_t>(n));
    buffer[n] = '\0';
    return buffer;
}

int is_escapable_char(int c) { return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`'; }

int numeric_literal_length(const char *text)
{
    // Leading space is skipped but not counted, so a caller must skip it too before applying the
    // length.
    const char *start = skip_space(text);
    const char *p = start;
    if (*p == '+' || *p == '-')
        ++p;
    // Requires a hex digit after the prefix; a bare "0x" is read as decimal and then fails on the
    // x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && is_hex(static_cast<unsigned char>(p[2]))) {
        p += 2;
        while (is_hex(static_cast<unsigned char>(*p)))
            ++p;
    } else {
        if (!is_digit(static_cast<unsigned char>(*p)))
            return 0;
        while (is_digit(static_cast<unsigned char>(*p)))
            ++p;
        int c = static_cast<unsigned char>(*p);
        // A point is accepted besides the configured decimal character. If that is a comma, "1,2"
        // is one literal of length 3.
        if (c && (c == scan_decimal_char() || c == '.')) {
            ++p;
            while (is_digit(static_cast<unsigned char>(*p)))
                ++p;
        }
    }
    char after = *p;
    // The literal must end at one of these characters: "-3.5," gives 4 and "12abc" gives 0.
    if (after != '\0' && after != ' ' && after != ')' && after != ',' && after != '}')
        return 0;
    return static_cast<int>(p - start);
}

int scan_value_text(const char **cursor, char *buffer, int max_length, int arg1, int arg2)
{
    // Returns the number of bytes stored, without a closing NUL, or -1 with the cursor unmoved.
    // Text beyond max_length is scanned but not stored.
    const char *p = skip_space(*cursor);
    int stored = 0;
    if (*p == '"' || *p == '\'' || *p == '`') {
        char quote = *p++;
        for (;;) {
            if (*p == '\0')
                return -1;
            if (*p == quote) {
                ++p;
                break;
            }
            char c = *p++;
            // The backslash is dropped only before an escapable character; elsewhere it is kept as
            // text.
            if (c == '\\' && is_escapable_char(static_cast<unsigned char>(*p)))
                c = *p++;
            if (stored < max_length)
                buffer[stored++] = c;
        }
        *cursor = p;
        return stored;
    }
    if (int n = numeric_literal_length(p); n > 0) {
        stored = n < max_length ? n : max_length;
        if (stored > 0)
            std::memcpy(buffer, p, static_cast<size_t>(stored));
        *cursor = p + n;
        return stored;
    }
    const char *q = p;
    DATA_REF *ref = ref_at_cursor(&q, arg1, arg2);
    if (!ref)
        return -1;
    char window[TEXT_WINDOW_SIZE];
    const char *text = dataref_text_window(ref, window);
    if (!text)
        return -1;
    int n = static_cast<int>(std::strlen(text));
    stored = n < max_length ? n : max_length;
    if (stored > 0)
        std::memcpy(buffer, text, static_cast<size_t>(stored));
    release(ref);
    *cursor = q;
    return stored;
}

int scan_word(const char **cursor, char *buffer, int size)
{
    const char *p = skip_space(*cursor);
    int stored = 0;
    while (*p && !is_space(static_cast<unsigned char>(*p))) {
        // Leaves room for the NUL. With size 4, "window" is stored as "win" and 3 is returned, yet
        // the cursor passes the whole word.
        if (size > 0 && stored < size - 1)
            buffer[stored++] = *p;
        ++p;
    }
    if (size > 0)
        buffer[stored] = '\0';
    *cursor = p;
    return stored;
}
