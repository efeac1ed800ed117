/*
 * objlookup.h - the object search as the layers above the foundation use it:
 * a binary object of a kind found by name (the form list, the open
 * libraries, then files along the search path), and a stream over an
 * object image held in memory.
 */
#ifndef KORV_FOUNDATION_OBJLOOKUP_H
#define KORV_FOUNDATION_OBJLOOKUP_H

struct QFILE;

/* A stream over the object of that name and kind, or null. */
QFILE *object_file_open(const char *name, int kind, int mode);
/* A read stream of size bytes over data in memory, or null. */
QFILE *cfile_memory_open(const void *data, long size);

#endif
