/*
 * osenv.cpp - environment, user name and console calls.
 */
#include "korv/foundation/osenv.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <pwd.h>
#include <unistd.h>

#include "os.h"

const char *os_getenv(const char *name) { return name ? std::getenv(name) : nullptr; }

int os_setenv(const char *name, const char *value)
{
    if (!name)
        return -1;
    // A null value removes the variable; the 1 makes setenv replace an existing one.
    return (value ? ::setenv(name, value, 1) : ::unsetenv(name)) == 0 ? 0 : -1;
}

int os_user_name(char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return -1;
    char work[1024];
    passwd pw{};
    passwd *found = nullptr;
    // A user without an entry gives 0 with found still null, so both are tested. The name lies in
    // work and has to be copied before returning.
    if (getpwuid_r(geteuid(), &pw, work, sizeof work, &found) != 0 || !found || !found->pw_name)
        return -1;
    std::strncpy(buffer, found->pw_name, size - 1);
    // strncpy writes no null when the name fills the space.
    buffer[size - 1] = '\0';
    return 0;
}

int os_locale_utf8()
{
    // In the order the C library ranks them for character types: the first that is set and not
    // empty decides, even when it names no character set.
    for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = std::getenv(name);
        if (!v || !*v)
            continue;
        const char *dot = std::strchr(v, '.');
        if (!dot)
            return 0;
        std::string set;
        // "de_DE.UTF-8@euro" gives "utf8": hyphens are dropped, case is folded and the modifier
        // from '@' on is ignored.
        for (const char *p = dot + 1; *p && *p != '@'; ++p)
            if (*p != '-')
                set += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        return set == "utf8" ? 1 : 0;
    }
    return 0;
}

int os_stdin_is_terminal() { return ::isatty(0) ? 1 : 0; }

// Reads the descriptor past stdio's buffer, so nothing beyond the one byte is consumed. End of
// input and errors both give false.
bool os_stdin_byte(char *c) { return ::read(0, c, 1) == 1; }

void os_write_stdout(const char *text)
{
    size_t n = std::strlen(text);
    while (n > 0) {
        // write may take just part of the text, so the loop goes on with the rest.
        ssize_t w = ::write(1, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}
