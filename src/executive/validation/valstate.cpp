/*
 * valstate.cpp - the validation state record.
 */
#include "valstate.h"

ValidationState &validation_state()
{
    static ValidationState state;
    return state;
}

void validation_state_reset() { validation_state() = ValidationState{}; }
