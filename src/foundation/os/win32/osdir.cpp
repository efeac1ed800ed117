/*
 * osdir.cpp - current directory and directory listings (Win32).
 */
#include "korv/foundation/osfile.h"

#include <cstring>
#include <string>

#include "korv/foundation/fcells.h"
#include "korv/foundation/smmem.h"
#include "win32.h"

// A null or empty path counts as success and leaves the directory alone.
extern "C" int sm_chdir(const char *path)
{
    if (!path || !*path)
        return 0;
    std::string dir = os_native_name(path);
    /* Trailing separators go, but "C:/" stays the root of its drive. */
    size_t keep = dir.size() >= 2 && dir[1] == ':' ? 3 : 1;
    // "C:/work/" loses its last separator, while "C:/" is already down to the three characters
    // kept.
    while (dir.size() > keep && dir.back() == '/')
        dir.pop_back();
    return SetCurrentDirectoryA(dir.c_str()) ? 0 : -1;
}

extern "C" char *sm_getcwd(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return nullptr;
    DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    // When the buffer is too small the call returns the size needed, null included. A path of 7
    // characters gives 7 with size 8, but 8 with size 7, which fails here.
    return n > 0 && n < static_cast<DWORD>(size) ? buffer : nullptr;
}

namespace {
/* The search's find record, kept beside the handle the first call opened. */
struct Find {
    HANDLE handle;
    WIN32_FIND_DATAA data;
    bool pending; /* data holds an entry not handed out yet */
};
} // namespace

DIR_SEARCH *dir_search_next(DIR_SEARCH *s)
{
    if (!s)
        return nullptr;
    if (!s->started) {
        // Set before the search is opened, so a failed open is not tried again by later calls.
        s->started = 1;
        std::string pattern = os_native_name(*s->directory ? s->directory : ".");
        if (pattern.back() != '/')
            pattern += '/';
        pattern += '*';
        auto *f = static_cast<Find *>(malloc_or_warn(sizeof(Find)));
        if (!f)
            return nullptr;
        f->handle = FindFirstFileA(pattern.c_str(), &f->data);
        if (f->handle == INVALID_HANDLE_VALUE) {
            sm_ffree(f);
            return nullptr;
        }
        // FindFirstFileA already delivered an entry, so the loop must hand that out before asking
        // for another.
        f->pending = true;
        s->handle = f;
    }
    auto *f = static_cast<Find *>(s->handle);
    if (!f)
        return nullptr;
    for (;;) {
        if (!f->pending && !FindNextFileA(f->handle, &f->data))
            return nullptr;
        f->pending = false;
        const char *name = f->data.cFileName;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // The previous name is freed here, so a caller must copy a name it wants to keep past the
        // next call.
        sm_ffree(s->name);
        s->name = sm_strdup(name);
        if (!s->name)
            return nullptr;
        // Joins the two 32-bit halves: high 1 and low 0 give 4294967296.
        s->size = static_cast<long long>((static_cast<unsigned long long>(f->data.nFileSizeHigh) << 32) |
                                         f->data.nFileSizeLow);
        s->is_directory = (f->data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (s->is_directory)
            s->size = 0;
        return s;
    }
}

// Frees the search record itself as well, so s must not be used afterwards. A search that was not
// started has no find handle to close.
int dir_search_close(DIR_SEARCH *s)
{
    if (!s)
        return -1;
    if (auto *f = static_cast<Find *>(s->handle)) {
        FindClose(f->handle);
        sm_ffree(f);
    }
    sm_ffree(s->directory);
    sm_ffree(s->name);
    sm_ffree(s);
    return 0;
}
