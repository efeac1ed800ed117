/*
 * edstate.h - process-wide state of the field edit engines.
 */
#ifndef KORV_EDSTATE_H
#define KORV_EDSTATE_H

#include <string>

#include "korv/datetime.h"

enum { DATE_TOKEN_COUNT = 29 };

struct EditState {
    char msg_placeholder[24] = {};
    /* The one broken-down time every formatting and parsing works on. */
    TM_FIELDS tm = {-2, -2, -2, -2, -2, -2000, -2, -2, -2};
    /* Localised token names, loaded once. */
    bool names_loaded = false;
    std::string names[DATE_TOKEN_COUNT];
    int longest_name = 0;
    /* Where format_token_next continues when passed no text. */
    const char *token_scan = nullptr;
    /* The application's no_time_00_00_00 behaviour flag (set by its property). */
    bool no_time_00_00_00 = false;
};

EditState &edit_state();
/* Test support: back to the state at start. */
void edit_state_reset();

#endif
