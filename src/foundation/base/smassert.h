/*
 * smassert.h - the engine's check for programming errors (a dead or foreign
 * handle, a request outside its range). A failed check reports itself on the
 * error output and ends the process through os_exit.
 */
#ifndef KORV_SMASSERT_H
#define KORV_SMASSERT_H

enum { ASSERT_EXIT_STATUS = 3 };

[[noreturn]] void assert_fail(const char *expression, const char *file, int line);

#define KORV_ASSERT(cond) ((cond) ? (void)0 : assert_fail(#cond, __FILE__, __LINE__))

#endif
