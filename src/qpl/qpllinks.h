/*
 * qpllinks.h - what the calculator and the function bridge call in the QPL
 * core: running procedures, the compiled forms' call results, and the
 * variables and frame of the running procedure.
 */
#ifndef KORV_QPLLINKS_H
#define KORV_QPLLINKS_H

#include <cstdint>

#include "korv/foundation/installed.h"
#include "korv/qpl/calc.h"

/* Runs a procedure with evaluated string values (consumed): 0, or -1 with
   the error code as an integer in the result. */
int qpl_call_with_values(const char *name, QPL_VALUE *values, int count, QPL_VALUE *result, int quiet);
/* The result of a call already made for this statement by a compiled form,
   in the calculator's call order: true with it moved into *result, false
   when the call is to be made. */
bool qpl_form_replay(QPL_VALUE *result);
/* Runs a procedure in place of an installed function or hook. */
intptr_t qpl_hook_call(int call_type, FNC_ENTRY *entry, intptr_t value, void *data);
/* Non-zero when the name is a QPL local or module variable, or a QPL
   global variable. */
int qpl_is_variable(const char *name);
int qpl_is_global(const char *name);
/* Field number and occurrence of the current frame; 0 without one. */
int qpl_frame_context(int *field_number, int *occurrence);

#endif
