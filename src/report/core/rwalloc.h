/*
 * rwalloc.h - the report writer's allocator: zeroed blocks from the engine's
 * allocator; a failure reports "Insufficient memory available." itself.
 * Copies of texts and of file names live in it too.
 */
#ifndef KORV_REPORT_RWALLOC_H
#define KORV_REPORT_RWALLOC_H

#include <cstddef>

void *sm_rw_alloc(size_t size);
/* A copy of text (null for null); null after reporting when memory is out. */
char *sm_rw_strdup(const char *text);
char *sm_rw_strndup(const char *text, size_t length);
void sm_rw_free(void *block);
/* A new copy of the file name with the extension in place of its own (null
 * for null). */
char *sm_rw_add_extension(const char *name, const char *extension);

template <class T> T *rw_new() { return static_cast<T *>(sm_rw_alloc(sizeof(T))); }

/* Resets every state record of the report writer and frees what they hold. */
void sm_rw_state_reset();

#endif
