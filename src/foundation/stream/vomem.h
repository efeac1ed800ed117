/*
 * vomem.h - memory streams: a QFILE over a segmented buffer, either a
 * read-only view of the caller's memory or a buffer that grows with writes.
 */
#ifndef KORV_VOMEM_H
#define KORV_VOMEM_H

#include "smbuffer.h"
#include "korv/foundation/vofile.h"

QFILE *cfile_memory_open(const void *data, long size);
QFILE *cfile_memory_create();
/* The handle does not own buffer; when no handle can be made the buffer is
 * freed. */
QFILE *cfile_memory_wrap(SMBUFFER *buffer);
/* Takes the buffer out; the caller owns it afterwards. */
SMBUFFER *cfile_memory_detach(QFILE *f);

#endif
