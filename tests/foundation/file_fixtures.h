/*
 * file_fixtures.h - helpers of the file-layer tests: a scratch directory per
 * test, reading a memory stream's bytes, and setup values set by name.
 */
#ifndef KORV_TEST_FILE_FIXTURES_H
#define KORV_TEST_FILE_FIXTURES_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/vofile.h"
#include "setup_values.h"
#include "vomem.h"

using Bytes = std::vector<unsigned char>;

/* Every byte of a stream; its position is kept. */
inline Bytes stream_bytes(QFILE *f)
{
    int32_t at = vofile_seek(f, 0, 1);
    int32_t size = vofile_size(f);
    Bytes out(static_cast<size_t>(size));
    vofile_seek(f, 0, 0);
    if (size > 0)
        vofile_read(f, out.data(), size);
    vofile_seek(f, at, 0);
    return out;
}

inline Bytes file_bytes(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path &p, const Bytes &b)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

/* A fresh directory under the system's temporary directory, removed after. */
struct ScratchDir {
    std::filesystem::path path;
    ScratchDir()
    {
        static int serial = 0;
        path = std::filesystem::temp_directory_path() /
               ("korvtest_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string &name) const { return (path / name).string(); }
};

#endif
