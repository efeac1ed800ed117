/*
 * dm.h - exported C interface of the database manager: start-up, engine
 * registration and close-down, lookups, options, the connection pool and the
 * native handles.
 */
#ifndef KORV_DM_H
#define KORV_DM_H

#include "korv/dmdriver.h"

#ifdef __cplusplus
extern "C" {
#endif

int dm_dbi_init(void);
int dm_dbi_init_2(void);
int dm_init(const char *name, dm_driver_fn driver, int flags, const char *args);
int dm_reset(const char *name);
DM_ENGINE *dm_engine_find(const char *name);
int dm_is_engine(const char *name);
int dm_is_connection(const char *name);

int dm_set_driver_option(const char *engine, const char *option, int value);
int dm_get_driver_option(const char *engine, const char *option);
int dm_set_connection_option(const char *connection, const char *option, int value);
int dm_get_connection_option(const char *connection, const char *option);

int dm_set_conn_pool_size(int size);
int dm_get_db_conn_handle(const char *name, void *buf, int size);
int dm_get_db_handle(const char *name, void *buf, int size);

int dm_get_trace_import(void);
int dm_set_trace_import(int on);
int dm_set_max_rows_per_fetch(int n);
int dm_set_max_fetches(int n);
int dm_convert_empty(int on);
int dm_expand(const char *engine, const char *text, int type, char *buf, int *len, const char *format);

/* Statements. */
int dm_dbms(const char *text);
int dm_sql(const char *text);
int dm_dbms_noexp(const char *text);
int dm_sql_noexp(const char *text);
char *dm_getdbitext(void);
int dm_set_onevent(const char *name);

/* Cursors. */
int dm_is_cursor(const char *name);
char *dm_cursor_connection(const char *name);
char *dm_cursor_engine(const char *name);
int dm_cursor_consistent(const char *name);
/* Finds the cursor (null, "" or "default_cursor": the default cursor) and
 * makes it, its connection and its engine current; null when a selection
 * prefix governs the statement, when there is none of that name or when
 * its connection is not logged on. */
DM_CURSOR *dm_cursor_select(const char *name);
int dm_get_db_cursor_handle(const char *name, void *buf, int size);

/* Services of the driver protocol. */
void dm_capability_set(int code, int on);
/* Reports the current engine's error (kind 4) or warning (kind 5) fields
 * into the status variables. */
void dm_engine_status_record(int kind);
char *dm_get_work_buffer(void);
char *dm_get_work_buffer2(void);
int dm_get_work_buffer_size(void);
int dm_declare_cleanup_active(void);
int dm_status_text_wanted(void);
const DM_SERVICES *dm_services(void);

/* BINARY variables by name. */
void *dm_bin_get_occur(const char *name, int n);
void *dm_bin_create_occur(const char *name, int n);
int dm_bin_delete_occur(const char *name, int n);
int dm_bin_get_dlength(const char *name, int n);
int dm_bin_set_dlength(const char *name, int n, int length);
int dm_bin_length(const char *name);
int dm_bin_max_occur(const char *name);

/* Literal conversions drivers use (slots 3, 15 and 19): 0, or a message
 * number. A type of 0 takes the source field's own. */
int dm_value_literal(DM_VALUE_DESC *desc, int type, const char *format);
int dm_value_plain_literal(DM_VALUE_DESC *desc);
int dm_value_quoted_literal(DM_VALUE_DESC *desc);

/* Binary bindings: the services drivers use (slots 53 to 60). */
int dm_blob_call(int op);
int dm_blob_occur_create(int n);
void *dm_blob_data(int op, void *data);
int dm_blob_length(int op, int length);
DM_BLOB_BINDING *dm_blob_current(void);
DM_BLOB_OCCUR *dm_blob_current_occur(void);
int dm_blob_select(int op, char *name);
int dm_blob_occur_index(int op, int n);
int dm_blob_kind(void);
void *dm_blob_occ_data(int op, int index, void *data);
/* A binding whose transfers read and write a multiline text widget, and
 * the filter function such bindings call. */
int dm_blob_set_mlt(const char *widget, const char *binding);
int dm_blob_mlt_filter(int op);

#ifdef __cplusplus
}
#endif

#endif
