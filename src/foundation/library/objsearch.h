/*
 * objsearch.h - finding a binary object of a kind by name: among the
 * memory-resident forms, as a member of an open library, or as a file along
 * the search path (the name as given, the application's path, SMPATH).
 */
#ifndef KORV_OBJSEARCH_H
#define KORV_OBJSEARCH_H

#include "korv/foundation/vofile.h"

enum { QOR5_COMPATIBLE = 81, QOR5_ON = 1 };
/* Directory and name together. */
enum { SEARCH_NAME_MAX = 256 };

struct ObjectSearchState {
    char *app_path = nullptr; /* the application's search path (start-up) */
};
ObjectSearchState &object_search_state();
/* Stores a copy of the application's search path; 0 or -1 (no memory). */
int object_search_set_app_path(const char *path);
void object_search_reset();

QFILE *object_file_open(const char *name, int kind, int mode);
QFILE *object_path_open(const char *name, int kind, int mode);

using object_reader_fn = int (*)(QFILE *stream, void *user);
int object_file_apply(object_reader_fn reader, const char *name, int kind, void *user);
int object_memory_apply(object_reader_fn reader, const void *data, void *user);

#endif
