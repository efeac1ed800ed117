/*
 * osrun.h - running a program and waiting for it, without a shell.
 */
#ifndef KORV_OSRUN_H
#define KORV_OSRUN_H

/* argv ends with a null; the program is looked up along PATH. The exit
 * status, or -1 when the program could not be started. */
int os_run_wait(const char *const *argv);

#endif
