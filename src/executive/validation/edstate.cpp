/*
 * edstate.cpp - the one state record of the field edit engines.
 */
#include "edstate.h"

EditState &edit_state()
{
    static EditState s;
    return s;
}

void edit_state_reset() { edit_state() = EditState{}; }
