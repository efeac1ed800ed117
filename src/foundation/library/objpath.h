/*
 * objpath.h - binary objects as files along the search path, and the
 * application's search path set at start-up.
 */
#ifndef KORV_OBJPATH_H
#define KORV_OBJPATH_H

#include <string>
#include <vector>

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

QFILE *object_path_open(const char *name, int kind, int mode);
/* The name as given, then with the kind's extension when that differs. */
std::vector<std::string> object_name_variants(const char *name, int kind);
/* Whether the stream holds an object of the kind; rewound when it does. */
bool object_holds_kind(QFILE *f, int kind);

#endif
