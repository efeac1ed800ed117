/*
 * osenv.cpp - environment, user name and console calls (Win32).
 */
#include "korv/foundation/osenv.h"

#include <cstdlib>
#include <cstring>

#include "os.h"
#include "win32.h"

const char *os_getenv(const char *name) { return name ? std::getenv(name) : nullptr; }

int os_setenv(const char *name, const char *value)
{
    if (!name)
        return -1;
    /* An empty value removes the variable here. */
    return _putenv_s(name, value ? value : "") == 0 ? 0 : -1;
}

/* Files are written in the system's code page here. */
int os_locale_utf8() { return 0; }

int os_user_name(char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return -1;
    char work[257];
    DWORD n = sizeof work;
    if (!GetUserNameA(work, &n) || !work[0])
        return -1;
    // strncpy adds no null when the name fills the space, so the last byte is set by hand; a long
    // name is cut.
    std::strncpy(buffer, work, size - 1);
    buffer[size - 1] = '\0';
    return 0;
}

int os_stdin_is_terminal()
{
    DWORD mode;
    // GetConsoleMode fails for a pipe or a file, which is what tells them from a console.
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ? 1 : 0;
}

bool os_stdin_byte(char *c)
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD got = 0;
    // At end of file ReadFile can succeed with no bytes, so the count is checked too.
    return in && in != INVALID_HANDLE_VALUE && ReadFile(in, c, 1, &got, nullptr) && got == 1;
}

void win32_write_std(DWORD which, const char *text)
{
    HANDLE out = GetStdHandle(which);
    size_t n = std::strlen(text);
    while (n > 0 && out && out != INVALID_HANDLE_VALUE) {
        // Pieces are at most 65536 bytes: 150000 go out as 65536, 65536 and 18928 if each is
        // written whole. A short write just moves the start of the next piece.
        DWORD chunk = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n), written = 0;
        if (!WriteFile(out, text, chunk, &written, nullptr) || written == 0)
            return;
        text += written;
        n -= written;
    }
}

void os_write_stdout(const char *text) { win32_write_std(STD_OUTPUT_HANDLE, text); }
