/*
 * Each trap puts back the exit function it replaced, so nested traps must be destroyed in reverse
 * order of creation.
 */
#include "exit_trap.h"

namespace {
[[noreturn]] void throw_exit(int status) { throw ExitCalled{status}; }
} // namespace

ExitTrap::ExitTrap() : previous_(os_set_exit_function(throw_exit)) {}
ExitTrap::~ExitTrap() { os_set_exit_function(previous_); }
