/*
 * osquote.cpp - one word of a command line for the command interpreter
 * (Win32). The value is quoted by the rules the C runtime splits a command
 * line by; then every character the interpreter acts on, the quotes
 * included, takes a caret, since inside plain quotes it would still expand
 * %NAME%. With the quotes escaped too, the interpreter never enters a
 * quoted stretch and every special character stays escaped.
 */
#include <cstring>
#include <string>

#include "korv/foundation/osterm.h"

void os_shell_quote(std::string &value)
{
    std::string word = "\"";
    size_t backslashes = 0;
    for (char c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        /* Backslashes before a quote are doubled, the quote escaped. */
        word.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        /* A line end ends the interpreter's command whatever is quoted:
           no quoting keeps it, so it becomes a blank. */
        word += c == '\n' || c == '\r' ? ' ' : c;
    }
    word.append(backslashes * 2, '\\');
    word += '"';
    std::string escaped;
    for (char c : word) {
        if (c && std::strchr("()%!^\"<>&|", c))
            escaped += '^';
        escaped += c;
    }
    value = escaped;
}
