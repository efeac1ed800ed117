/*
 * report.h - the report writer's exported C interface.
 */
#ifndef KORV_REPORT_REPORT_H
#define KORV_REPORT_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

/* The text of the last report message shown, or null. */
char *sm_rw_error_message(void);
/* Prints or copies a report output file to another device. */
int sm_rw_play_metafile(const char *run_text);
/* Runs a report from its run text: 0, or -1 when the run failed. */
int sm_rw_runreport(const char *run_text);
/* The report writer's start-up: 0, or 2 when its library is missing. */
int sm_rw_init(void);

#ifdef __cplusplus
}
#endif

#endif
