/*
 * volibmem.h - library members as streams: a QFILE (driver id 3) whose reads
 * go straight to the member's data in the library file and whose writes go
 * either straight into room the format driver reserved, or into a spool that
 * is stored into the library when the stream is closed.
 */
#ifndef KORV_VOLIBMEM_H
#define KORV_VOLIBMEM_H

#include <cstdint>

#include "volib.h"

/* A memory spool moves to a temporary file past this many bytes. */
enum { MEMBER_SPOOL_LIMIT = 32768 };

/* Opens a member; size is the number of bytes that will be written, or -1
 * (ignored for reading). Null on failure, with the library's error record. */
QFILE *volib_member_open(QLIB *lib, const char *name, int mode, int32_t size);
/* Stores the rest of source as the member's data (creating it). */
int volib_member_store(QLIB *lib, const char *name, QFILE *source);
/* Copies the whole member into target and flushes target. */
int volib_member_extract(QLIB *lib, const char *name, QFILE *target);
/* Moves data between a file and an entry; the caller holds the lock. */
int volib_member_file_copy(QLIB *lib, LIB_ENTRY *entry, const char *file_name, int to_member);
/* The library of a member stream, or null for another kind of stream. */
QLIB *member_stream_library(QFILE *stream);
/* The common constructor; the caller holds (and keeps) the library lock. */
QFILE *member_stream_new(QLIB *lib, LIB_ENTRY *entry, int mode, int32_t size, int direct);
/* member_stream_new under a lock the new stream keeps until it is closed:
 * a write lock when mode writes, else a read lock. */
QFILE *volib_entry_stream_locked(QLIB *lib, LIB_ENTRY *entry, int mode, int32_t size, int direct);

#endif
