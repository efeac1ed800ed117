/*
 * bmp_fuzz.cpp - libFuzzer target: any bytes read as a BMP file by the
 * Windows layer's reader, and as a packed bitmap by its check. A bitmap
 * taken is whole: its table and rows lie inside the block; the check reads
 * nothing beyond the bytes it is given (AddressSanitizer watches). Built with
 * clang on Linux (the reader is portable); not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> packed;
    if (pic_bmp_decode(data, size, packed) && !pic_dib_check(packed.data(), packed.size()))
        std::abort();
    /* The check alone, on the input as a packed bitmap. */
    (void)pic_dib_check(data, size);
    return 0;
}
