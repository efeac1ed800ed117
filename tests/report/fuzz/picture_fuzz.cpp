/*
 * picture_fuzz.cpp - libFuzzer target: random bytes read as a GIF and as a
 * BMP file. Any input must give XPM lines or null, never a crash, a read
 * past the file or a code outside the LZW table. Built with clang; not
 * part of ctest. Slow (large pictures are allocated): few runs.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rwpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string name = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                    "/fuzz_rw_picture." + std::to_string(getpid());
    FILE *f = std::fopen(name.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    sm_rw_xpm_free(sm_rw_gif_read(name.c_str()));
    sm_rw_xpm_free(sm_rw_bmp_read(name.c_str()));
    std::remove(name.c_str());
    return 0;
}
