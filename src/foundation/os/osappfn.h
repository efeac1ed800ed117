/*
 * osappfn.h - the operating-system services of the built-in application
 * functions: directories, the application's profile file, and commands run
 * with or without waiting.
 */
#ifndef KORV_OSAPPFN_H
#define KORV_OSAPPFN_H

#include <cstddef>

/* 0, or the system's error number. An existing directory gives EEXIST. */
int os_mkdir(const char *path);
int os_rmdir(const char *path);
/* The system's error number for "exists". */
int os_error_exists();

/* Writes key = value into the section of an INI file, creating the file,
 * the section or the key as needed; matching is without regard to case.
 * The file is replaced whole through a temporary beside it. true on success. */
bool os_ini_write(const char *file, const char *section, const char *key, const char *value);

/* The program the system associates with a document (no default
 * directory), into out; false when there is none. */
bool os_document_program(const char *document, char *out, size_t size);

/* Runs a command line (split into words, double quotes group; no shell) and
 * waits for it: 0 once it ended, -1 when it could not be started. */
int os_run_command_wait(const char *command_line);

#endif
