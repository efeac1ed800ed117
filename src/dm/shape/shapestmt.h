/*
 * shapestmt.h - the handlers of the output-shaping and cursor-control
 * statements, and the operations they share with the fetch.
 */
#ifndef KORV_SHAPESTMT_H
#define KORV_SHAPESTMT_H

#include "korv/dmdriver.h"

/* Output shaping. */
int dm_name_list_parse(const char *text, void **list);
int dm_stmt_alias(int code, const char *rest);
int dm_stmt_format(int code, const char *rest);
int dm_stmt_column_names(int code, const char *rest);
int dm_stmt_unique(int code, const char *rest);
int dm_stmt_type(int code, const char *rest);
int dm_stmt_describe(int code, const char *rest);
int dm_stmt_print(int code, const char *rest);
/* The common start of CATQUERY and REDIRECT: the cursor named, its earlier
 * output ended; done when nothing follows. */
int dm_output_close_prefix(const char **text, DM_CURSOR **cursor, bool *done);
int dm_stmt_catquery(int code, const char *rest);
int dm_stmt_redirect(int code, const char *rest);

/* Cursor control. */
int dm_continue_down(DM_CURSOR *cursor);
int dm_continue_up(DM_CURSOR *cursor);
int dm_continue_top(DM_CURSOR *cursor);
int dm_continue_bottom(DM_CURSOR *cursor);
int dm_stmt_continue(int code, const char *rest);
int dm_stmt_store(int code, const char *rest);
int dm_stmt_cancel_flush(int code, const char *rest);
int dm_stmt_set(int code, const char *rest);
int dm_stmt_set_buffer(int code, const char *rest);
int dm_stmt_buffer_default(int code, const char *rest);
int dm_stmt_start(int code, const char *rest);
int dm_occur_parse(const char *text, int *start, int *maximum);
int dm_stmt_occur(int code, const char *rest);
int dm_stmt_browse_update(int code, const char *rest);

#endif
