/*
 * osmkdir.cpp - creating and removing directories for the built-in
 * application functions.
 */
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "korv/foundation/osfile.h"
#include "osappfn.h"

int os_mkdir(const char *path)
{
    if (::mkdir(os_native_name(path).c_str(), 0777) == 0)
        return 0;
    return errno ? errno : EIO;
}

int os_rmdir(const char *path)
{
    if (::rmdir(os_native_name(path).c_str()) == 0)
        return 0;
    return errno ? errno : EIO;
}

int os_error_exists() { return EEXIST; }
