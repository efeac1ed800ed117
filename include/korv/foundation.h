/*
 * foundation.h - exported C interface of the runtime foundation: the engine's
 * allocator, shared-library loading and the numbered behaviour options.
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

#ifdef __cplusplus
}
#endif

#endif
