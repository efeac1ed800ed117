/*
 * picwrite.cpp - pictures written for the drivers: grey image data for
 * PostScript, JPEG files (through the platform's encoder) and BMP files.
 */
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "korv/foundation/osfile.h"
#include "korv/foundation/osimage.h"
#include "korv/report/rwtypes.h"
#include "rwpicture.h"
#include "rwplace.h"

namespace {

// Turns a picture in memory into output bytes in three formats: hexadecimal grey samples for
// PostScript, a JPEG through os_jpeg_write, and a BMP file. The PostScript and JPEG paths unpack
// pixels through rgb_row, so palette and 24-bit pictures look alike to them, while the BMP path
// copies the stored rows and writes the palette itself. The PostScript and BMP writers build their
// whole output in a string first and then write it in one call.
enum { JPEG_QUALITY = 90 };

bool drawable(const RW_PICTURE *p) { return p && p->pixels && p->width > 0 && p->height > 0; }

/* A picture's row as red, green, blue per pixel. */
void rgb_row(const RW_PICTURE *p, int32_t y, unsigned char *out)
{
    // A pixel that cannot be read, such as one whose index lies past the palette's colours,
    // becomes black instead of ending the picture.
    for (int32_t x = 0; x < p->width; ++x)
        if (sm_rw_picture_pixel(p, x, y, out + x * 3) != 0)
            out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = 0;
}

void le16(std::string &out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8 & 0xff);
}
void le32(std::string &out, uint32_t v)
{
    le16(out, v & 0xffff);
    le16(out, v >> 16);
}

} // namespace

int sm_rw_ps_image(const RW_PICTURE *p, FILE *stream)
{
    std::string out;
    if (!drawable(p)) {
        out = "dummypic\n";
    } else {
        out = "/rwpixmapbuf " + std::to_string(p->width) + " string def\n" + std::to_string(p->width) + " " +
              std::to_string(p->height) + " 8 [" + std::to_string(p->width) + " 0 0 " +
              std::to_string(-p->height) + " 0 0]\n{rwpixmapbuf  readstring} image\n";
        std::vector<unsigned char> row(static_cast<size_t>(p->width) * 3);
        static const char digits[] = "0123456789abcdef";
        int64_t n = 0;
        for (int32_t y = 0; y < p->height; ++y) {
            rgb_row(p, y, row.data());
            for (int32_t x = 0; x < p->width; ++x, ++n) {
                // n runs on across the rows, so a line break comes before each group of 32 pixels
                // (64 digits), wherever a row begins.
                if (n % 32 == 0)
                    out += '\n';
                // A plain mean of the three: 200, 100, 0 gives 100, written "64". The sum is at
                // most 765, so grey fits two digits.
                unsigned grey = (row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2]) / 3u;
                out += digits[grey >> 4];
                out += digits[grey & 15];
            }
        }
        out += '\n';
    }
    return stream && std::fwrite(out.data(), 1, out.size(), stream) == out.size() ? 0 : 1;
}

int sm_rw_jpeg_write(const RW_PICTURE *picture, FILE *file)
{
    if (!drawable(picture) || !file)
        return -1;
    try {
        const size_t row_bytes = static_cast<size_t>(picture->width) * 3;
        std::vector<unsigned char> rgb(row_bytes * static_cast<size_t>(picture->height));
        for (int32_t y = 0; y < picture->height; ++y)
            rgb_row(picture, y, rgb.data() + row_bytes * static_cast<size_t>(y));
        return os_jpeg_write(file, picture->width, picture->height, rgb.data(), JPEG_QUALITY);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

int sm_rw_bmp_write(const RW_BMP_WRITE *request)
{
    const RW_PICTURE *p = request ? request->picture : nullptr;
    if (!p || !request->name || !drawable(p))
        return 1;
    uint32_t row_bytes = static_cast<uint32_t>(p->row_bytes);
    // Rows are filled up to a multiple of 4 bytes: 10 becomes 12, and 12 stays 12 because of the
    // outer % 4.
    uint32_t padded = row_bytes + (4 - row_bytes % 4) % 4;
    // The table has a slot for each value the bits can hold, not just for the colours given: 4
    // bits with 10 colours make 16 entries of 4 bytes, so the pixels start at 54 + 64 = 118.
    uint32_t entries = p->colours > 0 && p->bits <= 8 ? 1u << p->bits : 0;
    uint32_t table = entries * 4;
    uint32_t image = padded * static_cast<uint32_t>(p->height);
    std::string out = "BM";
    le32(out, image + table + 54);
    le32(out, 0);
    le32(out, table + 54);
    le32(out, 40);
    le32(out, static_cast<uint32_t>(p->width));
    le32(out, static_cast<uint32_t>(p->height));
    le16(out, 1);
    le16(out, static_cast<uint32_t>(p->bits));
    le32(out, 0);
    le32(out, image);
    le32(out, 0);
    le32(out, 0);
    le32(out, static_cast<uint32_t>(p->colours));
    le32(out, 0);
    for (uint32_t i = 0; i < entries; ++i) {
        bool given = p->palette && static_cast<int32_t>(i) < p->colours;
        const unsigned char *e = given ? p->palette + i * 4 : nullptr;
        out += static_cast<char>(e ? e[2] : 0);
        out += static_cast<char>(e ? e[1] : 0);
        out += static_cast<char>(e ? e[0] : 0);
        out += '\0';
    }
    // The positive height in the header means that the bottom row is stored first.
    for (int32_t y = p->height - 1; y >= 0; --y) {
        const unsigned char *row = p->pixels + static_cast<size_t>(row_bytes) * static_cast<size_t>(y);
        if (p->bits == 24 && !p->palette) {
            for (int32_t x = 0; x < p->width; ++x) {
                out += static_cast<char>(row[x * 3 + 2]);
                out += static_cast<char>(row[x * 3 + 1]);
                out += static_cast<char>(row[x * 3]);
            }
        } else {
            out.append(reinterpret_cast<const char *>(row), row_bytes);
        }
        // The filling is counted from row_bytes, so a 24-bit picture needs row_bytes equal to
        // width * 3, as sm_rw_xpm_decode sets it.
        out.append(padded - row_bytes, '\0');
    }
    FILE *f = file_open_path(request->name, FOPEN_WB);
    if (!f)
        return 1;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close stands first in the test so that the file is closed even after a short write.
    return file_close(f) == 0 && ok ? 0 : 1;
}
