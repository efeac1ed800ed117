/*
 * valstate.cpp - the validation state record.
 */
#include "valstate.h"

#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/fieldevents.h"

ValidationState &validation_state()
{
    static ValidationState state;
    return state;
}

void validation_state_reset() { validation_state() = ValidationState{}; }

validation_java_fn &validation_java_event() { return validation_state().cells.java_event; }

validation_tm_fn &validation_tm_field_event() { return validation_state().cells.tm_field_event; }

validation_lookup_fn &validation_func_lookup() { return validation_state().cells.func_lookup; }

validation_call_fn &validation_func_call() { return validation_state().cells.func_call; }

validation_qpl_fn &validation_qpl_text_run() { return validation_state().cells.qpl_text_run; }

validation_calc_fn &validation_calc_assign() { return validation_state().cells.calc_assign; }

validation_flag_fn &validation_pushbuttons_setting() { return validation_state().cells.validate_pushbuttons; }

validation_debugger_fn &validation_debugger() { return validation_state().cells.debugger; }
