/*
 * fetch.h - describing the result columns of a select, binding their row
 * buffers, fetching blocks of rows and distributing them into the
 * destinations (fields and variables named like the columns).
 */
#ifndef KORV_FETCH_H
#define KORV_FETCH_H

#include <string>

#include "korv/dmdriver.h"

/* Execution modes of SET. */
enum { DM_SET_STOP_AT_FETCH = 0, DM_SET_EXECUTE_ALL = 1, DM_SET_SINGLE_STEP = 2 };
/* Column flag of the manager's own: the destination's name picks one
 * occurrence (bit 0 is UNIQUE). */
enum { DM_COLF_ONE_OCC = 0x10 };
/* Describe modes. */
enum { DM_DESCRIBE_NEW = 1, DM_DESCRIBE_KEEP = 2 };

void dm_columns_free(DM_CURSOR *cursor);
int dm_columns_describe(DM_CURSOR *cursor, int mode);
int dm_columns_refresh(DM_CURSOR *cursor);
int dm_columns_redescribe(DM_CURSOR *cursor);
int dm_columns_bind(DM_CURSOR *cursor, int rows);
int dm_fetch(DM_CURSOR *cursor);
int dm_fetch_rows(int rows, DM_CURSOR *cursor, int *got);

int dm_fetch_rows_wanted(DM_CURSOR *cursor);
void dm_fetch_prepare(DM_CURSOR *cursor);
int dm_fetch_distribute(DM_CURSOR *cursor, int first, int rows);
int dm_column_store(DM_RESULT_COLUMN *column, int first, int rows);
/* Empties occurrences of a destination, each kind in its own way: count
 * rows from first, or every occurrence. */
void dm_dest_clear_rows(const std::string &name, int first, int count);
void dm_dest_clear_all(const char *name);
/* A synchronised array's rows in use trimmed to those with data. */
void dm_dest_sync_count(const std::string &name);
/* The field edits that run after a select wrote an occurrence. */
void dm_dest_validate(const std::string &name, int occ);
/* Frees the cursor's output settings (ALIAS, FORMAT). */
void dm_cursor_settings_free(DM_CURSOR *cursor);
int dm_cursor_output_values(DM_CURSOR *cursor);

#endif
