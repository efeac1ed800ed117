/*
 * valstate.cpp - the validation state record.
 */
#include "valstate.h"

#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/fieldevents.h"
#include "korv/executive/modelservices.h"
#include "korv/model/inquiry.h"

// Holds the one validation record, built on first use, and gives access to its parts. The
// accessors return references into its cells, so callers can read or install a hook through them,
// while the two active_ functions report the innermost running call.
ValidationState &validation_state()
{
    static ValidationState state;
    return state;
}

// Clears the hooks as well as the active calls. Not for use inside a live ActiveFieldCall, whose
// destructor would then take the depth to -1.
void validation_state_reset() { validation_state() = ValidationState{}; }

validation_java_fn &validation_java_event() { return validation_state().cells.java_event; }

validation_tm_fn &validation_tm_field_event() { return validation_state().cells.tm_field_event; }

validation_lookup_fn &validation_func_lookup() { return validation_state().cells.func_lookup; }

validation_call_fn &validation_func_call() { return validation_state().cells.func_call; }

validation_qpl_fn &validation_qpl_text_run() { return validation_state().cells.qpl_text_run; }

validation_calc_fn &validation_calc_assign() { return validation_state().cells.calc_assign; }

validation_flag_fn &validation_pushbuttons_setting() { return validation_state().cells.validate_pushbuttons; }

validation_debugger_fn &validation_debugger() { return validation_state().cells.debugger; }

int active_field_call(ACTIVE_CALL *out)
{
    const ValidationState &vs = validation_state();
    // With no call running, *out is left untouched.
    if (vs.active_field_depth <= 0)
        return 0;
    out->field_number = static_cast<int>(vs.active_field.field_number);
    out->occurrence = static_cast<int>(vs.active_field.occurrence);
    out->modified = static_cast<int>(vs.active_field.context);
    return 1;
}

int active_group_modified()
{
    const ValidationState &vs = validation_state();
    // -1 means no group function is running.
    return vs.active_group_depth > 0 ? vs.active_group_context : -1;
}
