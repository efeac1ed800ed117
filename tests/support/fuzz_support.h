/*
 * fuzz_support.h - what the fuzz targets share: a temporary folder of a
 * target's own, made once under $TMPDIR and removed with everything in it
 * when the target exits.
 */
#ifndef KORV_TEST_FUZZ_SUPPORT_H
#define KORV_TEST_FUZZ_SUPPORT_H

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

/* The folder, named prefix and six characters; the target stops when none
 * can be made. */
inline const std::string &fuzz_temp_dir(const char *prefix)
{
    static std::string dir;
    if (dir.empty()) {
        const char *base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
        if (!::mkdtemp(templ.data()))
            std::abort();
        dir = templ;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir;
}

#endif
