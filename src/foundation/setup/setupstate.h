/*
 * setupstate.h - the process-wide state of the setup layer, shared by its
 * units (tables, terminal type, setup reader).
 */
#ifndef KORV_SETUPSTATE_H
#define KORV_SETUPSTATE_H

#include "setupcodes.h"

struct SetupState {
    char *vars[SETUP_VAR_COUNT] = {};
    char *soptions[SOPTION_COUNT] = {};
    char *rows[STARTUP_ROWS] = {};
    char *smbase = nullptr;
    char terminal[TERMINAL_NAME_SIZE] = {};
    int term_from_outside = 0; /* the terminal name came from the settings or environment */
    int prompted = 0;
    int applied = 0;
    int read_flag = 0;
    char user_name[USER_NAME_MAX + 1] = {};
    char release[16] = {};
};

SetupState &setup_state();

#endif
