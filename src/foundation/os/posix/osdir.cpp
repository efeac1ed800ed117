/*
 * osdir.cpp - current directory and directory listings through POSIX.
 */
#include "korv/foundation/osfile.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"

extern "C" int sm_chdir(const char *path)
{
    // No path means no change, and counts as success.
    if (!path || !*path)
        return 0;
    /* Drive letters have no meaning here: "X:" names the one tree. */
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        // "C:\data" goes on as "\data" and becomes "/data" below; "C:" alone changes nothing.
        path += 2;
        if (!*path)
            return 0;
    }
    std::string dir = os_native_name(path);
    // Trailing slashes go, but the root "/" keeps its one character.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return ::chdir(dir.c_str()) == 0 ? 0 : -1;
}

extern "C" char *sm_getcwd(char *buffer, int size)
{
    // A buffer too small for the path also gives null, through getcwd.
    if (!buffer || size <= 0)
        return nullptr;
    return ::getcwd(buffer, static_cast<size_t>(size));
}

DIR_SEARCH *dir_search_next(DIR_SEARCH *s)
{
    // Steps the listing and answers the same record with its fields refilled. Null means the end,
    // a directory that could not be opened, or no memory.
    if (!s)
        return nullptr;
    std::string dir = os_native_name(*s->directory ? s->directory : ".");
    if (!s->started) {
        // Set before the open, so a directory that failed to open is not tried again on the next
        // call.
        s->started = 1;
        s->handle = ::opendir(dir.c_str());
    }
    if (!s->handle)
        return nullptr;
    for (;;) {
        struct dirent *e = ::readdir(static_cast<DIR *>(s->handle));
        if (!e)
            return nullptr;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // The previous entry's name ends here; a caller that needs it longer must copy it.
        sm_ffree(s->name);
        size_t n = std::strlen(e->d_name) + 1;
        s->name = static_cast<char *>(malloc_or_warn(n));
        if (!s->name)
            return nullptr;
        std::memcpy(s->name, e->d_name, n);
        // The entry's name is relative to the listed directory, so stat needs the joined path. A
        // root directory already ends in '/'.
        std::string full = dir + (dir.back() == '/' ? "" : "/") + e->d_name;
        struct stat st;
        // stat follows links, so a link to nothing is still listed, with size 0 and not as a
        // directory.
        bool known = ::stat(full.c_str(), &st) == 0;
        s->size = known ? static_cast<long long>(st.st_size) : 0;
        s->is_directory = known && S_ISDIR(st.st_mode);
        return s;
    }
}

int dir_search_close(DIR_SEARCH *s)
{
    if (!s)
        return -1;
    // There is no handle when the listing was never stepped or its open failed.
    if (s->handle)
        ::closedir(static_cast<DIR *>(s->handle));
    sm_ffree(s->directory);
    sm_ffree(s->name);
    sm_ffree(s);
    return 0;
}
