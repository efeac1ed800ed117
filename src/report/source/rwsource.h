/*
 * rwsource.h - the data sources of Details: where rows come from and what
 * is done with each row.
 */
#ifndef KORV_REPORT_RWSOURCE_H
#define KORV_REPORT_RWSOURCE_H

#include <cstdint>

#include "korv/report/rwtypes.h"
#include "rwnode.h"

/* Access operations and answers. */
enum { RW_SRC_OPEN = 1, RW_SRC_CLOSE = 2, RW_SRC_NEXT = 4 };
enum { RW_SRC_ROW = 0, RW_SRC_END = 3, RW_SRC_FAILED = -1 };

using rw_access_fn = int (*)(int operation, const char *query, char **state);

struct RW_DATA_SOURCE {
    RW_HANDLE instance;
    RW_NODE *detail;
    int32_t rows; /* rows that produced output */
    char *query;
    char *state;
    rw_access_fn access;
};

RW_HANDLE sm_rw_data_source_open(RW_HANDLE instance, RW_NODE *detail);
int sm_rw_data_source_fetch(RW_HANDLE source);
int sm_rw_data_source_close(RW_HANDLE source);
int32_t sm_rw_data_source_count(RW_HANDLE source);
void sm_rw_data_source_count_up(RW_HANDLE source);
RW_DATA_SOURCE *sm_rw_data_source(RW_HANDLE source);

int sm_rw_src_sql(int operation, const char *query, char **state);
int sm_rw_src_sql_direct(int operation, const char *query, char **state);
int sm_rw_src_cursor(int operation, const char *query, char **state);
int sm_rw_src_tm(int operation, const char *query, char **state);
int sm_rw_src_function(int operation, const char *query, char **state);
/* A bound bundle; the state holds the bundle name. */
int sm_rw_src_receive(int operation, const char *query, char **state);

/* Generated cursors open now, and TM sources nested now. */
int sm_rw_cursor_depth();
int sm_rw_tm_depth();
void sm_rw_sources_reset();

#endif
