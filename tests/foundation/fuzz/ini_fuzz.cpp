/*
 * ini_fuzz.cpp - libFuzzer target: any bytes as a settings file, looked up
 * with fixed names, with names taken from its own first lines, and through
 * the profile-string form into small buffers. Built with clang; not part of
 * ctest.
 */
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "osini.h"

namespace {
std::string file;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (file.empty())
        file = fuzz_temp_dir("fuzzini") + "/settings.ini";
    std::string text(reinterpret_cast<const char *>(data), size);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
    /* names: fixed ones, and the first two lines of the input itself */
    size_t a = text.find('\n');
    std::string first = text.substr(0, a);
    std::string second = a == std::string::npos ? "" : text.substr(a + 1, text.find('\n', a + 1) - a - 1);
    first = first.c_str();
    second = second.c_str();
    const std::string sections[] = {"Environment", "smvars", first, second, ""};
    const std::string keys[] = {"SMBASE", "x", first, second, ""};
    for (const std::string &s : sections)
        for (const std::string &k : keys) {
            std::string value;
            if (ini_lookup(file.c_str(), s.c_str(), k.c_str(), value))
                (void)value.size();
            for (int n : {1, 2, 8, 300}) {
                std::string buffer(static_cast<size_t>(n), '\0');
                int got = os_profile_string(s.c_str(), k.c_str(), " dflt  ", buffer.data(), n, file.c_str());
                if (got < 0 || got > n - 1)
                    std::abort();
            }
        }
    return 0;
}
