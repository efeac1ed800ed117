/*
 * osproc.cpp - process end and the error output (Win32).
 */
#include "os.h"

#include <cstdlib>
#include <cstring>

#include "win32.h"

namespace {
void default_exit(int status) { std::exit(status); }
os_exit_fn exit_function = default_exit;
} // namespace

void os_exit(int status)
{
    exit_function(status);
    /* A replacement that returns would leave the caller in a state it never
     * expects; end the process anyway. */
    std::_Exit(status);
}

os_exit_fn os_set_exit_function(os_exit_fn fn)
{
    os_exit_fn old = exit_function;
    exit_function = fn ? fn : default_exit;
    return old;
}

void os_write_stderr(const char *text)
{
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    size_t n = std::strlen(text);
    while (n > 0 && out && out != INVALID_HANDLE_VALUE) {
        DWORD chunk = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n), written = 0;
        if (!WriteFile(out, text, chunk, &written, nullptr) || written == 0)
            return;
        text += written;
        n -= written;
    }
}
