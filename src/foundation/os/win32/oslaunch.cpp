/*
 * oslaunch.cpp - starting a program without waiting for it (Win32). The
 * command line goes to the program as it is: on Windows the program splits
 * its own line. No shell is involved.
 */
#include <string>

#include "korv/foundation.h"
#include "win32.h"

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
