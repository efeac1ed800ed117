/*
 * invariant.cpp - the report of a failed check, and the end.
 */
#include "korv/foundation/invariant.h"

#include <cstdio>

#include "os.h"

void assert_fail(const char *expression, const char *file, int line)
{
    char text[512];
    std::snprintf(text, sizeof text, "korv: internal check failed: %s (%s:%d)\n", expression, file, line);
    os_write_stderr(text);
    os_exit(ASSERT_EXIT_STATUS);
}
