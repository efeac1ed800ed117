/*
 * exit_trap.h - catches the engine's process end in tests: while an ExitTrap
 * lives, os_exit throws ExitCalled instead of ending the process.
 */
#ifndef KORV_TEST_EXIT_TRAP_H
#define KORV_TEST_EXIT_TRAP_H

#include "os.h"

struct ExitCalled {
    int status;
};

class ExitTrap {
  public:
    ExitTrap();
    ~ExitTrap();
    ExitTrap(const ExitTrap &) = delete;
    ExitTrap &operator=(const ExitTrap &) = delete;

  private:
    os_exit_fn previous_;
};

#endif
