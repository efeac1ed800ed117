/*
 * osproc.cpp - the error output and the process id.
 */
#include "os.h"

#include "korv/foundation/osfile.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

// write may take only part of the text, so the loop sends the rest; an error or a zero count ends
// it silently.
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

int os_process_id() { return static_cast<int>(::getpid()); }
