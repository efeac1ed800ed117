/*
 * osrun.cpp - running a program and waiting for it (Win32). The words are
 * quoted into one command line by the rules the C runtime splits it by.
 */
#include "osrun.h"

#include <string>

#include "win32.h"

namespace {
void append_quoted(std::string &line, const char *word)
{
    std::string w(word);
    if (!w.empty() && w.find_first_of(" \t\"") == std::string::npos) {
        line += w;
        return;
    }
    line += '"';
    size_t backslashes = 0;
    for (char c : w) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        /* Backslashes before a quote are doubled, the quote escaped. */
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
}
} // namespace

int os_run_wait(const char *const *argv)
{
    if (!argv || !argv[0])
        return -1;
    std::string line;
    for (const char *const *a = argv; *a; ++a) {
        if (a != argv)
            line += ' ';
        append_quoted(line, *a);
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    bool known = GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return known ? static_cast<int>(code) : -1;
}
