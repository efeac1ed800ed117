/*
 * qplcallsvc.h - a QPL call for layers above QPL that must tell why a call
 * failed (no such procedure, no memory, ...) and what type its result has,
 * and how many procedures are running.
 */
#ifndef KORV_QPL_QPLCALLSVC_H
#define KORV_QPL_QPLCALLSVC_H

#include "korv/qpl/calc.h"

/* Runs the QPL procedure of a call text ("name args"), without a word on
   the status line when it is missing. 0 with the procedure's result in
   *result (the caller frees it with calc_value_free), or the failure's
   message number (SM_NOFUNC, SM_NOFILE, SM_MALLOC, ...). */
int qpl_call_for_result(const char *text, QPL_VALUE *result);

/* The number of QPL procedures running now (frames on the call stack). */
int qpl_call_depth();

#endif
