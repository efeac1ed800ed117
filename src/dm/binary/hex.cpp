/*
 * hex.cpp - bytes written as hexadecimal digits and read back: the form in
 * which a hexadecimal field holds binary data.
 */
#include "binary.h"

#include "korv/foundation/smmem.h"

namespace {
bool is_hex(char c) { return hex_digit_value(static_cast<unsigned char>(c)) >= 0; }
} // namespace

size_t dm_hex_length(const char *text)
{
    size_t n = 0;
    while (text && is_hex(text[n]))
        ++n;
    return n;
}

int dm_hex_valid(const char *text)
{
    size_t n = dm_hex_length(text);
    return text && text[n] == '\0' && n % 2 == 0 ? 1 : 0;
}

void dm_bytes_to_hex(char *out, size_t out_size, const unsigned char *data, size_t length)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!out || out_size == 0)
        return;
    size_t at = 0;
    for (size_t i = 0; i < length && at + 2 < out_size; ++i) {
        out[at++] = digits[data[i] >> 4];
        out[at++] = digits[data[i] & 0x0f];
    }
    out[at] = '\0';
}

size_t dm_hex_to_bytes(unsigned char *out, size_t out_size, const char *text)
{
    size_t digits = dm_hex_length(text);
    size_t i = 0, n = 0;
    /* an odd count puts the first digit alone in the first byte */
    if (digits % 2 && n < out_size) {
        out[n++] = static_cast<unsigned char>(hex_digit_value(text[0]));
        i = 1;
    }
    for (; i < digits && n < out_size; i += 2)
        out[n++] = static_cast<unsigned char>(hex_digit_value(text[i]) << 4 | hex_digit_value(text[i + 1]));
    return n;
}
