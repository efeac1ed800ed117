/*
 * osdl.cpp - shared libraries (DLLs) through LoadLibraryA.
 */
#include "os.h"

#include <cstdio>

#include "win32.h"

namespace {
char last_text[256];
bool has_text = false;
} // namespace

void *os_dl_open(const char *file_name, int *error)
{
    /* No dialog box for a missing or damaged library: the caller reports. */
    UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryA(file_name);
    DWORD code = handle ? 0 : GetLastError();
    SetErrorMode(old_mode);
    if (handle) {
        *error = 0;
        has_text = false;
        return reinterpret_cast<void *>(handle);
    }
    *error = code ? static_cast<int>(code) : static_cast<int>(ERROR_MOD_NOT_FOUND);
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, last_text,
                             sizeof last_text, nullptr);
    if (n == 0)
        std::snprintf(last_text, sizeof last_text, "%s: system error %lu", file_name ? file_name : "",
                      static_cast<unsigned long>(code));
    /* The system's text ends with a line end; the caller adds its own. */
    while (n > 0 && (last_text[n - 1] == '\n' || last_text[n - 1] == '\r'))
        last_text[--n] = '\0';
    has_text = true;
    return nullptr;
}

void *os_dl_symbol(void *handle, const char *name)
{
    return handle ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name)) : nullptr;
}

void os_dl_close(void *handle)
{
    if (handle)
        FreeLibrary(static_cast<HMODULE>(handle));
}

const char *os_dl_last_text() { return has_text ? last_text : nullptr; }
