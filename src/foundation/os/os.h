/*
 * os.h - the engine's own operating-system layer. Nothing outside os*.cpp
 * calls the platform directly.
 */
#ifndef KORV_OS_H
#define KORV_OS_H

#include <cstddef>
#include <cstdint>

#include "korv/foundation/osexit.h"

/* Writes a text to the process's error output, unbuffered. */
void os_write_stderr(const char *text);
/* One byte of standard input; false at its end or on an error. */
bool os_stdin_byte(char *c);
/* The low end of the running thread's stack, as far as it may be used; 0
   when the platform does not say. */
uintptr_t os_stack_low();

/* Shared libraries. os_dl_open answers a handle or null and sets *error to the
 * system's error code (never 0 on failure). */
void *os_dl_open(const char *file_name, int *error);
void *os_dl_symbol(void *handle, const char *name);
void os_dl_close(void *handle);
const char *os_dl_last_text();

#endif
