/*
 * osdl.cpp - shared libraries through dlopen.
 */
#include "os.h"

#include <cerrno>
#include <dlfcn.h>

namespace {
const char *last_text = nullptr;
}

void *os_dl_open(const char *file_name, int *error)
{
    errno = 0;
    void *handle = ::dlopen(file_name, RTLD_NOW | RTLD_LOCAL);
    if (handle) {
        *error = 0;
        last_text = nullptr;
        return handle;
    }
    last_text = ::dlerror();
    /* dlopen keeps no error number of its own; the errno of the failed open
     * is the nearest, else "no such object". */
    *error = errno ? errno : ENOENT;
    return nullptr;
}

void *os_dl_symbol(void *handle, const char *name)
{
    ::dlerror();
    return ::dlsym(handle, name);
}

void os_dl_close(void *handle)
{
    if (handle)
        ::dlclose(handle);
}

const char *os_dl_last_text() { return last_text; }
