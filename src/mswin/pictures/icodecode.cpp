/*
 * icodecode.cpp - the first image of an icon file.
 *
 * Icon file (little-endian):
 *   offset size  meaning
 *   0      2     reserved
 *   2      2     type: 1 an icon (2 is a cursor file: refused)
 *   4      2     image count, at least 1
 *   6      16    first directory entry:
 *     +0   1     width (0: 256)
 *     +1   1     height (0: 256)
 *     +2   1     colour count
 *     +3   1     reserved
 *     +4   2     planes
 *     +6   2     bits per pixel
 *     +8   4     image size in bytes
 *     +12  4     image offset from the file's start
 * The image is a packed bitmap (40-byte header first) whose height is
 * twice the icon's: the colour rows, then the mask rows of 1 bit a pixel,
 * each padded to 32 bits. Checked: the entry inside the file, the image
 * inside the file, its header a plain bitmap of a positive even height,
 * and the colour table, the colour rows and the mask rows inside it.
 */
#include "icodecode.h"

#include <cstring>
#include <vector>

#include "picdecode.h"

namespace {

enum : size_t { FILE_HEADER = 6, ENTRY = 16, BITMAP_HEADER = 40 };
enum : uint16_t { TYPE_ICON = 1 };

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

bool ico_first_image(const uint8_t *file, size_t size, ICO_IMAGE *image)
{
    if (!file || !image || size < FILE_HEADER + ENTRY)
        return false;
    if (le16(file) != 0 || le16(file + 2) != TYPE_ICON || le16(file + 4) == 0)
        return false;
    const uint8_t *e = file + FILE_HEADER;
    const uint32_t bytes = le32(e + 8), offset = le32(e + 12);
    if (offset > size || bytes > size - offset || bytes < BITMAP_HEADER)
        return false;
    const uint8_t *dib = file + offset;
    const int32_t height = static_cast<int32_t>(le32(dib + 8));
    if (height <= 0 || height % 2 != 0)
        return false;
    /* The colour bitmap alone: the header with its own height. */
    uint8_t header[BITMAP_HEADER];
    std::memcpy(header, dib, BITMAP_HEADER);
    const uint32_t half = static_cast<uint32_t>(height / 2);
    header[8] = static_cast<uint8_t>(half);
    header[9] = static_cast<uint8_t>(half >> 8);
    header[10] = static_cast<uint8_t>(half >> 16);
    header[11] = static_cast<uint8_t>(half >> 24);
    const uint32_t header_size = le32(dib);
    if (header_size != BITMAP_HEADER || le32(dib + 16) != 0)
        return false;
    const uint32_t width = le32(dib + 4);
    const uint64_t mask_stride = (uint64_t{width} + 31) / 32 * 4;
    const uint64_t mask = mask_stride * half;
    if (mask > bytes)
        return false;
    /* The colour bitmap must fit in what the mask leaves. */
    const size_t colour_bytes = static_cast<size_t>(bytes - mask);
    if (colour_bytes < BITMAP_HEADER)
        return false;
    std::vector<uint8_t> colour(dib, dib + colour_bytes);
    std::memcpy(colour.data(), header, BITMAP_HEADER);
    if (!pic_dib_check(colour.data(), colour.size()))
        return false;
    *image = ICO_IMAGE{dib, bytes, static_cast<int>(width), static_cast<int>(half), le16(dib + 12), le16(dib + 14)};
    return true;
}
