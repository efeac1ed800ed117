/*
 * osproc.cpp - process end and the error output.
 */
#include "os.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t w = ::write(2, text, n);
        if (w <= 0)
            return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}
