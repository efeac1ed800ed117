/*
 * osjpeg.cpp - JPEG files written through libjpeg, opened when the first
 * JPEG file is written: start-up neither maps nor relocates it.
 */
#include "korv/foundation/osimage.h"

#include <csetjmp>
#include <jpeglib.h>

#include "korv/foundation/dll.h"

namespace {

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

void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError *>(info->err)->back, 1); }

} // namespace

/* Nothing with a destructor lives here: the library's error exit jumps
   back over this frame. */
int os_jpeg_write(std::FILE *file, int32_t width, int32_t height, const unsigned char *rgb, int quality)
{
    if (!file || !rgb || width <= 0 || height <= 0 || !jpeg_bind())
        return -1;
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
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg().jpeg_set_defaults(&info);
    jpeg().jpeg_set_quality(&info, quality, TRUE);
    jpeg().jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < height; ++y) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(rgb + static_cast<size_t>(y) * static_cast<size_t>(width) * 3)};
        jpeg().jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg().jpeg_finish_compress(&info);
    jpeg().jpeg_destroy_compress(&info);
    return 0;
}
