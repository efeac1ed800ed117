/*
 * invariant.cpp - the report of a broken invariant (sanitizer build only).
 */
#include "korv/foundation/invariant.h"

#ifdef KORV_INVARIANTS
#include <cstdio>

#include "korv/foundation/osexit.h"

namespace {
/* The exit status of a broken invariant: the software-error status. */
constexpr int INVARIANT_EXIT = 70;
} // namespace

void invariant_failed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    os_exit(INVARIANT_EXIT);
}
#endif
