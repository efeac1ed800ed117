/*
 * extobj.h - method calls on external objects and the error handler that
 * component systems run when an operation of theirs fails.
 */
#ifndef KORV_QPL_EXTOBJ_H
#define KORV_QPL_EXTOBJ_H

/* Runs the error handler with "name code1 code2 `text`" (the text escaped):
   0 without a handler, -1 when its name cannot be looked up, else 1. A
   QPL handler whose call fails is dropped. */
int obj_onerror_call(int code1, int code2, const char *text);
/* Shows an error of a call text: inside QPL with the statement and the
   place (at, a position in the statement's text), else the message alone. */
int qpl_error_report(int code, const char *at);
/* Makes sm_obj_onerror callable from QPL. */
void extobj_builtins_install();
void extobj_call_reset();

#endif
