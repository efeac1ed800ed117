/*
 * valstate.cpp - the validation state record.
 */
#include "valstate.h"

#include "korv/executive/exec.h"
#include "korv/executive/fieldevents.h"

ValidationState &validation_state()
{
    static ValidationState state;
    return state;
}

void validation_state_reset() { validation_state() = ValidationState{}; }

validation_java_fn &validation_java_event() { return validation_state().cells.java_event; }

validation_tm_fn &validation_tm_field_event() { return validation_state().cells.tm_field_event; }
