/*
 * hex.cpp - bytes written as hexadecimal digits and read back: the form in
 * which a hexadecimal field holds binary data.
 */
#include "binary.h"

int dm_hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

namespace {
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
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
        out[n++] = static_cast<unsigned char>(dm_hex_digit(text[0]));
        i = 1;
    }
    for (; i < digits && n < out_size; i += 2)
        out[n++] = static_cast<unsigned char>(dm_hex_digit(text[i]) << 4 | dm_hex_digit(text[i + 1]));
    return n;
}
