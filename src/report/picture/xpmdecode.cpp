/*
 * xpmdecode.cpp - XPM lines (as the picture readers make them) decoded
 * into a 24-bit picture: red, green and blue per pixel, rows of width * 3.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "korv/report/rwtypes.h"
#include "rwalloc.h"
#include "rwpicture.h"

namespace {
// Decodes XPM lines in one pass: the header gives the sizes, the colour lines fill a table indexed
// directly by key, and each row is then translated key by key into 24-bit pixels. The target
// picture is changed only after all lines have proved good, so a failure leaves it as it was.
enum { BAD_LINES = -14, BAD_DIGITS = -2, MAX_CHARS = 2, MAX_SIDE = 32767, MAX_PIXELS = 16777216 };

// A character that is no hexadecimal digit counts as 0 and is not reported.
int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// The first character ends up in the low byte: "&!" (0x26, 0x21) gives 0x2126, or 8486.
int key_of(const char *p, int chars)
{
    int key = 0;
    for (int i = chars - 1; i >= 0; --i)
        key = key << 8 | static_cast<unsigned char>(p[i]);
    return key;
}
} // namespace

int sm_rw_xpm_colour(const char *text, unsigned char rgb[3])
{
    const char *p = text ? std::strchr(text, '#') : nullptr;
    if (!p)
        return BAD_LINES;
    ++p;
    size_t digits = 0;
    while (p[digits] && p[digits] != ' ' && p[digits] != '\t' && p[digits] != '"')
        ++digits;
    if (digits == 0 || digits % 3 != 0)
        return BAD_DIGITS;
    size_t n = digits / 3;
    if (n > 4)
        return BAD_DIGITS;
    unsigned long m = (1ul << (4 * n)) - 1;
    for (int c = 0; c < 3; ++c) {
        unsigned long v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 4 | static_cast<unsigned long>(hex(p[c * n + i]));
        // Other digit counts are scaled to 0..255 with rounding: with one digit m is 15, so "a"
        // gives (10 * 255 + 7) / 15 = 170.
        rgb[c] = static_cast<unsigned char>(n == 2 ? v : (v * 255 + m / 2) / m);
    }
    return 0;
}

int sm_rw_xpm_decode(char **lines, RW_PICTURE *picture)
{
    int width = 0, height = 0, colours = 0, chars = 0;
    if (!lines || !lines[0] || std::sscanf(lines[0], "%d %d %d %d", &width, &height, &colours, &chars) != 4)
        return BAD_LINES;
    if (chars < 1 || chars > MAX_CHARS || width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE ||
        int64_t{width} * height > MAX_PIXELS || colours < 1 || colours > (1 << (8 * chars)))
        return BAD_LINES;
    // One entry for each possible key, 256 or 65536, so a lookup needs no search. A key without a
    // colour line stays black, and a repeated key takes its last colour.
    std::vector<unsigned char> table((static_cast<size_t>(1) << (8 * chars)) * 3, 0);
    for (int i = 1; i <= colours; ++i) {
        const char *line = lines[i];
        if (!line || std::strlen(line) < static_cast<size_t>(chars))
            return BAD_LINES;
        // The search starts after the key so that key characters cannot be taken for the "c "
        // mark. A colour given by name has no "#" and fails the whole picture.
        const char *c = std::strstr(line + chars, "c ");
        unsigned char rgb[3] = {0, 0, 0};
        if (!c || sm_rw_xpm_colour(c + 2, rgb) != 0)
            return BAD_LINES;
        std::memcpy(&table[static_cast<size_t>(key_of(line, chars)) * 3], rgb, 3);
    }
    size_t row_bytes = static_cast<size_t>(width) * 3;
    auto *pixels = static_cast<unsigned char *>(sm_rw_alloc(row_bytes * static_cast<size_t>(height)));
    if (!pixels)
        return -1;
    for (int y = 0; y < height; ++y) {
        const char *row = lines[1 + colours + y];
        // Longer rows are accepted and their surplus is ignored.
        if (!row || std::strlen(row) < static_cast<size_t>(width) * static_cast<size_t>(chars)) {
            sm_rw_free(pixels);
            return BAD_LINES;
        }
        for (int x = 0; x < width; ++x)
            std::memcpy(pixels + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) * 3,
                        &table[static_cast<size_t>(key_of(row + static_cast<size_t>(x) * chars, chars)) * 3], 3);
    }
    // The old buffers are freed here, so the caller must pass a picture whose pixels and palette
    // are null or came from the same allocator.
    sm_rw_free(picture->pixels);
    sm_rw_free(picture->palette);
    picture->pixels = pixels;
    picture->palette = nullptr;
    picture->height = height;
    picture->width = width;
    // 24 bits with no palette is the form that sm_rw_picture_pixel reads as direct red, green and
    // blue.
    picture->bits = 24;
    picture->colours = 0;
    picture->row_bytes = static_cast<int32_t>(row_bytes);
    return 0;
}
