/*
 * qpllinks.h - what the calculator and the bridge need of the QPL call
 * layer, executor and globals. The QPL core fills these; empty, no QPL
 * procedure can run and no QPL variable exists.
 */
#ifndef KORV_QPLLINKS_H
#define KORV_QPLLINKS_H

#include <cstdint>

#include "korv/foundation/installed.h"
#include "korv/qpl/calc.h"

struct QplLinks {
    /* Runs a procedure with evaluated string values (consumed): 0, or -1
       with the error code as an integer in the result. */
    int (*call_with_values)(const char *name, QPL_VALUE *values, int count, QPL_VALUE *result, int quiet) = nullptr;
    /* The result of a call already made for this statement by a compiled
       form, in the calculator's call order: true with it moved into
       *result, false when the call is to be made. */
    bool (*call_replay)(QPL_VALUE *result) = nullptr;
    /* Runs a procedure in place of an installed function or hook. */
    intptr_t (*hook_call)(int call_type, FNC_ENTRY *entry, intptr_t value, void *data) = nullptr;
    /* Non-zero when the name is a QPL local or module variable, or a QPL
       global variable. */
    int (*is_variable)(const char *name) = nullptr;
    int (*is_global)(const char *name) = nullptr;
    /* Field number and occurrence of the current frame; 0 without one. */
    int (*frame_context)(int *field_number, int *occurrence) = nullptr;
    /* sm_set_inqpl. */
    int (*set_inqpl)(int inside) = nullptr;
};

QplLinks &qpl_links();

#endif
