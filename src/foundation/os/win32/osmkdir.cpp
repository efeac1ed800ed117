/*
 * osmkdir.cpp - creating and removing directories for the built-in
 * application functions, through Win32.
 */
#include <cerrno>

#include "korv/foundation/osfile.h"
#include "osappfn.h"
#include "win32.h"

int os_mkdir(const char *path)
{
    if (CreateDirectoryA(os_native_name(path).c_str(), nullptr))
        return 0;
    win32_set_errno(GetLastError());
    return errno;
}

int os_rmdir(const char *path)
{
    if (RemoveDirectoryA(os_native_name(path).c_str()))
        return 0;
    win32_set_errno(GetLastError());
    return errno;
}

int os_error_exists() { return EEXIST; }
