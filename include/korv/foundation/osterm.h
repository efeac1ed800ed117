/*
 * osterm.h - the terminal as the operating system offers it: raw mode on the
 * standard input and output, restored on every way out of the process
 * (normal exit, termination and crash signals), waiting for and reading
 * input bytes, the window size and its change signal, and the terminfo
 * description of the terminal type.
 */
#ifndef KORV_OSTERM_H
#define KORV_OSTERM_H

#include <string>

#include <cstddef>

/* Reads the terminfo description of the terminal type (TERM when null);
 * 0, or -1 when there is none. Also learns whether the locale is UTF-8. */
int os_term_setup(const char *terminal);
/* A string capability by its terminfo name; null when absent. */
const char *os_term_cap(const char *name);
/* A parameterised capability with up to nine integers; null on failure. */
const char *os_term_param(const char *cap, const int *values, int count);
/* Non-zero when the character set of the locale is UTF-8. */
int os_term_utf8();

/* Raw mode on (0, or -1 when standard input is no terminal). The text is
 * written when the terminal is given back on a signal or at exit. */
int os_term_raw(const char *reset_text);
/* The saved modes back (the reset text is the caller's to write); nothing
 * when raw mode is not on. */
void os_term_restore();
/* Non-zero while raw mode is on. */
int os_term_is_raw();

/* Writes all bytes to standard output; -1 on failure. */
int os_term_write(const char *bytes, size_t n);
/* Waits for input at most ms milliseconds (-1: no limit); 1 input waits,
 * 0 time-out or interrupted by a signal. */
int os_term_wait(int ms);
/* Reads what is there, up to n bytes, without waiting; the count, 0 when
 * nothing, -1 at end of input or on error. */
int os_term_read(unsigned char *buffer, size_t n);
/* Drops type-ahead. */
void os_term_drop_input();
/* The terminal's input has ended for good (it was hung up or closed): the
 * process ends as on a hang-up, the terminal given back on the way. */
[[noreturn]] void os_term_input_ended();
/* The window size; 0, or -1 when unknown. */
int os_term_size(int *lines, int *columns);
/* Non-zero once after the window size changed (the change signal came). */
int os_term_resized();
/* Sleeps the given milliseconds. */
void os_term_sleep(int ms);
/* Runs a command line through the shell (the user's command is the
 * feature) and answers its exit status, -1 when it could not run. */
int os_term_shell(const char *command);
/* Runs a program with its arguments (argv ends with a null) without a
 * shell, so no argument can start another command; its exit status, -1
 * when it could not run. */
int os_term_program(const char *const *argv);
/* Makes a value one word of such a command line, whatever it holds:
 * single-quoted, with its own single quotes escaped. */
void os_shell_quote(std::string &value);

#endif
