/*
 * osenv.h - the process environment, the user's login name and the console
 * through which the terminal type is asked.
 */
#ifndef KORV_OSENV_H
#define KORV_OSENV_H

#include <cstddef>

/* Value of an environment variable, or null. */
const char *os_getenv(const char *name);
/* Sets (or with null removes) an environment variable; 0 or -1. */
int os_setenv(const char *name, const char *value);
/* The operating system's name for the user running the process, cut to
 * size - 1 characters; 0, or -1 when there is none. */
int os_user_name(char *buffer, size_t size);

/* 1 when the user's locale writes text in UTF-8 (LC_ALL, LC_CTYPE or
 * LANG, the first that is set, names that character set). */
int os_locale_utf8();

/* 1 when standard input is a terminal. */
int os_stdin_is_terminal();
/* Reads one line from standard input without its line end, cut to size - 1
 * characters (the rest of a long line is consumed); its length, or -1 at the
 * end of the input. */
int os_read_line(char *buffer, size_t size);
/* Writes a text to standard output, unbuffered. */
void os_write_stdout(const char *text);

#endif
