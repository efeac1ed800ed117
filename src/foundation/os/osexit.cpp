/*
 * osexit.cpp - the end of the process, through a replaceable function so
 * that tests can see an exit without losing the process.
 */
#include "korv/foundation/osexit.h"

#include <cstdlib>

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
