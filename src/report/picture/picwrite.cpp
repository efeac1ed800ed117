/*
 * picwrite.cpp - pictures written for the drivers: grey image data for
 * PostScript, JPEG files (through libjpeg where the build has it) and BMP
 * files.
 */
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "korv/foundation/dll.h"
#include "korv/foundation/osfile.h"
#include "korv/report/rwtypes.h"
#include "rwpicture.h"
#include "rwplace.h"

#if KORV_HAVE_JPEG
#include <jpeglib.h>
#endif

namespace {

bool drawable(const RW_PICTURE *p) { return p && p->pixels && p->width > 0 && p->height > 0; }

/* A picture's row as red, green, blue per pixel. */
void rgb_row(const RW_PICTURE *p, int32_t y, unsigned char *out)
{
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

#if KORV_HAVE_JPEG
/* libjpeg's functions used here, from the library opened when a JPEG file
   is first written: start-up neither maps nor relocates it. */
#define KORV_JPEG_FUNCTIONS(X)                                                                                   \
    X(jpeg_std_error) X(jpeg_CreateCompress) X(jpeg_stdio_dest) X(jpeg_set_defaults) X(jpeg_set_quality)         \
    X(jpeg_start_compress) X(jpeg_write_scanlines) X(jpeg_finish_compress) X(jpeg_destroy_compress)

struct JpegFunctions {
#define KORV_DECLARE(fn) decltype(&::fn) fn = nullptr;
    KORV_JPEG_FUNCTIONS(KORV_DECLARE)
#undef KORV_DECLARE
};

struct JpegState {
    LazyLibrary library;   /* libjpeg */
    JpegFunctions bound;   /* its functions */
    bool complete = false; /* the library and every function were found */
};
JpegState &jpeg_state()
{
    static JpegState s;
    return s;
}

const JpegFunctions &jpeg() { return jpeg_state().bound; }

/* True when libjpeg and all its functions used here are there. */
bool jpeg_bind()
{
    JpegState &s = jpeg_state();
    if (s.library.tried)
        return s.complete;
    s.library.file_name = KORV_JPEG_LIBRARY;
    s.complete = true;
#define KORV_BIND(fn) s.complete = (s.bound.fn = KORV_LAZY_FUNCTION(s.library, fn)) != nullptr && s.complete;
    KORV_JPEG_FUNCTIONS(KORV_BIND)
#undef KORV_BIND
    return s.complete;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jpeg_fail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->back, 1);
}

/* Kept apart from sm_rw_jpeg_write so that nothing with a destructor
   lives across the jump back from the library's error exit. */
int jpeg_compress(const RW_PICTURE *p, FILE *file, unsigned char *row)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg().jpeg_std_error(&error.manager);
    error.manager.error_exit = jpeg_fail;
    if (setjmp(error.back)) {
        jpeg().jpeg_destroy_compress(&info);
        return -1;
    }
    jpeg().jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
    jpeg().jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(p->width);
    info.image_height = static_cast<JDIMENSION>(p->height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg().jpeg_set_defaults(&info);
    jpeg().jpeg_set_quality(&info, 90, TRUE);
    jpeg().jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < p->height; ++y) {
        rgb_row(p, y, row);
        JSAMPROW rows[1] = {row};
        jpeg().jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg().jpeg_finish_compress(&info);
    jpeg().jpeg_destroy_compress(&info);
    return 0;
}
#endif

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
                if (n % 32 == 0)
                    out += '\n';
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
#if KORV_HAVE_JPEG
    if (!jpeg_bind())
        return -1;
    std::vector<unsigned char> row(static_cast<size_t>(picture->width) * 3);
    return jpeg_compress(picture, file, row.data());
#else
    return -1;
#endif
}

int sm_rw_bmp_write(const RW_BMP_WRITE *request)
{
    const RW_PICTURE *p = request ? request->picture : nullptr;
    if (!p || !request->name || !drawable(p))
        return 1;
    uint32_t row_bytes = static_cast<uint32_t>(p->row_bytes);
    uint32_t padded = row_bytes + (4 - row_bytes % 4) % 4;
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
        out.append(padded - row_bytes, '\0');
    }
    FILE *f = file_open_path(request->name, FOPEN_WB);
    if (!f)
        return 1;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return file_close(f) == 0 && ok ? 0 : 1;
}
