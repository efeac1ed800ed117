/*
 * rwdib.cpp - the pixels of packed device-independent bitmaps, read with
 * every offset checked against the bitmap's size.
 */
#include "rwdib.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "korv/foundation/osfile.h"
#include "rwalloc.h"

namespace {

// Reads a bitmap held as one block of bytes: header, optional masks, colour table, then padded
// rows. The reading functions work from a picture description, which sm_rw_dib_describe fills from
// the header, so it is called first. From both, layout_of derives offsets, stored_row finds one
// row and pixel_rgb turns a place in that row into a colour. Missing bytes come back as zeros or
// black, not as errors. sm_rw_dib_build goes the other way and composes such a block from plain
// rows.
enum { HEADER = 40, FILE_HEADER = 14, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, GREY_PER_LINE = 32 };

uint32_t u16(RW_DIB d, size_t at) { return at + 2 <= d.size ? d.bytes[at] | d.bytes[at + 1] << 8 : 0; }
// Fewer than four bytes left gives 0 for the whole number, never a partial value.
uint32_t u32(RW_DIB d, size_t at) { return at + 4 <= d.size ? u16(d, at) | u16(d, at + 2) << 16 : 0; }

struct Layout {
    size_t header;
    uint32_t compression;
    int32_t stored_height; /* negative: top row first */
    size_t table;          /* colour entries in the table */
    size_t masks;          /* offset of the three masks, 0 without */
    size_t pixels;
    size_t padded;
};

Layout layout_of(RW_DIB d, const RW_PICTURE &p)
{
    Layout l{};
    // A header that states less than 40 bytes still counts as 40, so the table offset cannot fall
    // inside the fields read here.
    l.header = std::max<size_t>(u32(d, 0), HEADER);
    l.stored_height = static_cast<int32_t>(u32(d, 8));
    l.compression = u32(d, 16);
    uint32_t used = u32(d, 32);
    // The bitmap's own count wins over the description's. With 8 bits, a stored count of 0 and 256
    // colours described, the pixels start at 40 + 256 * 4 = 1064.
    l.table = used ? used : static_cast<size_t>(p.colours > 0 ? p.colours : 0);
    l.pixels = l.header + l.table * 4;
    if (l.compression == BI_BITFIELDS && (p.bits == 16 || p.bits == 32)) {
        l.masks = l.header;
        l.pixels += 12;
    }
    // Stored rows end on a four-byte boundary: 10 pixels of 1 bit give (10 + 31) / 32 * 4 = 4
    // bytes, though the pixels fill only 2.
    l.padded = (static_cast<size_t>(p.bits) * static_cast<size_t>(p.width) + 31) / 32 * 4;
    return l;
}

/* The bytes of row y (0 the top) as stored, padded; null when missing. */
const unsigned char *stored_row(RW_DIB d, const RW_PICTURE &p, const Layout &l, int32_t y)
{
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4 || y < 0 || y >= p.height)
        return nullptr;
    // With a positive stored height the bottom row comes first, so y = 0 of a 5-row picture is
    // stored row 4.
    size_t row = l.stored_height < 0 ? static_cast<size_t>(y) : static_cast<size_t>(p.height - 1 - y);
    size_t at = l.pixels + row * l.padded;
    // The whole padded row has to be present; a row cut short counts as missing.
    return at + l.padded <= d.size ? d.bytes + at : nullptr;
}

// Moves the masked bits down to bit 0 and scales them to 8 bits. Mask 0x7E0 has 6 bits, so a full
// channel is 63 << 2 = 252, not 255; wider masks keep their top 8 bits.
int channel(uint32_t pixel, uint32_t mask)
{
    // A zero mask would make the shift below 32, which is undefined for a 32-bit value.
    if (!mask)
        return 0;
    uint32_t v = (pixel & mask) >> std::countr_zero(mask);
    int bits = std::popcount(mask);
    return static_cast<int>(bits < 8 ? v << (8 - bits) : v >> (bits - 8)) & 0xFF;
}

