/*
 * gif_fuzz.cpp - libFuzzer target: any bytes read as a GIF file by the
 * Windows layer's decoder. The answer is a whole packed bitmap or none,
 * never a crash, a read past the input or a code outside the LZW table.
 * Built with clang on Linux (the decoder is portable); not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "picdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> packed;
    if (pic_gif_decode(data, size, packed) && !pic_dib_check(packed.data(), packed.size()))
        std::abort();
    return 0;
}
