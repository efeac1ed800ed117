/*
 * runtext_fuzz.cpp - libFuzzer target: random text as the run text of a
 * report, split and parsed with the split flags the first byte gives; a
 * text that parses opens and closes an output device with its options
 * (the output moved into the target's folder, nothing printed, spooled or
 * read from a device file). Any input must give options or a refusal,
 * never a crash or a read past a buffer. Built with clang; not part of
 * ctest.
 */
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "msgstate.h"
#include "runtext.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwdriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string &dir = fuzz_temp_dir("rwruntext");
    sm_rw_state_reset();
    sm_rw_drivers_register();
    err_print_hook_set([](const char *, int) { return 0; });
    int flags = data[0] & (RW_SPLIT_PLAIN | RW_SPLIT_OPTIONS_VAR | RW_SPLIT_STATEMENT | RW_SPLIT_COMMAS);
    int subreport = data[0] >> 7;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    RW_RUN_OPTIONS o{};
    if (sm_rw_run_text_read(text.c_str(), flags, &o, subreport) == 0) {
        for (char **t : {&o.device, &o.output, &o.spool, &o.printer})
            sm_rw_free(*t), *t = nullptr;
        o.output = sm_rw_strdup((dir + "/out").c_str());
        o.print = o.print_to_file = o.view = 0;
        if (RW_HANDLE device = sm_rw_device_open(0, &o))
            sm_rw_device_close(device);
    }
    sm_rw_run_options_free(&o);
    sm_rw_state_reset();
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
