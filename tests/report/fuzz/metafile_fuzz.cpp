/*
 * metafile_fuzz.cpp - libFuzzer target: random bytes read as a report
 * output file: the page index is built, every page played and the rest
 * played from the start. Any input must give a result, never a crash or a
 * read past a buffer. Built with clang; not part of ctest.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string name = fuzz_temp_dir("rwm") + "/in.rwm";
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    RW_METAFILE *m = sm_rw_metafile_open(name.c_str());
    if (m) {
        auto count = [](int, void *, void *user) { return ++*static_cast<int *>(user) > 100000 ? 1 : 0; };
        int records = 0;
        for (int32_t page = 1; page <= sm_rw_metafile_info(m, 0); ++page) {
            sm_rw_metafile_seek_page(m, RW_SEEK_ABSOLUTE, page);
            sm_rw_metafile_play_page(m, count, &records);
        }
        std::fseek(m->stream, 4, SEEK_SET);
        sm_rw_metafile_play_rest(m, count, &records);
        sm_rw_metafile_close(m);
    }
    std::remove(name.c_str());
    return 0;
}
