/*
 * osexit.h - the one way the engine ends the process. Tests replace the
 * exit function to catch it.
 */
#ifndef KORV_OSEXIT_H
#define KORV_OSEXIT_H

/* Process end: every place that ends the process goes through os_exit, whose
 * function tests replace. The function must not return. */
using os_exit_fn = void (*)(int status);
[[noreturn]] void os_exit(int status);
os_exit_fn os_set_exit_function(os_exit_fn fn);

#endif
