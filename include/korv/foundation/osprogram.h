/*
 * osprogram.h - running a program with its arguments, without a shell.
 */
#ifndef KORV_FOUNDATION_OSPROGRAM_H
#define KORV_FOUNDATION_OSPROGRAM_H

/* argv ends with a null; the program is looked up along PATH. The exit
 * status, or -1 when it could not be started. */
int os_run_wait(const char *const *argv);

#endif
