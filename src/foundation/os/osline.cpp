/*
 * osline.cpp - a line of standard input, read byte by byte so that nothing
 * after the line end is taken from the input (a child may read it next).
 */
#include "korv/foundation/osenv.h"

#include "os.h"

int os_read_line(char *buffer, size_t size)
{
    size_t n = 0;
    bool any = false;
    char c;
    while (os_stdin_byte(&c)) {
        any = true;
        if (c == '\n')
            break;
        if (n + 1 < size)
            buffer[n++] = c;
    }
    if (size > 0)
        buffer[n] = '\0';
    if (!any)
        return -1;
    if (n > 0 && buffer[n - 1] == '\r')
        buffer[--n] = '\0';
    return static_cast<int>(n);
}
