/*
 * replay_fuzz.cpp - libFuzzer target: a report output file replayed to a
 * driver through sm_rw_play_metafile, as QPL and the viewer replay one.
 * The first byte picks the driver (text, PostScript, HTML), the rest is
 * the file. Any input must be played or refused as damaged, never a
 * crash, a read past a buffer or output without end. Built with clang;
 * not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "korv/report/report.h"
#include "msgstate.h"
#include "rwalloc.h"
#include "rwdriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const drivers[] = {"text", "postscript", "html"};
    if (size < 1)
        return 0;
    const std::string &dir = fuzz_temp_dir("rwreplay");
    std::string in = dir + "/in.rwm";
    std::FILE *f = std::fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    sm_rw_state_reset();
    sm_rw_drivers_register();
    err_print_hook_set([](const char *, int) { return 0; });
    std::string text = in + " driver=" + drivers[data[0] % 3] + " output=" + dir + "/out";
    sm_rw_play_metafile(text.c_str());
    sm_rw_state_reset();
    /* the output and the HTML driver's picture files go with each input */
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
