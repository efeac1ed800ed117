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

#ifdef __cplusplus
}
#endif

#endif
