/*
 * storefile.h - the row store of a cursor: every fetched row kept in a file
 * so that the rows can be walked backwards and replayed.
 */
#ifndef KORV_STOREFILE_H
#define KORV_STOREFILE_H

#include "korv/dmdriver.h"

/* Repositioning modes. */
enum { DM_STORE_TO_START = 1, DM_STORE_BACK = 2, DM_STORE_TO_END = 3 };

/* Opens the store file: the name given (created, never an existing file)
 * or a new temporary file. 0 or SM_NOFILE. */
int dm_store_open(const char *name, DM_CURSOR *cursor);
/* Closes the store file and removes it; frees the buffers. */
void dm_store_close(DM_CURSOR *cursor);
/* Back to an empty store at offset 0, buffers freed. */
void dm_store_rewind(DM_CURSOR *cursor);
void dm_store_buffers_free(DM_CURSOR *cursor);
/* Appends row i of the last fetch block (the driver prepares each column's
 * data first, request 46). */
int dm_store_write(DM_CURSOR *cursor, int row);
/* restore 0: reads the record at the position and points the columns at it
 * (DM_NO_MORE_ROWS at the end, DM_FETCH for a damaged record); restore 1:
 * gives the columns their own buffers back. */
int dm_store_read(DM_CURSOR *cursor, int restore);
/* Moves the read position (modes above); DM_FETCH for a damaged trailer. */
int dm_store_reposition(DM_CURSOR *cursor, int mode, int count);

#endif
