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
enum { DM_COLF_ONE_OCC = 0x10, DM_COLF_WRAP = 0x20 };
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
/* A text written into a word-wrapped field from an occurrence on (the
 * first clears the whole text); the characters written, -1 unresolved. */
int dm_wrap_store(const std::string &name, int occ, const char *text);
/* The field edits that run after a select wrote an occurrence. */
void dm_dest_validate(const std::string &name, int occ);
/* Frees the cursor's output settings (ALIAS, FORMAT, output file and
 * CATQUERY target). */
void dm_cursor_settings_free(DM_CURSOR *cursor);
void dm_dest_none(DM_RESULT_COLUMN *column);

/* A row's value converted from the driver's type. */
struct DmRowValue {
    enum Kind { NOTHING, TEXT, NUMBER, DATE, AMOUNT_TEXT } kind = NOTHING;
    std::string text;  /* TEXT, DATE and AMOUNT_TEXT */
    double number = 0; /* NUMBER */
};
struct DATA_REF;
/* The value of one row for a destination (null: none; the date format is
 * the default one); NOTHING when nothing is to be stored. */
DmRowValue dm_row_value(DM_RESULT_COLUMN *column, int row, DATA_REF *ref, int field_type);
/* Writes a value by the destination's edits; format: a print format. */
void dm_value_write(DATA_REF *ref, const DmRowValue &value, int field_type, const char *format);
/* A value as plain text, numbers by the print format when there is one. */
std::string dm_value_plain(DM_RESULT_COLUMN *column, int row, const char *format);

/* Rows as text lines: widths and templates, heading and row lines. */
void dm_fetch_widths(DM_CURSOR *cursor);
std::string dm_heading_line(const DM_CURSOR *cursor, bool underline, const char *separator);
std::string dm_row_text(DM_CURSOR *cursor, int row, const char *separator);
/* The output file or CATQUERY variable's share of rows wanted, preparing
 * and distributing; false when the rows go to the destinations alone. */
bool dm_output_rows_wanted(DM_CURSOR *cursor, int first, int *rows);
bool dm_output_prepare(DM_CURSOR *cursor);
bool dm_output_distribute(DM_CURSOR *cursor, int first, int rows);
/* Ends the cursor's file and CATQUERY output. */
void dm_output_close(DM_CURSOR *cursor);
int dm_cursor_output_values(DM_CURSOR *cursor);

#endif
