/*
 * xtarget.cpp - where the cross-target files live.
 */
#include "xtarget.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {
// Gives each test case a folder per target, laid out as root, target, test case, so files written
// by one build can be read by another. Writing goes only to the running build's own target, while
// reading looks through all the targets in this table. The names here must match those
// xtarget_name returns, or a build's files would not be found.
const char *const TARGETS[] = {"linux", "win32", "win64"};

/* One folder per run of the test program when no shared one is named,
 * removed at the end. */
struct Scratch {
    fs::path path = fs::temp_directory_path() / ("korv_xtarget_" + std::to_string(std::random_device{}()));
    ~Scratch()
    {
        // The error code form does not throw on a failed removal, which would end the program from
        // inside a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

fs::path root()
{
    const char *set = std::getenv("KORV_XTARGET_DIR");
    if (set && *set)
        return fs::path(set);
    // Made on the first call that finds no shared folder named, and the same for the rest of the
    // run, so writes and reads meet in one place.
    static const Scratch scratch;
    return scratch.path;
}
} // namespace

const char *xtarget_name()
{
#if defined(_WIN64)
    // Tested first because 64-bit Windows builds define _WIN32 as well.
    return "win64";
#elif defined(_WIN32)
    return "win32";
#else
    return "linux";
#endif
}

std::string xtarget_write_dir(const std::string &test_case)
{
    fs::path dir = root() / xtarget_name() / test_case;
    // Clears what an earlier run left, so old files can't pass for new ones.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::vector<std::pair<std::string, std::string>> xtarget_read_dirs(const std::string &test_case)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const char *t : TARGETS) {
        fs::path dir = root() / t / test_case;
        // Targets that have not written this case are skipped, so the result may be shorter than
        // the table or empty.
        if (fs::is_directory(dir))
            found.emplace_back(t, dir.string());
    }
    return found;
}

std::vector<unsigned char> xtarget_bytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that can't be opened gives an empty vector, the same as an empty file.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
