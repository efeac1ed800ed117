/*
 * foundation.h - exported C interface of the runtime foundation: the engine's
 * allocator, shared-library loading, the numbered behaviour options, and the
 * file and character helpers.
 */
#ifndef KORV_FOUNDATION_H
#define KORV_FOUNDATION_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Allocation: every block of the engine comes from here. */
void *sm_fmalloc(size_t size);
int sm_ffree(void *block);
char *sm_strdup(const char *text);

/* Shared libraries. */
int sm_slib_load(const char *file_name);
int sm_slib_error(void);
void *sm_slib_proc(const char *function_name);

/* Numbered behaviour options: 0..91. A value of 65535 reads without storing. */
int sm_option(int code, int value);

/* Files: names holding "!" are remote and go to the middleware hook when one
 * is installed. Copy and move modes: "b" bytes, "t" text. */
int sm_file_copy(const char *from, const char *to, const char *mode);
int sm_file_move(const char *from, const char *to, const char *mode);
int sm_file_remove(const char *name);
int sm_file_exists(const char *name);
/* A fresh temporary file, created empty; the name lives until the next call. */
char *sm_tmpnam(void);
int sm_launch(const char *command_line);
int sm_chdir(const char *path);
char *sm_getcwd(char *buffer, int size);

/* Character classes of the system code page (Latin-1). */
int sm_isalnum(int c);
int sm_isalpha(int c);
int sm_iscntrl(int c);
int sm_islower(int c);
int sm_ispunct(int c);
int sm_isupper(int c);
int sm_tolower(int c);
int sm_toupper(int c);

#ifdef __cplusplus
}
#endif

#endif
