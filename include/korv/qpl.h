/*
 * qpl.h - exported C interface of the calculator and QPL.
 */
#ifndef KORV_QPL_H
#define KORV_QPL_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs assignment statements "[%fmt] target = expr [; ...]" in the context
 * of a field: 0, or -1 on any error (nothing is shown). */
int sm_calc(int field_number, int occurrence, const char *text);

/* Runs a QPL procedure named by a call text ("name args" or "name(args)").
 * sm_qplcall: -1 when the call failed, the integer result, else 0.
 * sm_sqplcall: a string result in a block of the engine's allocator (the
 * caller's to free), else NULL. sm_dqplcall: the real result, or -1.0 when
 * the call failed. */
int sm_qplcall(const char *text);
char *sm_sqplcall(const char *text);
double sm_dqplcall(const char *text);
/* Marks the current QPL frame as inside QPL (non-zero) or outside; 1 when
 * it was inside before, 0 when outside or without a frame. */
int sm_set_inqpl(int inside);

/* A method call on an external object: "(id, ...)", optionally after the
 * function's own name. The owner's result text, or NULL after an error
 * (shown). */
char *sm_obj_call(const char *text);
/* Sets the error handler of external objects (NULL clears it); the previous
 * name in a scratch text, or NULL when there was none. */
char *sm_obj_onerror(const char *name);

/* Modules by name lists: load (kept, not public), make public and run
 * their top-level code, unload. sm_qplload and sm_qplunload answer 0 or a
 * message number, sm_qplpublic 0 or -1. */
int sm_qplload(const char *names);
int sm_qplpublic(const char *names);
int sm_qplunload(const char *names);
/* Runs a command line; with wait, the user acknowledges before the display
 * comes back. The command's answer. */
int sm_shell(const char *command, int wait);

#ifdef __cplusplus
}
#endif

#endif
