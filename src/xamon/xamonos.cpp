/*
 * xamonos.cpp - forcing the decision log to disk. The monitor is a library
 * of its own outside the engine, so it calls the system itself here.
 */
#include "xamon.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

bool xa_force_file(std::FILE *file)
{
    if (std::fflush(file) != 0)
        return false;
#if defined(_WIN32)
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

bool xa_force_directory(const std::string &path)
{
#if defined(_WIN32)
    (void)path;
    return true;
#else
    size_t cut = path.find_last_of('/');
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    int fd = ::open(dir.c_str(), O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}
