/*
 * objsearch.h - finding a binary object of a kind by name: among the
 * memory-resident forms, as a member of an open library, or as a file along
 * the search path (the name as given, the application's path, SMPATH).
 */
#ifndef KORV_OBJSEARCH_H
#define KORV_OBJSEARCH_H

#include "objpath.h"

QFILE *object_file_open(const char *name, int kind, int mode);

using object_reader_fn = int (*)(QFILE *stream, void *user);
int object_file_apply(object_reader_fn reader, const char *name, int kind, void *user);
int object_memory_apply(object_reader_fn reader, const void *data, void *user);

#endif
