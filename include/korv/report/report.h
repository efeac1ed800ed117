/*
 * report.h - the report writer's exported C interface.
 */
#ifndef KORV_REPORT_REPORT_H
#define KORV_REPORT_REPORT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Operations an output procedure of the text driver is called with. */
enum { SM_RW_P_OPEN = 1, SM_RW_P_CLOSE = 2, SM_RW_P_WRITE = 3 };
/* An output procedure is installed as a control function whose function
 * takes (operation, text): the document-start text at SM_RW_P_OPEN, the
 * document-end text at SM_RW_P_CLOSE, each flushed piece of output at
 * SM_RW_P_WRITE. It answers 0 when the driver is to write the text too, 1
 * when it took the text, anything else for a failure. */
typedef int (*sm_rw_data_fn)(int operation, void *data);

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
