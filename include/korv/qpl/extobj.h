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
/* Makes sm_obj_onerror callable from QPL. */
void extobj_builtins_install();
void extobj_call_reset();

#endif
