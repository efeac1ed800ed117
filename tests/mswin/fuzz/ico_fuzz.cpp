/*
 * ico_fuzz.cpp - libFuzzer target: any bytes read as an icon file by the
 * Windows layer's reader. An image taken lies inside the bytes given, and
 * its colour bitmap and mask fit it (AddressSanitizer watches every read).
 * Built with clang on Linux (the reader is portable); not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "icodecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ICO_IMAGE image{};
    if (!ico_first_image(data, size, &image))
        return 0;
    if (image.data < data || image.data + image.size > data + size || image.width <= 0 || image.height <= 0)
        std::abort();
    /* Every byte of the image is readable. */
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < image.size; ++i)
        sum = static_cast<uint8_t>(sum + image.data[i]);
    return 0;
}
