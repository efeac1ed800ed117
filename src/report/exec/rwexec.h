/*
 * rwexec.h - the report run: run texts to runs, report instances and the
 * execution of Reports, Formats, Details, Instances and statements; the
 * arguments of a run; the services the run shares (colon expansion, calls,
 * the database and transaction-manager links).
 */
#ifndef KORV_REPORT_RWEXEC_H
#define KORV_REPORT_RWEXEC_H

#include <cstdint>

#include "korv/report/rwhook.h"
#include "korv/report/rwtypes.h"
#include "rwnode.h"

struct RW_RUN_OPTIONS;

/* Status values of a run (severities below the warnings). */
enum {
    RW_ST_ERROR = 1,
    RW_ST_CALL_FAILED = 2,
    RW_ST_QPL_END = 3,
    RW_ST_END_RUN = 4,
    RW_ST_END_REPORT = 5,
    RW_ST_END_DETAIL = 6,
    RW_ST_QPL_SKIP = 7,
    RW_ST_SKIP = 8,
};

/* What calls answer to steer a run. */
enum { SM_RW_SKIP = 2, SM_RW_ENDDETAIL = 3, SM_RW_ENDREPORT = 4, SM_RW_ENDRUN = 5 };

/* Keep-together bits of an instance. */
enum { RW_KEEP_HEADER = 1, RW_KEEP_ROW = 2 };

int sm_rw_run_text(int mode, const char *text, int select);
int sm_rw_run_text_mode5(const char *text);
int sm_rw_run_text_dialog(const char *text);
int sm_rw_run_local(RW_RUN_OPTIONS *options, int mode, int select);
int sm_rw_run_remote(RW_RUN_OPTIONS *options, int mode);

RW_HANDLE sm_rw_instance_new(const char *file, int mode, int select, RW_HANDLE parent, RW_HANDLE output);
RW_HANDLE sm_rw_instance_select(RW_HANDLE instance, const char *report);
void sm_rw_instance_finish(RW_HANDLE running);
/* Makes list the instance's Groups: alone, or joined after the caller's
   Groups when the instance uses them (the caller's last Group then leads
   into list until the instance's Groups change or it finishes). */
void sm_rw_instance_groups_set(RW_HANDLE running, RW_NODE *list);
/* The instance's own Groups, without the caller's. */
RW_NODE *sm_rw_instance_own_groups(RW_HANDLE running);
void sm_rw_instance_free(RW_HANDLE instance);

void sm_rw_report_execute(RW_HANDLE running, RW_VLIST *args);
int sm_rw_format_execute(RW_HANDLE running, RW_NODE *format);
int sm_rw_detail_execute(RW_HANDLE running, RW_NODE *detail);
int sm_rw_instance_execute(RW_HANDLE running, RW_NODE *node);
int sm_rw_subreport_run(RW_HANDLE parent, const char *text, RW_NODE *statement);
/* A call's answer judged as the instance's mode (or as mode 5) judges it. */
void sm_rw_call_judge(RW_HANDLE running, int result, int as_statement_mode);

RW_VLIST *sm_rw_args_parse(const char *text);
void sm_rw_args_free(RW_VLIST *values);
int sm_rw_args_bind(RW_VLIST *values, RW_NODE *first_parameter);
RW_NODE *sm_rw_report_lookup(const char *name, RW_NODE *first);

/* Takes the instance's output flag; it stays set only when keep is set. */
int sm_rw_output_flag_take(RW_HANDLE running, int keep);
void sm_rw_keep_bits(RW_HANDLE running, int bits, int on);

/* Raises the run status to a code without a message. */
void sm_rw_status_raise(int status);

/* Shared services. */
int sm_rw_expand_text(char **out, const char *text);
int sm_rw_call_qpl(const char *text);
int sm_rw_call_function(const char *text);
/* Calls the output procedure installed under the name: its answer, or -1
 * with "Function not installed." */
int sm_rw_call_data_function(const char *name, int operation, void *data);
/* Tells the QPL debugger hook, when one is installed, of a report event. */
enum {
    RW_DBG_CLASS = 5,
    RW_DBG_OPENED = 2,
    RW_DBG_CLOSED = 3,
    RW_DBG_TEXT = 5,
    RW_DBG_ENTER = 6,
    RW_DBG_LEAVE = 7,
};
void sm_rw_debugger(int event, void *object, intptr_t value);
int sm_rw_dbi_query(const char *text);
int sm_rw_dbi_exec(const char *text);
int sm_rw_tm_command(const char *text);
int sm_rw_tm_inquire();
/* Binds the receive targets to the named bundle: 0, or -1 after "Bad
 * bundle.". */
int sm_rw_bundle_receive(const char *name, const char *targets);
/* Moves the bound bundle's next batch into its targets: the occurrences
 * moved, 0 at the end, or -1 after showing the bundle's error. */
int sm_rw_bundle_next(const char *name);

/* While a run writes output: when a key waits, keys are read and served
 * (bound control strings run, EXIT and CLWIN close the current screen)
 * until none has come for the interval in tenths of a second; the last key
 * read, 0 when none was waiting. */
int sm_rw_check_cancel(int interval);
void sm_rw_cancel_reset();

/* Start-up. */
int sm_rw_library();

#endif
