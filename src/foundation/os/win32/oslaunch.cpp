/*
 * oslaunch.cpp - starting a program without waiting for it, and the
 * program of a document (Win32). The
 * command line goes to the program as it is: on Windows the program splits
 * its own line. No shell is involved.
 */
#include <cstring>
#include <string>

#include "korv/foundation.h"
#include "osappfn.h"
#include "win32.h"

#include <shellapi.h>

extern "C" int sm_launch(const char *command_line)
{
    if (!command_line)
        return -1;
    std::string line(command_line);
    if (line.find_first_not_of(" \t") == std::string::npos)
        return -1;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

bool os_document_program(const char *document, char *out, size_t size)
{
    if (!size)
        return false;
    out[0] = '\0';
    char found[MAX_PATH] = {};
    /* Anything up to 32 is an error code, not a handle. */
    if (reinterpret_cast<INT_PTR>(FindExecutableA(document, nullptr, found)) <= 32 || !found[0])
        return false;
    size_t n = std::strlen(found);
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, found, n);
    out[n] = '\0';
    return true;
}
