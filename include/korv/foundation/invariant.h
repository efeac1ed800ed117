/*
 * invariant.h - the engine's one check of what must hold: a record's
 * invariants where the code that changes it starts and ends, a dead or
 * foreign handle, a request outside its range. It runs in every build; a
 * failed check reports itself on the error output and ends the process
 * through os_exit with ASSERT_EXIT_STATUS.
 */
#ifndef KORV_FOUNDATION_INVARIANT_H
#define KORV_FOUNDATION_INVARIANT_H

/* The software-error exit status. */
enum { ASSERT_EXIT_STATUS = 70 };

[[noreturn]] void assert_fail(const char *expression, const char *file, int line);

#define KORV_ASSERT(condition) ((condition) ? (void)0 : assert_fail(#condition, __FILE__, __LINE__))

#endif
