/*
 * posix_compat.cpp - setenv, unsetenv and mkdtemp on the Windows C runtime.
 */
#include "posix_compat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <random>

// Supplies three POSIX calls on top of the Windows runtime, reporting failure as POSIX does, with
// -1 or null. The two environment calls both go through _putenv_s, where an empty value removes
// the variable, so setting "" and unsetting have the same effect.
extern "C" int setenv(const char *name, const char *value, int overwrite)
{
    if (!name || !*name || std::strchr(name, '=')) {
        errno = EINVAL;
        return -1;
    }
    if (!overwrite && std::getenv(name))
        return 0;
    /* The runtime removes a variable set to "": the nearest it has. */
    return _putenv_s(name, value ? value : "") == 0 ? 0 : -1;
}

extern "C" int unsetenv(const char *name)
{
    if (!name || !*name) {
        errno = EINVAL;
        return -1;
    }
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

extern "C" char *mkdtemp(char *name_template)
{
    size_t n = name_template ? std::strlen(name_template) : 0;
    // The length is tested first, because n - 6 would wrap round for a shorter name.
    if (n < 6 || std::strcmp(name_template + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    // Seeded once and kept between calls, so repeated calls go on through one random sequence.
    static std::mt19937 pick{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        // Rewrites the last six characters in the caller's buffer, which must be writable. The
        // size less 1 keeps the closing NUL out of the choice.
        for (size_t i = n - 6; i < n; ++i)
            name_template[i] = letters[pick() % (sizeof letters - 1)];
        if (_mkdir(name_template) == 0)
            return name_template;
        // Only a name already taken is worth another try; a missing parent folder, for example,
        // would fail every time.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}
