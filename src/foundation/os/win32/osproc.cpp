/*
 * osproc.cpp - the error output (Win32).
 */
#include "os.h"

#include <cstdlib>
#include <cstring>

#include "win32.h"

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
