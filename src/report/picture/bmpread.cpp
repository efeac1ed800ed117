/*
 * bmpread.cpp - Windows BMP files of 1, 2, 4 or 8 bits per pixel,
 * uncompressed, into XPM lines.
 *
 * File header (14 bytes):
 *   0   2  "BM"
 *   10  4  offset of the pixel data, little-endian
 * Info header, its size first (4 bytes, 12 to 64 accepted):
 *   size 12: width 2, height 2, planes 2 (= 1), bits 2; colour entries of 3 bytes
 *   size 40 or 64: width 4, height 4, planes 2 (= 1), bits 2, compression 4 (= 0);
 *                  colour entries of 4 bytes
 * Colour table: 2^bits entries blue, green, red (, unused); then
 * offset - header size - 14 - table bytes of gap (never negative).
 * Rows: bottom-up (top-down when the height is negative), each
 * ((width * bits + 7) / 8 + 3) & ~3 bytes, the first pixel in the most
 * significant bits.
 * Invariants checked: signature, header sizes, planes, bits, compression,
 * width and height within the picture limits, the gap, every read complete.
 */
#include <cstdint>
#include <cstdio>
#include <vector>

#include "korv/foundation/osfile.h"
#include "xpmlines.h"

namespace {

enum { FILE_HEADER = 14, CORE_HEADER = 12, INFO_HEADER = 40, INFO_HEADER_V2 = 64 };

uint32_t le(const unsigned char *p, int n)
{
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

char **read_bmp(FILE *f)
{
    unsigned char head[FILE_HEADER + 4];
    if (std::fread(head, 1, sizeof head, f) != sizeof head || head[0] != 'B' || head[1] != 'M')
        return nullptr;
    int64_t offset = le(head + 10, 4);
    uint32_t size = le(head + 14, 4);
    if (size != CORE_HEADER && size != INFO_HEADER && size != INFO_HEADER_V2)
        return nullptr;
    unsigned char info[INFO_HEADER_V2] = {};
    if (std::fread(info, 1, size - 4, f) != size - 4)
        return nullptr;
    int64_t width, height;
    uint32_t planes, bits, entry;
    if (size == CORE_HEADER) {
        width = le(info, 2);
        height = le(info + 2, 2);
        planes = le(info + 4, 2);
        bits = le(info + 6, 2);
        entry = 3;
    } else {
        width = static_cast<int32_t>(le(info, 4));
        height = static_cast<int32_t>(le(info + 4, 4));
        planes = le(info + 8, 2);
        bits = le(info + 10, 2);
        if (le(info + 12, 4) != 0)
            return nullptr;
        entry = 4;
    }
    bool top_down = height < 0;
    if (top_down)
        height = -height;
    if (planes != 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8) || !picture_size_ok(width, height))
        return nullptr;
    int colours = 1 << bits;
    int64_t gap = offset - size - FILE_HEADER - static_cast<int64_t>(colours) * entry;
    if (gap < 0)
        return nullptr;
    auto planes_of = std::vector<ColourPlanes>(1);
    if (!colour_table_read(f, &planes_of[0], colours, static_cast<int>(entry), false))
        return nullptr;
    for (int64_t i = 0; i < gap; ++i)
        if (std::fgetc(f) == EOF)
            return nullptr;
    int w = static_cast<int>(width), h = static_cast<int>(height);
    char **lines = sm_rw_xpm_new(w, h, colours);
    if (!lines || xpm_colours_write(lines, planes_of[0], colours) != 0 || xpm_rows_new(lines, colours, w, h) != 0) {
        sm_rw_xpm_free(lines);
        return nullptr;
    }
    size_t row_size = ((static_cast<size_t>(w) * bits + 7) / 8 + 3) & ~size_t{3};
    std::vector<unsigned char> row(row_size);
    int per_byte = 8 / static_cast<int>(bits);
    for (int k = 0; k < h; ++k) {
        int r = top_down ? k : h - 1 - k;
        if (std::fread(row.data(), 1, row_size, f) != row_size) {
            sm_rw_xpm_free(lines);
            return nullptr;
        }
        char *out = xpm_row(lines, colours, r);
        for (int x = 0; x < w; ++x) {
            unsigned byte = row[static_cast<size_t>(x) * bits / 8];
            int shift = (per_byte - 1 - x % per_byte) * static_cast<int>(bits);
            xpm_pixel(out, colours, x, static_cast<int>(byte >> shift & ((1u << bits) - 1)));
        }
    }
    return lines;
}

} // namespace

char **sm_rw_bmp_read(const char *file_name)
{
    FILE *f = file_name ? file_open_path(file_name, FOPEN_RB) : nullptr;
    if (!f)
        return nullptr;
    char **lines = read_bmp(f);
    file_close(f);
    return lines;
}
