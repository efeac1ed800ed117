/*
 * picdecode.cpp - the packed bitmap the readers make, and the BMP reader.
 *
 * Packed bitmap (little-endian):
 * | Offset | Size | Meaning |
 * |---|---|---|
 * | 0 | 4 | header size, at least 40, at most the block |
 * | 4 | 4 | width, 1 or more |
 * | 8 | 4 | height, not 0; negative: rows top-down |
 * | 12 | 2 | planes, 1 |
 * | 14 | 2 | bits per pixel: 1, 4, 8, 16, 24 or 32 |
 * | 16 | 4 | compression: 0 plain, 3 bit fields (16 and 32 bits only) |
 * | 32 | 4 | colour count; 0: 2, 16 or 256 by the bits; at most 256 |
 * | header size | 12 | the three bit-field masks, with compression 3 and a 40-byte header |
 * | then | 4 x colours | colour table: blue, green, red, 0 |
 * | then | rows | each padded to 4 bytes, all inside the block |
 *
 * BMP file header:
 * | Offset | Size | Meaning |
 * |---|---|---|
 * | 0 | 2 | "BM" |
 * | 2 | 4 | file size; less 14 is the packed bitmap's size, which the file must hold |
 * | 6 | 8 | reserved, offset of the bits (not used: the bits follow the table) |
 */
#include "picdecode.h"

namespace {

enum : uint32_t { HEADER_SIZE = 40, FILE_HEADER = 14, PLAIN = 0, BIT_FIELDS = 3, MAX_TABLE = 256 };

uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

} // namespace

uint32_t pic_dib_colors(const uint8_t *header)
{
    uint32_t used = le32(header + 32);
    if (used)
        return used;
    switch (le16(header + 14)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

bool pic_dib_check(const uint8_t *packed, size_t size)
{
    if (!packed || size < HEADER_SIZE)
        return false;
    const uint32_t header = le32(packed);
    if (header < HEADER_SIZE || header > size)
        return false;
    const int32_t width = static_cast<int32_t>(le32(packed + 4));
    const int32_t height = static_cast<int32_t>(le32(packed + 8));
    const uint16_t bits = le16(packed + 14);
    const uint32_t compression = le32(packed + 16);
    if (width <= 0 || height == 0 || height == INT32_MIN || le16(packed + 12) != 1)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    uint64_t need = header;
    if (compression == BIT_FIELDS) {
        if (bits != 16 && bits != 32)
            return false;
        if (header == HEADER_SIZE)
            need += 12;
    } else if (compression != PLAIN)
        return false;
    const uint32_t colours = pic_dib_colors(packed);
    if (colours > MAX_TABLE)
        return false;
    need += uint64_t{4} * colours;
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bits + 31) / 32 * 4;
    const uint64_t rows = height < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(height))
                                     : static_cast<uint64_t>(height);
    need += stride * rows;
    return need <= size;
}

bool pic_bmp_decode(const uint8_t *file, size_t size, std::vector<uint8_t> &packed)
{
    packed.clear();
    if (!file || size < FILE_HEADER || file[0] != 'B' || file[1] != 'M')
        return false;
    const uint32_t total = le32(file + 2);
    if (total < FILE_HEADER + HEADER_SIZE || total > size || total - FILE_HEADER > PIC_MAX_BYTES)
        return false;
    if (!pic_dib_check(file + FILE_HEADER, total - FILE_HEADER))
        return false;
    packed.assign(file + FILE_HEADER, file + total);
    return true;
}