void pixel_rgb(RW_DIB d, const RW_PICTURE &p, const Layout &l, const unsigned char *row, int32_t x, unsigned char rgb[3])
{
    // Black is set first because it is the answer for a missing row and for depths the switch does
    // not handle.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (!row)
        return;
    switch (p.bits) {
    case 1:
    case 4:
    case 8: {
        size_t bit = static_cast<size_t>(x) * static_cast<size_t>(p.bits);
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, which is
        // byte 1 with shift 8 - 4 - 4 = 0, the low half.
        int shift = 8 - p.bits - static_cast<int>(bit % 8);
        int index = (row[bit / 8] >> shift) & ((1 << p.bits) - 1);
        sm_rw_dib_colour(d, p, index, rgb);
        return;
    }
    case 24: {
        const unsigned char *q = row + static_cast<size_t>(x) * 3;
        rgb[0] = q[2], rgb[1] = q[1], rgb[2] = q[0];
        return;
    }
    case 16: {
        uint32_t v = row[x * 2] | row[x * 2 + 1] << 8;
        if (l.masks) {
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<unsigned char>(channel(v, u32(d, l.masks + 4 * c)));
        } else {
            // Without masks a 16-bit pixel holds five bits per channel, red highest; times 8, the
            // brightest value is 248.
            rgb[0] = static_cast<unsigned char>((v >> 10 & 31) * 8);
            rgb[1] = static_cast<unsigned char>((v >> 5 & 31) * 8);
            rgb[2] = static_cast<unsigned char>((v & 31) * 8);
        }
        return;
    }
    case 32: {
        const unsigned char *q = row + static_cast<size_t>(x) * 4;
        if (l.masks) {
            // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an
            // int.
            uint32_t v = q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24;
            for (int c = 0; c < 3; ++c)
                rgb[c] = static_cast<unsigned char>(channel(v, u32(d, l.masks + 4 * c)));
        } else {
            rgb[0] = q[2], rgb[1] = q[1], rgb[2] = q[0];
        }
        return;
    }
    default: return;
    }
}

// Zero bytes count as written, so an empty row does not look like a failure.
bool put(FILE *out, const void *data, size_t n) { return n == 0 || std::fwrite(data, 1, n, out) == n; }

void le(std::vector<unsigned char> &b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

} // namespace

int sm_rw_dib_describe(RW_DIB d, RW_PICTURE *p)
{
    if (!d.bytes || d.size < HEADER || !p)
        return 1;
    int32_t height = static_cast<int32_t>(u32(d, 8));
    p->width = static_cast<int32_t>(u32(d, 4));
    // Only the magnitude is kept here; layout_of reads the sign again to learn the row order.
    p->height = height < 0 ? -height : height;
    p->bits = static_cast<int32_t>(u16(d, 14));
    uint32_t used = u32(d, 32);
    /* a palette bitmap that counts no colours uses all of its depth */
    p->colours = used ? static_cast<int32_t>(used) : p->bits <= 8 ? 1 << p->bits : 0;
    // Rounds up to whole bytes without padding, in 64 bits so that a large width does not overflow
    // the product.
    p->row_bytes = static_cast<int32_t>((int64_t{p->bits} * p->width + 7) / 8);
    p->kind = 1;
    // A width or height that is not positive also returns 1, but by then the fields above have
    // been filled in.
    return p->width > 0 && p->height > 0 ? 0 : 1;
}

void sm_rw_dib_row(RW_DIB d, const RW_PICTURE &p, int32_t y, unsigned char *out)
{
    Layout l = layout_of(d, p);
    const unsigned char *row = stored_row(d, p, l, y);
    size_t n = static_cast<size_t>(p.row_bytes);
    // Takes the smaller length, so the copy overruns neither the stored row nor out, which must
    // hold row_bytes bytes.
    if (row)
        std::memcpy(out, row, std::min(n, l.padded));
    else
        std::memset(out, 0, n);
}

void sm_rw_dib_colour(RW_DIB d, const RW_PICTURE &p, int32_t i, unsigned char rgb[3])
{
    Layout l = layout_of(d, p);
    size_t at = l.header + static_cast<size_t>(i) * 4;
    // The limit is the table size from layout_of, which may be smaller than the description's
    // colour count.
    if (i < 0 || static_cast<size_t>(i) >= l.table || at + 4 > d.size) {
        rgb[0] = rgb[1] = rgb[2] = 0;
        return;
    }
    rgb[0] = d.bytes[at + 2], rgb[1] = d.bytes[at + 1], rgb[2] = d.bytes[at];
}

int sm_rw_dib_grey(RW_DIB d, const RW_PICTURE &p, FILE *out)
{
    Layout l = layout_of(d, p);
    long n = 0;
    for (int32_t y = 0; y < p.height; ++y) {
        const unsigned char *row = stored_row(d, p, l, y);
        for (int32_t x = 0; x < p.width; ++x, ++n) {
            unsigned char rgb[3];
            pixel_rgb(d, p, l, row, x, rgb);
            // The weights add up to 100, so white stays 255 and the value always fits two hex
            // digits; pure red gives 7650 / 100 = 76, written 4c.
            int grey = (30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]) / 100;
            // n runs on across rows, so line breaks do not follow the picture's rows.
            if (n % GREY_PER_LINE == 0)
                std::fputc('\n', out);
            std::fprintf(out, "%02x", grey);
        }
    }
    // Single writes are not checked; the stream's error flag reports a failure from any of them.
    return std::ferror(out) ? 1 : 0;
}

