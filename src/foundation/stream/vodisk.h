/*
 * vodisk.h - the disk stream driver: a QFILE over a file on disk, with its
 * own logical position and length over one buffered stream, and a lock object
 * when locking is asked for.
 */
#ifndef KORV_VODISK_H
#define KORV_VODISK_H

#include <cstdio>

#include "korv/foundation/vofile.h"

QFILE *vodisk_open(const char *name, int mode);
/* A handle over a stream the caller opened; only the write and create bits
 * of mode are kept. */
QFILE *vodisk_wrap(FILE *stream, int mode);

#endif
