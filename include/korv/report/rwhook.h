/*
 * rwhook.h - the report writer as the layers below it reach it: its event
 * hook and its run flag, which start-up puts into the foundation's cells.
 */
#ifndef KORV_REPORT_RWHOOK_H
#define KORV_REPORT_RWHOOK_H

/* The report writer's answer to an event of a lower layer (RW_ codes). */
int sm_rw_event_hook(int event, int value, void *data);
/* Non-zero while a report runs. */
const int *sm_rw_run_flag();

#endif
