/*
 * edstate.h - process-wide state of the field edit engines.
 */
#ifndef KORV_EDSTATE_H
#define KORV_EDSTATE_H

#include <string>

#include "korv/datetime.h"

enum { DATE_TOKEN_COUNT = 29 };

/* Cursor placement of the field checks, owned by cursor positioning and
 * array scrolling. Empty: no cursor to move, and no array that scrolls (an
 * occurrence is shown by the element of that number, or not at all). */
struct EditCells {
    /* sm_o_gofield: the cursor to a field's occurrence. */
    int (*o_gofield)(int field_number, int occurrence) = nullptr;
    /* sm_off_gofield: the cursor to a display offset of a field. */
    int (*off_gofield)(int field_number, int offset) = nullptr;
    /* Scrolls a field's array so that the occurrence is shown; the field
       number of the element showing it, 0 when it cannot be shown. */
    int (*occurrence_show)(int field_number, int occurrence) = nullptr;
};

struct EditState {
    EditCells cells;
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
