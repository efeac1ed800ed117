/*
 * xpm_fuzz.cpp - libFuzzer target: random text as the XPM lines a picture
 * reader hands back (one line per text line), decoded into a picture that
 * is then written as PostScript image data and as a BMP file. Any input
 * must give a picture or a refusal, never a crash or a read past a line.
 * Built with clang; not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "rwalloc.h"
#include "rwpicture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string &dir = fuzz_temp_dir("rwxpm");
    std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> split;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        split.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    /* each line a block of its own, so a read past one is seen */
    std::vector<char *> lines;
    for (const std::string &s : split) {
        char *line = static_cast<char *>(sm_rw_alloc(s.size() + 1));
        if (!line)
            break;
        std::copy(s.c_str(), s.c_str() + s.size() + 1, line);
        lines.push_back(line);
    }
    lines.push_back(nullptr);
    RW_PICTURE picture{};
    if (sm_rw_xpm_decode(lines.data(), &picture) == 0) {
        std::string ps = dir + "/out.ps", bmp = dir + "/out.bmp";
        if (std::FILE *f = std::fopen(ps.c_str(), "wb")) {
            sm_rw_ps_image(&picture, f);
            std::fclose(f);
        }
        RW_BMP_WRITE request{bmp.c_str(), &picture};
        sm_rw_bmp_write(&request);
        std::remove(ps.c_str());
        std::remove(bmp.c_str());
    }
    sm_rw_free(picture.pixels);
    sm_rw_free(picture.palette);
    for (char *line : lines)
        sm_rw_free(line);
    return 0;
}
