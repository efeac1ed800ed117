/*
 * startstate.h - the process-wide state of start-up and close-down.
 */
#ifndef KORV_STARTSTATE_H
#define KORV_STARTSTATE_H

#include "korv/foundation/startup.h"

enum { TERM_TYPE_SIZE = 30 };

struct StartupState {
    int flags = 0;                       /* start_flags: START_JINITCRT, START_DM_PRESENT */
    int started = 0;                     /* runtime_started: set by runtime_start, cleared by reset */
    int setup_done = 0;                  /* the once-only set-up (setup and message files) has run */
    int setup_status = 0;                /* result of reading the setup, for later error reports */
    char term_type[TERM_TYPE_SIZE] = {}; /* terminal-type buffer handed to the slot-1 start function */
    int app_functions_done = 0;          /* app_functions_install ran */
    fatal_reporter_fn reporter = nullptr;      /* null: fatal_report */
    fatal_message_hook_fn message_hook = nullptr; /* null: print */
};
StartupState &startup_state();

/* startup_messages_load and its helpers. */
void startup_messages_load();

#endif
