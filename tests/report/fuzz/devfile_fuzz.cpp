/*
 * devfile_fuzz.cpp - libFuzzer target: random bytes as a whole
 * device-description file (file header, capabilities record, closing
 * record), named by the device option of a run that replays a fixed report
 * output file through it. Any input must give a device or the bad-format
 * error, never a crash or a read past a buffer. Built with clang; not part
 * of ctest.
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
    const std::string &dir = fuzz_temp_dir("rwdevfile");
    std::string device = dir + "/in.dev";
    std::FILE *f = std::fopen(device.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    sm_rw_state_reset();
    sm_rw_drivers_register();
    err_print_hook_set([](const char *, int) { return 0; });
    /* text, a box and a picture on one page */
    std::string text = std::string(KORV_FUZZ_REPORT_FILE) + " device=" + device + " output=" + dir + "/out";
    sm_rw_play_metafile(text.c_str());
    sm_rw_state_reset();
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