// No size or depth is written, so a reader needs the description from elsewhere. The colour and
// row order is the one sm_rw_dib_build takes.
int sm_rw_dib_write(RW_DIB d, const RW_PICTURE &p, FILE *out)
{
    for (int32_t i = 0; i < p.colours; ++i) {
        unsigned char rgb[3], entry[4] = {0, 0, 0, 0};
        sm_rw_dib_colour(d, p, i, rgb);
        std::memcpy(entry, rgb, 3);
        if (!put(out, entry, 4))
            return 1;
    }
    std::vector<unsigned char> row(static_cast<size_t>(p.row_bytes));
    for (int32_t y = 0; y < p.height; ++y) {
        sm_rw_dib_row(d, p, y, row.data());
        if (!put(out, row.data(), row.size()))
            return 1;
    }
    return 0;
}

int sm_rw_dib_bmp_file(RW_DIB d, const RW_PICTURE &p, const char *name)
{
    if (!d.bytes || d.size < HEADER || !name || !*name)
        return 1;
    Layout l = layout_of(d, p);
    std::vector<unsigned char> head = {'B', 'M'};
    le(head, static_cast<uint32_t>(FILE_HEADER + d.size), 4);
    le(head, 0, 4);
    // The pixel offset counts from the start of the file: 14 + 40 + 1024 = 1078 for a 256-colour
    // bitmap with a 40-byte header.
    le(head, static_cast<uint32_t>(FILE_HEADER + l.pixels), 4);
    FILE *out = file_open_path(name, FOPEN_WB);
    if (!out)
        return 1;
    bool ok = put(out, head.data(), head.size()) && put(out, d.bytes, d.size);
    // The close stands first in the condition so that it also runs after a failed write.
    return file_close(out) == 0 && ok ? 0 : 1;
}

int sm_rw_dib_unpack(RW_DIB d, RW_PICTURE *p)
{
    size_t table = static_cast<size_t>(p->colours > 0 ? p->colours : 0) * 4;
    size_t rows = static_cast<size_t>(p->row_bytes) * static_cast<size_t>(p->height);
    auto *palette = static_cast<unsigned char *>(table ? sm_rw_alloc(table) : nullptr);
    // Asks for at least one byte, so a null result can only mean failure; a null palette is normal
    // when there are no colours.
    auto *pixels = static_cast<unsigned char *>(sm_rw_alloc(rows ? rows : 1));
    if ((table && !palette) || !pixels) {
        sm_rw_free(palette);
        sm_rw_free(pixels);
        return 1;
    }
    for (int32_t i = 0; i < p->colours; ++i) {
        sm_rw_dib_colour(d, *p, i, palette + 4 * i);
        palette[4 * i + 3] = 0;
    }
    for (int32_t y = 0; y < p->height; ++y)
        sm_rw_dib_row(d, *p, y, pixels + static_cast<size_t>(y) * static_cast<size_t>(p->row_bytes));
    // The description changes only once both blocks are filled. Its earlier pointers are
    // overwritten, not freed.
    p->palette = palette;
    p->pixels = pixels;
    // Clears the two low bits, including the 1 that sm_rw_dib_describe sets.
    p->kind &= ~3;
    return 0;
}

std::vector<unsigned char> sm_rw_dib_build(const RW_PICTURE &p, const unsigned char *colours, const unsigned char *rows)
{
    size_t padded = (static_cast<size_t>(p.bits) * static_cast<size_t>(p.width) + 31) / 32 * 4;
    std::vector<unsigned char> b;
    // The fields add up to 40 bytes and their order is fixed: sm_rw_dib_describe finds width at 4,
    // height at 8, depth at 14 and the colour count at 32.
    le(b, HEADER, 4);
    le(b, static_cast<uint32_t>(p.width), 4);
    le(b, static_cast<uint32_t>(p.height), 4);
    le(b, 1, 2);
    le(b, static_cast<uint32_t>(p.bits), 2);
    le(b, 0, 4);
    le(b, static_cast<uint32_t>(padded * static_cast<size_t>(p.height)), 4);
    le(b, 0, 4);
    le(b, 0, 4);
    le(b, static_cast<uint32_t>(p.colours), 4);
    le(b, 0, 4);
    for (int32_t i = 0; i < p.colours; ++i) {
        /* the stream holds red, green, blue; the table blue, green, red */
        const unsigned char *c = colours + 4 * i;
        b.insert(b.end(), {c[2], c[1], c[0], 0});
    }
    // The height above is stored as positive, which means bottom row first, so the top-first input
    // is walked backwards.
    for (int32_t y = p.height - 1; y >= 0; --y) {
        const unsigned char *row = rows + static_cast<size_t>(y) * static_cast<size_t>(p.row_bytes);
        b.insert(b.end(), row, row + p.row_bytes);
        // row_bytes must not exceed the padded length, or this unsigned difference wraps to a huge
        // count.
        b.insert(b.end(), padded - static_cast<size_t>(p.row_bytes), 0);
    }
    return b;
}
