/*
 * volib8.h - the version-8 library driver: the read-write library format of
 * allocation units on a 16-byte grid, an allocation map switched in by one
 * 8-byte write of the library record, and a directory of 82-byte records.
 */
#ifndef KORV_VOLIB8_H
#define KORV_VOLIB8_H

#include "volibcore.h"

enum { LIB8_VERSION = 0x074F, LIB8_FORMAT = 0x0201, LIB8_NEW_SIZE = 2806 };

/* Points of a commit where a test may stop the process, in commit order. */
enum {
    LIB8_STEP_BEGIN = 1,    /* nothing of the commit written yet */
    LIB8_STEP_MAP,          /* new map unit written */
    LIB8_STEP_HEADERS,      /* end record and unit headers written, flushed */
    LIB8_STEP_SWITCHED,     /* library record points at the new map, flushed */
    LIB8_STEP_END,          /* end record rewritten, file cut */
    LIB8_STEP_DONE,         /* free unit headers written, flushed */
    LIB8_STEP_DATA_PENDING, /* a member write committed, its record not yet final */
};
/* The test hook of these steps is volib_state().commit_step. */

QLIB *volib8_open(QFILE *stream, LIB_ERROR *error);
int volib8_create(QFILE *stream, int external_locks);

#endif
