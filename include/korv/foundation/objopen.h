/*
 * objopen.h - opening a binary object of a kind by name, as the layers
 * above the foundation use it: a memory-resident form, a member of an open
 * library, or a file along the search path.
 */
#ifndef KORV_FOUNDATION_OBJOPEN_H
#define KORV_FOUNDATION_OBJOPEN_H

#include "korv/foundation/vofile.h"

/* The open stream, or null when no object of that name and kind exists. */
QFILE *object_file_open(const char *name, int kind, int mode);

#endif
